// Plain rows of the sixteen per-program tables: what the program script
// reader builds before it fills the repository in one step, and what the
// writer reads. Each row is a QVariantList in the column order of its table's
// schema (calculated and lookup columns null). A null value is an empty text
// or a number never set; readers set every column the scripts carry.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <array>
#include <new>
#include <utility>
#include <vector>

namespace kv {

struct TableSchema;

enum class ProgramTable {
    Programmi,
    Task,
    UsaFile,
    Union,
    Select,
    Aggreg,
    Espressioni,
    Azioni,
    Operazioni,
    Variabili,
    Parametri,
    Form,
    Controlliform,
    InputOutput,
    Report,
    Reportfield,
};
inline constexpr int kProgramTableCount = 16;

// "t_programmi", "t_task", ...
const QString &programTableName(ProgramTable t);
const TableSchema &programTableSchema(ProgramTable t);
// Column position by name; throws std::logic_error when the table has none.
int programColumn(ProgramTable t, const char *column);
// Stored width of a text column (0 for other kinds).
int programColumnWidth(ProgramTable t, int column);
// A row of nulls with the table's column count.
QVariantList nullRow(ProgramTable t);

using Rows = std::vector<QVariantList>;

struct ProgramRows {
    std::array<Rows, kProgramTableCount> tables;
    Rows &operator[](ProgramTable t) { return tables[size_t(t)]; }
    const Rows &operator[](ProgramTable t) const { return tables[size_t(t)]; }
    bool operator==(const ProgramRows &) const = default;
};

// Equal rows, an empty text and a null counting as the same (as the tables
// store them).
bool sameRows(const ProgramRows &a, const ProgramRows &b);

// Reading a value of a row.
// Values of the type the column holds are taken as they are and a null as
// empty, zero or false, without the general conversion.
inline QString rowText(const QVariantList &row, int col)
{
    const QVariant &v = row.at(col);
    if (v.metaType() == QMetaType::fromType<QString>())
        return *static_cast<const QString *>(v.constData());
    if (!v.isValid())
        return QString();
    return v.toString();
}
inline int rowInt(const QVariantList &row, int col)
{
    const QVariant &v = row.at(col);
    if (v.metaType() == QMetaType::fromType<int>())
        return *static_cast<const int *>(v.constData());
    if (!v.isValid())
        return 0;
    return v.toInt();
}
inline bool rowBool(const QVariantList &row, int col)
{
    const QVariant &v = row.at(col);
    if (v.metaType() == QMetaType::fromType<bool>())
        return *static_cast<const bool *>(v.constData());
    if (!v.isValid())
        return false;
    return v.toBool();
}
inline bool rowIsNull(const QVariantList &row, int col) { return row.at(col).isNull(); }

// Builds one row of a table; text values are kept whole, as the table
// stores them.
class RowBuilder {
public:
    explicit RowBuilder(ProgramTable t) : row(nullRow(t)) {}
    RowBuilder &text(int col, const QString &v);
    RowBuilder &integer(int col, int v) { put(col, v); return *this; }
    RowBuilder &boolean(int col, bool v) { put(col, v); return *this; }
    RowBuilder &null(int col) { row[col] = QVariant(); return *this; }
    QVariantList take() { return std::move(row); }
    QVariantList &values() { return row; }
private:
    QVariantList row;
    // A cell still null holds nothing to release: the value is made in its
    // place, without a temporary and its destruction.
    template <typename V>
    void put(int col, V &&v)
    {
        QVariant *cell = row.data() + col;
        if (cell->isValid())
            *cell = QVariant(std::forward<V>(v));
        else
            new (cell) QVariant(std::forward<V>(v));
    }
};

} // namespace kv
