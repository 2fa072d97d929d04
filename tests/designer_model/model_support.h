// Repository rows for the designer model's tests: a fresh repository, form
// and control rows given by column name, and the rows a table holds.
#pragma once

#include "platform/table.h"
#include "repository/program/form_script_codec.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/repository_setup.h"

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace kvtest {

using Cells = std::initializer_list<std::pair<const char *, QVariant>>;

inline QVariantList rowOf(const kv::Table &t, Cells cells)
{
    const kv::forms::ColumnMap m(t);
    QVariantList r = m.blankRow();
    for (const auto &[name, v] : cells)
        r[m.index(QLatin1String(name))] = v;
    return r;
}

inline std::vector<QVariantList> tableRows(const kv::Table &t)
{
    std::vector<QVariantList> out;
    for (int r : t.allRowsInOrder())
        out.push_back(t.storedValues(r));
    return out;
}

inline QVariant cell(const kv::Table &t, const QVariantList &row, const char *column)
{
    return row.at(t.columnIndex(QLatin1String(column)));
}

// A repository holding program "p" with the given forms and controls.
struct ModelRepo {
    std::unique_ptr<kv::Tdm_form> dm = kv::makeRepository();
    ModelRepo()
    {
        dm->createTables();
        // The program the forms belong to: their tables follow its row.
        dm->t_programmi->appendRows({rowOf(*dm->t_programmi, {{"nome", QStringLiteral("p")}})});
        dm->t_programmi->first();
    }
    kv::Table &forms() const { return *dm->t_form; }
    kv::Table &controls() const { return *dm->t_controlliform; }
    void addForm(const QString &name, Cells extra = {}, bool selected = true)
    {
        QVariantList r = rowOf(forms(), {{"prg", QStringLiteral("p")}, {"nomeform", name},
                                         {"posizione", int(forms().totalRowCount()) + 1},
                                         {"tmpselez", selected}, {"vertalign", QStringLiteral("Top")},
                                         {"orizzalign", QStringLiteral("Left")}, {"top", 10}, {"left", 10},
                                         {"altezza", 300}, {"larghezza", 400}});
        const kv::forms::ColumnMap m(forms());
        for (const auto &[n, v] : extra)
            r[m.index(QLatin1String(n))] = v;
        forms().appendRows({r});
    }
    // A control of form f: name, type, parent (empty: the stage), then columns.
    void addControl(const QString &f, const QString &name, const QString &type, const QString &parent,
                    Cells extra = {})
    {
        QVariantList r = rowOf(controls(), {{"prg", QStringLiteral("p")}, {"nomeform", f},
                                            {"nomecontrollo", name}, {"tipo", type},
                                            {"parent", parent.isEmpty() ? QStringLiteral("_stage_") + f : parent},
                                            {"taborder", int(controls().totalRowCount())},
                                            {"top", 10}, {"left", 20}, {"altezza", 30}, {"larghezza", 40}});
        const kv::forms::ColumnMap m(controls());
        for (const auto &[n, v] : extra)
            r[m.index(QLatin1String(n))] = v;
        controls().appendRows({r});
    }
};

} // namespace kvtest
