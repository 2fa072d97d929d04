// Table engine: range links between a master and its details.
#include <gtest/gtest.h>

#include "platform/table.h"

#include <QSignalSpy>

using namespace kv;

namespace {

// programs -> views (prg) -> view fields (prg, idtask), the repository's
// three-deep shape, with the details ordered by their link columns.
struct Chain {
    // Declared from master to detail, so they are destroyed in the reverse order and a detail is
    // gone before the master it is linked to.
    Table prg{QStringLiteral("t_programmi"), {textCol(QStringLiteral("nome"), 100)}};
    Table task{QStringLiteral("t_task"), {textCol(QStringLiteral("prg"), 100), intCol(QStringLiteral("id")),
                                          textCol(QStringLiteral("nome"), 40)}};
    Table sel{QStringLiteral("t_select"), {textCol(QStringLiteral("prg"), 100), intCol(QStringLiteral("idtask")),
                                           intCol(QStringLiteral("idcampo")), textCol(QStringLiteral("campo"), 40)}};
    // The flag decides whether the link columns lead the order of the details. The rows and links
    // are the same either way, so the tests expect the same results from both ways of finding a
    // range.
    Chain(bool prefixOrder = true)
    {
        prg.setOrder({QStringLiteral("nome")});
        if (prefixOrder) {
            task.setOrder({QStringLiteral("prg"), QStringLiteral("id")});
            sel.setOrder({QStringLiteral("prg"), QStringLiteral("idtask"), QStringLiteral("idcampo")});
        } else {
            // order not led by the link columns: the range is found by scanning
            task.setOrder({QStringLiteral("nome")});
            sel.setOrder({QStringLiteral("campo")});
        }
        task.addUniqueKey({QStringLiteral("prg"), QStringLiteral("id")});
        for (Table *t : {&prg, &task, &sel})
            t->open();
        // The rows go in before the links are set, so each table is filled as a whole with no
        // range in force.
        prg.appendRows({{QStringLiteral("A")}, {QStringLiteral("B")}});
        task.appendRows({{QStringLiteral("A"), 1, QStringLiteral("a1")},
                         {QStringLiteral("A"), 2, QStringLiteral("a2")},
                         {QStringLiteral("B"), 1, QStringLiteral("b1")}});
        sel.appendRows({{QStringLiteral("A"), 1, 1, QStringLiteral("f11")},
                        {QStringLiteral("A"), 1, 2, QStringLiteral("f12")},
                        {QStringLiteral("A"), 2, 1, QStringLiteral("f21")},
                        {QStringLiteral("B"), 1, 1, QStringLiteral("g11")}});
        // The first list names columns of the master, the second the columns of the detail that
        // must equal them. Here task.prg follows prg.nome.
        task.setMasterLink(&prg, {QStringLiteral("nome")}, {QStringLiteral("prg")});
        sel.setMasterLink(&task, {QStringLiteral("prg"), QStringLiteral("id")},
                          {QStringLiteral("prg"), QStringLiteral("idtask")});
        // Puts the chain on program A, so a test starts with a1 and a2 in the range of task.
        prg.first();
    }
    // Walks the table with its own current row and leaves it at the end, so callers must position
    // it again before they read a value.
    static QStringList names(Table &t, const QString &c)
    {
        QStringList r;
        for (t.first(); !t.eof(); t.next())
            r << t.text(c);
        return r;
    }
};

class TableLink : public ::testing::TestWithParam<bool> {};

} // namespace

TEST_P(TableLink, CountNavigationAndSearchStayInsideTheRange)
{
    Chain c(GetParam());
    EXPECT_EQ(c.task.recordCount(), 2);
    EXPECT_EQ(c.task.totalRowCount(), 3);
    // Sorted before comparing, because the order of the walk depends on the parameter.
    QStringList got = Chain::names(c.task, QStringLiteral("nome"));
    got.sort();
    EXPECT_EQ(got, (QStringList{"a1", "a2"}));
    // The row b1 exists, but under program B. Search and lookup on the linked table must not find
    // it while A is current.
    EXPECT_FALSE(c.task.locate({QStringLiteral("nome")}, {QStringLiteral("b1")}));
    EXPECT_TRUE(c.task.locate({QStringLiteral("id")}, {2}));
    EXPECT_EQ(c.task.text(QStringLiteral("nome")), QStringLiteral("a2"));
    EXPECT_FALSE(c.task.lookup({QStringLiteral("nome")}, {QStringLiteral("b1")}, QStringLiteral("id")).isValid());
    // a second cursor sees the whole table
    auto cur = c.task.cursor();
    // The cursor has a position of its own and is not bound by the link, so it counts all three
    // rows and reaches b1.
    EXPECT_EQ(cur->count(), 3);
    EXPECT_TRUE(cur->locate({QStringLiteral("nome")}, {QStringLiteral("b1")}));
}

TEST_P(TableLink, TheRangeFollowsTheMasterThreeDeep)
{
    Chain c(GetParam());
    // A/1 has the fields f11 and f12; the step to A/2 below leaves f21 alone.
    c.task.locate({QStringLiteral("id")}, {1});
    EXPECT_EQ(c.sel.recordCount(), 2);
    c.task.next();   // A/2
    EXPECT_EQ(c.sel.recordCount(), 1);
    EXPECT_EQ(c.sel.text(QStringLiteral("campo")), QStringLiteral("f21"));

    // Created after the earlier moves, so it counts signals caused by the step to B and later.
    QSignalSpy selMoves(&c.sel, &Table::currentChanged);
    c.prg.next();    // B: views of B, fields of B/1
    EXPECT_EQ(c.task.recordCount(), 1);
    EXPECT_EQ(c.task.text(QStringLiteral("nome")), QStringLiteral("b1"));
    EXPECT_EQ(c.sel.recordCount(), 1);
    EXPECT_EQ(c.sel.text(QStringLiteral("campo")), QStringLiteral("g11"));
    EXPECT_GE(selMoves.count(), 1);

    // a master without rows leaves its details empty
    c.prg.last();
    // The pending program has no name yet, so no view matches it, and with no current view there
    // are no fields either. Cancelling returns to B with its single view.
    c.prg.insert();
    EXPECT_EQ(c.task.recordCount(), 0);
    EXPECT_EQ(c.sel.recordCount(), 0);
    c.prg.cancel();
    EXPECT_EQ(c.task.recordCount(), 1);
}

TEST_P(TableLink, AnInsertTakesTheMastersLinkValues)
{
    Chain c(GetParam());
    c.task.locate({QStringLiteral("id")}, {2});
    // The two link cells are given as null and must be filled from the current view, A/2. The
    // range of sel then grows from one row to two.
    c.sel.insertRecord({QVariant(), QVariant(), 5, QStringLiteral("new")});
    EXPECT_EQ(c.sel.text(QStringLiteral("prg")), QStringLiteral("A"));
    EXPECT_EQ(c.sel.asInt(QStringLiteral("idtask")), 2);
    EXPECT_EQ(c.sel.recordCount(), 2);
    // the detail's new-record hook already sees the link values
    QString seen;
    // The hook reads the value during the append, which shows that the link values are set before
    // it is called.
    c.task.hooks().onNewRecord = [&](Table &t) { seen = t.text(QStringLiteral("prg")); };
    c.prg.last();
    c.task.append();
    EXPECT_EQ(seen, QStringLiteral("B"));
    c.task.cancel();
    // an edit of the master's link column moves the range with it
    c.prg.first();
    c.prg.edit();
    // The row is not posted, so the range has to follow the edit buffer: program C has no views.
    // Cancelling brings back A and its two views.
    c.prg.setValue(QStringLiteral("nome"), QStringLiteral("C"));
    EXPECT_EQ(c.task.recordCount(), 0);
    c.prg.cancel();
    EXPECT_EQ(c.task.recordCount(), 2);
}

TEST_P(TableLink, ALiftedLinkIsRestoredEvenWhenTheCodeInBetweenThrows)
{
    Chain c(GetParam());
    try {
        // The throw below leaves this block, and the destructor of lift puts the link back before
        // the handler runs. Inside the block the table is free to stand on b1, outside the range
        // of A.
        LinkLift lift(c.task);
        EXPECT_FALSE(c.task.linkActive());
        EXPECT_EQ(c.task.recordCount(), 3);
        EXPECT_TRUE(c.task.locate({QStringLiteral("nome")}, {QStringLiteral("b1")}));
        throw TableError(QStringLiteral("cascade failed"));
    } catch (const TableError &) {
    }
    EXPECT_TRUE(c.task.linkActive());
    EXPECT_EQ(c.task.recordCount(), 2);
    // The current row was b1 when the lift ended, so restoring the link also has to bring it back
    // into the range.
    EXPECT_EQ(c.task.text(QStringLiteral("prg")), QStringLiteral("A"));
    {
        // nested lifts restore the outer state
        LinkLift a(c.task);
        {
            // The inner lift finds the link already off and must leave it off when it ends; only
            // the end of the outer one turns it on.
            LinkLift b(c.task);
        }
        EXPECT_FALSE(c.task.linkActive());
    }
    EXPECT_TRUE(c.task.linkActive());
}

TEST_P(TableLink, DetailEditsPostBeforeTheMasterMoves)
{
    Chain c(GetParam());
    c.task.first();
    c.task.edit();
    c.task.setValue(QStringLiteral("nome"), QStringLiteral("changed"));
    // The open edit belongs to a row of A, which is about to leave the range. It has to be posted
    // first, and going back to A then finds the changed name.
    c.prg.next();
    EXPECT_EQ(c.task.state(), EditState::Browse);
    c.prg.first();
    EXPECT_TRUE(c.task.locate({QStringLiteral("nome")}, {QStringLiteral("changed")}));
    // a detail row whose link value is edited away leaves the range on post
    ASSERT_TRUE(c.task.locate({QStringLiteral("id")}, {2}));
    c.task.edit();
    // B has a view with id 1 but none with id 2, so the post does not break the unique key. The
    // row now belongs to B, which leaves A with one view.
    c.task.setValue(QStringLiteral("prg"), QStringLiteral("B"));
    c.task.post();
    EXPECT_EQ(c.task.recordCount(), 1);
    EXPECT_GE(c.task.recNo(), 0);
}

// True and false appear in the test names as PrefixOrder and OtherOrder.
INSTANTIATE_TEST_SUITE_P(Orders, TableLink, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "PrefixOrder" : "OtherOrder"; });
