// The "Controls properties" sub-page of the Forms page: the controls of the
// form selected in the forms grid, with "Type" and "q7Ref" read-only (the
// form designer sets them). Its Zoom (F5) by the column entered: "Action"
// picks an action, "Visible" and "Enabled" an expression, "CSS Class" a
// class of the application's style sheet; other columns do nothing.
#pragma once

#include "workbench/program_zooms.h"

#include <QObject>

class QWidget;

namespace kv {

class Chooser;
class DataGrid;
class Tdm_form;
class Tf_work;

class ControlsProperties : public QObject {
    Q_OBJECT
public:
    ControlsProperties(Tf_work &work, QWidget *page, Tdm_form &dm, Chooser &chooser, ProgramZooms::CssChoice css);

    DataGrid *dbgrid_controls = nullptr;

    ProgramZooms &zooms() { return zooms_; }
    // The Zoom of the grid on its current column.
    void zoom();

private:
    ProgramZooms zooms_;
};

} // namespace kv
