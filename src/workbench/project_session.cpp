#include "workbench/project_session.h"

#include "workbench/config_file.h"
#include "workbench/frame_widgets.h"
#include "workbench/main_window.h"
#include "workbench/navigator.h"
#include "workbench/new_project_dialog.h"
#include "tools/program_checker.h"
#include "workbench/recent_projects.h"
#include "workbench/save_commands.h"

#include "platform/ini_file.h"
#include "platform/prompter.h"
#include "repository/tables/dm_form.h"
#include "repository/app/project.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTreeWidget>

namespace kv {

QString projectProgressText(const QString &project, const QString &step)
{
    return QStringLiteral("Loading project \"") + project + QStringLiteral("\". Please wait...\n") + step
           + QStringLiteral("...");
}

ProjectSession::ProjectSession(Tf_work &work, Tdm_form &dm, QObject *parent)
    : QObject(parent), w(work), data(dm), prj(std::make_unique<Project>(dm))
{
    nav = std::make_unique<Navigator>(*this);
    save = std::make_unique<SaveCommands>(*this);

    const auto caption = [this](const QString &text) {
        if (w.edit_obj)
            w.edit_obj->setText(text);
    };
    prj->programs().onEditingCaption = caption;
    prj->repository().onEditingCaption = caption;
    prj->programs().disabilitaprgtab = [this] { w.disabilitaprgtab->trigger(); };
    prj->programs().abilitaprgtab = [this] { w.abilitaprgtab->trigger(); };
    exitProgram = [] { QCoreApplication::exit(0); };
    installCommands();
}

ProjectSession::~ProjectSession()
{
    for (const char *name : {"apri_progetto", "chiusuraprogetto", "nuovoprogetto", "check_prg", "refresh_programs",
                             "select_program", "tree_zoom", "tree_zoom_click", "salva", "salva_prg", "publish",
                             "closing", "exit"})
        w.setCommandHandler(QString::fromLatin1(name), {});
    if (data.eliminasubitemtree)
        data.eliminasubitemtree = {};
    save.reset();
    nav.reset();
}

void ProjectSession::installCommands()
{
    const auto on = [this](const char *name, std::function<void()> fn) {
        w.setCommandHandler(QString::fromLatin1(name), std::move(fn));
    };
    on("apri_progetto", [this] { apri_progetto(); });
    on("chiusuraprogetto", [this] { chiusuraprogetto(); });
    on("nuovoprogetto", [this] { nuovoprogetto(); });
    on("check_prg", [this] { check_prg(); });
    on("refresh_programs", [this] { nav->refreshPrograms(); });
    on("select_program", [this] { nav->selectProgramFromList(); });
    on("tree_zoom", [this] { nav->zoom(true); });
    on("tree_zoom_click", [this] { nav->zoom(false); });
    on("salva", [this] { save->salva(); });
    on("salva_prg", [this] { save->salva_prg(); });
    on("publish", [this] { save->publish(); });
    on("closing", [this] { save->closing(); });
    on("exit", [this] { exit(); });
}

Tf_nuovoprogetto &ProjectSession::newProjectDialog() const
{
    if (!newProject) {
        newProject = new Tf_nuovoprogetto(w, data, *prj, &w);
        newProject->setWindowFlag(Qt::Window);
        newProject->setWindowModality(Qt::ApplicationModal);
    }
    return *newProject;
}

void ProjectSession::setConversion(ConversionRunner *conversion) { prj->conversion = conversion; }

// --- progress panel --------------------------------------------------------------

void ProjectSession::showProgress(const QString &step)
{
    const QString text = projectProgressText(w.project_name, step);
    w.LogPanel->setText(text);
    w.LogPanel->show();
    w.LogPanel->raise();
    w.LogPanel->repaint();
    Q_EMIT progressShown(text);
}

void ProjectSession::hideProgress()
{
    w.LogPanel->clear();
    w.LogPanel->hide();
}

QString ProjectSession::progressText() const { return w.LogPanel->isHidden() ? QString() : w.LogPanel->text(); }

// --- open ------------------------------------------------------------------------------

void ProjectSession::apri_progetto()
{
    if (!w.project_name.isEmpty())
        return;
    if (w.OpenDialog1.fileName.isEmpty())
        return;
    // Whatever happens, the panel goes, the cursor comes back and the record
    // commands are on again.
    struct Cleanup {
        ProjectSession &s;
        ~Cleanup()
        {
            s.hideProgress();
            QApplication::restoreOverrideCursor();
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

void ProjectSession::openSteps()
{
    showProgress(project_step::StartingUp);
    const QString chosen = w.OpenDialog1.fileName;
    w.developer_name = w.e_user->text();
    const ProjectPaths p = deriveProjectPaths(chosen, w.developer_name);
    w.project_name = p.projectName;

    // The recent list: the opened file first, then the rows of the page.
    if (w.ini_file) {
        QStringList rows;
        for (int i = 0; i < w.list_recent->topLevelItemCount(); ++i)
            rows << w.list_recent->topLevelItem(i)->text(1);
        writeRecentList(*w.ini_file, rewriteRecentList(p.mainScript, rows));
    }

    w.home_dir = p.homeDir;
    w.shared_dir = p.sharedDir;
    w.private_dir = p.privateDir;
    if (reloadSettings)
        reloadSettings();
    w.git_mode = w.ini_file
                 && w.ini_file->readBool(QString::fromLatin1(cfg::kEnv), QString::fromLatin1(cfg::kGit), false)
                 && QFileInfo(w.home_dir + QStringLiteral(".git")).isDir();

    w.StatusBar1->setPanelText(0, QStringLiteral("   Project: ") + w.project_name);
    w.StatusBar1->setPanelText(1, QStringLiteral("|   Home dir: ") + w.home_dir + QStringLiteral("     |   Temp dir: ")
                                      + w.temp_dir);
    w.StatusBar1->setPanelText(2, QStringLiteral("|   Developer: ") + w.developer_name);
    w.resizeStatusPanels();
    w.setProjectOpen(true);

    prj->tempDir = w.temp_dir;
    prj->onProgress = [this](const QString &step) {
        if (step != project_step::StartingUp)
            showProgress(step);
    };
    prj->open(p.mainScript, w.developer_name);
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
    // The edits held in the repository are offered first: closing must not
    // lose what the window's close would save. No answer stops the close.
    save->closing();
    closeProject();
}

void ProjectSession::exit()
{
    // The window's close runs the saves; one path for both ways out.
    w.close();
    if (exitProgram)
        exitProgram();
}

void ProjectSession::closeProject()
{
    prj->close();
    // The changes went with the tables: no later save (the window's close)
    // may write the emptied repository over the project's scripts.
    data.clearModifiedFlags();
    w.project_name.clear();
    w.PageControl1->hide();
    nav->clear();
    w.setProjectFrameVisible(false);
    w.editable = false;
    w.checked_out = false;
    w.setProjectOpen(false);
    w.setProgramLoaded(false);
    w.setCheckoutCommands(false, false, false);
    Q_EMIT projectClosed();
}

void ProjectSession::nuovoprogetto()
{
    if (!w.project_name.isEmpty())
        return;
    Tf_nuovoprogetto &dlg = newProjectDialog();
    if (dlg.exec() != QDialog::Accepted)
        return;
    w.project_name.clear();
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
