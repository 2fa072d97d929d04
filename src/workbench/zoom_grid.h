// A data-aware grid of the editor pages with its "Zoom" (F5 and the pop-up
// menu) running a given function; entering it points the main window's
// record navigator at its table. Typing into it while its table takes no
// changes shows the table's refusal once.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kv {

class DataGrid;
class TableModel;
class Tf_work;

DataGrid *makeZoomGrid(Tf_work &work, QWidget *parent, const char *name, TableModel *model,
                       std::function<void()> zoom);
// The Zoom of an edit: F5, and a double click when onDoubleClick, run zoom.
void installEditZoom(QWidget *edit, std::function<void()> zoom, bool onDoubleClick);
// The table column of the grid's current cell ("" when none).
QString currentGridColumn(const DataGrid *grid);

} // namespace kv
