// The grids of the "Data models" and "Application variables" pages and of
// the program page "Variables", and the Zoom keys of the "Application
// properties" edits. Each grid is bound to the main window's record
// navigator (F3, F4, F6 act on the grid entered last; F4 appends a model at
// the end) and zooms (F5, pop-up "Zoom") through DataDefZooms by the column
// entered. Leaving the variables grid posts its pending change.
#pragma once

#include "workbench/data_def_zooms.h"

#include <QObject>

class QAction;

namespace kv {

class Chooser;
class DataGrid;
class GroupByView;
class Tdm_form;
class Tf_work;
class WorkbenchHost;

// "Data models": "Alias" (typing searches in it), "Type", "Mask",
// "Selection program" (with its edit button always shown); "Group" shows the
// grid's group-by box.
class ModelsPage : public QObject {
    Q_OBJECT
public:
    ModelsPage(Tf_work &work, Tdm_form &dm, DataDefZooms &zooms);
    DataGrid *dbgrid_models = nullptr;
    GroupByView *models_group = nullptr;
    QAction *models_group_item = nullptr;   // "Group"
    // The zoom of the grid by its current column.
    void zoom();
    // The edit button of "Selection program": its zoom, whatever column.
    void editButton();

private:
    DataDefZooms &zooms_;
};

// "Application variables": "Variable", "Data type" (chosen by zoom only).
class AppVarsPage : public QObject {
    Q_OBJECT
public:
    AppVarsPage(Tf_work &work, Tdm_form &dm, DataDefZooms &zooms);
    DataGrid *dbgrid_appvars = nullptr;
};

// The program's "Variables": "Alias", "Model" (grey, chosen by zoom only).
class ProgramVarsPage : public QObject {
    Q_OBJECT
public:
    ProgramVarsPage(Tf_work &work, Tdm_form &dm, DataDefZooms &zooms);
    DataGrid *dbgrid_varprg = nullptr;
    void zoom();

private:
    // The focus left the grid (and its cell editors): post.
    void focusMoved(QWidget *old, QWidget *now);
    Tdm_form &dm_;
    DataDefZooms &zooms_;
};

// F5 and a double click on "Start program (after login)", "On request
// program" and "Default menu".
class ApplicationZoomKeys : public QObject {
    Q_OBJECT
public:
    ApplicationZoomKeys(Tf_work &work, DataDefZooms &zooms);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Tf_work &w_;
    DataDefZooms &zooms_;
};

// The three pages and the application zooms over one DataDefZooms.
class DataDefinitionPages {
public:
    DataDefinitionPages(Tf_work &work, Tdm_form &dm, Chooser &chooser, WorkbenchHost &host,
                        DataDefDialogs dialogs);
    DataDefZooms zooms;
    ModelsPage *models = nullptr;
    AppVarsPage *appVars = nullptr;
    ProgramVarsPage *programVars = nullptr;
    ApplicationZoomKeys *applicationKeys = nullptr;
};

} // namespace kv
