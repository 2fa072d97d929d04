// What creating, copying and deleting whole objects of a program does to the
// repository and the files: a new program and its copy, a new view and its
// copy with every table, field, join and aggregation, a new action and its
// copy with its operations, the catch action of an action, the deletes, and
// the actions the designer asks for. The questions go through kv::prompter();
// the navigator's nodes are the caller's (object_commands.h), so these run
// headless.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kv {

class ProgramLoader;
class Table;
class Tdm_form;

// The texts of the questions and messages.
inline const char *const kNewProgramCaption = "New program";
inline const char *const kNewProgramLabel = "Program name";
inline const char *const kNewProgramDefault = "Newprogram";
inline const char *const kCopyProgramCaption = "New Program name";
inline const char *const kNameLabel = "Name";
inline const char *const kNewViewCaption = "New view name";
inline const char *const kNewActionCaption = "New action";
inline const char *const kNewActionLabel = "Action name";
inline const char *const kFileExists = "File already exists";
inline const char *const kConfirmDelete = "Confirm delete?";
inline const char *const kCatchSuffix = "_catch_";

// "View " + name + " already exists!", "Action " + name + " already exists!".
QString viewExistsMessage(const QString &name);
QString actionExistsMessage(const QString &name);
// Why "Delete record" does nothing on the program list.
QString programListDeleteMessage();
// Why a program of that name cannot be deleted (empty or leaving its folder).
QString unsafeProgramNameMessage(const QString &name);

// The folder path of a new program: the texts of the folder nodes from the
// one below "Programs" down to the selected one, each followed by "/".
// Empty for no folder (nothing selected, "Programs" itself, a node outside
// "Programs", or one inside a program).
QString programFolderPath(const QStringList &foldersFromTop);

// True when sharedDir or privateDir holds name + ".prg" or ".prf" in any
// letter case.
bool programFilesExist(const QString &sharedDir, const QString &privateDir, const QString &name);

// Throws the read-only error of the table when the developer does not hold
// it; a bulk append would write into it regardless.
void requireHeld(Table &t);

// tree_new_prg: asks the name, refuses one whose files exist on either side,
// saves a modified loaded program first (saveModified), empties the
// per-program tables, makes them writable, adds the t_programmi row with
// folder and writes the program. The name made, "" when nothing was.
QString newProgram(Tdm_form &dm, ProgramLoader &loader, const QString &folder,
                   const std::function<void()> &saveModified);

// prg_copia: asks the name and writes the loaded program under it. The name,
// "" when nothing was written (Cancel, empty, files already there).
QString copyProgram(Tdm_form &dm, ProgramLoader &loader);

struct ViewMade {
    QString name;   // "" when nothing was made
    int id = 0;
    int image = 2;  // the node's image (34 when prepared)
};

// new_view: asks the name and adds the view row; t_task stays on it.
ViewMade newView(Tdm_form &dm);
// The view row of the loaded program with that id (t_task moved to it).
bool locateView(Tdm_form &dm, int id);

// view_copia: asks the name and copies view sourceId with its tables,
// fields, joins and aggregations under a fresh id shared by all of them.
ViewMade copyView(Tdm_form &dm, int sourceId);
// The copy without the question (the name already normalised and free).
ViewMade copyViewAs(Tdm_form &dm, int sourceId, const QString &name);

// The action of that name in the loaded program, ignoring case ("" if none).
QString findAction(const Tdm_form &dm, const QString &name);
// A t_azioni row of that name, posted; t_azioni stays on it.
void insertAction(Tdm_form &dm, const QString &name);

// new_actionExecute: asks the name, posts a pending operation insert,
// refuses a name in use, else inserts the action. With showNew t_azioni
// stays on the new action, otherwise it returns with t_operazioni to the
// rows current before. The name, "" when nothing was made.
QString newAction(Tdm_form &dm, bool showNew);
// Copy action: a new action with source's operations (the ten copied
// columns, through t_ope_x_copia), all under the bulk flag with
// t_operazioni's refresh suspended. The new name, "" when nothing was made.
QString copyAction(Tdm_form &dm, const QString &source, bool showNew);
// The copy of the operations alone, into the existing action target.
void copyOperations(Tdm_form &dm, const QString &source, const QString &target);

struct CatchChange {
    QString catchName;   // action + "_catch_"
    bool created = false;
};
// The catch box of action: ticked makes catchName when missing and sets
// fine to it, unticked empties fine (the catch action stays). The action is
// posted.
CatchChange setCatchAction(Tdm_form &dm, const QString &action, bool ticked);

// The files of program P on both sides: P.prg, P.prf and __source__/P/.
// Throws Error for an empty or unsafe name (nothing deleted) and FileError
// naming what could not be deleted. Gives the paths deleted.
QStringList deleteProgramFiles(const QString &sharedDir, const QString &privateDir,
                               const QString &program);
// Deletes the view row (its dependent rows go with it). False when missing.
bool deleteView(Tdm_form &dm, int id);
bool deleteViewNamed(Tdm_form &dm, const QString &name);
// Deletes the action row with its operations. False when missing.
bool deleteAction(Tdm_form &dm, const QString &name);

// nuova_azione_prg without the nodes.
void nuova_azione_prg(Tdm_form &dm, const QString &name);
// crea_azioni_default_view without the nodes: the actions made, in order.
// A non-empty action names the first one in place of its default name.
QStringList crea_azioni_default_view(Tdm_form &dm, const QString &view, const QString &action,
                                     bool insert, bool post, bool del, bool undo);

} // namespace kv
