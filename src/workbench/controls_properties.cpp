/*
 * Shows the controls table in a grid and sends its Zoom to the editor that suits the current
 * column. The constructor gives makeZoomGrid a callback to zoom(), which asks the grid for its
 * column and leaves the editing to zooms_.
 */
#include "workbench/controls_properties.h"

#include "dataaware/data_grid.h"
#include "platform/table_model.h"
#include "repository/tables/dm_form.h"
#include "workbench/zoom_grid.h"

#include <QLayout>
#include <QWidget>

namespace kv {

namespace {
using Col = TableModel::Column;
QString S(const char *s) { return QString::fromLatin1(s); }
} // namespace

ControlsProperties::ControlsProperties(Tf_work &work, QWidget *page, Tdm_form &dm, Chooser &chooser,
                                       ProgramZooms::CssChoice css)
    : QObject(page), zooms_(dm, chooser, std::move(css))
{
    // The first text of each column is the field name that zoom() compares, so a rename must be
    // made in both places; the second is the heading. The trailing true marks a read-only column.
    dbgrid_controls = makeZoomGrid(
        work, page, "dbgrid_controls",
        new TableModel(dm.t_controlliform,
                       {Col{S("taborder"), S("Taborder")}, Col{S("nomecontrollo"), S("Control Name")},
                        Col{S("parent"), S("Parent")}, Col{S("tipo"), S("Type"), true},
                        Col{S("riferimento"), S("q7Ref"), true}, Col{S("caption"), S("Caption")},
                        Col{S("azione"), S("Action")}, Col{S("visibile"), S("Visible")},
                        Col{S("abilitato"), S("Enabled")}, Col{S("vocecss"), S("CSS Class")}},
                       this),
        [this] { zoom(); });
    if (QLayout *l = page->layout())
        l->addWidget(dbgrid_controls);
}

void ControlsProperties::zoom()
{
    const QString column = currentGridColumn(dbgrid_controls);
    if (column == QLatin1String("azione"))
        zooms_.controlAction();
    else if (column == QLatin1String("visibile") || column == QLatin1String("abilitato"))
        zooms_.controlExpression(column);
    else if (column == QLatin1String("vocecss"))
        zooms_.controlCss();
}

} // namespace kv
