// The zooms (F5) of the "Servers and databases" and "Tables" pages as plain
// functions of the focused column: each shows its dialog through a slot and
// writes the answer into the current row of its table. An empty slot and a
// cancelled dialog change nothing; a table not held (read-only by
// check-out) shows the table's own refusal, which names the unit, and
// nothing is written. No widget here: the pages call these, tests answer
// the slots.
#pragma once

#include "workbench/operation_dialogs_host.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kv {

class Table;
class Tdm_form;

struct TableDefDialogs {
    // "Db engine selection": the selected entry's text ("" for the empty last
    // entry); nullopt when cancelled or nothing is selected.
    std::function<std::optional<QString>()> engine;
    // "Server selection": true on OK; t_servers' current row is the choice.
    std::function<bool()> server;
    // "Database selection": true on OK; t_databases' current row is the choice.
    std::function<bool()> database;
    // "Index Selection" of the current table's unique indexes, preset with
    // a name: the chosen index; nullopt when cancelled.
    std::function<std::optional<QString>(const QString &preset)> primaryKey;
    // "Select model" preset with a model: true on OK; t_modelli's current
    // row is the choice.
    std::function<bool(const QString &model)> model;
    // "Field selection" over the current table's fields: the names of the
    // rows selected, in the order of selection, or the current row's alone
    // when fewer than two were selected; empty when cancelled.
    std::function<QStringList()> fields;
    // "Move rows" with a caption: the texts of "From row" and "To row";
    // nullopt when cancelled.
    std::function<std::optional<MoveRowsInput>(const QString &caption)> moveRows;
};

// Where the focus goes after a zoom of the "Tables" page.
enum class TablesFocus { Stay, Fields, Indexes, Segments };

class TableDefZooms {
public:
    TableDefZooms(Tdm_form &dm, TableDefDialogs dialogs);
    TableDefDialogs &dialogs() { return dialogs_; }

    // Servers grid: "Engine" (tiposerver) chooses the engine; other columns
    // nothing. True when something was written.
    bool zoomServers(const QString &column);
    // Databases grid: "Server" (server) runs chooseServer; other columns nothing.
    bool zoomDatabases(const QString &column);
    // The server of the current database from "Server selection" (also the
    // edit button of the column, which tests no column).
    bool chooseServer();
    // Tables grid: "Database" and "Primary key" choose; `Id` sends the focus
    // to the fields grid.
    TablesFocus zoomTables(const QString &column);
    // Fields grid: "Data type" (picture) chooses a model; any other column
    // sends the focus to the index grid of the inner page shown.
    TablesFocus zoomFields(const QString &column);
    // Segment choice on t_indici or t_indicinu ("Segment"): one field fills
    // the current row; two or more drop the pending change and append one
    // posted segment each, in the order picked. True when written.
    bool chooseSegments(Table &segments);

private:
    bool write(Table &t, const QString &column, const QString &value);

    Tdm_form &dm_;
    TableDefDialogs dialogs_;
};

// Runs a zoom the way a command runs: a table's refusal is shown through the
// prompter and the pending change cancelled, a silent abort only cancels.
void runZoomGuarded(Table *table, const std::function<void()> &zoom);

} // namespace kv
