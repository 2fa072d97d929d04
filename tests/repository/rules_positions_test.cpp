// Contiguous positions of statements and view fields: insert before, append
// and delete keep 1..N, never through a duplicate key.
#include "rules_test_support.h"

using namespace kv;
using namespace kvtest;

namespace {

class Positions : public RepoTest {
protected:
    void SetUp() override
    {
        loadProgram();
        addAction("A");
        addStatement("s1");
        addStatement("s2");
        addStatement("s3");
        dm.program_modified = false;
    }
    QStringList refs() const { return column(*dm.t_operazioni, "q7ref"); }
    QStringList ids() const { return column(*dm.t_operazioni, "id"); }
};

} // namespace

TEST_F(Positions, AppendedStatementsAreNumberedInOrder)
{
    EXPECT_EQ(ids(), list({"1", "2", "3"}));
    EXPECT_EQ(refs(), list({"s1", "s2", "s3"}));
    EXPECT_EQ(dm.operation_move_pos, 0);
    EXPECT_TRUE(dm.operation_post_mode.isEmpty());
}

TEST_F(Positions, InsertBeforeTheCurrentStatementShiftsTheRest)
{
    ASSERT_TRUE(locate(*dm.t_operazioni, "q7ref", QStringLiteral("s2")));
    dm.insert_requested = true;
    insertBefore(*dm.t_operazioni, {{"q7ref", QStringLiteral("new")}, {"operazione", QStringLiteral("Remark")}});
    EXPECT_FALSE(dm.insert_requested);
    EXPECT_EQ(refs(), list({"s1", "new", "s2", "s3"}));
    EXPECT_EQ(ids(), list({"1", "2", "3", "4"}));
    EXPECT_EQ(dm.t_operazioni->text(QStringLiteral("q7ref")), QStringLiteral("new"));
    EXPECT_EQ(dm.operation_move_pos, 0);
    EXPECT_TRUE(dm.program_modified);
}

TEST_F(Positions, InsertBeforeTheFirstAndIntoAnEmptyAction)
{
    dm.t_operazioni->first();
    dm.insert_requested = true;
    insertBefore(*dm.t_operazioni, {{"q7ref", QStringLiteral("new")}, {"operazione", QStringLiteral("Remark")}});
    EXPECT_EQ(refs(), list({"new", "s1", "s2", "s3"}));
    EXPECT_EQ(ids(), list({"1", "2", "3", "4"}));

    addAction("B");
    dm.insert_requested = true;
    insertBefore(*dm.t_operazioni, {{"q7ref", QStringLiteral("b1")}, {"operazione", QStringLiteral("Remark")}});
    EXPECT_EQ(ids(), list({"1"}));
}

TEST_F(Positions, AppendWithoutRequestGoesToTheEndEvenFromTheMiddle)
{
    ASSERT_TRUE(locate(*dm.t_operazioni, "q7ref", QStringLiteral("s1")));
    insertBefore(*dm.t_operazioni, {{"q7ref", QStringLiteral("s4")}, {"operazione", QStringLiteral("Remark")}});
    EXPECT_EQ(refs(), list({"s1", "s2", "s3", "s4"}));
    EXPECT_EQ(ids(), list({"1", "2", "3", "4"}));
}

TEST_F(Positions, DeleteCloseTheGapAndTheFollowerBecomesCurrent)
{
    addStatement("s4");
    ASSERT_TRUE(locate(*dm.t_operazioni, "q7ref", QStringLiteral("s2")));
    dm.t_operazioni->deleteRecord();
    EXPECT_EQ(refs(), list({"s1", "s3", "s4"}));
    EXPECT_EQ(ids(), list({"1", "2", "3"}));
    EXPECT_EQ(dm.t_operazioni->text(QStringLiteral("q7ref")), QStringLiteral("s3"));
    EXPECT_EQ(dm.t_operazioni->asInt(QStringLiteral("id")), 2);
    EXPECT_EQ(dm.operation_move_pos, 0);
    EXPECT_TRUE(dm.program_modified);
}

TEST_F(Positions, DeletingTheLastRenumbersNothing)
{
    dm.t_operazioni->last();
    dm.t_operazioni->deleteRecord();
    EXPECT_EQ(refs(), list({"s1", "s2"}));
    EXPECT_EQ(ids(), list({"1", "2"}));
    EXPECT_TRUE(dm.program_modified);
}

TEST_F(Positions, OtherActionsKeepTheirNumbers)
{
    addAction("B");
    addStatement("b1");
    addStatement("b2");
    ASSERT_TRUE(locate(*dm.t_azioni, "azione", QStringLiteral("A")));
    ASSERT_TRUE(locate(*dm.t_operazioni, "q7ref", QStringLiteral("s1")));
    dm.insert_requested = true;
    insertBefore(*dm.t_operazioni, {{"q7ref", QStringLiteral("new")}, {"operazione", QStringLiteral("Remark")}});
    dm.t_operazioni->first();
    dm.t_operazioni->deleteRecord();
    EXPECT_EQ(ids(), list({"1", "2", "3"}));
    ASSERT_TRUE(locate(*dm.t_azioni, "azione", QStringLiteral("B")));
    EXPECT_EQ(refs(), list({"b1", "b2"}));
    EXPECT_EQ(ids(), list({"1", "2"}));
}

TEST_F(Positions, BulkLoadingKeepsTheGivenNumbers)
{
    addAction("C");
    {
        LoadingGuard bulk(dm, LoadFlag::Bulk);
        dm.insert_requested = true;   // left alone while bulk loading
        add(*dm.t_operazioni, {{"id", 2}, {"q7ref", QStringLiteral("c2")}, {"operazione", QStringLiteral("Remark")}});
        add(*dm.t_operazioni, {{"id", 1}, {"q7ref", QStringLiteral("c1")}, {"operazione", QStringLiteral("Remark")}});
        EXPECT_TRUE(dm.insert_requested);
    }
    EXPECT_FALSE(dm.bulk_loading);
    EXPECT_EQ(refs(), list({"c1", "c2"}));
    EXPECT_EQ(ids(), list({"1", "2"}));
}

TEST_F(Positions, CancelledInsertLeavesNoTarget)
{
    ASSERT_TRUE(locate(*dm.t_operazioni, "q7ref", QStringLiteral("s2")));
    dm.insert_requested = true;
    dm.t_operazioni->insert();
    dm.t_operazioni->cancel();
    EXPECT_EQ(dm.operation_move_pos, 0);
    EXPECT_EQ(ids(), list({"1", "2", "3"}));
    addStatement("s4");
    EXPECT_EQ(refs(), list({"s1", "s2", "s3", "s4"}));
}

TEST_F(Positions, ExecuteActionStatementDeleteUpdatesTheTree)
{
    QStringList removed;
    dm.eliminasubitemtree = [&removed](const QString &a) { removed << a; };
    addStatement("other:arg", "Execute action");
    dm.t_operazioni->deleteRecord();
    EXPECT_EQ(removed, list({"other"}));
    {
        LoadingGuard loading(dm, LoadFlag::Program);
        addStatement("again", "Execute action");
        dm.t_operazioni->deleteRecord();
    }
    EXPECT_EQ(removed, list({"other"}));
}

// View fields follow the same rules, and a field without alias gets one.
TEST_F(Positions, ViewFieldsInsertAppendDeleteAndAlias)
{
    addView("V");
    addField("a");
    addField("b");
    add(*dm.t_select, {{"campo", QStringLiteral("a")}});   // alias proposed: a is taken -> a1
    EXPECT_EQ(column(*dm.t_select, "con_nome"), list({"a", "b", "a1"}));
    EXPECT_EQ(column(*dm.t_select, "idcampo"), list({"1", "2", "3"}));
    EXPECT_EQ(column(*dm.t_select, "tipo"), list({"Select", "Select", "Select"}));

    ASSERT_TRUE(locate(*dm.t_select, "con_nome", QStringLiteral("b")));
    dm.insert_requested = true;
    insertBefore(*dm.t_select, {{"con_nome", QStringLiteral("x")}});
    EXPECT_EQ(column(*dm.t_select, "con_nome"), list({"a", "x", "b", "a1"}));
    EXPECT_EQ(column(*dm.t_select, "idcampo"), list({"1", "2", "3", "4"}));

    dm.t_select->first();
    dm.t_select->deleteRecord();
    EXPECT_EQ(column(*dm.t_select, "con_nome"), list({"x", "b", "a1"}));
    EXPECT_EQ(column(*dm.t_select, "idcampo"), list({"1", "2", "3"}));
    EXPECT_EQ(dm.t_select->text(QStringLiteral("con_nome")), QStringLiteral("x"));
}
