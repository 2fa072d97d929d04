// The project life cycle in the main window: the login completion, the
// "Recent projects" page, opening a project from its main script or project
// file (with the progress panel telling each step, the recent-projects
// list, the folders and names, the status bar, the local storage and the
// readers), closing it, New Project, and the entry of the program check
// (F8). Owns the project state, the project, the navigator, the saves and
// the context the tools see, and installs their handlers for the main
// window's commands.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kv {

namespace design {
class FormDesigner;
}

class ConversionRunner;
class SessionContext;
struct CompletionLists;
struct ProjectState;
class MenuTreeEditor;
class Navigator;
class ObjectCommandSet;
class ProgramChecker;
class Project;
class SaveCommands;
class TeamCommands;
class Tdm_form;
class Tf_nuovoprogetto;
class Tf_work;

// The text of the progress panel for a project and a step:
// "Loading project \"<project>\". Please wait...\n<step>...".
QString projectProgressText(const QString &project, const QString &step);

// "Ignore unused expression?" asked by the program check.
inline const char *const kIgnoreUnusedQuestion = "Ignore unused expression?";

class ProjectSession : public QObject {
    Q_OBJECT
public:
    ProjectSession(Tf_work &work, Tdm_form &dm, QObject *parent = nullptr);
    ~ProjectSession() override;

    Tf_work &work() const { return w; }
    Tdm_form &dm() const { return data; }
    ProjectState &state() const { return *st; }
    // What the tools and the designer are given: ProjectContext and
    // WorkbenchHost.
    SessionContext &context() const { return *ctx; }
    Project &project() const { return *prj; }
    Navigator &navigator() const { return *nav; }
    // The form designer: a step that leaves the loaded program (check-in
    // too) calls closeDesigner() first and stops when it returns false.
    design::FormDesigner &formDesigner() const { return *designer; }
    SaveCommands &saves() const { return *save; }
    // New, copy and delete of programs, views and actions.
    ObjectCommandSet &objects() const { return *objs; }
    // Check-out, check-in, un-check and the check-out state.
    TeamCommands &team() const { return *teamCommands; }
    // The tree editor of the "Menus" page.
    MenuTreeEditor &menuEditor() const { return *menus; }
    Tf_nuovoprogetto &newProjectDialog() const;

    // The checker that F8 and "&Check and save" run (none: they skip it).
    void setChecker(ProgramChecker *checker);
    ProgramChecker *checker() const { return check; }
    void setConversion(ConversionRunner *conversion);

    // Reloads the Settings dialog from the configuration file (the open
    // does it so that the statement colours follow the file).
    std::function<void()> reloadSettings;
    // Ends the program (an application of an older format was converted).
    std::function<void()> exitProgram;

    // The completion lists the login completion loads.
    void setCompletionLists(CompletionLists *lists) { completion = lists; }

    // --- login and "Recent projects" ----------------------------------------------
    // The login completion ("&Ok" of the hidden "Login" page, and Start):
    // completion lists, the sample project on an empty recent list, then
    // the "Recent projects" page. Throws FileError when a list is missing.
    void loginCompletion();
    // Fills the list of the "Recent projects" page from [Recent] of the
    // configuration file.
    void fillRecentList();
    // Fills and shows the "Recent projects" page.
    void openRecentPage();
    // Shows the "Recent projects" page as it is: its rows are the list the
    // next open writes, so a removed row stays removed.
    void showRecentPage();
    // Opens the project of the selected row of the recent list.
    void openSelectedRecent();
    // Removes the selected row from the recent list (the file keeps it until
    // the next project open rewrites the list).
    void removeSelectedRecent();

    // --- commands --------------------------------------------------------------
    // Opens the project of OpenDialog1's file; does nothing while one is
    // open. When a step fails the project is closed again (no name, no
    // pages, the File menu as with no project) and the error goes on to the
    // caller, so the next open works.
    void apri_progetto();
    // Offers the pending saves the window's close offers, in the same
    // order, then empties the repository and hides the project frame.
    void chiusuraprogetto();
    // File > Exit: the window is closed (with the saves of its close), then
    // the program ends through exitProgram.
    void exit();
    // The New Project dialog; after "&Generate" the new project is opened.
    void nuovoprogetto();
    // F8: the whole check, the positions restored, the question on unused
    // expressions, the checker window.
    void check_prg();

    // The step shown last by the progress panel ("" once it is hidden).
    QString progressText() const;

Q_SIGNALS:
    // Each step of an open as the progress panel shows it.
    void progressShown(const QString &text);
    void projectOpened();
    void projectClosed();

private:
    void installCommands();
    void showProgress(const QString &step);
    void hideProgress();
    void openSteps();
    // Back to no project, without saving: the repository emptied, the
    // modified flags cleared, the frame hidden, the File menu reset, the
    // status panels cleared and the "Recent projects" page shown.
    void closeProject();
    // The main script a file chosen for the open names: a relative path is
    // taken from the executable's folder.
    QString resolveProjectFile(const QString &path) const;

    Tf_work &w;
    Tdm_form &data;
    std::unique_ptr<ProjectState> st;
    std::unique_ptr<Project> prj;
    std::unique_ptr<Navigator> nav;
    std::unique_ptr<SaveCommands> save;
    std::unique_ptr<TeamCommands> teamCommands;
    std::unique_ptr<SessionContext> ctx;
    MenuTreeEditor *menus = nullptr;   // owned by the "Menus" page
    std::unique_ptr<ObjectCommandSet> objs;
    // The form designer: closed before anything leaves the loaded program.
    std::unique_ptr<design::FormDesigner> designer;
    mutable Tf_nuovoprogetto *newProject = nullptr;
    ProgramChecker *check = nullptr;
    CompletionLists *completion = nullptr;
};

} // namespace kv
