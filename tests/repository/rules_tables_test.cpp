// Table definition numbers: a delete renumbers the tables that followed with
// their fields and indexes; a changed Id is checked before anything moves;
// a rule that fails half-way leaves everything as it was.
#include "rules_test_support.h"

using namespace kv;
using namespace kvtest;

namespace {

class TableIds : public RepoTest {
protected:
    // Tables T1..T4, each with two fields, one unique index with a segment
    // and one non-unique index with a segment, all named after the table.
    void SetUp() override
    {
        for (int i = 1; i <= 4; ++i) {
            const QString n = QStringLiteral("T%1").arg(i);
            add(*dm.t_tabelle, {{"Nome", n}});
            add(*dm.t_campi, {{"nomecampo", QString(n + QStringLiteral("a"))}});
            add(*dm.t_campi, {{"nomecampo", QString(n + QStringLiteral("b"))}});
            add(*dm.t_indicitesta, {{"nomekey", QString(n + QStringLiteral("u"))}});
            add(*dm.t_indici, {{"segmento", QString(n + QStringLiteral("a"))}});
            add(*dm.t_indicitestanu, {{"nomekey", QString(n + QStringLiteral("n"))}});
            add(*dm.t_indicinu, {{"segmento", QString(n + QStringLiteral("b"))}});
        }
        dm.clearModifiedFlags();
    }

    // "<id_tabella>:<name>" of every row of a child table, in order.
    QStringList owners(const Table &t, const char *nameColumn) const
    {
        QStringList out;
        const QStringList ids = allOf(t, "id_tabella"), names = allOf(t, nameColumn);
        for (int i = 0; i < ids.size(); ++i)
            out << ids[i] + QLatin1Char(':') + names[i];
        return out;
    }
    QStringList everything() const
    {
        return allOf(*dm.t_tabelle, "Id") + allOf(*dm.t_tabelle, "Nome") + owners(*dm.t_campi, "nomecampo")
            + owners(*dm.t_indicitesta, "nomekey") + owners(*dm.t_indici, "segmento")
            + owners(*dm.t_indicitestanu, "nomekey") + owners(*dm.t_indicinu, "segmento");
    }
    void expectUntouchedGuards()
    {
        for (Table *t : dm.tables()) {
            EXPECT_FALSE(t->controlsDisabled()) << t->name().toStdString();
            EXPECT_FALSE(t->isEditing() && t != dm.t_tabelle) << t->name().toStdString();
            if (t->master()) {
                EXPECT_TRUE(t->linkActive()) << t->name().toStdString();
            }
        }
        EXPECT_FALSE(dm.program_loading);
        EXPECT_FALSE(dm.bulk_loading);
    }
};

} // namespace

TEST_F(TableIds, DeletingTableTwoOfFourRenumbersTheFollowersWithTheirRows)
{
    ASSERT_TRUE(locate(*dm.t_tabelle, "Nome", QStringLiteral("T2")));
    dm.t_tabelle->deleteRecord();
    EXPECT_TRUE(dm.tables_modified);
    EXPECT_EQ(dm.deleted_table_id, 0);
    EXPECT_EQ(allOf(*dm.t_tabelle, "Id"), list({"1", "2", "3"}));
    EXPECT_EQ(allOf(*dm.t_tabelle, "Nome"), list({"T1", "T3", "T4"}));
    EXPECT_EQ(owners(*dm.t_campi, "nomecampo"),
              list({"1:T1a", "1:T1b", "2:T3a", "2:T3b", "3:T4a", "3:T4b"}));
    EXPECT_EQ(owners(*dm.t_indicitesta, "nomekey"), list({"1:T1u", "2:T3u", "3:T4u"}));
    EXPECT_EQ(owners(*dm.t_indici, "segmento"), list({"1:T1a", "2:T3a", "3:T4a"}));
    EXPECT_EQ(owners(*dm.t_indicitestanu, "nomekey"), list({"1:T1n", "2:T3n", "3:T4n"}));
    EXPECT_EQ(owners(*dm.t_indicinu, "segmento"), list({"1:T1b", "2:T3b", "3:T4b"}));
    // The follower is current and its details show its rows.
    EXPECT_EQ(dm.t_tabelle->text(QStringLiteral("Nome")), QStringLiteral("T3"));
    EXPECT_EQ(column(*dm.t_campi, "nomecampo"), list({"T3a", "T3b"}));
    expectUntouchedGuards();
}

TEST_F(TableIds, DeletingTheLastRenumbersNothing)
{
    dm.t_tabelle->last();
    dm.t_tabelle->deleteRecord();
    EXPECT_EQ(allOf(*dm.t_tabelle, "Id"), list({"1", "2", "3"}));
    EXPECT_EQ(owners(*dm.t_indicitestanu, "nomekey"), list({"1:T1n", "2:T2n", "3:T3n"}));
    EXPECT_EQ(dm.t_campi->totalRowCount(), 6);
    EXPECT_EQ(dm.t_indici->totalRowCount(), 3);
    EXPECT_EQ(dm.t_indicinu->totalRowCount(), 3);
    EXPECT_TRUE(dm.tables_modified);
}

TEST_F(TableIds, ChangingAnIdMovesTheTablesRowsAlong)
{
    ASSERT_TRUE(locate(*dm.t_tabelle, "Nome", QStringLiteral("T4")));
    dm.t_tabelle->edit();
    dm.t_tabelle->setText(QStringLiteral("Id"), QStringLiteral("9"));
    dm.t_tabelle->post();
    EXPECT_EQ(allOf(*dm.t_tabelle, "Id"), list({"1", "2", "3", "9"}));
    EXPECT_EQ(owners(*dm.t_indicinu, "segmento"), list({"1:T1b", "2:T2b", "3:T3b", "9:T4b"}));
    EXPECT_EQ(column(*dm.t_campi, "nomecampo"), list({"T4a", "T4b"}));
    expectUntouchedGuards();
}

TEST_F(TableIds, AnIdInUseIsRefusedBeforeAnythingMoves)
{
    const QStringList before = everything();
    ASSERT_TRUE(locate(*dm.t_tabelle, "Nome", QStringLiteral("T4")));
    dm.t_tabelle->edit();
    EXPECT_THROW(dm.t_tabelle->setText(QStringLiteral("Id"), QStringLiteral("2")), TableError);
    EXPECT_EQ(dm.t_tabelle->asInt(QStringLiteral("Id")), 4);
    dm.t_tabelle->cancel();
    EXPECT_EQ(everything(), before);
    expectUntouchedGuards();
}

TEST_F(TableIds, ANonNumericIdIsRefusedAndChangesNothing)
{
    const QStringList before = everything();
    ASSERT_TRUE(locate(*dm.t_tabelle, "Nome", QStringLiteral("T2")));
    dm.t_tabelle->edit();
    dm.clearModifiedFlags();
    for (const char *bad : {"x", "", "2.5", "3a"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(dm.t_tabelle->setText(QStringLiteral("Id"), QString::fromLatin1(bad)), TableError);
        EXPECT_EQ(dm.t_tabelle->asInt(QStringLiteral("Id")), 2);
        EXPECT_FALSE(dm.anyModified());
    }
    dm.t_tabelle->cancel();
    EXPECT_EQ(everything(), before);
    expectUntouchedGuards();
}

TEST_F(TableIds, AMoveThatFailsHalfWayPutsEverythingBack)
{
    const QStringList before = everything();
    // Segments of non-unique indexes cannot change: the fields, unique
    // indexes, their segments and the non-unique indexes move first.
    dm.t_indicinu->setReadOnly(true);
    ASSERT_TRUE(locate(*dm.t_tabelle, "Nome", QStringLiteral("T3")));
    dm.t_tabelle->edit();
    dm.clearModifiedFlags();
    EXPECT_THROW(dm.t_tabelle->setText(QStringLiteral("Id"), QStringLiteral("7")), TableError);
    EXPECT_FALSE(dm.anyModified());
    EXPECT_EQ(dm.t_tabelle->asInt(QStringLiteral("Id")), 3);
    dm.t_tabelle->cancel();
    dm.t_indicinu->setReadOnly(false);
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(column(*dm.t_campi, "nomecampo"), list({"T3a", "T3b"}));
    expectUntouchedGuards();
}

TEST_F(TableIds, ANewTableTakesTheTextIdAsGiven)
{
    dm.t_tabelle->append();
    EXPECT_EQ(dm.t_tabelle->asInt(QStringLiteral("Id")), 5);
    dm.t_tabelle->setText(QStringLiteral("Id"), QStringLiteral(" 6 "));
    dm.t_tabelle->setText(QStringLiteral("Nome"), QStringLiteral("T6"));
    dm.t_tabelle->post();
    EXPECT_EQ(allOf(*dm.t_tabelle, "Id"), list({"1", "2", "3", "4", "6"}));
    EXPECT_EQ(dm.t_campi->recordCount(), 0);
}

TEST_F(TableIds, ADeleteThatCouldNotFinishIsRefusedBeforeAnythingGoes)
{
    const QStringList before = everything();
    dm.t_indicinu->setReadOnly(true);
    ASSERT_TRUE(locate(*dm.t_tabelle, "Nome", QStringLiteral("T2")));
    EXPECT_THROW(dm.t_tabelle->deleteRecord(), TableError);
    dm.t_indicinu->setReadOnly(false);
    EXPECT_EQ(everything(), before);
    expectUntouchedGuards();
}
