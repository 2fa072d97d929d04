// The main window's commands: the typed command handlers, the menu items and
// the shared record keys.
#include "workbench/main_window.h"

#include "workbench/frame_widgets.h"

#include "workbench/index_combo_binder.h"

#include "dataaware/data_grid.h"
#include "dataaware/field_binder.h"
#include "platform/table_model.h"
#include "repository/tables/dm_form.h"

#include "platform/prompter.h"
#include "platform/table.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QComboBox>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTreeWidget>

#include <exception>

namespace kv {

// A command has at most one handler, so installing a second one replaces the first. An empty
// function is removed rather than stored, because hasCommand looks only at the key and would
// otherwise report a command that cannot run.
void Tf_work::setCommand(Command command, std::function<void()> handler)
{
    if (handler)
        handlers.insert(command, std::move(handler));
    else
        handlers.remove(command);
}

bool Tf_work::hasCommand(Command command) const { return handlers.contains(command); }

// For callers that don't need the outcome; tryRun has already shown any error by the time it
// returns.
void Tf_work::run(Command command) { (void)tryRun(command); }

bool Tf_work::tryRun(Command command)
{
    // value() returns a copy, so a handler may replace or remove itself through setCommand while
    // it runs without destroying the function being executed.
    const auto fn = handlers.value(command);
    // A command without a handler counts as success: false is kept for a handler that threw, so a
    // caller chaining steps on tryRun isn't stopped by a command nobody installed.
    if (!fn)
        return true;
    // Both catches fall through to the false below; only the second shows a message. An exception
    // not derived from std::exception, other than SilentAbort, passes on to the caller.
    try {
        fn();
        return true;
    } catch (const SilentAbort &) {
    } catch (const std::exception &e) {
        prompter().error(QString::fromUtf8(e.what()));
    }
    return false;
}

void Tf_work::onMenuItem(Command command)
{
    // The record commands and the checked objects call the window's own methods, so a handler
    // installed for them with setCommand is not consulted here. Commands without a case of their
    // own go to their handler through run.
    switch (command) {
    case Command::create:
        createRecord();
        break;
    case Command::delete_:
        deleteRecord();
        break;
    case Command::cancel:
        cancelRecord();
        break;
    case Command::apri_progetto:
        // The dialog first; the project open reads the chosen file.
        if (openDialog.execute(this))
            run(Command::apri_progetto);
        break;
    case Command::checked_objects:
        showCheckedObjects();
        break;
    // The hasCommand test is needed because run does nothing for a command without a handler, and
    // the menu item would then have no effect.
    case Command::esci:
        // Ends the program after the saves the window's close offers.
        if (hasCommand(Command::exit)) {
            run(Command::exit);
        } else {
            close();
            QCoreApplication::exit(0);
        }
        break;
    case Command::edit_obj:
        // Caption only.
        break;
    default:
        run(command);
        break;
    }
}

// --- shared record navigator ---------------------------------------------------

void Tf_work::bindToNavigator(QWidget *control, Table *table)
{
    // A null control is ignored. A null table is accepted: focusing the control then leaves the
    // navigator without a data source.
    if (!control)
        return;
    // Only controls that carry this filter send events here, so an entry
    // left by a destroyed control is never looked up again.
    navigatorBindings.insert(control, table);
    // Binding the same control again is harmless: the map entry is replaced, and Qt keeps a single
    // registration of the same filter object on a widget.
    control->installEventFilter(this);
}

bool Tf_work::eventFilter(QObject *watched, QEvent *event)
{
    // The filter only observes: the event goes on to the base class in either case, so the control
    // still handles its focus normally. The tree has no table behind it, so entering it clears the
    // navigator's source. Bound tables are held by QPointer, so one deleted in the meantime yields
    // null here instead of a dangling pointer.
    if (event->type() == QEvent::FocusIn) {
        if (watched == ui.supertree)
            ui.dbnav->setDataSource(nullptr);
        else if (navigatorBindings.contains(watched))
            ui.dbnav->setDataSource(navigatorBindings.value(watched).data());
    }
    return QMainWindow::eventFilter(watched, event);
}

bool Tf_work::focusInTree() const
{
    // focusWidget() is null when no widget of the application has the focus. The ancestor test
    // also counts widgets inside the tree, such as an in-place item editor.
    const QWidget *f = QApplication::focusWidget();
    return f && (f == ui.supertree || ui.supertree->isAncestorOf(f));
}

void Tf_work::setRepository(Tdm_form *repository)
{
    // A second pass would put another set of binders on the edits and another grid in the programs
    // page, so later calls return before touching anything.
    if (dm || !repository)
        return;   // bound once, for the life of the window
    dm = repository;
    createTargets = {dm->t_programmi, dm->t_task, dm->t_azioni};

    // "Application properties": the edits of the single application row.
    Table *app = dm->t_applicazione;
    const std::pair<QLineEdit *, const char *> edits[] = {
        {ui.db_titolo, "titolo"}, {ui.db_q7_alias, "q7_alias"}, {ui.db_default_menu, "default_menu"},
        {ui.db_reqprg, "reqprg"}, {ui.db_startprg, "startprg"}, {ui.db_dbs, "dbs"}, {ui.db_tables, "tables"},
        {ui.db_models, "models"}, {ui.db_menus, "menus"}, {ui.db_appvars, "appvars"}, {ui.db_views, "views"},
    };
    // Each edit is tied to its column and also to the navigator, so focusing any of them makes the
    // application row the target of the record keys.
    for (const auto &[edit, column] : edits) {
        new FieldBinder(app, QString::fromLatin1(column), edit);
        bindToNavigator(edit, app);
    }
    new IndexComboBinder(app, QStringLiteral("validate"), ui.db_validate);
    bindToNavigator(ui.db_validate, app);

    // "Programs": the program list. Entering it points the record navigator
    // at the loaded program's row, so F4 there creates a program.
    ui.ds_elenco_prg = new TableModel(dm->elenco_prg,
                                   {{QStringLiteral("nome"), QStringLiteral("Program"), true},
                                    {QStringLiteral("modulo"), QStringLiteral("Module"), true},
                                    {QStringLiteral("folder"), QStringLiteral("Folder"), true},
                                    {QStringLiteral("data_modifica"), QStringLiteral("Last update"), true},
                                    {QStringLiteral("tipo"), QStringLiteral("Type"), true}},
                                   this);
    ui.ds_elenco_prg->setReadOnly(true);
    ui.dbgrid_programs = new DataGrid(ui.programs_grid_host);
    ui.dbgrid_programs->setObjectName(QStringLiteral("dbgrid_programs"));
    ui.dbgrid_programs->setTableModel(ui.ds_elenco_prg);
    // With no edit triggers, keys and clicks don't open a cell editor, which leaves Enter free for
    // the select action below.
    ui.dbgrid_programs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The host widget and its layout must already exist when the repository is set; neither is
    // checked here.
    ui.programs_grid_host->layout()->addWidget(ui.dbgrid_programs);
    bindToNavigator(ui.dbgrid_programs, dm->t_programmi);
    ui.programs_select = new QAction(QStringLiteral("Select"), ui.dbgrid_programs);
    ui.programs_select->setObjectName(QStringLiteral("programs_select"));
    // Qt treats the main Return key and the keypad Enter key as different keys, so both are
    // listed.
    ui.programs_select->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // Limits the keys to the time the grid itself has the focus, so Enter keeps its meaning in
    // other controls and pages.
    ui.programs_select->setShortcutContext(Qt::WidgetShortcut);
    ui.dbgrid_programs->addAction(ui.programs_select);
    ui.dbgrid_programs->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The handler is looked up when the action fires, so it may be installed or replaced after
    // this point.
    connect(ui.programs_select, &QAction::triggered, this, [this] { run(Command::select_program); });
}

void Tf_work::createRecord()
{
    // A disabled action does not fire by itself, but this method is public and can be called
    // directly, so the state is checked again. Without a registered action the command counts as
    // enabled.
    if (QAction *a = actions.value(Command::create); a && !a->isEnabled())
        return;
    const CreateRoute route = routeCreate(focusInTree(), ui.dbnav->dataSource(), createTargets);
    if (route == CreateRoute::Nothing)
        return;
    // Must be set before the switch, because the repository's insert rules read it. The
    // navigator's own "new" route leaves it untouched.
    if (route != CreateRoute::NavigatorNew && dm)
        dm->insert_requested = true;
    try {
        switch (route) {
        case CreateRoute::NavigatorNew:
            // objectCommands stays null until setObjectCommands is called; until then the object
            // routes do nothing.
            if (objectCommands)
                objectCommands->navigatorNew();
            break;
        case CreateRoute::NewProgram:
            if (objectCommands)
                objectCommands->newProgram();
            break;
        case CreateRoute::NewView:
            if (objectCommands)
                objectCommands->newView();
            break;
        case CreateRoute::NewAction:
            if (objectCommands)
                objectCommands->newAction();
            break;
        case CreateRoute::PlainRecord:
            ui.dbnav->insert();
            break;
        case CreateRoute::Nothing:
            break;
        }
    } catch (const SilentAbort &) {
    } catch (const std::exception &e) {
        prompter().error(QString::fromUtf8(e.what()));
    }
}

void Tf_work::deleteRecord()
{
    if (QAction *a = actions.value(Command::delete_); a && !a->isEnabled())
        return;
    // Unlike creation, the route depends only on the focus and the navigator's source; the create
    // targets play no part.
    switch (routeDelete(focusInTree(), ui.dbnav->dataSource())) {
    case DeleteRoute::NavigatorDelete:
        if (objectCommands) {
            // Errors are shown here because Qt does not support exceptions travelling through its
            // event loop, from which a key or menu command arrives.
            try {
                objectCommands->navigatorDelete();
            } catch (const SilentAbort &) {
            } catch (const std::exception &e) {
                prompter().error(QString::fromUtf8(e.what()));
            }
        }
        break;
    case DeleteRoute::DeleteRecord:
        ui.dbnav->deleteRecord();
        break;
    case DeleteRoute::Nothing:
        break;
    }
}

// No routing by focus here: the cancel goes to the navigator, and so to the table that the last
// focused bound control gave it.
void Tf_work::cancelRecord()
{
    if (QAction *a = actions.value(Command::cancel); a && !a->isEnabled())
        return;
    ui.dbnav->cancel();
}

// --- "CVS" page -----------------------------------------------------------------------

void Tf_work::showCheckedObjects()
{
    // The page comes first, so it is visible even when the refresh fails or has no handler.
    showPage(ui.ts_cvs);
    run(Command::refresh_checked);
}

} // namespace kv
