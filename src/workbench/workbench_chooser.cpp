/*
 * Hands each selection request of the main window to the dialog that answers it and turns the
 * outcome into a plain value for the caller. Requests go either to a dialog made here or to a
 * function plugged into dialogs_; an empty function counts as a cancel or falls back to a simpler
 * selection. Expression and model selections pass their result through the current row of the
 * repository table, so the row is read right after the dialog returns.
 */
#include "workbench/workbench_chooser.h"

#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/choosers/datatype_text.h"
#include "repository/tables/dm_form.h"
#include "tools/selector_dialog.h"
#include "tools/sql_formula_dialog.h"
#include "tools/view_model_list_dialog.h"
#include "workbench/mask_help_dialog.h"

#include <stdexcept>

namespace kv {

WorkbenchChooser::WorkbenchChooser(Tdm_form &dm, QWidget *parent)
    : dm_(dm), parent_(parent), selector_(new Tf_sceltacampiprg(dm, parent)), mask_(new Tf_wizmask(parent)),
      tableDefs_(dm)
{
}

WorkbenchChooser::~WorkbenchChooser() = default;

int WorkbenchChooser::call_scelta_exp(int expression)
{
    Table &t = *dm_.t_espressioni;
    // No row for the number (0 among them): the dialog opens where it is.
    try {
        // Placing the table on the row first is what preselects it, as the dialog function takes
        // no argument.
        runCancellable([&] { t.locate({QStringLiteral("idexp")}, {expression}); });
    } catch (const TableError &e) {
        // A pending change of the current expression that cannot be posted.
        prompter().error(e.message());
        return 0;
    }
    if (!dialogs_.expression || !dialogs_.expression())
        return 0;
    return t.asInt(QStringLiteral("idexp"));
}

FieldChoice WorkbenchChooser::call_scelta_campoprg(const FieldChoiceRequest &request)
{
    return selector_->choose(request);
}

ActionChoice WorkbenchChooser::call_scelta_azione(const ActionChoiceRequest &request)
{
    if (dialogs_.action)
        return dialogs_.action(request);
    // A cancel still returns the loop view, order and end condition of the request, so a caller
    // that copies them back loses nothing.
    ActionChoice cancelled;
    cancelled.loopView = request.loopView;
    cancelled.actionOrder = request.actionOrder;
    cancelled.endCondition = request.endCondition;
    return cancelled;
}

QString WorkbenchChooser::call_scelta_modello(const QString &model)
{
    if (!dialogs_.model || !dialogs_.model(model))
        return model;
    return dm_.t_modelli->text(QStringLiteral("idmodello"));
}

QString WorkbenchChooser::call_scelta_modello_exp(const QString &value)
{
    if (!dialogs_.modelOrExpression)
        return call_scelta_modello(value);
    // No value from the dialog means a cancel, which gives back the text passed in.
    return dialogs_.modelOrExpression(value).value_or(value);
}

QString WorkbenchChooser::decodifica_datatype(const QString &model, const QString &table,
                                              const QString &field)
{
    // The kv:: is needed: the member of the same name hides the free function, which also takes
    // the repository.
    return kv::decodifica_datatype(dm_, model, table, field);
}

void WorkbenchChooser::call_mask_def(const QString &dataType)
{
    mask_->setDataType(dataType);
    mask_->exec();
}

Tf_formula_sql &WorkbenchChooser::sqlFormula()
{
    if (!sqlFormula_)
        sqlFormula_ = new Tf_formula_sql(dm_, *this, parent_);
    return *sqlFormula_;
}

Tf_scelta_campiview &WorkbenchChooser::viewModelList()
{
    // Checked before the list is made, since the context is dereferenced there. A context set
    // later is not handed to a list that already exists.
    if (!context_)
        throw std::logic_error("the view-model list needs the project context");
    if (!viewModelList_)
        viewModelList_ = new Tf_scelta_campiview(dm_, *context_, parent_);
    return *viewModelList_;
}

void WorkbenchChooser::buildFunctionIndex(const QString &runtimeScript)
{
    selector_->buildFunctionIndex(runtimeScript);
}

} // namespace kv
