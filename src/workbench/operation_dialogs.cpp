/*
 * Builds the dialogs used to edit operations and joins them to the rest of the workbench.
 * OperationDialogs keeps one instance of each and turns what a run gives into plain results, where
 * an empty optional means nothing was chosen. OperationsModule then fills in the pieces that need
 * the session: the navigator, the action chooser and the two tool dialogs, set as callbacks. It
 * also builds the editor and the page over those dialogs and hooks the page into the navigator, so
 * the order of construction matters.
 */
#include "workbench/operation_dialogs.h"

#include "repository/seams/project_context.h"
#include "tools/call_parameters_dialog.h"
#include "tools/print_dialog.h"
#include "workbench/action_select_dialog.h"
#include "workbench/choice_dialogs.h"
#include "workbench/list_dialogs.h"
#include "workbench/main_window.h"
#include "workbench/navigator.h"
#include "workbench/navigator_model.h"
#include "workbench/new_action.h"
#include "workbench/operations_editor.h"
#include "workbench/operations_page.h"
#include "workbench/project_session.h"
#include "workbench/record_navigator.h"
#include "workbench/session_context.h"
#include "workbench/table_dialogs.h"
#include "workbench/workbench_chooser.h"

#include <QLayout>
#include <QLineEdit>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

namespace kv {

OperationDialogs::OperationDialogs(Tdm_form &dm, const ProjectContext &project, Chooser *chooser, QWidget *parent)
{
    // f_sceltaview comes first because f_sceltaazione is given a pointer to it.
    f_sceltaview = new Tf_sceltaview(dm, parent);
    f_sceltaazione = new Tf_sceltaazione(dm, parent);
    f_sceltaazione->setChooser(chooser);
    f_sceltaazione->setViewSelect(f_sceltaview);
    f_sceltaprogramma = new Tf_sceltaprogramma(project, parent);
    f_sceltaprogramma->setChooser(chooser);
    f_copymove = new Tf_copymove(parent);
    f_sceltarecordset = new Tf_sceltarecordset(dm, parent);
    f_parametri_in = new Tf_parametri_in(dm, parent);
    f_message = new Tf_message(parent);
    f_scelta_output = new Tf_scelta_output(dm, parent);
    f_sceltamenu = new Tf_sceltamenu(dm, parent);
    f_locate = new Tf_locate(dm, parent);
    f_locate->setChooser(chooser);
    f_goto = new Tf_goto(parent);
    for (QWidget *d : std::initializer_list<QWidget *>{f_sceltaview, f_sceltaazione, f_sceltaprogramma, f_copymove,
                                                       f_sceltarecordset, f_parametri_in, f_message,
                                                       f_scelta_output, f_sceltamenu, f_locate, f_goto})
        d->setWindowFlag(Qt::Window);
}

std::optional<bool> OperationDialogs::chooseGoto()
{
    // Three outcomes: no value when the dialog gave none, true for a URL, false for the other
    // choice.
    const auto r = f_goto->run();
    return r ? std::optional<bool>(r->urlChosen) : std::nullopt;
}

std::optional<ProgramChoiceResult> OperationDialogs::chooseProgram(const ProgramChoiceInput &in)
{
    // The input is filled by position, so the order here must follow the fields of the dialog's
    // input type.
    const auto r = f_sceltaprogramma->run({in.programValue, in.expression, in.showCached, in.cached});
    if (!r)
        return std::nullopt;
    return ProgramChoiceResult{r->programValue, r->cached};
}

bool OperationDialogs::chooseInputParameter() { return f_parametri_in->run(); }

std::optional<OutputChoiceResult> OperationDialogs::chooseOutput(int ioKind)
{
    const auto r = f_scelta_output->run({ioKind});
    if (!r)
        return std::nullopt;
    return OutputChoiceResult{r->ioRef, r->ioKind};
}

std::optional<PrintResult> OperationDialogs::print(const PrintInput &in)
{
    // Without a callback the answer is the same as for a cancelled dialog; OperationsModule sets
    // it.
    return printDialog ? printDialog(in) : std::nullopt;
}

std::optional<QString> OperationDialogs::chooseMessageKind()
{
    const auto r = f_message->run();
    return r ? std::optional<QString>(r->messageKind) : std::nullopt;
}

std::optional<QString> OperationDialogs::chooseRecordset(const QString &ref)
{
    const auto r = f_sceltarecordset->run({ref});
    return r ? std::optional<QString>(r->recordsetRef) : std::nullopt;
}

std::optional<QString> OperationDialogs::chooseMenu()
{
    const auto r = f_sceltamenu->run();
    return r ? std::optional<QString>(r->chosenMenu) : std::nullopt;
}

std::optional<QString> OperationDialogs::chooseLocateKeys(const QString &keys)
{
    const auto r = f_locate->run({keys});
    return r ? std::optional<QString>(r->locateKeys) : std::nullopt;
}

std::optional<CallParametersResult> OperationDialogs::callParameters(const QString &path, const QString &lines,
                                                                     bool callProgram)
{
    return callParametersDialog ? callParametersDialog(path, lines, callProgram) : std::nullopt;
}

std::optional<MoveRowsInput> OperationDialogs::chooseMoveRows(const QString &caption)
{
    const auto r = f_copymove->run({caption});
    if (!r)
        return std::nullopt;
    return MoveRowsInput{r->from, r->to};
}

OperationsModule::OperationsModule(Tdm_form &dm, Tf_work &w, Tf_config &config, WorkbenchChooser &chooser,
                                   ProjectSession &session)
{
    dialogs_ = std::make_unique<OperationDialogs>(dm, session.context(), &chooser, &w);
    dialogs_->f_sceltaazione->setNavigator(&session.navigator());
    Navigator *navigator = &session.navigator();
    dialogs_->f_sceltaazione->setNewAction([&dm, navigator] { return new_actionExecute(dm, navigator); });
    // Answers the chooser's action question with this module's dialog; the lambda holds this, so
    // it can be called only during the module's life.
    chooser.dialogs().action = [this](const ActionChoiceRequest &r) { return dialogs_->f_sceltaazione->run(r); };
    // The call parameters and print information of the tools.
    auto *params = new Tf_parametri(dm, chooser, &w);
    params->setWindowFlag(Qt::Window);
    dialogs_->callParametersDialog = [params](const QString &path, const QString &lines, bool call)
        -> std::optional<CallParametersResult> {
        // The results are read from the dialog's own fields after edit succeeds, since one
        // instance serves every call.
        if (!params->edit(path, lines, call))
            return std::nullopt;
        return CallParametersResult{params->param_lines, params->passed_count};
    };
    auto *print = new Tf_print(dm, session.context(), chooser, &w);
    print->setWindowFlag(Qt::Window);
    dialogs_->printDialog = [print](const PrintInput &in) -> std::optional<PrintResult> {
        if (!print->edit(in.q7ref, in.callparam))
            return std::nullopt;
        return PrintResult{print->print_exprs, print->e_modello->text(), print->e_pdf->text(),
                           print->ed_printer->text()};
    };
    // The editor takes the dialogs by reference and the page takes the editor, so they are made in
    // that order.
    editor_ = std::make_unique<OperationsEditor>(dm, chooser, *dialogs_, session.context());
    QWidget *host = w.ts_azioni();
    RecordNavigator *nav = w.dbnav();
    page_ = new OperationsPage(dm, config, *editor_, [nav](Table *t) { nav->setDataSource(t); }, host);
    // addWidget needs a layout; a QVBoxLayout built with host as parent installs itself on it.
    if (!host->layout())
        new QVBoxLayout(host);
    host->layout()->addWidget(page_);
    page_->onActionNameTyped = [navigator](const QString &text) {
        QTreeWidgetItem *node = navigator->currentNode();
        // The node's text follows the typing only when an action is current, so another kind of
        // node is not renamed.
        if (node && Navigator::kindOf(node) == NavKind::Action)
            node->setText(0, text);
    };
    // A newly shown action starts with the panel hidden; whatever else
    // shows the action (its catch controls) runs as before.
    Navigator &tree = session.navigator();
    // The earlier handler is moved out before the slot is overwritten and then called from the new
    // one; it may be empty.
    auto before = std::move(tree.onActionShown);
    // The navigator can keep the handler after the page is deleted; QPointer then turns null and
    // only the earlier handler runs.
    QPointer<OperationsPage> page = page_;
    tree.onActionShown = [page, before](const QString &action, const ActionShowState &state) {
        if (page)
            page->actionShown();
        if (before)
            before(action, state);
    };
}

// The host widget may have deleted the page already; page_ is then null and the delete does
// nothing. The editor and dialogs go after this body, as members.
OperationsModule::~OperationsModule()
{
    // The page calls the editor: it goes first.
    delete page_.data();
}

} // namespace kv
