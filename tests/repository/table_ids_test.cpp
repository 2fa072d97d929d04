// Table definition numbers changed in one step: the same rows as setting
// each Id through its column, all or nothing.
#include "repository/tables/table_ids.h"

#include "repository/rules_test_support.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kvtest;

namespace {

void fill(Tdm_form &dm)
{
    dm.createTables();
    dm.attiva_disattiva_tables(true);
    for (char c = 'A'; c <= 'E'; ++c) {
        const QString n(QLatin1Char{c});
        add(*dm.t_tabelle, {{"Nome", n}});
        add(*dm.t_campi, {{"nomecampo", QString(n + "1")}});
        add(*dm.t_campi, {{"nomecampo", QString(n + "2")}});
        add(*dm.t_indicitesta, {{"nomekey", QString(n + "u")}});
        add(*dm.t_indici, {{"segmento", QString(n + "1")}});
        add(*dm.t_indicitestanu, {{"nomekey", QString(n + "n")}});
        add(*dm.t_indicinu, {{"segmento", QString(n + "2")}});
    }
    dm.tables_modified = false;
}

// Every row of the six tables in order, stored values joined.
QString rowsOf(const Tdm_form &dm)
{
    QStringList out;
    for (const Table *t : {dm.t_tabelle, dm.t_campi, dm.t_indicitesta, dm.t_indici, dm.t_indicitestanu,
                           dm.t_indicinu}) {
        QStringList rows;
        for (int r : t->allRowsInOrder()) {
            QStringList values;
            for (const QVariant &v : t->storedValues(r))
                values << v.toString();
            rows << values.join(QLatin1Char('/'));
        }
        out << rows.join(QLatin1Char(','));
    }
    return out.join(QLatin1Char(' '));
}

// Through the Id column, one table after the other, by way of 100 + Id.
void throughTheColumn(Tdm_form &dm, const QHash<int, int> &ids)
{
    for (int pass = 0; pass < 2; ++pass)
        for (auto it = ids.begin(); it != ids.end(); ++it) {
            ASSERT_TRUE(dm.t_tabelle->locate({"Id"}, {pass == 0 ? it.key() : 100 + it.key()}));
            dm.t_tabelle->edit();
            dm.t_tabelle->setText("Id", QString::number(pass == 0 ? 100 + it.key() : it.value()));
            dm.t_tabelle->post();
        }
}

class TableIdsInOneStep : public RepoTest {
protected:
    void SetUp() override { fill(dm); }
};

} // namespace

TEST_F(TableIdsInOneStep, OneStepGivesWhatTheColumnGivesTableAfterTable)
{
    const QHash<int, int> ids{{2, 4}, {3, 5}, {4, 2}, {5, 3}};
    Tdm_form byColumn;
    fill(byColumn);
    throughTheColumn(byColumn, ids);
    renumberTables(dm, ids);
    EXPECT_TRUE(dm.tables_modified);
    EXPECT_EQ(rowsOf(dm), rowsOf(byColumn));
    EXPECT_EQ(column(*dm.t_tabelle, "Nome"), list({"A", "D", "E", "B", "C"}));
    // The fields shown follow the current table.
    ASSERT_TRUE(dm.t_tabelle->locate({"Id"}, {2}));
    EXPECT_EQ(column(*dm.t_campi, "nomecampo"), list({"D1", "D2"}));
}

TEST_F(TableIdsInOneStep, ARefusalChangesNothing)
{
    const QString before = rowsOf(dm);
    // Two tables would end with the same number.
    EXPECT_THROW(renumberTables(dm, {{2, 3}}), TableError);
    EXPECT_EQ(rowsOf(dm), before);
    EXPECT_FALSE(dm.tables_modified);
    // Not held.
    dm.attiva_disattiva_tables(false);
    EXPECT_THROW(renumberTables(dm, {{2, 3}, {3, 2}}), TableError);
    EXPECT_EQ(rowsOf(dm), before);
    EXPECT_FALSE(dm.tables_modified);
    // Nothing to change sets no flag.
    dm.attiva_disattiva_tables(true);
    renumberTables(dm, {{2, 2}});
    EXPECT_FALSE(dm.tables_modified);
}
