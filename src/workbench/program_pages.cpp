/*
 * Fills the program pages with edits and grids in the constructor, then only reacts to zooms. The
 * widgets are bound to tables of the same Tdm_form that the ProgramZooms member writes to, so a
 * chosen value goes into the table and not into the widget. A grid's zoom looks up the current
 * column when it is triggered and calls the matching ProgramZooms method; other columns do
 * nothing.
 */
#include "workbench/program_pages.h"

#include "dataaware/data_grid.h"
#include "dataaware/field_binder.h"
#include "platform/table.h"
#include "platform/table_model.h"
#include "repository/tables/dm_form.h"
#include "workbench/main_window.h"
#include "workbench/read_only_guard.h"
#include "workbench/zoom_grid.h"

#include <QFormLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace kv {

namespace {

using Col = TableModel::Column;
QString S(const char *s) { return QString::fromLatin1(s); }

} // namespace

// The main window is the QObject parent and deletes this object with itself. The zoom handlers
// capture `this`, and zooms_ keeps references to dm and chooser, so both must outlive the pages.
ProgramPages::ProgramPages(Tf_work &work, Tdm_form &dm, Chooser &chooser)
    : QObject(&work), w_(work), zooms_(dm, chooser)
{
    QWidget *prop = w_.ts_prg_prop();
    auto *form = new QFormLayout;
    e_nome = boundEdit(dm.t_programmi, S("nome"), prop, S("e_nome"));
    // The program's rows are linked by its name and no rename follows it.
    if (auto *binder = e_nome->findChild<FieldBinder *>())
        binder->setDisplayOnly(true);
    e_ref = boundEdit(dm.t_programmi, S("ref"), prop, S("e_ref"));
    e_modulo = boundEdit(dm.t_programmi, S("modulo"), prop, S("e_modulo"));
    e_folder = boundEdit(dm.t_programmi, S("folder"), prop, S("e_folder"));
    m_note = new QPlainTextEdit(prop);
    m_note->setObjectName(S("m_note"));
    new FieldBinder(dm.t_programmi, S("note"), m_note);
    guardReadOnly(m_note, dm.t_programmi);
    form->addRow(S("Program name:"), e_nome);
    form->addRow(S("Start action:"), e_ref);
    form->addRow(S("Module:"), e_modulo);
    form->addRow(S("Folder:"), e_folder);
    form->addRow(S("Note:"), m_note);
    if (auto *box = qobject_cast<QBoxLayout *>(prop->layout()))
        box->addLayout(form);
    // startAction writes t_programmi.ref and leaves the row in edit, so the choice stays pending
    // until the table is posted.
    installEditZoom(e_ref, [this] { zooms_.startAction(); }, true);

    dbgrid_parametri = makeZoomGrid(
        w_, w_.ts_parametri(), "dbgrid_parametri",
        new TableModel(dm.t_parametri, {Col{S("id"), S("Id")}, Col{S("nome"), S("Name")}, Col{S("modello"), S("Model")}},
                       this),
        [this] { zoomParameters(); });
    // The page must already have a layout here, as this and the grid insertions below use it
    // without a test.
    w_.ts_parametri()->layout()->addWidget(dbgrid_parametri);

    // The protocol grid has no zoom.
    dbgrid_reports = makeZoomGrid(
        w_, w_.ts_report(), "dbgrid_reports",
        new TableModel(dm.t_report, {Col{S("alias"), S("Protocol alias")}, Col{S("tipo"), S("Type"), true}}, this),
        [] {});
    dbgrid_reportfields = makeZoomGrid(
        w_, w_.ts_report(), "dbgrid_reportfields",
        new TableModel(dm.t_reportfield,
                       {Col{S("id"), S("#")}, Col{S("shown_field"), S("Field name"), true}, Col{S("alias"), S("Alias")},
                        Col{S("model"), S("Model")}},
                       this),
        [this] { zoomReportFields(); });
    // The protocols go in before their fields, which fixes the order of the two grids in the
    // page's layout.
    w_.ts_report()->layout()->addWidget(dbgrid_reports);
    w_.ts_report()->layout()->addWidget(dbgrid_reportfields);

    dbgrid_io = makeZoomGrid(
        w_, w_.ts_io(), "dbgrid_io",
        new TableModel(dm.t_input_output,
                       {Col{S("nome"), S("Resource")}, Col{S("outputfile"), S("Target file")},
                        Col{S("decode_exp"), S("decode_exp"), true}},
                       this),
        [this] { zoomIo(); });
    w_.ts_io()->layout()->addWidget(dbgrid_io);
}

void ProgramPages::zoomParameters()
{
    if (currentGridColumn(dbgrid_parametri) == QLatin1String("modello"))
        zooms_.parameterModel();
}

// The grid displays shown_field, but reportFieldName stores the choice in campo and may fill an
// empty alias as well, so the column zoomed is not the column written.
void ProgramPages::zoomReportFields()
{
    const QString column = currentGridColumn(dbgrid_reportfields);
    if (column == QLatin1String("model"))
        zooms_.reportFieldModel();
    else if (column == QLatin1String("shown_field"))
        zooms_.reportFieldName();
}

// Only the target file can be zoomed; decode_exp is displayed without a zoom of its own.
void ProgramPages::zoomIo()
{
    if (currentGridColumn(dbgrid_io) == QLatin1String("outputfile"))
        zooms_.ioTargetFile();
}

} // namespace kv
