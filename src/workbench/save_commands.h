// Saving: the save units of a project stated once, as rows of one table
// (page, modified flag, question, writer, reader, check-out files and CVS
// elements), and the
// saves that read it: the program save with its three answers, the unit
// saves with their questions, "&Publish" of the application properties,
// Ctrl+S on the page shown, the save run when a page is left, and the
// questions of the window's close in the table's order.
#pragma once

#include "workbench/program_save_box.h"

#include "repository/seams/save_unit.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace kv {

class Project;
class ProgramChecker;
class Tdm_form;
class Tf_work;
struct ProjectState;

// The questions of the unit saves.
inline const char *const kSaveDatabasesQuestion = "Save Databases changes?";
inline const char *const kSaveModelsQuestion = "Save data models changes?";
inline const char *const kSaveMenuQuestion = "Save Menu changes?";
inline const char *const kSaveTablesQuestion = "Save Tables changes?";
inline const char *const kSaveAppVarsQuestion = "Save Application variables changes";
inline const char *const kSaveApplicationQuestion = "Save Application properties changes";
inline const char *const kExportTerminated = "Export terminated";

// How a unit's save asks before it writes.
enum class SaveQuestion {
    YesNo,        // Yes writes; either answer clears the flag
    OkCancel,     // OK writes and clears the flag; Cancel keeps it set
    ProgramBox,   // the three-button program box (program_save_box.h)
};

// One save unit. The rows' order is the order of the window's close.
struct SaveUnitRow {
    SaveUnit unit;
    QWidget *page;                 // the page that edits it
    bool *modified;                // its flag in the repository
    const char *question;          // nullptr for the program box
    SaveQuestion ask;
    bool heldOnly;                 // every save asks only while the developer holds the object shown
    bool heldAtClose;              // the close offers it only while the developer holds it
    bool onSaveKey;                // Ctrl+S on its page saves it
    bool onPageLeft;               // leaving its page saves it
    const char *done;              // told after a write (nullptr: nothing)
    std::function<void()> writer;  // writes the unit's scripts
    std::function<void()> reader;  // reads them into the repository again
    // Lets the unit's tables be edited or not (nullptr: always editable).
    std::function<void(bool)> allowEdits;
    // The unit's files in the developer's and the shared folder, the
    // script first (for a program: of the program named, empty for the
    // loaded one); empty for a unit nobody checks out.
    std::function<QStringList(const QString &program)> checkoutFiles;
    // The elements the external CVS script checks out, in order (names as
    // in checkoutFiles); empty for a unit nobody checks out.
    std::function<QStringList(const QString &program)> cvsElements;
};

class SaveCommands : public QObject {
    Q_OBJECT
public:
    SaveCommands(Tf_work &work, Tdm_form &dm, Project &project, ProjectState &state);

    // Asks how to save the loaded program; the real box unless replaced.
    std::function<ProgramSaveChoice()> askProgramSave;
    // Copies the menu tree of the "Menus" page into t_menu before the
    // menus are written.
    std::function<void()> scarica_treemenu;
    // Fills the menu tree of the "Menus" page from t_menu after the menus
    // are read.
    std::function<void()> fillMenuTree;

    // The checker that "&Check and save" runs (none: it is skipped).
    void setChecker(ProgramChecker *checker) { check = checker; }

    // The table: every save unit once, in the order of the window's close.
    // A new unit joins the saves, Ctrl+S, the leave-saves and the close by
    // a row added in SaveCommands' constructor.
    std::vector<SaveUnitRow> &units() { return rows; }
    const std::vector<SaveUnitRow> &units() const { return rows; }
    const SaveUnitRow *unit(SaveUnit unit) const;
    // The unit whose page is page (nullptr when none).
    const SaveUnitRow *unitOfPage(const QWidget *page) const;

    // The save of one unit, as its row says.
    void save(const SaveUnitRow &row);
    void save(SaveUnit unit);

    void salva_prg() { save(SaveUnit::Program); }
    void salva_db() { save(SaveUnit::Servers); }
    void salva_type() { save(SaveUnit::Models); }
    void salva_menu() { save(SaveUnit::Menus); }
    void salva_table() { save(SaveUnit::Tables); }
    void salva_appvars() { save(SaveUnit::AppVars); }
    // "&Publish": main script and application INI, then "Export terminated".
    void publish();
    // Leaving "Application properties": the OK/Cancel question, then publish.
    void saveApplicationProperties() { save(SaveUnit::Application); }
    // Ctrl+S: the save of the page shown, behind "Work in progress".
    void salva();
    // The save run when page is left.
    void pageLeft(QWidget *page);
    // The window's close: every unit save whose flag is set, in order.
    // False when a save failed (its error shown, the others still run).
    bool closing();

private:
    void onPageChanged();
    void postPending();
    void write(const SaveUnitRow &row);
    // Whether a save may write the unit: a unit checked out goes only into
    // the folder of the developer who holds it.
    bool writable(const SaveUnitRow &row) const;

    Tf_work &w;
    Tdm_form &dm;
    Project &prj;
    ProjectState &state;
    ProgramChecker *check = nullptr;
    std::vector<SaveUnitRow> rows;
    QPointer<QWidget> shownPage;   // the page shown before the last change
    bool quiet = false;            // no leave-saves while Ctrl+S switches pages
};

} // namespace kv
