/*
 * Carries a choice made in a dialog into the current row of a table. Apart from the mask help, the
 * zoom methods first check that the table may be changed, then ask the chooser or a dialog slot,
 * and pass the answer to writeInto, which drops what writesChoice rejects. Checking first spares
 * the user a dialog whose answer could not be stored. A true result means the row is in edit with
 * the new value; posting it is left to others.
 */
#include "workbench/data_def_zooms.h"

#include "platform/table.h"
#include "repository/seams/chooser.h"
#include "repository/seams/workbench_host.h"
#include "repository/tables/dm_form.h"
#include "repository/text/script_text.h"
#include "workbench/view_zooms.h"

namespace kv {

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

// Writes value into column of t's current row, the row left in edit.
bool writeInto(Table &t, const QString &column, const QString &value)
{
    // Tested before edit(), so a rejected value does not put the row in edit.
    if (!writesChoice(value))
        return false;
    t.edit();
    t.setValue(column, value);
    return true;
}

} // namespace

bool writesChoice(const QString &value)
{
    if (value.isEmpty())
        return false;
    // Plain text passes at once; only an expression reference is judged by its number, so 7 is
    // written and 0 is not.
    return !isExpressionRef(value) || expressionRefNumber(value) != 0;
}

DataDefZooms::DataDefZooms(Tdm_form &dm, Chooser &chooser, WorkbenchHost &host, DataDefDialogs dialogs)
    : dm_(dm), chooser_(chooser), host_(host), dialogs_(std::move(dialogs))
{
}

std::optional<QString> DataDefZooms::chooseProgram(const QString &value)
{
    if (!dialogs_.program)
        return std::nullopt;
    ProgramChoiceInput in;
    in.programValue = value;
    // A plain program value counts as 0, which leaves the expression edit blank.
    const int n = isExpressionRef(value) ? expressionRefNumber(value) : 0;
    in.expression = n > 0 ? QString::number(n) : QString();
    in.showCached = false;
    in.cached = false;
    const std::optional<ProgramChoiceResult> r = dialogs_.program(in);
    if (!r)
        return std::nullopt;
    return r->programValue;
}

bool DataDefZooms::zoomModels(const QString &column)
{
    const bool known = column == QLatin1String("tipo_dato") || column == QLatin1String("nomeprgscelta")
                    || column == QLatin1String("maschera");
    if (!known || !host_.holdsUnit(SaveUnit::Models))
        return false;
    Table &t = *dm_.t_modelli;
    // Comes before tableHeld because it only shows help and changes no row.
    if (column == QLatin1String("maschera")) {
        // The help of the data type, also for a model without a mask.
        chooser_.call_mask_def(t.text(S("tipo_dato")));
        return false;
    }
    if (!tableHeld(t))
        return false;
    if (column == QLatin1String("tipo_dato")) {
        // An empty slot and Cancel both end as nullopt, which the next line tests before reading
        // the value.
        const std::optional<QString> type = dialogs_.selectType ? dialogs_.selectType() : std::nullopt;
        return type && writeInto(t, column, *type);
    }
    const std::optional<QString> program = chooseProgram(t.text(column));
    return program && writeInto(t, column, *program);
}

bool DataDefZooms::zoomAppVars()
{
    Table &t = *dm_.t_variabili_app;
    if (!tableHeld(t))
        return false;
    // Without a preset: Cancel gives the empty text back.
    return writeInto(t, S("tipo"), chooser_.call_scelta_modello(QString()));
}

bool DataDefZooms::zoomProgramVars(const QString &column)
{
    if (column != QLatin1String("picture"))
        return false;
    Table &t = *dm_.t_variabili_prg;
    if (!tableHeld(t))
        return false;
    const QString current = t.text(column);
    const QString chosen = chooser_.call_scelta_modello(current);
    // An answer equal to the preset counts as no change, so the row is not put in edit needlessly.
    return chosen != current && writeInto(t, column, chosen);
}

bool DataDefZooms::zoomApplicationProgram(const QString &column, const QString &text)
{
    if (column != QLatin1String("startprg") && column != QLatin1String("reqprg"))
        return false;
    Table &t = *dm_.t_applicazione;
    // With no row to write into, the method ends before tableHeld can show a refusal.
    if (t.isEmpty() || !tableHeld(t))
        return false;
    // Starts from the text handed in, which may differ from the stored field while the user is
    // typing.
    const std::optional<QString> program = chooseProgram(text);
    return program && writeInto(t, column, *program);
}

bool DataDefZooms::zoomDefaultMenu()
{
    Table &t = *dm_.t_applicazione;
    // The slot is tested because calling an empty std::function throws.
    if (t.isEmpty() || !tableHeld(t) || !dialogs_.menu)
        return false;
    const std::optional<QString> menu = dialogs_.menu();
    return menu && writeInto(t, S("default_menu"), *menu);
}

} // namespace kv
