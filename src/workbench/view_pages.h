// The view editors on the program's "View Property" and "View fields"
// pages: the aggregates grid, the view's tables, the join conditions of the
// selected Link table and the view's fields, each with its Zoom (F5) by the
// column last entered (ViewZooms), the fields grid's skipped columns, Esc
// between tables and fields, the join grid shown for Link rows only, and
// the expression preview under the grids.
#pragma once

#include "workbench/view_zooms.h"

#include <QObject>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QWidget;

namespace kv {

class Chooser;
class DataGrid;
class ProjectContext;
class TableModel;
class Tdm_form;
class Tf_work;

class ViewPages : public QObject {
    Q_OBJECT
public:
    ViewPages(Tf_work &work, Tdm_form &dm, Chooser &chooser, const ProjectContext &context,
              ViewZoomDialogs dialogs);

    DataGrid *DBGrid_dbfile = nullptr;
    DataGrid *dbgrid_union = nullptr;
    DataGrid *DBGrid_select = nullptr;
    DataGrid *dbgrid_aggreg = nullptr;
    QLabel *l_union = nullptr;
    QWidget *panel_expression_view = nullptr;
    QPlainTextEdit *m_expression_view = nullptr;

    // The field name of the column last entered in each grid.
    QString view_table_column, join_column, view_field_column, aggreg_column;

    ViewZooms &zooms() { return zooms_; }
    // The Zoom of a grid (the F5 of its pop-up menu).
    void zoom(DataGrid *grid);
    // The join grid's visibility and columns by the current table row.
    void updateJoins();
    // The preview of the focused cell of the fields or the join grid.
    void updatePreview(DataGrid *grid);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DataGrid *makeGrid(QWidget *page, const char *name, TableModel *model);
    DataGrid *findGrid(const char *name) const;
    QString columnOf(DataGrid *grid) const;
    void columnEntered(DataGrid *grid, const QModelIndex &current, const QModelIndex &previous);
    void showExpression(int number);

    Tf_work &w_;
    Tdm_form &dm_;
    ViewZooms zooms_;
    bool skipping_ = false;
};

} // namespace kv
