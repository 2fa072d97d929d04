// The main window's commands: menu items, the shared record keys, the login
// completion, the "Recent projects" page and the runtime lookup.
#include "workbench/main_window.h"

#include "workbench/completion_lists.h"
#include "workbench/config_file.h"
#include "workbench/frame_widgets.h"
#include "workbench/recent_projects.h"

#include "workbench/index_combo_binder.h"

#include "dataaware/data_grid.h"
#include "dataaware/field_binder.h"
#include "platform/table_model.h"
#include "repository/tables/dm_form.h"

#include "platform/ini_file.h"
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

void Tf_work::setCommandHandler(const QString &name, std::function<void()> handler)
{
    if (handler)
        handlers.insert(name, std::move(handler));
    else
        handlers.remove(name);
}

bool Tf_work::hasCommandHandler(const QString &name) const { return handlers.contains(name); }

void Tf_work::runCommand(const QString &name)
{
    const auto fn = handlers.value(name);
    if (!fn)
        return;
    try {
        fn();
    } catch (const SilentAbort &) {
    } catch (const std::exception &e) {
        prompter().error(QString::fromUtf8(e.what()));
    }
}

void Tf_work::onMenuItem(const QString &name)
{
    if (name == QLatin1String("create")) {
        createRecord();
    } else if (name == QLatin1String("delete")) {
        deleteRecord();
    } else if (name == QLatin1String("cancel")) {
        cancelRecord();
    } else if (name == QLatin1String("apri_progetto")) {
        // The dialog first; the project open reads the chosen file.
        if (OpenDialog1.execute(this))
            runCommand(QStringLiteral("apri_progetto"));
    } else if (name == QLatin1String("recent_projects")) {
        openRecentPage();
    } else if (name == QLatin1String("checked_objects")) {
        showCheckedObjects();
    } else if (name == QLatin1String("esci")) {
        // Ends the program after the saves the window's close offers.
        if (hasCommandHandler(QStringLiteral("exit"))) {
            runCommand(QStringLiteral("exit"));
        } else {
            close();
            QCoreApplication::exit(0);
        }
    } else if (name == QLatin1String("edit_obj")) {
        // Caption only.
    } else {
        runCommand(name);
    }
}

// --- shared record navigator ---------------------------------------------------

void Tf_work::bindToNavigator(QWidget *control, Table *table)
{
    if (!control)
        return;
    // Only controls that carry this filter send events here, so an entry
    // left by a destroyed control is never looked up again.
    navigatorBindings.insert(control, table);
    control->installEventFilter(this);
}

bool Tf_work::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == supertree)
            dbnav->setDataSource(nullptr);
        else if (navigatorBindings.contains(watched))
            dbnav->setDataSource(navigatorBindings.value(watched).data());
    }
    return QMainWindow::eventFilter(watched, event);
}

bool Tf_work::focusInTree() const
{
    const QWidget *f = QApplication::focusWidget();
    return f && (f == supertree || supertree->isAncestorOf(f));
}

void Tf_work::setRepository(Tdm_form *repository)
{
    if (dm || !repository)
        return;   // bound once, for the life of the window
    dm = repository;
    createTargets = {dm->t_programmi, dm->t_task, dm->t_azioni};

    // "Application properties": the edits of the single application row.
    Table *app = dm->t_applicazione;
    const std::pair<QLineEdit *, const char *> edits[] = {
        {db_titolo, "titolo"}, {db_q7_alias, "q7_alias"}, {db_default_menu, "default_menu"},
        {db_reqprg, "reqprg"}, {db_startprg, "startprg"}, {db_dbs, "dbs"}, {db_tables, "tables"},
        {db_models, "models"}, {db_menus, "menus"}, {db_appvars, "appvars"}, {db_views, "views"},
    };
    for (const auto &[edit, column] : edits) {
        new FieldBinder(app, QString::fromLatin1(column), edit);
        bindToNavigator(edit, app);
    }
    new IndexComboBinder(app, QStringLiteral("validate"), db_validate);
    bindToNavigator(db_validate, app);

    // "Programs": the program list. Entering it points the record navigator
    // at the loaded program's row, so F4 there creates a program.
    ds_elenco_prg = new TableModel(dm->elenco_prg,
                                   {{QStringLiteral("nome"), QStringLiteral("Program"), true},
                                    {QStringLiteral("modulo"), QStringLiteral("Module"), true},
                                    {QStringLiteral("folder"), QStringLiteral("Folder"), true},
                                    {QStringLiteral("data_modifica"), QStringLiteral("Last update"), true},
                                    {QStringLiteral("tipo"), QStringLiteral("Type"), true}},
                                   this);
    ds_elenco_prg->setReadOnly(true);
    dbgrid_programs = new DataGrid(programs_grid_host);
    dbgrid_programs->setObjectName(QStringLiteral("dbgrid_programs"));
    dbgrid_programs->setTableModel(ds_elenco_prg);
    dbgrid_programs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    programs_grid_host->layout()->addWidget(dbgrid_programs);
    bindToNavigator(dbgrid_programs, dm->t_programmi);
    programs_select = new QAction(QStringLiteral("Select"), dbgrid_programs);
    programs_select->setObjectName(QStringLiteral("programs_select"));
    programs_select->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    programs_select->setShortcutContext(Qt::WidgetShortcut);
    dbgrid_programs->addAction(programs_select);
    dbgrid_programs->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(programs_select, &QAction::triggered, this, [this] { runCommand(QStringLiteral("select_program")); });
}

void Tf_work::createRecord()
{
    if (create && !create->isEnabled())
        return;
    const CreateRoute route = routeCreate(focusInTree(), dbnav->dataSource(), createTargets);
    if (route == CreateRoute::Nothing)
        return;
    if (route != CreateRoute::NavigatorNew) {
        insert_requested = true;
        if (dm)
            dm->insert_requested = true;
    }
    try {
        switch (route) {
        case CreateRoute::NavigatorNew:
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
            dbnav->insert();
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
    if (delete_ && !delete_->isEnabled())
        return;
    switch (routeDelete(focusInTree(), dbnav->dataSource())) {
    case DeleteRoute::NavigatorDelete:
        if (objectCommands) {
            try {
                objectCommands->navigatorDelete();
            } catch (const SilentAbort &) {
            } catch (const std::exception &e) {
                prompter().error(QString::fromUtf8(e.what()));
            }
        }
        break;
    case DeleteRoute::DeleteRecord:
        dbnav->deleteRecord();
        break;
    case DeleteRoute::Nothing:
        break;
    }
}

void Tf_work::cancelRecord()
{
    if (cancel && !cancel->isEnabled())
        return;
    dbnav->cancel();
}

// --- login completion and "Recent projects" ---------------------------------------

void Tf_work::loginCompletion()
{
    if (completion)
        completion->load(exe_dir);
    if (ini_file && !demo_project.isEmpty())
        seedRecentList(*ini_file, demo_project);
    openRecentPage();
}

namespace {

// The file name of a stored path up to its first "." (both separators are
// accepted: the list may come from another system).
QString projectCaption(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(cut + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

} // namespace

void Tf_work::openRecentPage()
{
    list_recent->clear();
    if (ini_file) {
        for (int n = 1; n <= cfg::kMaxRecent; ++n) {
            const QString path = ini_file->readString(QString::fromLatin1(cfg::kRecent),
                                                      QStringLiteral("app%1").arg(n));
            if (path.isEmpty())
                continue;
            auto *row = new QTreeWidgetItem(list_recent, {projectCaption(path), path});
            Q_UNUSED(row);
        }
    }
    showPage(ts_openapp);
    if (list_recent->topLevelItemCount() > 0)
        list_recent->setCurrentItem(list_recent->topLevelItem(0));
    setRecordCommandsEnabled(false);
    list_recent->setFocus();
}

void Tf_work::openSelectedRecent()
{
    QTreeWidgetItem *row = list_recent->currentItem();
    if (!row)
        return;
    OpenDialog1.fileName = row->text(1);
    runCommand(QStringLiteral("apri_progetto"));
}

void Tf_work::removeSelectedRecent()
{
    if (QTreeWidgetItem *row = list_recent->currentItem())
        delete row;
}

void Tf_work::showCheckedObjects()
{
    showPage(ts_cvs);
    runCommand(QStringLiteral("refresh_checked"));
}

// --- runtime -------------------------------------------------------------------------

QString Tf_work::getKelvoRuntime()
{
    const QString kvrnt = ini_file ? ini_file->readString(QString::fromLatin1(cfg::kEnv),
                                                          QString::fromLatin1(cfg::kKvrnt))
                                   : QString();
    const QString p = findKelvoRuntime(kvrnt, db_q7_alias->text(), exe_dir);
    if (p.isEmpty())
        prompter().inform(QString::fromLatin1(kMissingRuntimeMessage));
    return p;
}

} // namespace kv
