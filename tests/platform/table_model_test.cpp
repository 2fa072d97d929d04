// Item model over a table: rows and columns, edits through the table's rules,
// refused edits, signals.
#include <gtest/gtest.h>

#include "platform/prompter.h"
#include "platform/table_model.h"

#include <QSignalSpy>

using namespace kv;

namespace {

// Three rows in name order with positions 1 to 3; the last has no value for menu. The members are
// built in the order written, so answers exists before scope refers to it and outlives it.
struct Fixture {
    Table t{QStringLiteral("t_form"), {textCol(QStringLiteral("nomeform"), 20), intCol(QStringLiteral("posizione")),
                                       boolCol(QStringLiteral("menu")),
                                       calcCol(QStringLiteral("label"), 30, [](const Table &tt, int row) {
                                           // Built from column 0, so the row named a shows a! as
                                           // its label.
                                           return QVariant(tt.rowValue(row, 0).toString() + QStringLiteral("!"));
                                       })}};
    ScriptedPrompter answers;
    PrompterScope scope{answers};
    Fixture()
    {
        t.setOrder({QStringLiteral("nomeform")});
        t.addUniqueKey({QStringLiteral("nomeform")});
        t.open();
        t.appendRows({{QStringLiteral("a"), 1, true}, {QStringLiteral("b"), 2, false}, {QStringLiteral("c"), 3}});
    }
};

} // namespace

// Checks both ways to build the model: with the full set of columns, and with a list that picks,
// orders and titles them.
TEST(TableModel, ShowsVisibleRowsAndChosenColumns)
{
    Fixture f;
    TableModel all(&f.t);
    EXPECT_EQ(all.rowCount(), 3);
    EXPECT_EQ(all.columnCount(), 4);
    EXPECT_EQ(all.data(all.index(1, 0)).toString(), QStringLiteral("b"));
    EXPECT_EQ(all.data(all.index(2, 3)).toString(), QStringLiteral("c!"));
    // A boolean column is shown through its check state rather than as text, and true gives
    // Checked.
    EXPECT_EQ(all.data(all.index(0, 2), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_FALSE(all.flags(all.index(0, 3)) & Qt::ItemIsEditable) << "calculated columns are read-only";
    EXPECT_TRUE(all.flags(all.index(0, 2)) & Qt::ItemIsUserCheckable);

    // The list sets the order as well, so model column 0 is posizione although it is column 1 of
    // the table. An empty title falls back to the column name.
    TableModel some(&f.t, {{QStringLiteral("posizione"), QStringLiteral("Position")}, {QStringLiteral("nomeform"), QString()}});
    EXPECT_EQ(some.columnCount(), 2);
    EXPECT_EQ(some.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Position"));
    EXPECT_EQ(some.headerData(1, Qt::Horizontal).toString(), QStringLiteral("nomeform"));
    EXPECT_EQ(some.data(some.index(2, 0)).toInt(), 3);
    // An unknown name is refused in the constructor, so no model with a missing column comes to
    // exist.
    EXPECT_THROW(TableModel(&f.t, {{QStringLiteral("nosuch"), QString()}}), TableError);

    // The filter keeps rows for which it returns true, and setFiltered switches it on. It hides b,
    // so model row 1 becomes c without building the model again.
    f.t.setFilter([](const Table &t, int row) { return t.rowValue(row, 1).toInt() != 2; });
    f.t.setFiltered(true);
    EXPECT_EQ(all.rowCount(), 2);
    EXPECT_EQ(all.data(all.index(1, 0)).toString(), QStringLiteral("c"));
}

TEST(TableModel, SetDataMovesToTheRowEditsThroughSetTextAndKeepsTheRowInEdit)
{
    Fixture f;
    TableModel m(&f.t);
    QString hookSaw;
    // With this hook the typed text is not stored as it stands: the hook is given bee and stores
    // BEE itself.
    f.t.columnHooks(QStringLiteral("nomeform")).setText = [&](Table &t, int c, const QString &text) {
        hookSaw = text;
        t.setValueRaw(c, text.toUpper());
    };
    f.t.first();
    // A model edit moves the current row, opens the edit and leaves it open, so nothing is posted
    // yet and the table can still cancel it.
    ASSERT_TRUE(m.setData(m.index(1, 0), QStringLiteral("bee")));
    EXPECT_EQ(hookSaw, QStringLiteral("bee"));
    EXPECT_EQ(f.t.state(), EditState::Edit);
    EXPECT_EQ(f.t.text(QStringLiteral("posizione")), QStringLiteral("2")) << "current row moved to the edited row";
    EXPECT_EQ(m.data(m.index(1, 0)).toString(), QStringLiteral("BEE")) << "the edit buffer is shown";
    // editing another row posts the first
    ASSERT_TRUE(m.setData(m.index(2, 2), Qt::Checked, Qt::CheckStateRole));
    // The edit of row 2 posted the row before it. BEE sorts ahead of c with or without regard to
    // case, so model row 2 is still c at that moment.
    EXPECT_TRUE(f.t.lookup({QStringLiteral("posizione")}, {2}, QStringLiteral("nomeform")).toString() == QStringLiteral("BEE"));
    f.t.post();
    EXPECT_TRUE(f.t.asBool(QStringLiteral("menu")));
    EXPECT_TRUE(f.answers.log.empty());
}

TEST(TableModel, ARefusedEditIsCancelledAndItsMessageShown)
{
    Fixture f;
    TableModel m(&f.t);
    // An integer column cannot take this text. setData catches the error, cancels the edit, passes
    // the message to the prompter in scope and returns false.
    EXPECT_FALSE(m.setData(m.index(0, 1), QStringLiteral("not a number")));
    EXPECT_EQ(f.t.state(), EditState::Browse);
    ASSERT_EQ(f.answers.log.size(), 1u);
    EXPECT_EQ(f.answers.log[0].kind, QStringLiteral("error"));
    EXPECT_TRUE(f.answers.lastText().contains(QStringLiteral("posizione")));
    // a silent refusal cancels without a message
    f.t.columnHooks(QStringLiteral("nomeform")).setText = [](Table &, int, const QString &) { throw SilentAbort{}; };
    // SilentAbort takes the same path without the message, so the log still holds the one entry
    // from before.
    EXPECT_FALSE(m.setData(m.index(0, 0), QStringLiteral("x")));
    EXPECT_EQ(f.t.state(), EditState::Browse);
    EXPECT_EQ(f.answers.log.size(), 1u);
    // a duplicate key refused when moving off the row: the pending row is cancelled
    f.t.columnHooks(QStringLiteral("nomeform")).setText = nullptr;
    // This is accepted although b exists, because the key is checked when the row is posted and
    // not when the value is set.
    ASSERT_TRUE(m.setData(m.index(0, 0), QStringLiteral("b")));
    // Moving to another row posts the pending one, which now breaks the key. The new value is not
    // set, and the row with position 1 goes back to its name a.
    EXPECT_FALSE(m.setData(m.index(2, 1), 9));
    EXPECT_EQ(f.t.state(), EditState::Browse);
    EXPECT_EQ(f.t.lookup({QStringLiteral("posizione")}, {1}, QStringLiteral("nomeform")).toString(), QStringLiteral("a"));
    EXPECT_TRUE(f.answers.lastText().contains(QStringLiteral("Key violation")));
}

TEST(TableModel, FollowsTheTableSignals)
{
    Fixture f;
    TableModel m(&f.t);
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy current(&m, &TableModel::currentRowChanged);
    f.t.last();
    ASSERT_GE(current.count(), 1);
    // The signal's first argument is the new row, counted from 0.
    EXPECT_EQ(current.last().at(0).toInt(), 2);
    f.t.edit();
    f.t.setValue(QStringLiteral("posizione"), 30);
    EXPECT_GE(changes.count(), 1);
    // The change is signalled for the edited row while the value is still in the edit buffer.
    EXPECT_EQ(changes.last().at(0).toModelIndex().row(), 2);
    f.t.post();
    // an insert shows the pending row at its place, and it goes away on cancel
    f.t.moveTo(1);
    const int before = resets.count();
    // The pending row takes position 1, where the table stood, and pushes b down to 2. The model
    // counts it although it has not been posted.
    f.t.insert();
    EXPECT_GT(resets.count(), before);
    EXPECT_EQ(m.rowCount(), 4);
    EXPECT_EQ(m.currentRow(), 1);
    EXPECT_EQ(m.physicalRowAt(1), f.t.currentPhysicalRow());
    EXPECT_EQ(m.data(m.index(2, 0)).toString(), QStringLiteral("b"));
    f.t.cancel();
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.currentRow(), 1);
    // one reset after a suspended bulk change
    const int r0 = resets.count();
    {
        // Two bulk changes run while refreshing is suspended, and the end of this block lets one
        // reset through for both.
        RefreshSuspend s(f.t);
        f.t.appendRows({{QStringLiteral("d")}, {QStringLiteral("e")}});
        f.t.emptyTable();
    }
    EXPECT_EQ(resets.count(), r0 + 1);
    EXPECT_EQ(m.rowCount(), 0);
}
