// A fresh data module per test, with a scripted prompter, and small helpers
// to fill the repository and read a column of the visible rows.
#pragma once

#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/tables/dm_form.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace kvtest {

using Values = std::vector<std::pair<const char *, QVariant>>;

// Starts a row (append), sets the values through the table and posts it.
inline void add(kv::Table &t, const Values &values)
{
    t.append();
    for (const auto &[c, v] : values)
        t.setValue(QString::fromLatin1(c), v);
    t.post();
}

// Same, with insert before the current row.
inline void insertBefore(kv::Table &t, const Values &values)
{
    t.insert();
    for (const auto &[c, v] : values)
        t.setValue(QString::fromLatin1(c), v);
    t.post();
}

inline void editRow(kv::Table &t, const char *column, const QVariant &v)
{
    t.edit();
    t.setValue(QString::fromLatin1(column), v);
    t.post();
}

// Values of a column over the visible rows, in order.
inline QStringList column(const kv::Table &t, const char *c)
{
    QStringList out;
    const int ci = t.col(QString::fromLatin1(c));
    for (int p = 0; p < t.visibleRowCount(); ++p) {
        const QVariant v = t.rowValue(t.physicalRow(p), ci);
        out << (v.isValid() ? v.toString() : QStringLiteral("<null>"));
    }
    return out;
}

// Values of a column over all rows (range and filter ignored), in order.
inline QStringList allOf(const kv::Table &t, const char *c)
{
    QStringList out;
    const int ci = t.col(QString::fromLatin1(c));
    for (int r : t.allRowsInOrder()) {
        const QVariant v = t.rowValue(r, ci);
        out << (v.isValid() ? v.toString() : QStringLiteral("<null>"));
    }
    return out;
}

inline QStringList list(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *i : items)
        out << QString::fromLatin1(i);
    return out;
}

inline bool locate(kv::Table &t, const char *c, const QVariant &v)
{
    return t.locate({QString::fromLatin1(c)}, {v});
}

class RepoTest : public ::testing::Test {
protected:
    kv::ScriptedPrompter prompter;
    kv::PrompterScope prompterScope{prompter};
    kv::Tdm_form dm;

    // Loaded program P with one action A, for the per-program tables.
    void loadProgram(const char *name = "P")
    {
        add(*dm.t_programmi, {{"nome", QString::fromLatin1(name)}});
    }
    void addAction(const char *name)
    {
        add(*dm.t_azioni, {{"azione", QString::fromLatin1(name)}});
    }
    void addStatement(const char *ref, const char *kind = "Remark")
    {
        add(*dm.t_operazioni, {{"q7ref", QString::fromLatin1(ref)}, {"operazione", QString::fromLatin1(kind)}});
    }
    void addView(const char *name)
    {
        add(*dm.t_task, {{"nome", QString::fromLatin1(name)}});
    }
    void addField(const char *alias)
    {
        add(*dm.t_select, {{"con_nome", QString::fromLatin1(alias)}, {"campo", QString::fromLatin1(alias)}});
    }
};

} // namespace kvtest
