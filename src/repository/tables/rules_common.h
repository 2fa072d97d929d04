// Helpers shared by the repository rules: chaining of hooks, the rows of a
// detail's range (also while its link is lifted), highest numbers, guards
// for filters, and an undo list that puts values back when a rule fails
// half-way.
#pragma once

#include "platform/table.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace kv {

class Tdm_form;

namespace rules {

using TableHook = std::function<void(Table &)>;
using ChangeHook = std::function<void(Table &, int)>;

// Throws a TableError with the text.
[[noreturn]] void fail(const QString &message);

// Adds fn after whatever the slot already runs.
void addHook(TableHook &slot, TableHook fn);
void addChange(Table &t, const QString &column, ChangeHook fn);

// Equality of two stored values as the tables compare them: null and empty
// text are the same, numbers compare by value.
bool sameValue(const QVariant &a, const QVariant &b);

// The values a detail row takes from its master's current row (empty when
// the table has no master).
QVariantList masterValues(const Table &t);
// Physical rows (in order) whose columns equal the values; the row being
// inserted is never among them.
std::vector<int> rowsMatching(const Table &t, const QStringList &columns, const QVariantList &values);
// Rows of the master's current range, whether the link is active or lifted;
// every row for a table without master.
std::vector<int> rowsInRange(const Table &t);
// Rows that share the current row's values of `columns` (the current row
// itself excluded).
std::vector<int> rowsLikeCurrent(const Table &t, const QStringList &columns);
// Highest integer value of column among rows (0 when none).
qint64 highest(const Table &t, const std::vector<int> &rows, const QString &column);

// The physical row being edited, -1 while inserting or browsing.
int editedRow(const Table &t);

// Moves to a physical row (inside the visible rows); false when not visible.
bool gotoRow(Table &t, int physicalRow);

// RAII: switches a table's filter off for a scope.
class FilterOff {
public:
    explicit FilterOff(Table &t) : t(t), was(t.isFiltered()) { if (was) t.setFiltered(false); }
    ~FilterOff() { if (was) t.setFiltered(true); }
    FilterOff(const FilterOff &) = delete;
    FilterOff &operator=(const FilterOff &) = delete;
private:
    Table &t;
    bool was;
};

// Records the values a rule changes in rows of other tables (or of its own)
// and, unless committed, puts them back in reverse order when it is
// destroyed: a rule that fails half-way leaves the rows as they were.
class UndoList {
public:
    UndoList() = default;
    ~UndoList();
    UndoList(const UndoList &) = delete;
    UndoList &operator=(const UndoList &) = delete;
    // Edits the current row of t, sets column to value and posts, recording
    // the old value.
    void setAndPost(Table &t, const QString &column, const QVariant &value);
    void commit() { entries.clear(); }
private:
    struct Entry { Table *t; Table::Bookmark row; QString column; QVariant old; };
    std::vector<Entry> entries;
};

// Keeps the modified flags of the data module as they were at construction
// and puts them back on destruction unless committed: a rule that fails
// half-way leaves no flag set by the rows it touched and put back.
class FlagSnapshot {
public:
    explicit FlagSnapshot(Tdm_form &dm);
    ~FlagSnapshot();
    FlagSnapshot(const FlagSnapshot &) = delete;
    FlagSnapshot &operator=(const FlagSnapshot &) = delete;
    void commit() { committed = true; }
private:
    Tdm_form &dm;
    bool saved[8];
    bool committed = false;
};

// Refuses (TableError) when one of the tables is read-only: a cascade checks
// every table it will touch before it deletes anything.
void requireWritable(const std::vector<Table *> &tables);

// Deletes every row of a detail's current range (from the last, so that
// position rules renumber nothing), each through the detail's own rules.
void deleteRange(Table &detail);

} // namespace rules

// Installers: each adds its rules to the tables of the data module.
void installNameRules(Tdm_form &dm);
void installNumberingRules(Tdm_form &dm);
void installPositionRules(Tdm_form &dm);
void installTableIdRules(Tdm_form &dm);
void installCascadeRules(Tdm_form &dm);
void installParameterRules(Tdm_form &dm);
void installFlagRules(Tdm_form &dm);

} // namespace kv
