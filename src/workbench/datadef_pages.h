// The editors of the "Servers and databases" and "Tables" pages: the
// servers and databases grids; the tables grid with the fields of the
// current table and, on the inner pages "Unique indexes" and "Not unique
// indexes", the index heads and their segments. Each grid points the record
// navigator at its table when entered and has its Zoom (F5) by the column
// last focused (TableDefZooms). On "Tables" F5 and Esc walk between the
// grids, the tables grid has "&Move" (Ctrl+M) and "Group", F4 appends a
// table, and showing the page puts the focus into the tables grid.
#pragma once

#include "workbench/tabledef_zooms.h"

#include <QObject>
#include <QString>

class QAction;
class QTabWidget;
class QWidget;

namespace kv {

class Chooser;
class DataGrid;
class GroupByView;
class Table;
class TableModel;
class Tdm_form;
class Tf_sceltachiave;
class Tf_work;

class DataDefPages : public QObject {
    Q_OBJECT
public:
    DataDefPages(Tf_work &work, Tdm_form &dm, TableDefDialogs dialogs);

    // The pages with the real dialogs: one instance each of Db engine,
    // Server and Database selection, children of the main window; Index
    // Selection the one given (made here when none is), Select model, Field
    // selection and Move rows as given.
    static DataDefPages *withDialogs(Tf_work &work, Tdm_form &dm, Chooser *chooser, Tf_sceltachiave *keys,
                                     std::function<bool(const QString &model)> model,
                                     std::function<QStringList()> fields,
                                     std::function<std::optional<MoveRowsInput>(const QString &caption)> moveRows);

    // "Servers and databases".
    DataGrid *dbgrid_server = nullptr;
    DataGrid *DBGrid_databases = nullptr;
    // "Tables".
    DataGrid *dbgrid_tabelle = nullptr;
    DataGrid *DBGrid_campi = nullptr;
    QTabWidget *IndexesPages = nullptr;
    QWidget *ts_unique = nullptr, *ts_notunique = nullptr;
    DataGrid *dbgrid_indici = nullptr, *dbgrid_segmenti = nullptr;
    DataGrid *dbgrid_notunique = nullptr, *dbgrid_segmentinu = nullptr;
    GroupByView *tables_group = nullptr;
    QAction *tables_move = nullptr;    // "&Move", Ctrl+M
    QAction *tables_group_item = nullptr;   // "Group"

    // The field name of the column last focused in each grid (the tables
    // grid's is the main window's find_field).
    QString servers_column, databases_column, fields_column, heads_column, segments_column;

    TableDefZooms &zooms() { return zooms_; }
    // The Zoom of a grid (F5 or its pop-up item).
    void zoom(DataGrid *grid);
    // "&Move": "Move rows" captioned "Select rows to move", then the move.
    void moveTables();
    // The index and segment grids of the inner page shown.
    DataGrid *indexGridShown() const;
    DataGrid *segmentGridShown() const;

private:
    DataGrid *makeGrid(QWidget *parent, const char *name, TableModel *model);
    void columnEntered(DataGrid *grid);
    bool escape(DataGrid *grid);
    void focus(DataGrid *grid);

    Tf_work &w_;
    Tdm_form &dm_;
    TableDefZooms zooms_;
};

} // namespace kv
