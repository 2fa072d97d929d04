// "&Move" of the tables grid over seven tables A..G, each with a field, a
// unique index with a segment and a non-unique index with a segment: blocks
// moved before and after the current table, with every child row following
// its table, and the bounds and states that change nothing.
#include "workbench/table_move.h"

#include "repository/rules_test_support.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kvtest;

namespace {

class TableMove : public RepoTest {
protected:
    void SetUp() override
    {
        dm.createTables();
        dm.attiva_disattiva_tables(true);
        for (char c = 'A'; c <= 'G'; ++c) {
            const QString n(QLatin1Char{c});
            add(*dm.t_tabelle, {{"Nome", n}});
            add(*dm.t_campi, {{"nomecampo", QString(n + "f")}});
            add(*dm.t_indicitesta, {{"nomekey", QString(n + "u")}});
            add(*dm.t_indici, {{"segmento", QString(n + "f")}});
            add(*dm.t_indicitestanu, {{"nomekey", QString(n + "n")}});
            add(*dm.t_indicinu, {{"segmento", QString(n + "f")}});
        }
    }

    // The tables' names in id order, then each child row as "id:name".
    QString everything() const
    {
        QStringList out{allOf(*dm.t_tabelle, "Id").join(QString()) + "=" + allOf(*dm.t_tabelle, "Nome").join(QString())};
        const auto owners = [&](const Table &t, const char *name) {
            QStringList o;
            const QStringList ids = allOf(t, "id_tabella"), names = allOf(t, name);
            for (int i = 0; i < ids.size(); ++i)
                o << ids[i] + ":" + names[i];
            return o.join(QLatin1Char(','));
        };
        out << owners(*dm.t_campi, "nomecampo") << owners(*dm.t_indicitesta, "nomekey")
            << owners(*dm.t_indici, "segmento") << owners(*dm.t_indicitestanu, "nomekey")
            << owners(*dm.t_indicinu, "segmento");
        return out.join(QLatin1Char(' '));
    }

    void current(int id) { ASSERT_TRUE(dm.t_tabelle->locate({"Id"}, {id})); }
};

TEST_F(TableMove, ABlockAfterAnEarlierTableFollowsIt)
{
    current(2);
    EXPECT_TRUE(moveTables(dm, "5", "7"));
    EXPECT_EQ(everything(), "1234567=ABEFGCD 1:Af,2:Bf,3:Ef,4:Ff,5:Gf,6:Cf,7:Df 1:Au,2:Bu,3:Eu,4:Fu,5:Gu,6:Cu,7:Du "
                            "1:Af,2:Bf,3:Ef,4:Ff,5:Gf,6:Cf,7:Df 1:An,2:Bn,3:En,4:Fn,5:Gn,6:Cn,7:Dn "
                            "1:Af,2:Bf,3:Ef,4:Ff,5:Gf,6:Cf,7:Df");
}

TEST_F(TableMove, ABlockBeforeALaterTableEndsAtIt)
{
    current(6);
    EXPECT_TRUE(moveTables(dm, "2", "3"));
    EXPECT_EQ(everything(), "1234567=ADEFBCG 1:Af,2:Df,3:Ef,4:Ff,5:Bf,6:Cf,7:Gf 1:Au,2:Du,3:Eu,4:Fu,5:Bu,6:Cu,7:Gu "
                            "1:Af,2:Df,3:Ef,4:Ff,5:Bf,6:Cf,7:Gf 1:An,2:Dn,3:En,4:Fn,5:Bn,6:Cn,7:Gn "
                            "1:Af,2:Df,3:Ef,4:Ff,5:Bf,6:Cf,7:Gf");
}

TEST_F(TableMove, EdgesOfTheTable)
{
    current(7);
    EXPECT_TRUE(moveTables(dm, " 1 ", "1"));
    EXPECT_TRUE(allOf(*dm.t_tabelle, "Nome").join(QString()) == "BCDEFGA");
    current(1);
    EXPECT_TRUE(moveTables(dm, "6", "7"));
    EXPECT_EQ(allOf(*dm.t_tabelle, "Nome").join(QString()), "BGACDEF");
}

TEST_F(TableMove, BadBoundsATargetInTheBlockAndAPendingInsertChangeNoId)
{
    const QString before = everything();
    struct Case { const char *from, *to; int target; };
    for (const Case &c : {Case{"", "3", 6}, Case{"2", "", 6}, Case{"abc", "3", 6}, Case{"2", "3x", 6},
                          Case{"4", "3", 6}, Case{"6", "8", 1}, Case{"0", "2", 6}, Case{"-1", "2", 6},
                          Case{"2.5", "3", 6}, Case{"2", "4", 3}, Case{"2", "4", 2}, Case{"2", "4", 4}}) {
        SCOPED_TRACE(std::string(c.from) + ".." + c.to);
        current(c.target);
        EXPECT_FALSE(moveTables(dm, c.from, c.to));
        EXPECT_EQ(everything(), before);
    }
    // A pending new table is dropped first; the target is then the row
    // current before it (here inside the block).
    current(3);
    dm.t_tabelle->append();
    EXPECT_FALSE(moveTables(dm, "2", "3"));
    EXPECT_FALSE(dm.t_tabelle->isEditing());
    EXPECT_EQ(everything(), before);
}

TEST_F(TableMove, ReadOnlyTablesAreRefusedBeforeAnyIdChanges)
{
    const QString before = everything();
    current(1);
    dm.attiva_disattiva_tables(false);
    try {
        moveTables(dm, "5", "7");
        ADD_FAILURE() << "moved read-only tables";
    } catch (const TableError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("read-only")) << e.what();
    }
    EXPECT_EQ(everything(), before);
}

} // namespace
