// The application object: owns the single instance of every form and of the
// repository, creates them in the order of the program body, and runs the
// login and the message loop. Reached through current() and its accessors;
// a test creates its own Workbench for a fresh set.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace kv {

class Prompter;
class ProjectSession;
class Tdm_form;
class Tf_config;
class Tf_login;
class Tf_work;
class TAboutBox;
class Tf_checkprg;
class WorkbenchChooser;
class CrossReferenceEntry;
struct CompletionLists;
namespace design {
class WorkbenchServices;
}

class Workbench {
public:
    struct Setup {
        QString exePath;       // the executable's full path
        QStringList args;      // command-line arguments without the program name
        QString systemTemp;    // the system's temporary folder (QDir::tempPath())
        bool installPrompter = false;   // install the message-box prompter
        // The sample project's main script offered on an empty recent list;
        // run() takes it from KVSTUDIO_DEMO when not set.
        QString demoProject;
    };

    explicit Workbench(const Setup &setup);
    ~Workbench();
    Workbench(const Workbench &) = delete;
    Workbench &operator=(const Workbench &) = delete;

    // The workbench of this run (the last one created that still exists).
    static Workbench *current();

    // The program body, in order. run() does all of it for main().
    void createBeforeLogin();   // repository, main window, the first dialogs
    bool login();               // shows the login box; false: end the program
    void createAfterLogin();    // the remaining dialogs, the about box last
    int run();                  // the whole body; returns the exit code

    Tdm_form &dm_form() const;
    Tf_work &f_work() const;
    Tf_config &f_config() const;
    Tf_login &f_login() const;
    TAboutBox &aboutBox() const;
    // The program checker's window (F8, "&Check and save").
    Tf_checkprg &f_checkprg() const;
    CompletionLists &completionLists() const;
    // The project life cycle, navigator and saves of the main window.
    ProjectSession &session() const;
    // The selection helpers of the main window (the Chooser of the tools,
    // the checker and the designer).
    WorkbenchChooser &chooser() const;
    // What the form designer asks of the main window (its dialogs).
    design::WorkbenchServices &designerServices() const;
    // The cross-reference window (F10; the expression dialog's entry).
    CrossReferenceEntry &crossReference() const;
    const Setup &setup() const { return cfg; }

private:
    Setup cfg;
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kv
