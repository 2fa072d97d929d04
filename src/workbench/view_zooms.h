// What the view editors add to their four grids (the view's tables, the
// join conditions of a table, the view's fields, the aggregates): the Zoom
// of each grid by the column last entered, the columns the fields grid
// skips, which join columns show, and when the expression preview shows.
// Plain functions over the repository, the chooser and the selection
// dialogs as slots, so every zoom runs without a window.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace kv {

class Chooser;
class ProjectContext;
class Table;
class Tdm_form;

// The selection dialogs a zoom opens besides the chooser's. An empty slot,
// like a cancelled dialog, changes nothing.
struct ViewZoomDialogs {
    // Table selection: the chosen table's Nome; empty when cancelled.
    std::function<QString(const QString &current)> table;
    // Index selection on t_tabelle's current table.
    struct IndexRequest {
        QString key;            // the row's key, or "" for an expression reference
        QString expression;     // the reference's number, or ""
        bool nonUnique = false; // offer the non-unique indexes and the expression edit
    };
    struct IndexChoice {
        bool ok = false;
        QString index;          // the chosen index
        QString expression;     // the expression edit's text
    };
    std::function<IndexChoice(const IndexRequest &request)> index;
    // Field selection over t_tabelle's current table: the selected fields'
    // nomecampo in the order of selection; empty when cancelled.
    std::function<QStringList()> fields;
    // The view's tables: the chosen row's alias; empty when cancelled.
    std::function<QString()> viewTable;
    // The view-model list in a mode ("elenco_view", "parametri" or "") on a
    // view: the chosen item; empty when cancelled.
    std::function<QString(const QString &mode, const QString &view)> viewModel;
    // The SQL formula dialog on t_select's current row; it writes on OK.
    std::function<bool()> sqlFormula;
    // The model selection: the chosen model id; empty when cancelled.
    std::function<QString(const QString &model)> model;
};

// True when the table takes changes; for a program not held, false after
// the table's own refusal has been shown once.
bool tableHeld(Table &t);
// The expression zoom of a cell: call_scelta_exp on the cell's number (0
// for an empty cell) and a result other than 0 stored, the row left in
// edit. False when nothing was written; a text that is no number is a
// message.
bool zoomExpressionCell(Chooser &chooser, Table &t, const QString &column);

class ViewZooms {
public:
    ViewZooms(Tdm_form &dm, Chooser &chooser, const ProjectContext &context, ViewZoomDialogs dialogs);

    // The Zoom of a grid on the column (a field name) last entered. True
    // when something was written. A program that is not held writes
    // nothing and gives the repository's one message.
    bool zoomTables(const QString &column);
    bool zoomJoins(const QString &column);
    bool zoomFields(const QString &column);
    bool zoomAggregates(const QString &column);

    // The alias for a new table row of the view: name, else name + "1",
    // "2", ... the first that no table row of the view has.
    QString proposeTableAlias(const QString &name) const;

    // Entering the join grid: false with "Only from Link or View!" on the
    // Main row (the caller puts the focus back on the tables grid).
    bool enterJoins();

    ViewZoomDialogs &dialogs() { return dialogs_; }

private:
    bool chooseTableOfRow();
    bool chooseKey();
    bool chooseSelectFields();
    // The field selection's answer: one field goes into "campo" of the
    // current row, several make a new row each, filled by fillNewRow.
    bool fillFields(Table &t, const std::function<void(const QString &field)> &fillNewRow);

    Tdm_form &dm_;
    Chooser &chooser_;
    const ProjectContext &context_;
    ViewZoomDialogs dialogs_;
};

// The table a view-model script declares for a view: the first argument,
// unquoted, of "task_<view>->usa_file(...);" (the view's name taken
// literally); empty when there is none.
QString viewModelTableOf(const QString &script, const QString &view);

// The fields grid's column skip on a column enter: the column to move to,
// or the entered one. Select rows skip "init" (on to "rangemin", or back to
// "con_nome" coming from "rangemin"); Calculated and SQL rows skip
// "tabella" (on to "campo", or back to "tipo" coming from "campo").
QString fieldsColumnSkip(const QString &type, const QString &entered, const QString &previous);

// The join grid's columns by the kind of the table row: Min, Max, Not and
// Like for Link, Init for View; the grid itself shows for Link only.
bool joinColumnVisible(const QString &kind, const QString &column);
bool joinGridVisible(const QString &kind);

// The expression the preview shows for a cell, 0 to hide it.
int fieldsPreviewExpression(const QString &type, const QString &column, const QString &value);
int joinsPreviewExpression(const QString &column, const QString &value);

// The view-table kinds and the fields grid's type pick list: what it shows
// for a stored type and what it stores for a shown one.
QStringList viewTableKinds();
QString selectTypeShown(const QString &stored);
QString selectTypeStored(const QString &shown);

} // namespace kv
