#include "workbench/project_session.h"

#include "designer/areaform.h"
#include "designer/form_designer.h"
#include "platform/table.h"
#include "workbench/forms_page.h"

#include "workbench/checkout_commands.h"
#include "workbench/completion_lists.h"
#include "workbench/config_file.h"
#include "workbench/frame_widgets.h"
#include "workbench/main_window.h"
#include "workbench/menu_tree_editor.h"
#include "workbench/navigator.h"
#include "workbench/new_project_dialog.h"
#include "workbench/object_commands.h"
#include "workbench/project_state.h"
#include "tools/program_checker.h"
#include "workbench/recent_projects.h"
#include "workbench/save_commands.h"
#include "workbench/session_context.h"

#include "platform/ini_file.h"
#include "platform/prompter.h"
#include "repository/tables/dm_form.h"
#include "repository/app/project.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include <exception>
#include <vector>

namespace kv {

QString projectProgressText(const QString &project, const QString &step)
{
    return QStringLiteral("Loading project \"") + project + QStringLiteral("\". Please wait...\n") + step
           + QStringLiteral("...");
}

ProjectSession::ProjectSession(Tf_work &work, Tdm_form &dm, QObject *parent)
    : QObject(parent), w(work), data(dm), st(std::make_unique<ProjectState>()),
      prj(std::make_unique<Project>(dm))
{
    save = std::make_unique<SaveCommands>(w, data, *prj, *st);
    nav = std::make_unique<Navigator>(w, data, *prj, *st, *save);
    teamCommands = std::make_unique<TeamCommands>(w, data, *prj, *st, *save);
    ctx = std::make_unique<SessionContext>(*st, w, *save, *nav);
    menus = new MenuTreeEditor(data, w.ts_menu());
    if (QLayout *page = w.ts_menu()->layout())
        page->addWidget(menus);
    save->fillMenuTree = [this] { menus->carica_treemenu(); };
    save->scarica_treemenu = [this] { menus->scarica_treemenu(); };
    designer = std::make_unique<design::FormDesigner>(data, *ctx, *ctx, &w);
    // "&Save and publish program" writes through the project's own loader.
    designer->window().setProgramLoader(&prj->programs());
    new FormsPage(w, data, *designer);
    connect(nav.get(), &Navigator::programLoaded, designer.get(), [this] { designer->programLoaded(); });
    // The designer closes (its save asked) before the navigator leaves or
    // replaces the loaded program and before the window's close; a failed
    // save keeps it open and stops the step.
    nav->beforeProgramChange = [this] { return designer->closeDesigner(); };
    prj->programs().beforeTablesReplaced = [this] { return designer->closeDesigner(); };
    w.beforeClose = [this] { return designer->closeDesigner(); };
    // A check-in stops when the designer could not save (it showed why).
    teamCommands->beforeCheckin = [this] {
        if (!designer->closeDesigner())
            throw SilentAbort{};
    };
    objs = std::make_unique<ObjectCommandSet>(w, data, *prj, *st, *nav, *save);

    const auto caption = [this](const QString &text) {
        if (QAction *a = w.menuAction(Command::edit_obj))
            a->setText(text);
    };
    prj->programs().onEditingCaption = caption;
    prj->repository().onEditingCaption = caption;
    prj->programs().disabilitaprgtab = [this] { w.run(Command::disabilitaprgtab); };
    prj->programs().abilitaprgtab = [this] { w.run(Command::abilitaprgtab); };
    exitProgram = [] { QCoreApplication::exit(0); };
    installCommands();
}

namespace {

// The commands the session handles, with their handlers.
std::vector<std::pair<Command, std::function<void()>>> sessionCommands(ProjectSession &s)
{
    return {
        {Command::apri_progetto, [&s] { s.apri_progetto(); }},
        {Command::chiusuraprogetto, [&s] { s.chiusuraprogetto(); }},
        {Command::nuovoprogetto, [&s] { s.nuovoprogetto(); }},
        {Command::recent_projects, [&s] { s.showRecentPage(); }},
        {Command::check_prg, [&s] { s.check_prg(); }},
        {Command::refresh_programs, [&s] { s.navigator().refreshPrograms(); }},
        {Command::select_program, [&s] { s.navigator().selectProgramFromList(); }},
        {Command::tree_zoom, [&s] { s.navigator().zoom(true); }},
        {Command::tree_zoom_click, [&s] { s.navigator().zoom(false); }},
        {Command::salva, [&s] { s.saves().salva(); }},
        {Command::salva_prg, [&s] { s.saves().salva_prg(); }},
        {Command::publish, [&s] { s.saves().publish(); }},
        {Command::closing, [&s] {
             if (!s.saves().closing())
                 throw SilentAbort();
         }},
        {Command::exit, [&s] { s.exit(); }},
    };
}

} // namespace

ProjectSession::~ProjectSession()
{
    for (const auto &c : sessionCommands(*this))
        w.setCommand(c.first, {});
    if (data.eliminasubitemtree)
        data.eliminasubitemtree = {};
    objs.reset();
    ctx.reset();
    teamCommands.reset();
    nav.reset();
    save.reset();
}

void ProjectSession::installCommands()
{
    for (auto &c : sessionCommands(*this))
        w.setCommand(c.first, std::move(c.second));

    // The widgets of the "Login" and "Recent projects" pages.
    const auto shown = [](const std::function<void()> &fn) {
        try {
            fn();
        } catch (const SilentAbort &) {
        } catch (const std::exception &e) {
            prompter().error(QString::fromUtf8(e.what()));
        }
    };
    connect(w.b_login_ok(), &QPushButton::clicked, this, [this, shown] { shown([this] { loginCompletion(); }); });
    connect(w.b_open_recent(), &QPushButton::clicked, this, &ProjectSession::openSelectedRecent);
    connect(w.recent_select(), &QAction::triggered, this, &ProjectSession::openSelectedRecent);
    connect(w.recent_remove(), &QAction::triggered, this, &ProjectSession::removeSelectedRecent);
    connect(w.list_recent(), &QTreeWidget::itemDoubleClicked, this, [this] { openSelectedRecent(); });
}

void ProjectSession::setChecker(ProgramChecker *checker)
{
    check = checker;
    save->setChecker(checker);
    teamCommands->setChecker(checker);
}

Tf_nuovoprogetto &ProjectSession::newProjectDialog() const
{
    if (!newProject) {
        newProject = new Tf_nuovoprogetto(w, *st, data, *prj, &w);
        newProject->setWindowFlag(Qt::Window);
        newProject->setWindowModality(Qt::ApplicationModal);
    }
    return *newProject;
}

void ProjectSession::setConversion(ConversionRunner *conversion) { prj->conversion = conversion; }

// --- login completion and "Recent projects" -------------------------------------

void ProjectSession::loginCompletion()
{
    if (completion)
        completion->load(st->exe_dir);
    if (st->ini_file && !st->demo_project.isEmpty())
        seedRecentList(*st->ini_file, st->demo_project, st->exe_dir);
    openRecentPage();
}

void ProjectSession::fillRecentList()
{
    QTreeWidget *list = w.list_recent();
    list->clear();
    if (!st->ini_file)
        return;
    for (const QString &path : readRecentList(*st->ini_file))
        new QTreeWidgetItem(list, {recentProjectCaption(path), path});
}

void ProjectSession::openRecentPage()
{
    fillRecentList();
    showRecentPage();
}

void ProjectSession::showRecentPage()
{
    QTreeWidget *list = w.list_recent();
    w.showPage(w.ts_openapp());
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(0));
    w.setRecordCommandsEnabled(false);
    list->setFocus();
}

void ProjectSession::openSelectedRecent()
{
    QTreeWidgetItem *row = w.list_recent()->currentItem();
    if (!row)
        return;
    w.OpenDialog1().fileName = row->text(1);
    w.run(Command::apri_progetto);
}

void ProjectSession::removeSelectedRecent()
{
    if (QTreeWidgetItem *row = w.list_recent()->currentItem())
        delete row;
}

// --- progress panel --------------------------------------------------------------

void ProjectSession::showProgress(const QString &step)
{
    const QString text = projectProgressText(st->project_name, step);
    QLabel *panel = w.LogPanel();
    panel->setText(text);
    panel->show();
    panel->raise();
    panel->repaint();
    Q_EMIT progressShown(text);
}

void ProjectSession::hideProgress()
{
    w.LogPanel()->clear();
    w.LogPanel()->hide();
}

QString ProjectSession::progressText() const
{
    return w.LogPanel()->isHidden() ? QString() : w.LogPanel()->text();
}

// --- open ------------------------------------------------------------------------------

void ProjectSession::apri_progetto()
{
    if (!st->project_name.isEmpty())
        return;
    if (w.OpenDialog1().fileName.isEmpty())
        return;
    // Whatever happens, the panel goes and the cursor comes back; the record
    // commands are on again once the project is open (a failed open is back
    // on the "Recent projects" page, where they are off).
    struct Cleanup {
        ProjectSession &s;
        ~Cleanup()
        {
            s.hideProgress();
            QApplication::restoreOverrideCursor();
            if (!s.st->project_name.isEmpty())
                s.w.setRecordCommandsEnabled(true);
        }
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Cleanup cleanup{*this};
    try {
        openSteps();
    } catch (...) {
        // A half-open project would refuse every later open and offer the
        // saves of a repository that was never read.
        closeProject();
        throw;
    }
}

QString ProjectSession::resolveProjectFile(const QString &path) const
{
    return resolveRecentPath(path, st->exe_dir);
}

void ProjectSession::openSteps()
{
    showProgress(project_step::StartingUp);
    // A relative entry of the recent list names a file from the program's
    // folder, as the configuration file's comment says.
    const QString chosen = resolveProjectFile(w.OpenDialog1().fileName);
    w.OpenDialog1().fileName = chosen;
    st->developer_name = w.e_user()->text();
    const ProjectPaths p = deriveProjectPaths(chosen, st->developer_name);
    st->project_name = p.projectName;

    // The recent list: the opened file first, then the rows of the page
    // (a row naming the same file is the opened one). A file that does not
    // exist is not put on the list; its open fails below. The page then
    // shows what was written, so it stays the list of the next open.
    if (st->ini_file && QFileInfo(p.mainScript).isFile()) {
        QStringList rows;
        for (int i = 0; i < w.list_recent()->topLevelItemCount(); ++i) {
            const QString row = w.list_recent()->topLevelItem(i)->text(1);
            rows << (resolveProjectFile(row) == p.mainScript ? p.mainScript : row);
        }
        writeRecentList(*st->ini_file, rewriteRecentList(p.mainScript, rows));
        fillRecentList();
    }

    st->home_dir = p.homeDir;
    st->shared_dir = p.sharedDir;
    st->private_dir = p.privateDir;
    if (reloadSettings)
        reloadSettings();
    st->git_mode = st->ini_file
                   && st->ini_file->readBool(QString::fromLatin1(cfg::kEnv), QString::fromLatin1(cfg::kGit), false)
                   && QFileInfo(st->home_dir + QStringLiteral(".git")).isDir();

    StatusPanels *bar = w.StatusBar1();
    bar->setPanelText(0, QStringLiteral("   Project: ") + st->project_name);
    bar->setPanelText(1, QStringLiteral("|   Home dir: ") + st->home_dir + QStringLiteral("     |   Temp dir: ")
                             + st->temp_dir);
    bar->setPanelText(2, QStringLiteral("|   Developer: ") + st->developer_name);
    w.resizeStatusPanels();
    w.setProjectOpen(true);

    prj->tempDir = st->temp_dir;
    prj->onProgress = [this](const QString &step) {
        if (step != project_step::StartingUp)
            showProgress(step);
    };
    prj->open(p.mainScript, st->developer_name);
    nav->carica_supertree(false);
    w.setProjectFrameVisible(true);
    Q_EMIT projectOpened();
    // An application of an older format went to the conversion: the open
    // has run to its end, now the program ends.
    if (prj->exitRequested() && exitProgram)
        exitProgram();
}

// --- close, new project, check ------------------------------------------------------------

void ProjectSession::chiusuraprogetto()
{
    // The designer's save comes first; a failed one stops the close.
    if (!designer->closeDesigner())
        return;
    // The edits held in the repository are offered first: closing must not
    // lose what the window's close would save. No answer stops the close;
    // a save that failed does, its edit still in the tables.
    if (!save->closing())
        return;
    closeProject();
}

void ProjectSession::exit()
{
    // The window's close runs the saves; one path for both ways out. A
    // designer that could not save keeps the window (and the program) open.
    if (!w.close())
        return;
    if (exitProgram)
        exitProgram();
}

void ProjectSession::closeProject()
{
    prj->close();
    // The changes went with the tables: no later save (the window's close)
    // may write the emptied repository over the project's scripts.
    data.clearModifiedFlags();
    st->project_name.clear();
    w.PageControl1()->hide();
    nav->clear();
    w.setProjectFrameVisible(false);
    st->editable = false;
    st->checked_out = false;
    w.setProjectOpen(false);
    w.setProgramLoaded(false);
    w.setCheckoutCommands(false, false, false);
    // Back where the developer chooses a project, with nothing left of the
    // closed one in the status bar.
    w.clearStatusPanels();
    showRecentPage();
    Q_EMIT projectClosed();
}

void ProjectSession::nuovoprogetto()
{
    if (!st->project_name.isEmpty())
        return;
    Tf_nuovoprogetto &dlg = newProjectDialog();
    if (dlg.exec() != QDialog::Accepted)
        return;
    st->project_name.clear();
    apri_progetto();
}

void ProjectSession::check_prg()
{
    if (!check)
        return;
    check->check_globale();
    check->ripristina_posizioni();
    if (prompter().askYesNo(QString::fromLatin1(kIgnoreUnusedQuestion)) == Answer::No) {
        check->CheckExpNotUsed();
        check->setDeleteUnusedVisible(true);
    } else {
        check->setDeleteUnusedVisible(false);
    }
    check->showModal();
}

} // namespace kv
