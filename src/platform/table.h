// In-memory table engine: the tables of the repository and the scratch tables
// of the dialogs. Rows are compact vectors of QVariant; an invalid QVariant is
// null. One active order, unique keys checked on post, a current row with an
// edit state, range links to a master table, change hooks in a fixed order,
// locate and lookup, second cursors, filters, refresh suspension, and whole
// table save/load as XML data packets or in our own binary format.
#pragma once

#include "platform/error.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

namespace kv {

// Thrown by a hook to cancel the pending operation without a message. The
// operation that ran the hook undoes its own partial work and rethrows; the
// outermost caller (a grid, a menu action) swallows it.
struct SilentAbort {};

// An error of the engine or of a file it reads (bad packet, duplicate key,
// read-only table...). what() is the text shown to the developer.
class TableError : public Error {
public:
    using Error::Error;
};

enum class ColumnType { Text, Memo, Int16, Int32, Int64, Bool };

class Table;

struct ColumnDef {
    QString name;
    ColumnType type = ColumnType::Text;
    int width = 0;        // Text: declared width (cache headers; the entry width when none is given)
    int entryWidth = 0;   // Text: values set through the table are cut to this; 0 = width
    QVariant defaultValue; // applied to a new row before the new-record hook
    bool required = false; // post refuses a null/empty value
    // Calculated or lookup column: not stored, computed each time it is read.
    // The function gets the table and the physical row index.
    std::function<QVariant(const Table &, int row)> calc;
    bool isCalculated() const { return bool(calc); }
};

// Convenience builders for schema declarations.
ColumnDef textCol(const QString &name, int width, int entryWidth = 0);
ColumnDef memoCol(const QString &name);
ColumnDef intCol(const QString &name);
ColumnDef smallIntCol(const QString &name);
ColumnDef largeIntCol(const QString &name);
ColumnDef boolCol(const QString &name);
ColumnDef calcCol(const QString &name, int width,
                  std::function<QVariant(const Table &, int row)> fn);

enum class EditState { Inactive, Browse, Edit, Insert };

struct TableHooks {
    std::function<void(Table &)> beforeInsert, onNewRecord, afterInsert;
    std::function<void(Table &)> beforePost, afterPost;
    std::function<void(Table &)> afterEdit;
    std::function<void(Table &)> beforeDelete, afterDelete;
    std::function<void(Table &)> beforeCancel, afterCancel;
    std::function<void(Table &)> afterScroll;
};

// Per column: setText decides what is stored when a value is typed or set as
// text (it stores with Table::setValueRaw); change runs after a value is stored.
struct ColumnHooks {
    std::function<void(Table &, int column, const QString &text)> setText;
    std::function<void(Table &, int column)> change;
};

class TableCursor;

// Rows checked and converted to a table's storage by Table::prepareRows,
// built apart from the table so that several tables can be filled in worker
// threads and then replaced together (Table::replaceRows) with no step left
// that can fail. A default-constructed content holds no rows.
class TableContent {
public:
    TableContent();
    TableContent(TableContent &&) noexcept;
    TableContent &operator=(TableContent &&) noexcept;
    ~TableContent();
    TableContent(const TableContent &) = delete;
    TableContent &operator=(const TableContent &) = delete;
    int rowCount() const;
    // A stored column's value in a row, rows counted as they were given (or
    // as the file holds them); null out of range and for calculated columns.
    QVariant value(int row, int column) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
    friend class Table;
};

// Threads: a Table is not thread-safe, not even for const reads (they fill
// mutable caches of the visible rows and positions). Distinct tables share no
// mutable state, so different tables may be used from different threads at
// the same time; prepareRows is the one call meant for a worker thread while
// the owning thread works on other tables.
class Table : public QObject {
    Q_OBJECT
public:
    Table(const QString &name, QVector<ColumnDef> columns, QObject *parent = nullptr);
    ~Table() override;

    // --- definition -----------------------------------------------------
    const QString &name() const;
    int columnCount() const;
    const ColumnDef &column(int i) const;
    int columnIndex(const QString &name) const;      // -1 when absent
    int col(const QString &name) const;              // throws TableError when absent
    // Order: columns compared byte-ordinal, case-sensitive, nulls first;
    // equal keys keep insertion order. Empty list = insertion order.
    void setOrder(const QStringList &columns);
    QStringList order() const;
    void addUniqueKey(const QStringList &columns);
    QVector<QStringList> uniqueKeys() const;
    // Range link: only rows whose detailColumns equal master's current values
    // of masterColumns are visible; inserts take them; the range follows the
    // master's moves.
    void setMasterLink(Table *master, const QStringList &masterColumns,
                       const QStringList &detailColumns);
    Table *master() const;
    QStringList masterColumns() const;
    QStringList detailColumns() const;
    bool linkActive() const;
    void setLinkActive(bool on);   // prefer LinkLift

    TableHooks &hooks();
    ColumnHooks &columnHooks(int column);
    ColumnHooks &columnHooks(const QString &column);

    // --- life cycle -----------------------------------------------------
    void open();                  // Inactive -> Browse
    void close();                 // drops rows; Inactive
    bool isActive() const;
    void emptyTable();            // removes every row (also outside the range)
    void setReadOnly(bool on);
    bool isReadOnly() const;
    // Extra text for the error a read-only table gives on a change.
    void setReadOnlyMessage(const QString &message);

    // --- navigation (inside range and filter) ---------------------------
    // Every move first settles a pending change of this table and of its
    // details: a modified row is posted (a refusal throws and nothing moves),
    // an unmodified one is cancelled.
    void first();
    void last();
    void next();
    void prior();
    bool eof() const;           // after next() past the last row, or empty
    bool bof() const;
    int recordCount() const;    // rows in range and filter
    bool isEmpty() const;
    int recNo() const;          // 0-based position of the current row, -1 when none
    void moveTo(int position);  // 0-based position in the visible rows
    // Moves to a physical row (posting a pending change first, as every move
    // does); false when the row is not among the visible rows.
    bool moveToRow(int physicalRow);
    // Bookmarks identify a row as long as it exists.
    using Bookmark = qint64;
    Bookmark bookmark() const;  // -1 when no current row
    bool gotoBookmark(Bookmark b);
    bool bookmarkValid(Bookmark b) const;

    // --- values of the current row (or of the edit buffer) ---------------
    QVariant value(int column) const;
    QVariant value(const QString &column) const;
    QString text(const QString &column) const;    // "" for null
    int asInt(const QString &column) const;       // 0 for null or non-numeric
    qint64 asInt64(const QString &column) const;
    bool asBool(const QString &column) const;     // false for null
    bool isNull(const QString &column) const;
    // Needs Edit or Insert state. Applies the entry width, runs the change hook.
    void setValue(int column, const QVariant &v);
    void setValue(const QString &column, const QVariant &v);
    // Runs the column's set-text hook when there is one, else stores the text
    // converted to the column type (TableError when it does not convert).
    void setText(const QString &column, const QString &text);
    // Stores without hooks or entry width (for hooks and loaders): the whole text.
    void setValueRaw(int column, const QVariant &v);
    void setValueRaw(const QString &column, const QVariant &v);
    // Value as it was before the pending edit (null in Insert state).
    QVariant oldValue(const QString &column) const;
    // True once a value was stored into the pending row (the new-record
    // rules do not count). Moving off an unmodified pending row cancels it
    // instead of posting it.
    bool isModified() const;

    // --- changes --------------------------------------------------------
    EditState state() const;
    bool isEditing() const;       // Edit or Insert
    // New row before the current one. In a table without an order it stays
    // there once posted (so repeated insertRecord calls give reverse order;
    // use appendRecord to fill in sequence); in an ordered table a posted
    // row goes to its place in the order, after the rows with equal keys.
    void insert();
    void append();                // new row at the end
    // Starts editing the current row (no-op while editing); on a table
    // without rows it starts an insert instead.
    void edit();
    void post();                  // no-op in Browse
    void cancel();                // no-op in Browse
    void deleteRecord();
    // insert with values: new row (new-record rules run), values set in column
    // order (an invalid QVariant in the list leaves that column as it is),
    // then posted.
    void insertRecord(const QVariantList &values);
    void appendRecord(const QVariantList &values);

    // --- search -----------------------------------------------------------
    // First row (in order, inside range and filter) whose columns equal the
    // values; moves there and returns true, else stays and returns false.
    bool locate(const QStringList &columns, const QVariantList &values);
    // Value of resultColumn of the first matching row; null when none. No move.
    QVariant lookup(const QStringList &columns, const QVariantList &values,
                    const QString &resultColumn) const;

    // --- filter -------------------------------------------------------------
    using RowPredicate = std::function<bool(const Table &, int row)>;
    void setFilter(RowPredicate predicate);
    // The predicate set last (empty when none was set).
    const RowPredicate &filterPredicate() const;
    void setFiltered(bool on);
    bool isFiltered() const;

    // --- refresh suspension (nested; one reset when the last one resumes) ---
    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

    // --- physical row access (views, cursors, writers) -----------------------
    // Visible rows in order: position -> physical row index.
    int visibleRowCount() const;
    int physicalRow(int position) const;
    int currentPhysicalRow() const;  // -1 when none
    QVariant rowValue(int row, int column) const;  // computes calculated columns
    // Every column of a physical row as rowValue gives it (calculated columns
    // computed), in one lookup of the row; columnCount() nulls for a row that
    // does not exist.
    QVariantList rowValues(int row) const;
    // The same with calculated and lookup columns null. It only reads the
    // rows, so several threads may call it (on any rows) at once while
    // nothing changes the table.
    QVariantList storedValues(int row) const;
    // All rows regardless of range and filter, in order.
    std::vector<int> allRowsInOrder() const;
    int totalRowCount() const;
    // A number that moves on with every change of the stored rows or their
    // order (posts, deletes, bulk replacements, appends, a new order), and
    // with some changes that leave them as they were; equal numbers of one
    // table mean equal rows in equal order.
    quint64 changeStamp() const;
    // Position of a physical row among the visible rows; -1 when not visible
    // (the pending row of an insert has no position).
    int positionOf(int physicalRow) const;
    // While inserting: the position among the visible rows at which the
    // pending row is shown (before the row that was current, or at the end
    // for append); -1 otherwise.
    int pendingInsertPosition() const;

    // Editors holding a typed value that is not stored yet register a writer;
    // post() and every implicit post (moving while editing) run the writers
    // first, so the value goes through setText before the row is checked.
    // A writer may throw (the post is then not done).
    int addPendingEditWriter(std::function<void()> writer);
    void removePendingEditWriter(int id);

    // Bulk fill for readers: rows appended with no row events, keys checked
    // (TableError on a duplicate; the table is left as before the call).
    // Values are given in column order (calculated columns are skipped, a
    // short list leaves the rest null) and keep their whole text.
    // Like the file loads and emptyTable, this works on a read-only table:
    // read-only refuses row changes (insert, edit, post, delete, setValue).
    void appendRows(const std::vector<QVariantList> &rows);

    // Two-step bulk replacement for loaders that fill several tables and must
    // replace all of them or none.
    // prepareRows builds the content appendRows(rows) would give an empty
    // table, with the same checks and the same TableError on a bad value or a
    // duplicate unique key, without touching the table. It only reads the
    // definition (columns, order, keys), so it may run in a worker thread
    // while other threads work on other tables, as long as nothing changes
    // this table's definition meanwhile.
    TableContent prepareRows(const std::vector<QVariantList> &rows) const;
    // Replaces every row by a prepared content, leaving the table and its
    // signals as emptyTable() followed by appendRows() would (also on a
    // read-only table; a pending change is dropped without its hooks). The
    // content must come from this table or one with identical columns:
    // otherwise, or when the order or keys of this table differ and the rows
    // break one of its keys, TableError is thrown before anything changes.
    // Past that check the rows are replaced with no failure but
    // std::bad_alloc. Linked detail tables then follow the new current row;
    // an exception their own hooks raise passes after the replacement.
    void replaceRows(TableContent &&content);
    // prepareRows for the rows of a binary table file (as loadFromBinary
    // reads them, with its checks and errors; the file variant names the
    // file in its errors, as loadFromBinaryFile does).
    TableContent prepareBinary(const QByteArray &data) const;
    TableContent prepareBinaryFile(const QString &path) const;

    std::unique_ptr<TableCursor> cursor() const;

    // --- files ------------------------------------------------------------------
    // A load fires no row events; on any error the table is left as it was.
    // It leaves the table as emptyTable() followed by appendRows() would,
    // like replaceRows.
    QByteArray saveToXml() const;
    void loadFromXml(const QByteArray &data);
    QByteArray saveToBinary() const;
    void loadFromBinary(const QByteArray &data);
    void saveToXmlFile(const QString &path) const;   // atomic
    void loadFromXmlFile(const QString &path);
    void saveToBinaryFile(const QString &path) const; // atomic
    void loadFromBinaryFile(const QString &path);

Q_SIGNALS:
    void tableReset();                 // rows, order, range or filter changed wholesale
    void rowChanged(int physicalRow);  // one row's values changed
    void currentChanged();             // current row moved
    void stateChanged();               // edit state changed

protected:
    // Count the receivers of each signal, so that a change nobody listens to
    // sends nothing (bulk inserts of a loader run with no receivers).
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    friend class TableCursor;
};

// A second cursor over the same rows (whole table, in order, no range, no
// filter unless asked), moving independently of the table's current row.
class TableCursor {
public:
    explicit TableCursor(const Table &table);
    void first();
    void next();
    bool eof() const;
    int count() const;
    bool locate(const QStringList &columns, const QVariantList &values);
    QVariant value(const QString &column) const;
    int physicalRow() const;
    void refresh();  // re-reads the row list after the table changed
private:
    const Table *t;
    std::vector<int> rows;
    int pos = 0;
    quint64 version = 0;   // table state the row list was read from
};

// RAII: lifts a table's range link and restores it on scope exit, even when an
// exception passes.
class LinkLift {
public:
    explicit LinkLift(Table &t);
    ~LinkLift();
    LinkLift(const LinkLift &) = delete;
    LinkLift &operator=(const LinkLift &) = delete;
private:
    Table &t;
    bool was;
};

// RAII: suspends refresh of the controls bound to a table.
class RefreshSuspend {
public:
    explicit RefreshSuspend(Table &t) : t(t) { t.disableControls(); }
    ~RefreshSuspend() { t.enableControls(); }
    RefreshSuspend(const RefreshSuspend &) = delete;
    RefreshSuspend &operator=(const RefreshSuspend &) = delete;
private:
    Table &t;
};

// Runs fn and swallows a SilentAbort; returns false when one was thrown.
bool runCancellable(const std::function<void()> &fn);

} // namespace kv
