// The program pages "Properties", "Parameters", "Protocols" and "I/O
// Resources": the program's own edits ("Program name:" read-only, since
// the program's rows hang on that name) and the grids over parameters,
// protocols with their fields, and resources, each Zoom (F5) through the
// program zooms by the column entered.
#pragma once

#include "workbench/program_zooms.h"

#include <QObject>

class QLineEdit;
class QPlainTextEdit;

namespace kv {

class Chooser;
class DataGrid;
class Tdm_form;
class Tf_work;

class ProgramPages : public QObject {
    Q_OBJECT
public:
    ProgramPages(Tf_work &work, Tdm_form &dm, Chooser &chooser);

    QLineEdit *e_nome = nullptr, *e_ref = nullptr, *e_modulo = nullptr, *e_folder = nullptr;
    QPlainTextEdit *m_note = nullptr;
    DataGrid *dbgrid_parametri = nullptr;
    DataGrid *dbgrid_reports = nullptr;
    DataGrid *dbgrid_reportfields = nullptr;
    DataGrid *dbgrid_io = nullptr;

    ProgramZooms &zooms() { return zooms_; }

private:
    void zoomParameters();
    void zoomReportFields();
    void zoomIo();

    Tf_work &w_;
    ProgramZooms zooms_;
};

} // namespace kv
