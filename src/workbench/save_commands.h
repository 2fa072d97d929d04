// Saving: the program save with its three answers, the saves of the
// application units (servers and databases, tables, data models, menus,
// application variables) with their questions, "&Publish" of the
// application properties, Ctrl+S on the page shown, the saves run when a
// page is left, and the questions of the window's close in their fixed
// order.
#pragma once

#include "workbench/program_save_box.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace kv {

class ProjectSession;

// The questions of the unit saves.
inline const char *const kSaveDatabasesQuestion = "Save Databases changes?";
inline const char *const kSaveModelsQuestion = "Save data models changes?";
inline const char *const kSaveMenuQuestion = "Save Menu changes?";
inline const char *const kSaveTablesQuestion = "Save Tables changes?";
inline const char *const kSaveAppVarsQuestion = "Save Application variables changes";
inline const char *const kSaveApplicationQuestion = "Save Application properties changes";
inline const char *const kExportTerminated = "Export terminated";

class SaveCommands : public QObject {
    Q_OBJECT
public:
    explicit SaveCommands(ProjectSession &session);

    // Asks how to save the loaded program; the real box unless replaced.
    std::function<ProgramSaveChoice()> askProgramSave;
    // Copies the menu tree of the "Menus" page into t_menu before the
    // menus are written.
    std::function<void()> scarica_treemenu;

    void salva_prg();
    void salva_db();
    void salva_type();
    void salva_menu();
    void salva_table();
    void salva_appvars();
    // "&Publish": main script and application INI, then "Export terminated".
    void publish();
    // Leaving "Application properties": the OK/Cancel question, then publish.
    void saveApplicationProperties();
    // Ctrl+S: the save of the page shown, behind "Work in progress".
    void salva();
    // The save run when page is left.
    void pageLeft(QWidget *page);
    // The window's close: every unit save whose flag is set, in order.
    void closing();

private:
    void onPageChanged();
    void saveOfPage(QWidget *page);

    ProjectSession &s;
    QPointer<QWidget> shownPage;   // the page shown before the last change
    bool quiet = false;            // no leave-saves while Ctrl+S switches pages
};

} // namespace kv
