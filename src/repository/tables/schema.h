// The declaration of the 41 repository tables: for each table its columns in
// order (type, width, entry width, default, required), unique keys, active
// order, master link, data source, local storage name, cache file and scope.
// One list, read by the data module when it creates its tables, by the
// readers and writers of the scripts and caches, and by the tests.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace kv {

class Table;

enum class TableScope { Application, PerProgram, Lookup, Scratch };

enum class ColumnKind {
    Text,        // single-byte text of `width` characters
    Memo,        // text of any length
    SmallInt,    // 16-bit
    Int,         // 32-bit
    LargeInt,    // 64-bit
    Bool,
    Calculated,  // computed text of `width` characters, not stored
    Lookup,      // value of lookupResult in lookupTable where lookupKey equals this row's lookupSource
};

struct ColumnSchema {
    QString name;
    ColumnKind kind = ColumnKind::Text;
    int width = 0;        // Text / Calculated / Lookup
    int entryWidth = 0;   // Text: a value set through the table is cut to this; 0 = width
    QVariant defaultValue;
    bool required = false;
    // Lookup columns only.
    QString lookupTable, lookupKey, lookupResult, lookupSource;

    bool isStored() const { return kind != ColumnKind::Calculated && kind != ColumnKind::Lookup; }
};

struct MasterLinkSchema {
    QString master;               // master table name
    QStringList masterColumns;
    QStringList detailColumns;
};

struct TableSchema {
    QString name;
    TableScope scope = TableScope::Scratch;
    QVector<ColumnSchema> columns;
    QVector<QStringList> uniqueKeys;   // the first is the primary key where there is one
    QStringList order;                 // empty: insertion order
    std::optional<MasterLinkSchema> link;
    QString dataSource;                // "" when the table has none
    QString storageName;               // "" when the local storage is not preset
    QString cacheFile;                 // "" when the table is not cached
    bool readOnly = false;             // created read-only
    bool filtered = false;             // created with its filter switched on

    const ColumnSchema *column(const QString &name) const;   // nullptr when absent
    int columnIndex(const QString &name) const;              // -1 when absent
};

// The 41 tables, in the order of their declaration.
const std::vector<TableSchema> &repositorySchema();
// nullptr when no table has that name.
const TableSchema *findTableSchema(const QString &name);
// Names of the tables of one scope, in declaration order.
QStringList tablesOfScope(TableScope scope);

QString scopeName(TableScope scope);        // "application", "per program", "lookup", "scratch"
QString columnKindName(ColumnKind kind);    // "text", "memo", "small", "int", "large", "bool", "calc", "lookup"

// Calculated and lookup columns compute their value through a replaceable
// function: a table is created with a placeholder that returns null, and the
// real function can be installed at any later time through the slot.
using CalcFunction = std::function<QVariant(const Table &, int row)>;

class CalcSlots {
public:
    // The slot of a calculated or lookup column (created on first use).
    std::shared_ptr<CalcFunction> slot(const QString &table, const QString &column);
    // Installs fn (an empty function restores the null placeholder).
    void install(const QString &table, const QString &column, CalcFunction fn);
    bool installed(const QString &table, const QString &column) const;
private:
    std::map<std::pair<QString, QString>, std::shared_ptr<CalcFunction>> entries_;
};

// Creates a table from its declaration: columns, keys, order and read-only
// state (the master link is set by the caller, which owns the master). The
// calculated columns read through `calcSlots` when given, else return null.
std::unique_ptr<Table> createTableFromSchema(const TableSchema &schema, CalcSlots *calcSlots = nullptr,
                                             QObject *parent = nullptr);

} // namespace kv
