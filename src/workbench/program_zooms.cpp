/*
 * Lets the developer pick a value in a dialog and writes it into the current row of a repository
 * table. The methods share one path: tableHeld comes first so that no dialog opens for a table
 * that takes no changes, then the chooser or the CSS slot is asked, and a cancelled choice returns
 * false with nothing written. Some methods post at once while others leave the row in edit, so a
 * caller must know which kind it uses.
 */
#include "workbench/program_zooms.h"

#include "platform/table.h"
#include "repository/seams/chooser.h"
#include "repository/tables/dm_form.h"
#include "repository/text/script_text.h"
#include "workbench/view_zooms.h"

namespace kv {

namespace {
QString S(const char *s) { return QString::fromLatin1(s); }
} // namespace

ProgramZooms::ProgramZooms(Tdm_form &dm, Chooser &chooser, CssChoice css)
    : dm_(dm), chooser_(chooser), css_(std::move(css))
{
}

bool ProgramZooms::chooseAction(const QString &tableName, const QString &column, bool post)
{
    Table &t = dm_.tableRef(tableName);
    if (!tableHeld(t))
        return false;
    ActionChoiceRequest request;
    request.currentAction = t.text(column);
    request.endCondition = S("0");
    request.operationMode = false;
    const ActionChoice choice = chooser_.call_scelta_azione(request);
    // An empty action counts as no choice even when the dialog was accepted, so this zoom cannot
    // clear a column.
    if (!choice.ok || choice.action.isEmpty())
        return false;
    t.edit();
    t.setValue(column, choice.action);
    if (post)
        t.post();
    return true;
}

bool ProgramZooms::startAction() { return chooseAction(S("t_programmi"), S("ref"), false); }
// The one caller of chooseAction that posts; the start, form and control actions stay in edit.
bool ProgramZooms::viewAction(const QString &column) { return chooseAction(S("t_task"), column, true); }
bool ProgramZooms::formAction(const QString &column) { return chooseAction(S("t_form"), column, false); }

bool ProgramZooms::viewExpression(const QString &column)
{
    Table &t = *dm_.t_task;
    // The short circuit keeps the expression dialog closed for a table not held, and the post
    // below runs only after a successful zoom.
    if (!tableHeld(t) || !zoomExpressionCell(chooser_, t, column))
        return false;
    t.post();
    return true;
}

bool ProgramZooms::heldExpression(Table &t, const QString &column)
{
    return tableHeld(t) && zoomExpressionCell(chooser_, t, column);
}

bool ProgramZooms::formExpression(const QString &column) { return heldExpression(*dm_.t_form, column); }
bool ProgramZooms::ioTargetFile() { return heldExpression(*dm_.t_input_output, S("outputfile")); }
bool ProgramZooms::controlExpression(const QString &column)
{
    return heldExpression(*dm_.t_controlliform, column);
}

bool ProgramZooms::formCss(const QString &column) { return chooseCss(*dm_.t_form, column); }
bool ProgramZooms::controlCss() { return chooseCss(*dm_.t_controlliform, S("vocecss")); }
bool ProgramZooms::controlAction() { return chooseAction(S("t_controlliform"), S("azione"), false); }

bool ProgramZooms::chooseCss(Table &t, const QString &column)
{
    // Without a CSS slot the zoom does nothing; the constructor's default leaves it empty until
    // setCssChoice is called.
    if (!tableHeld(t) || !css_)
        return false;
    const QString value = t.text(column);
    // Only a value starting with "[q7exp_" is an expression reference whose number presets the
    // dialog; a plain class name passes an empty number.
    const QString number =
        value.startsWith(QLatin1String("[q7exp_")) ? decodifica_expression_num(value, QString()) : QString();
    const std::optional<QString> chosen = css_(number);
    // Only a missing value means cancelled. An empty string is a real choice here and clears the
    // column.
    if (!chosen)
        return false;
    t.edit();
    t.setValue(column, *chosen);
    return true;
}

bool ProgramZooms::parameterModel()
{
    Table &t = *dm_.t_parametri;
    if (!tableHeld(t))
        return false;
    const QString current = t.text(S("modello"));
    const QString chosen = chooser_.call_scelta_modello(current);
    // Choosing the model already set leaves the row untouched, so it does not enter edit for
    // nothing.
    if (chosen.isEmpty() || chosen == current)
        return false;
    t.edit();
    t.setValue(S("modello"), chosen);
    return true;
}

bool ProgramZooms::reportFieldModel()
{
    Table &t = *dm_.t_reportfield;
    if (!tableHeld(t))
        return false;
    // The dialog gets no current model, and choosing the same one again still writes it.
    const QString chosen = chooser_.call_scelta_modello(QString());
    if (chosen.isEmpty())
        return false;
    t.edit();
    t.setValue(S("model"), chosen);
    return true;
}

bool ProgramZooms::reportFieldName()
{
    Table &t = *dm_.t_reportfield;
    if (!tableHeld(t))
        return false;
    FieldChoiceRequest request;
    request.value = t.text(S("campo"));
    request.sessionVars = false;
    request.parameters = false;
    request.programVars = true;
    request.viewFields = true;
    const FieldChoice choice = chooser_.call_scelta_campoprg(request);
    if (!choice.ok || choice.value.isEmpty())
        return false;
    t.edit();
    t.setValue(S("campo"), choice.value);
    // The alias is filled only when empty, so one the developer typed survives a change of field.
    if (t.text(S("alias")).isEmpty())
        t.setValue(S("alias"), choice.itemField);
    return true;
}

bool ProgramZooms::childOfFormTyped(const QString &text)
{
    // Empty text returns before the table is even tested, so parentform and both alignments keep
    // their values.
    if (text.isEmpty())
        return false;
    Table &t = *dm_.t_form;
    if (!tableHeld(t))
        return false;
    // Parent and alignments are set within one edit and posted together, so the row is never
    // posted with only some of them.
    t.edit();
    t.setValue(S("parentform"), text);
    t.setValue(S("vertalign"), S("Top"));
    t.setValue(S("orizzalign"), S("Left"));
    t.post();
    return true;
}

} // namespace kv
