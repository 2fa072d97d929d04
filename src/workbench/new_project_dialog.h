// New Project: creates the folders and the first scripts of an empty
// application (main script and INI, servers and databases with a default
// sqlite server, tables, data models, application variables, a base menu
// and an empty view-models script), after which the main window opens it.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kv {

class Project;
class Tdm_form;
class Tf_work;
struct ProjectState;

inline const char *const kNewProjectInputError = "Please input a project name and an existing directory.";
// Generate where a file it would write already exists (the application's
// main script, its INI or a repository script of the root); %1 the name, %2
// the first such file.
inline const char *const kNewProjectExistsError =
    "Cannot generate \"%1\": %2 already exists. Choose another name or root directory.";

class Tf_nuovoprogetto : public QDialog {
    Q_OBJECT
public:
    Tf_nuovoprogetto(Tf_work &work, ProjectState &state, Tdm_form &dm, Project &project,
                     QWidget *parent = nullptr);

    QLineEdit *e_appname = nullptr;   // "Application name"
    QLineEdit *e_rootdir = nullptr;   // "Application Root Directory "
    QLineEdit *e_runtime = nullptr;   // "Kelvo runtime folder" (not read by Generate)
    QPushButton *b_rootdir = nullptr, *b_runtime = nullptr;
    QPushButton *b_generate = nullptr;

    // "&Generate": false when the input was refused (the error has been
    // shown and the dialog stays). Throws the writers' errors.
    bool generate();

private:
    void chooseFolder(QLineEdit *edit);

    Tf_work &work;
    ProjectState &state;
    Tdm_form &dm;
    Project &project;
};

} // namespace kv
