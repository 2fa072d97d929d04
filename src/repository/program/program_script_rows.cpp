// Plain rows of the per-program tables.
#include "repository/program/program_script_rows.h"

#include "repository/tables/schema.h"

#include <stdexcept>

namespace kv {

namespace {

// What the accessors below need to know about one table, looked up once. `widths` has one entry
// per schema column, text or not, so its size also serves as the column count in nullRow.
struct TableInfo {
    QString name;
    const TableSchema *schema = nullptr;
    std::vector<int> widths;
};

// Built on the first call. If a schema is missing the initialiser throws, the static stays unset
// and the next call tries again.
const std::array<TableInfo, kProgramTableCount> &infos()
{
    static const std::array<TableInfo, kProgramTableCount> all = [] {
        // The order must follow the ProgramTable enumerators, because the enum value is the index:
        // ProgramTable::Union is 3 and names[3] is "t_union".
        static const char *const names[kProgramTableCount] = {
            "t_programmi", "t_task", "t_usa_file", "t_union", "t_select", "t_aggreg",
            "t_espressioni", "t_azioni", "t_operazioni", "t_variabili_prg", "t_parametri",
            "t_form", "t_controlliform", "t_input_output", "t_report", "t_reportfield"};
        std::array<TableInfo, kProgramTableCount> a;
        for (int i = 0; i < kProgramTableCount; ++i) {
            a[size_t(i)].name = QString::fromLatin1(names[i]);
            a[size_t(i)].schema = findTableSchema(a[size_t(i)].name);
            if (!a[size_t(i)].schema)
                throw std::logic_error(std::string("no schema for ") + names[i]);
            // Other kinds get 0 instead of being left out, so that an index in `widths` is the
            // column position.
            for (const ColumnSchema &c : a[size_t(i)].schema->columns)
                a[size_t(i)].widths.push_back(c.kind == ColumnKind::Text ? c.width : 0);
        }
        return a;
    }();
    return all;
}

} // namespace

const QString &programTableName(ProgramTable t) { return infos()[size_t(t)].name; }

const TableSchema &programTableSchema(ProgramTable t) { return *infos()[size_t(t)].schema; }

int programColumn(ProgramTable t, const char *column)
{
    // A misspelt column name stops here instead of travelling on as a negative index.
    const int c = infos()[size_t(t)].schema->columnIndex(QString::fromLatin1(column));
    if (c < 0)
        throw std::logic_error(std::string("no column ") + column + " in "
                               + programTableName(t).toStdString());
    return c;
}

int programColumnWidth(ProgramTable t, int column) { return infos()[size_t(t)].widths[size_t(column)]; }

// The cells are default-made, invalid variants. RowBuilder::put relies on this when it builds a
// value directly in a cell.
QVariantList nullRow(ProgramTable t)
{
    return QVariantList(qsizetype(infos()[size_t(t)].widths.size()));
}

namespace {
bool emptyText(const QVariant &v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}
} // namespace

bool sameRows(const ProgramRows &a, const ProgramRows &b)
{
    for (int t = 0; t < kProgramTableCount; ++t) {
        const Rows &ra = a.tables[size_t(t)], &rb = b.tables[size_t(t)];
        if (ra.size() != rb.size())
            return false;
        for (size_t r = 0; r < ra.size(); ++r) {
            if (ra[r].size() != rb[r].size())
                return false;
            for (qsizetype c = 0; c < ra[r].size(); ++c) {
                const QVariant &x = ra[r][c], &y = rb[r][c];
                // Position matters for rows and columns alike. A null matches "", but a null and
                // the integer 0 are different.
                if (x == y || (emptyText(x) && emptyText(y)))
                    continue;
                return false;
            }
        }
    }
    return true;
}

RowBuilder &RowBuilder::text(int col, const QString &v)
{
    // Empty and null text are the same; keep one form so rows compare equal.
    if (v.isEmpty()) {
        // The check through at() leaves an already null cell untouched.
        if (row.at(col).isValid())
            row[col] = QVariant();
    } else {
        put(col, v);
    }
    return *this;
}

} // namespace kv
