// Table engine: hooks order, keys, current row and edit states, order,
// values and widths, search, cursors, filters, refresh suspension.
#include <gtest/gtest.h>

#include "platform/table.h"

#include <QSignalSpy>

#include <functional>

using namespace kv;

namespace {

// A table of (id, name, note) ordered by id with a unique key on id, whose
// hooks append their names to a log.
struct Logged {
    // The hooks set below capture this, so a Logged must stay where it was built and not be copied
    // or moved. fill() gives no value for note, which leaves that column null in its rows.
    Table t{QStringLiteral("t_log"), {intCol(QStringLiteral("id")), textCol(QStringLiteral("name"), 10),
                                      textCol(QStringLiteral("note"), 20)}};
    QStringList log;
    Logged()
    {
        t.setOrder({QStringLiteral("id")});
        t.addUniqueKey({QStringLiteral("id")});
        t.open();
        TableHooks &h = t.hooks();
        // Makes a hook that logs one name. It keeps only the pointer n, which is fine for the
        // string literals passed here.
        auto rec = [this](const char *n) { return [this, n](Table &) { log << QString::fromLatin1(n); }; };
        h.beforeInsert = rec("beforeInsert");
        h.onNewRecord = rec("newRecord");
        h.afterInsert = rec("afterInsert");
        h.beforePost = rec("beforePost");
        h.afterPost = rec("afterPost");
        h.afterEdit = rec("afterEdit");
        h.beforeDelete = rec("beforeDelete");
        h.afterDelete = rec("afterDelete");
        h.beforeCancel = rec("beforeCancel");
        h.afterCancel = rec("afterCancel");
        h.afterScroll = rec("afterScroll");
        // Only name has a change hook, so setting id adds nothing to the log.
        t.columnHooks(QStringLiteral("name")).change = [this](Table &, int) { log << QStringLiteral("change:name"); };
    }
    // Loads through the bulk path, with names made from the ids (3 gives "n3"), then clears the
    // log so that a test sees only what it does itself.
    void fill(std::initializer_list<int> ids)
    {
        std::vector<QVariantList> rows;
        for (int i : ids)
            rows.push_back({i, QStringLiteral("n%1").arg(i)});
        t.appendRows(rows);
        log.clear();
    }
    // Turns each visible position into a physical row before reading, so the current row does not
    // move and hidden rows are left out.
    QList<int> ids() const
    {
        QList<int> r;
        for (int p = 0; p < t.visibleRowCount(); ++p)
            r << t.rowValue(t.physicalRow(p), 0).toInt();
        return r;
    }
};

// Skipping empty parts turns "" into an empty list, which is how a case says that no hook runs.
QStringList split(const char *s) { return QString::fromLatin1(s).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

} // namespace

TEST(TableEvents, OperationsRaiseHooksInTheDocumentedOrder)
{
    struct Case {
        const char *name;
        std::function<void(Table &)> op;
        const char *expected;
    };
    // Cancelling an insert ends with afterScroll because the current row changes back. Cancelling
    // an edit stays on its row and has none.
    const std::vector<Case> cases = {
        {"insert then post",
         [](Table &t) { t.insert(); t.setValue(QStringLiteral("id"), 5); t.post(); },
         "beforeInsert newRecord afterInsert beforePost afterPost"},
        {"insertRecord",
         [](Table &t) { t.insertRecord({7, QStringLiteral("x")}); },
         "beforeInsert newRecord afterInsert change:name beforePost afterPost"},
        {"edit then post",
         [](Table &t) { t.edit(); t.setValue(QStringLiteral("name"), QStringLiteral("y")); t.post(); },
         "afterEdit change:name beforePost afterPost"},
        {"edit then cancel",
         [](Table &t) { t.edit(); t.cancel(); },
         "afterEdit beforeCancel afterCancel"},
        {"insert then cancel",
         [](Table &t) { t.insert(); t.cancel(); },
         "beforeInsert newRecord afterInsert beforeCancel afterCancel afterScroll"},
        {"delete",
         [](Table &t) { t.deleteRecord(); },
         "beforeDelete afterDelete afterScroll"},
        {"next", [](Table &t) { t.next(); }, "afterScroll"},
        {"post and cancel in browse do nothing", [](Table &t) { t.post(); t.cancel(); }, ""},
    };
    for (const Case &c : cases) {
        // A new table for each case, so that one operation cannot affect the next.
        Logged f;
        f.fill({1, 2, 3});
        f.t.first();
        // Going to the first row may itself log an afterScroll, so the log is cleared again before
        // the operation.
        f.log.clear();
        c.op(f.t);
        EXPECT_EQ(f.log, split(c.expected)) << c.name;
        EXPECT_EQ(f.t.state(), EditState::Browse) << c.name;
    }
}

TEST(TableEvents, DefaultsAndLinkValuesAreInPlaceBeforeTheNewRecordHook)
{
    ColumnDef dir = textCol(QStringLiteral("direzione"), 1);
    dir.defaultValue = QStringLiteral("A");
    Table t(QStringLiteral("t_indici"), {intCol(QStringLiteral("id")), dir});
    t.open();
    QString seen;
    // The hook runs with the row already in insert state, so it can read the default and set
    // values of its own.
    t.hooks().onNewRecord = [&](Table &tt) {
        seen = tt.text(QStringLiteral("direzione"));
        tt.setValue(QStringLiteral("id"), 9);
    };
    t.append();
    EXPECT_EQ(seen, QStringLiteral("A"));
    EXPECT_FALSE(t.isModified()) << "new-record values do not count as a change";
    // An explicit post stores the row even though it does not count as modified. Moving away from
    // such a row would drop it instead.
    t.post();
    EXPECT_EQ(t.asInt(QStringLiteral("id")), 9);
    EXPECT_EQ(t.text(QStringLiteral("direzione")), QStringLiteral("A"));
}

TEST(TableEvents, AFailingHookUndoesItsOperation)
{
    {
        SCOPED_TRACE("beforePost throwing leaves the row in edit state");
        Logged f;
        f.fill({1});
        // Replaces the logging hook of the fixture. The post must stop here with the typed value
        // still in the edit buffer, so the user can correct it or cancel.
        f.t.hooks().beforePost = [](Table &) { throw TableError(QStringLiteral("no")); };
        f.t.edit();
        f.t.setValue(QStringLiteral("name"), QStringLiteral("changed"));
        EXPECT_THROW(f.t.post(), TableError);
        EXPECT_EQ(f.t.state(), EditState::Edit);
        EXPECT_EQ(f.t.text(QStringLiteral("name")), QStringLiteral("changed"));
        // Cancel goes back to the stored value, which shows that the refused post wrote nothing.
        f.t.cancel();
        EXPECT_EQ(f.t.text(QStringLiteral("name")), QStringLiteral("n1"));
    }
    {
        SCOPED_TRACE("an exception in new record leaves no half row");
        Logged f;
        f.fill({1, 2});
        f.t.last();
        f.t.hooks().onNewRecord = [](Table &) { throw SilentAbort{}; };
        // runCancellable takes in the SilentAbort and reports it as false, so no exception reaches
        // the test.
        EXPECT_FALSE(runCancellable([&] { f.t.insert(); }));
        EXPECT_EQ(f.t.state(), EditState::Browse);
        EXPECT_EQ(f.t.recordCount(), 2);
        EXPECT_EQ(f.t.asInt(QStringLiteral("id")), 2) << "the row current before the insert stays current";
    }
    {
        SCOPED_TRACE("an exception in after insert leaves no half row");
        Logged f;
        f.fill({1});
        f.t.hooks().afterInsert = [](Table &) { throw TableError(QStringLiteral("x")); };
        // insertRecord passes the hook's exception on, but only after removing the row it had
        // begun: the total is still 1.
        EXPECT_THROW(f.t.insertRecord({5}), TableError);
        EXPECT_EQ(f.t.state(), EditState::Browse);
        EXPECT_EQ(f.t.totalRowCount(), 1);
    }
    {
        SCOPED_TRACE("an exception in after edit leaves edit state");
        Logged f;
        f.fill({1});
        f.t.hooks().afterEdit = [](Table &) { throw SilentAbort{}; };
        // The row had already entered edit state when the hook ran, so the table has to step back
        // to Browse by itself.
        EXPECT_THROW(f.t.edit(), SilentAbort);
        EXPECT_EQ(f.t.state(), EditState::Browse);
    }
    {
        SCOPED_TRACE("before delete throwing keeps the row");
        Logged f;
        f.fill({1, 2});
        f.t.hooks().beforeDelete = [](Table &) { throw SilentAbort{}; };
        EXPECT_THROW(f.t.deleteRecord(), SilentAbort);
        EXPECT_EQ(f.t.recordCount(), 2);
    }
}

TEST(TableKeys, ASecondRowWithAnExistingKeyIsRefusedAndTheTableIsUnchanged)
{
    Table t(QStringLiteral("t_task"), {textCol(QStringLiteral("prg"), 100), intCol(QStringLiteral("id")),
                                        textCol(QStringLiteral("nome"), 40)});
    // The two keys below share prg, so ids and names need to be unique only within one program.
    t.setOrder({QStringLiteral("prg"), QStringLiteral("id")});
    t.addUniqueKey({QStringLiteral("prg"), QStringLiteral("id")});
    t.addUniqueKey({QStringLiteral("prg"), QStringLiteral("nome")});
    t.open();
    t.insertRecord({QStringLiteral("p"), 1, QStringLiteral("view1")});
    t.insertRecord({QStringLiteral("p"), 2, QStringLiteral("view2")});
    t.insertRecord({QStringLiteral("q"), 1, QStringLiteral("view1")});   // other program: fine

    // insert with values: refused, no row left behind
    try {
        // Id 3 is free under "p", so the first key would accept this row. The second refuses it
        // because ("p", "view1") exists.
        t.insertRecord({QStringLiteral("p"), 3, QStringLiteral("view1")});
        FAIL() << "duplicate accepted";
    } catch (const TableError &e) {
        // The message has to name the table, the offending value and the column, so that the user
        // can find the clash.
        EXPECT_TRUE(e.message().contains(QStringLiteral("t_task"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("view1"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("nome"))) << e.what();
    }
    EXPECT_EQ(t.totalRowCount(), 3);
    EXPECT_EQ(t.state(), EditState::Browse);

    // edit onto an existing key: refused, row stays in edit with nothing stored
    ASSERT_TRUE(t.locate({QStringLiteral("prg"), QStringLiteral("id")}, {QStringLiteral("p"), 2}));
    // Row ("p", 2) is given the key of ("p", 1). The error comes at the post and not at setValue,
    // and the row stays open until it is cancelled.
    t.edit();
    t.setValue(QStringLiteral("id"), 1);
    EXPECT_THROW(t.post(), TableError);
    EXPECT_EQ(t.state(), EditState::Edit);
    t.cancel();
    EXPECT_EQ(t.lookup({QStringLiteral("prg"), QStringLiteral("id")}, {QStringLiteral("p"), 2}, QStringLiteral("nome")),
              QVariant(QStringLiteral("view2")));
    // editing a row without changing its key is fine
    t.edit();
    // The key (prg, id) stays the same, so the check must not take the row's own entry for a
    // duplicate. The key on nome moves from "view2" to "renamed".
    t.setValue(QStringLiteral("nome"), QStringLiteral("renamed"));
    EXPECT_NO_THROW(t.post());

    // bulk append refuses duplicates against the table and within the batch
    EXPECT_THROW(t.appendRows({{QStringLiteral("z"), 1, QStringLiteral("a")}, {QStringLiteral("z"), 1, QStringLiteral("b")}}),
                 TableError);
    // The clash is on (prg, id) alone, as the name "c" is new. A refused batch adds none of its
    // rows, so the total stays 3.
    EXPECT_THROW(t.appendRows({{QStringLiteral("p"), 1, QStringLiteral("c")}}), TableError);
    EXPECT_EQ(t.totalRowCount(), 3);
    EXPECT_FALSE(t.locate({QStringLiteral("prg")}, {QStringLiteral("z")}));
    // the failed batch left no stale key entries behind
    EXPECT_NO_THROW(t.appendRows({{QStringLiteral("z"), 1, QStringLiteral("a")}}));
}

TEST(TableKeys, RenumberingFromAnAfterPostHookDoesNotTripTheKey)
{
    // Statements numbered 1..N; a new one posted with placeholder -1 is moved
    // to position P by shifting the later ones up from the last backwards.
    Table t(QStringLiteral("t_operazioni"), {textCol(QStringLiteral("azione"), 40), intCol(QStringLiteral("id"))});
    t.setOrder({QStringLiteral("azione"), QStringLiteral("id")});
    t.addUniqueKey({QStringLiteral("azione"), QStringLiteral("id")});
    t.open();
    for (int i = 1; i <= 4; ++i)
        t.appendRecord({QStringLiteral("a"), i});
    int target = 2;
    // The hook posts rows itself and so is called again from inside. This flag makes those inner
    // calls return at once.
    bool renumbering = false;
    t.hooks().afterPost = [&](Table &tt) {
        if (renumbering || tt.asInt(QStringLiteral("id")) != -1)
            return;
        renumbering = true;
        const int count = tt.recordCount();
        tt.last();
        // With five rows and target 2 this runs three times: 4 becomes 5, 3 becomes 4, 2 becomes
        // 3. Going from the last row down, each new number is already free. From the other end, 2
        // to 3 would hit an existing key.
        for (int k = 0; k < count - target; ++k) {
            tt.edit();
            tt.setValue(QStringLiteral("id"), tt.asInt(QStringLiteral("id")) + 1);
            tt.post();
            tt.prior();
        }
        // The loop has moved away from the new row, so it is found again by its placeholder.
        ASSERT_TRUE(tt.locate({QStringLiteral("azione"), QStringLiteral("id")}, {QStringLiteral("a"), -1}));
        tt.edit();
        // Number 2 was freed by the last shift, so this post meets no duplicate.
        tt.setValue(QStringLiteral("id"), target);
        tt.post();
        renumbering = false;
    };
    // The placeholder is unique and sorts before 1, so the post goes through and the hook starts
    // from a valid order.
    t.insertRecord({QStringLiteral("a"), -1});
    QList<int> ids;
    for (t.first(); !t.eof(); t.next())
        ids << t.asInt(QStringLiteral("id"));
    EXPECT_EQ(ids, (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(t.totalRowCount(), 5);
}

TEST(TableCurrentRow, MovingWhileEditingPostsFirstAndAnUntouchedNewRowIsDropped)
{
    Logged f;
    f.fill({1, 2, 3});
    f.t.first();
    f.t.edit();
    f.t.setValue(QStringLiteral("name"), QStringLiteral("edited"));
    // The move posts the pending edit first, then goes from row 1 to row 2.
    f.t.next();
    EXPECT_EQ(f.t.state(), EditState::Browse);
    EXPECT_EQ(f.t.asInt(QStringLiteral("id")), 2);
    // Reads row 1 without leaving row 2, to show that the edit was stored.
    EXPECT_EQ(f.t.lookup({QStringLiteral("id")}, {1}, QStringLiteral("name")).toString(), QStringLiteral("edited"));

    f.t.append();
    f.t.first();   // nothing typed: the new row goes away
    EXPECT_EQ(f.t.recordCount(), 3);

    // a refused implicit post keeps the row where it was
    f.t.last();
    f.t.edit();
    // Id 1 is taken, so the post that first() makes on its own must fail, and the move with it.
    f.t.setValue(QStringLiteral("id"), 1);
    EXPECT_THROW(f.t.first(), TableError);
    EXPECT_EQ(f.t.state(), EditState::Edit);
    f.t.cancel();
    EXPECT_EQ(f.t.asInt(QStringLiteral("id")), 3);
}

TEST(TableCurrentRow, AfterADeleteTheNextRowIsCurrent)
{
    Logged f;
    f.fill({1, 2, 3, 4});
    // Positions count from 0, so this is the row with id 2.
    f.t.moveTo(1);
    f.t.deleteRecord();
    EXPECT_EQ(f.t.asInt(QStringLiteral("id")), 3);
    EXPECT_FALSE(f.t.eof());
    // Row 4 is last. After its delete there is no next row, so row 3 becomes current and eof is
    // set.
    f.t.last();
    f.t.deleteRecord();
    EXPECT_EQ(f.t.asInt(QStringLiteral("id")), 3) << "deleting the last row makes the new last current";
    EXPECT_TRUE(f.t.eof());
    // delete-while-not-eof loop empties the table
    f.t.first();
    while (!f.t.eof())
        f.t.deleteRecord();
    EXPECT_TRUE(f.t.isEmpty());
    // With no row to delete the call throws and does not pass silently.
    EXPECT_THROW(f.t.deleteRecord(), TableError);
}

TEST(TableCurrentRow, NavigationFlagsAndBookmarks)
{
    Logged f;
    f.fill({10, 20, 30});
    f.t.first();
    EXPECT_TRUE(f.t.bof());
    EXPECT_FALSE(f.t.eof());
    QList<int> seen;
    for (f.t.first(); !f.t.eof(); f.t.next())
        seen << f.t.asInt(QStringLiteral("id"));
    EXPECT_EQ(seen, (QList<int>{10, 20, 30}));
    // Going past the end leaves the last row current, at position 2 counted from 0, with eof set.
    EXPECT_EQ(f.t.recNo(), 2);
    f.t.moveTo(1);
    // The bookmark stands for the row with id 20 itself, not for its position. Once that row is
    // deleted the bookmark must stay invalid, even if a new row takes over the same slot.
    const Table::Bookmark b = f.t.bookmark();
    f.t.first();
    ASSERT_TRUE(f.t.gotoBookmark(b));
    EXPECT_EQ(f.t.asInt(QStringLiteral("id")), 20);
    f.t.deleteRecord();
    EXPECT_FALSE(f.t.bookmarkValid(b));
    f.t.insertRecord({25});   // may reuse the freed slot
    EXPECT_FALSE(f.t.bookmarkValid(b));
    EXPECT_FALSE(f.t.gotoBookmark(b));
}

TEST(TableOrder, ByteOrdinalCaseSensitiveNullsFirstStableAmongEquals)
{
    Table t(QStringLiteral("t"), {textCol(QStringLiteral("k"), 10), intCol(QStringLiteral("seq"))});
    t.setOrder({QStringLiteral("k")});
    t.open();
    // 0x80 (euro sign) sorts before 0xA7 as bytes although its code point is higher.
    const QString euro = QString(QChar(0x20AC));
    const QString section = QString(QChar(0xA7));
    // seq records the order of insertion, so the expected list shows both the sort and what
    // happens among equal keys.
    const QList<QPair<QVariant, int>> rows = {
        {QStringLiteral("b"), 1}, {QStringLiteral("B"), 2}, {QVariant(), 3}, {QStringLiteral("a"), 4},
        {section, 5}, {euro, 6}, {QStringLiteral("b"), 7}, {QString(), 8}, {QStringLiteral("b"), 9},
    };
    for (const auto &r : rows)
        t.insertRecord({r.first, r.second});
    QList<int> order;
    for (t.first(); !t.eof(); t.next())
        order << t.asInt(QStringLiteral("seq"));
    // Null and empty text are equal and come first in insertion order (3, 8). Then follow B
    // (0x42), a (0x61), the three b in insertion order (1, 7, 9), the euro (0x80) and the section
    // sign (0xA7).
    EXPECT_EQ(order, (QList<int>{3, 8, 2, 4, 1, 7, 9, 6, 5}));
    // same through the bulk path
    Table u(QStringLiteral("u"), {textCol(QStringLiteral("k"), 10), intCol(QStringLiteral("seq"))});
    // This table is filled without a call to open(), and its rows are expected to be readable all
    // the same.
    u.setOrder({QStringLiteral("k")});
    std::vector<QVariantList> bulk;
    for (const auto &r : rows)
        bulk.push_back({r.first, r.second});
    u.appendRows(bulk);
    QList<int> order2;
    for (u.first(); !u.eof(); u.next())
        order2 << u.asInt(QStringLiteral("seq"));
    EXPECT_EQ(order2, order);
}

TEST(TableOrder, UnorderedTableKeepsInsertionPositions)
{
    Table t(QStringLiteral("tab_ope"), {textCol(QStringLiteral("operazione"), 20)});
    t.open();
    for (const char *s : {"a", "b", "c"})
        t.appendRecord({QString::fromLatin1(s)});
    // insertRecord puts the new row before the current one, here "b" at position 1. appendRecord
    // above adds at the end.
    t.moveTo(1);
    t.insertRecord({QStringLiteral("x")});   // before "b"
    QStringList got;
    for (t.first(); !t.eof(); t.next())
        got << t.text(QStringLiteral("operazione"));
    EXPECT_EQ(got, (QStringList{"a", "x", "b", "c"}));
    // many inserts at one place exhaust the gaps and renumber without disorder
    t.moveTo(1);
    for (int i = 0; i < 100; ++i)
        t.insertRecord({QStringLiteral("i%1").arg(i)});
    t.first();
    EXPECT_EQ(t.text(QStringLiteral("operazione")), QStringLiteral("a"));
    t.next();
    EXPECT_EQ(t.text(QStringLiteral("operazione")), QStringLiteral("i99"));
    t.last();
    EXPECT_EQ(t.text(QStringLiteral("operazione")), QStringLiteral("c"));
    t.prior();
    t.prior();
    EXPECT_EQ(t.text(QStringLiteral("operazione")), QStringLiteral("x"));
}

TEST(TableValues, EntryWidthCutsTypedValuesButNotLoadedOnes)
{
    // The third argument of textCol is the entry width. label holds 40 characters but takes only
    // 30 typed ones. prg has no entry width, so its column width of 50 is the limit.
    Table t(QStringLiteral("t_menu"), {textCol(QStringLiteral("label"), 40, 30), textCol(QStringLiteral("prg"), 50),
                                        intCol(QStringLiteral("n"))});
    t.open();
    const QString forty = QString(40, QLatin1Char('m'));
    const QString sixty = QString(60, QLatin1Char('p'));
    // The typed path: both setText and setValue cut the text to the limit.
    t.append();
    t.setText(QStringLiteral("label"), forty);
    t.setValue(QStringLiteral("prg"), sixty);
    t.post();
    EXPECT_EQ(t.text(QStringLiteral("label")).size(), 30);
    EXPECT_EQ(t.text(QStringLiteral("prg")).size(), 50);
    // The row has no value for n, which is left null. Nothing is cut on this path.
    t.appendRows({{forty, sixty}});
    t.last();
    EXPECT_EQ(t.text(QStringLiteral("label")).size(), 40);
    EXPECT_EQ(t.text(QStringLiteral("prg")).size(), 60) << "a loaded text is kept whole, past the width";
    t.edit();
    // setValueRaw skips the cut as well: 80 characters go in, past both widths.
    t.setValueRaw(QStringLiteral("label"), QString(forty + forty));
    EXPECT_EQ(t.text(QStringLiteral("label")).size(), 80);
    t.cancel();

    // conversions
    t.edit();
    // Blanks around a number are ignored, but any other stray character makes the conversion fail.
    t.setText(QStringLiteral("n"), QStringLiteral(" 42 "));
    EXPECT_EQ(t.value(QStringLiteral("n")), QVariant(42));
    EXPECT_THROW(t.setText(QStringLiteral("n"), QStringLiteral("4x")), TableError);
    // For a number too, an empty text means null and not 0 or an error.
    t.setText(QStringLiteral("n"), QString());
    EXPECT_TRUE(t.isNull(QStringLiteral("n")));
    t.setText(QStringLiteral("prg"), QString());
    EXPECT_TRUE(t.isNull(QStringLiteral("prg"))) << "empty text and null are the same";
    t.cancel();
    EXPECT_THROW(t.setValue(QStringLiteral("n"), 1), TableError) << "needs edit state";
}

TEST(TableValues, IntegerRangesBooleansAndCalculatedColumns)
{
    // The calculated column reads column 1, which is i, and doubles it. It goes through rowValue
    // with the row it is given, so it works for any row and not only the current one.
    Table t(QStringLiteral("t"), {smallIntCol(QStringLiteral("s")), intCol(QStringLiteral("i")),
                                  largeIntCol(QStringLiteral("l")), boolCol(QStringLiteral("b")),
                                  calcCol(QStringLiteral("c"), 20, [](const Table &tt, int row) {
                                      return QVariant(tt.rowValue(row, 1).toInt() * 2);
                                  })});
    t.open();
    t.append();
    // The largest 16-bit value is 32767. A refused value leaves the row in insert state, so the
    // test can go on with -32768, the lowest one allowed.
    EXPECT_THROW(t.setValue(QStringLiteral("s"), 40000), TableError);
    t.setValue(QStringLiteral("s"), -32768);
    EXPECT_THROW(t.setValue(QStringLiteral("i"), qint64(1) << 40), TableError);
    t.setValue(QStringLiteral("i"), 21);
    t.setValue(QStringLiteral("l"), qint64(1) << 40);
    t.setText(QStringLiteral("b"), QStringLiteral("True"));
    // i holds 21 but is not posted yet, so rowValue has to show the pending value for this to give
    // 42.
    EXPECT_EQ(t.value(QStringLiteral("c")).toInt(), 42) << "calculated from the edit buffer";
    // A calculated column has no stored value, so writing to it is an error even in edit state.
    EXPECT_THROW(t.setValue(QStringLiteral("c"), 1), TableError);
    t.post();
    EXPECT_EQ(t.asInt64(QStringLiteral("l")), qint64(1) << 40);
    EXPECT_TRUE(t.asBool(QStringLiteral("b")));
    EXPECT_EQ(t.text(QStringLiteral("b")), QStringLiteral("True"));
    EXPECT_EQ(t.text(QStringLiteral("c")), QStringLiteral("42"));
}

TEST(TableValues, RequiredColumnsRefuseAnEmptyValue)
{
    ColumnDef op = textCol(QStringLiteral("operazione"), 30);
    // The check is made at the post, not when the row is created, so a new row may be incomplete
    // while it is being filled in.
    op.required = true;
    Table t(QStringLiteral("t_operazioni"), {intCol(QStringLiteral("id")), op});
    t.open();
    t.append();
    t.setValue(QStringLiteral("id"), 1);
    try {
        t.post();
        FAIL();
    } catch (const TableError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("operazione")));
    }
    // The refused row stays open with its id, so the missing value can be added and the same row
    // posted.
    EXPECT_EQ(t.state(), EditState::Insert);
    t.setValue(QStringLiteral("operazione"), QStringLiteral("Remark"));
    EXPECT_NO_THROW(t.post());
}

TEST(TableValues, SetTextHookDecidesWhatIsStoredAndChangeRunsOnce)
{
    Table t(QStringLiteral("t_tabelle"), {textCol(QStringLiteral("Nome"), 40), textCol(QStringLiteral("Nome_fisico"), 40)});
    t.open();
    int changes = 0;
    // With this hook set, setText stores nothing by itself: the hook must do it. It uses
    // setValueRaw, and the change hook then runs once after it.
    t.columnHooks(QStringLiteral("Nome")).setText = [](Table &tt, int c, const QString &text) {
        QString n = text;
        n.replace(QLatin1Char(' '), QLatin1Char('_'));
        tt.setValueRaw(c, n);
    };
    // Fills the physical name only while it is null, so later changes of Nome leave it alone.
    t.columnHooks(QStringLiteral("Nome")).change = [&](Table &tt, int) {
        ++changes;
        if (tt.isNull(QStringLiteral("Nome_fisico")))
            tt.setValue(QStringLiteral("Nome_fisico"), tt.value(QStringLiteral("Nome")));
    };
    t.append();
    t.setText(QStringLiteral("Nome"), QStringLiteral("my table"));
    EXPECT_EQ(t.text(QStringLiteral("Nome")), QStringLiteral("my_table"));
    EXPECT_EQ(t.text(QStringLiteral("Nome_fisico")), QStringLiteral("my_table"));
    EXPECT_EQ(changes, 1);
    // a handler that refuses (stores nothing) runs no change hook
    t.columnHooks(QStringLiteral("Nome")).setText = [](Table &, int, const QString &) {};
    t.setText(QStringLiteral("Nome"), QStringLiteral("other"));
    EXPECT_EQ(changes, 1);
    // a handler that stores through setValue gets the change hook once
    t.columnHooks(QStringLiteral("Nome")).setText = [](Table &tt, int c, const QString &text) { tt.setValue(c, text); };
    t.setText(QStringLiteral("Nome"), QStringLiteral("third"));
    EXPECT_EQ(changes, 2);
}

TEST(TableSearch, LocateMovesOnlyWhenFoundAndLookupGivesNullWhenMissing)
{
    Logged f;
    f.fill({1, 2, 3});
    f.t.moveTo(1);
    EXPECT_FALSE(f.t.locate({QStringLiteral("name")}, {QStringLiteral("nope")}));
    EXPECT_EQ(f.t.asInt(QStringLiteral("id")), 2);
    // A value that cannot be converted to the column's type matches no row. It gives false, not an
    // exception.
    EXPECT_FALSE(f.t.locate({QStringLiteral("id")}, {QStringLiteral("not a number")}));
    EXPECT_EQ(f.t.asInt(QStringLiteral("id")), 2);
    EXPECT_TRUE(f.t.locate({QStringLiteral("name")}, {QStringLiteral("n3")}));
    EXPECT_EQ(f.t.asInt(QStringLiteral("id")), 3);
    // The text "1" is converted to the type of the column before the comparison, so it finds the
    // integer 1.
    EXPECT_TRUE(f.t.locate({QStringLiteral("id")}, {QStringLiteral("1")}));
    EXPECT_EQ(f.t.text(QStringLiteral("name")), QStringLiteral("n1"));

    // The result is an invalid QVariant, which callers can tell apart from a value that was found.
    const QVariant missing = f.t.lookup({QStringLiteral("id")}, {99}, QStringLiteral("name"));
    EXPECT_FALSE(missing.isValid());
    EXPECT_EQ(f.t.lookup({QStringLiteral("id")}, {2}, QStringLiteral("name")).toString(), QStringLiteral("n2"));
    EXPECT_EQ(f.t.asInt(QStringLiteral("id")), 1) << "lookup does not move";
    // a null value finds the row whose column is empty
    EXPECT_TRUE(f.t.locate({QStringLiteral("note")}, {QString()}));
    // An unknown column is a mistake in the call, not a failed search, so it throws.
    EXPECT_THROW(f.t.locate({QStringLiteral("nosuch")}, {1}), TableError);
}

TEST(TableSearch, TwoCursorsMoveIndependently)
{
    Logged f;
    f.fill({1, 2, 3});
    // The table stands on id 3 while the cursors are used. A new cursor starts on the first row
    // and does not follow the table.
    f.t.moveTo(2);
    auto a = f.t.cursor();
    auto b = f.t.cursor();
    a->first();
    a->next();
    EXPECT_EQ(a->value(QStringLiteral("id")).toInt(), 2);
    EXPECT_EQ(b->value(QStringLiteral("id")).toInt(), 1);
    ASSERT_TRUE(b->locate({QStringLiteral("name")}, {QStringLiteral("n3")}));
    EXPECT_EQ(b->value(QStringLiteral("id")).toInt(), 3);
    EXPECT_EQ(a->value(QStringLiteral("id")).toInt(), 2);
    EXPECT_EQ(f.t.asInt(QStringLiteral("id")), 3);
    EXPECT_EQ(a->count(), 3);
    int n = 0;
    for (a->first(); !a->eof(); a->next())
        ++n;
    EXPECT_EQ(n, 3);
    // Id 0 sorts before all the others, so every position shifts by one. A cursor keeps the row
    // list it had until refresh().
    f.t.insertRecord({0});
    b->refresh();
    EXPECT_EQ(b->count(), 4);
    EXPECT_EQ(b->value(QStringLiteral("id")).toInt(), 3) << "refresh keeps the cursor's row";
    // a was not refreshed and still has its list from before the insert.
    EXPECT_TRUE(a->locate({QStringLiteral("id")}, {2}));   // stale list still searched safely
    EXPECT_FALSE(a->locate({QStringLiteral("id")}, {77}));
}

TEST(TableFilter, PredicateHidesRowsAndCanBeSwitched)
{
    Logged f;
    f.fill({1, 2, 3, 4, 5});
    // Setting the predicate hides nothing yet. All five rows are counted until setFiltered(true).
    f.t.setFilter([](const Table &t, int row) { return t.rowValue(row, 0).toInt() % 2 == 1; });
    EXPECT_EQ(f.t.recordCount(), 5);
    // Position 1 is id 2, which the filter is about to hide. Row 1 becomes current in its place.
    f.t.moveTo(1);
    f.t.setFiltered(true);
    EXPECT_EQ(f.ids(), (QList<int>{1, 3, 5}));
    EXPECT_EQ(f.t.asInt(QStringLiteral("id")), 1) << "a hidden current row gives way";
    // The search covers visible rows only, although row 2 is still in the table.
    EXPECT_FALSE(f.t.locate({QStringLiteral("id")}, {2}));
    f.t.last();
    EXPECT_EQ(f.t.asInt(QStringLiteral("id")), 5);
    // Showing the hidden rows again moves row 5 from position 2 to position 4, and it must stay
    // current.
    f.t.setFiltered(false);
    EXPECT_EQ(f.t.recordCount(), 5);
    EXPECT_EQ(f.t.asInt(QStringLiteral("id")), 5);
}

TEST(TableControls, NestedSuspensionGivesOneResetOnResume)
{
    Logged f;
    f.fill({1});
    // The spies are created after fill(), so signals from the load are not counted.
    QSignalSpy resets(&f.t, &Table::tableReset);
    QSignalSpy rows(&f.t, &Table::rowChanged);
    {
        // Suspensions are counted. The end of the inner one changes nothing, and only the end of
        // the outer one resumes and sends the reset.
        RefreshSuspend outer(f.t);
        {
            RefreshSuspend inner(f.t);
            for (int i = 2; i < 10; ++i)
                f.t.insertRecord({i});
        }
        EXPECT_TRUE(f.t.controlsDisabled());
        f.t.edit();
        f.t.setValue(QStringLiteral("name"), QStringLiteral("z"));
        f.t.post();
        EXPECT_EQ(resets.count(), 0);
    }
    EXPECT_EQ(resets.count(), 1);
    // The single reset stands for the eight inserts and the edit. The row signals held back are
    // not sent afterwards.
    EXPECT_EQ(rows.count(), 0);
    EXPECT_FALSE(f.t.controlsDisabled());
}

TEST(TableReadOnly, ChangesAreRefusedBulkLoadsAreNot)
{
    Logged f;
    f.fill({1, 2});
    f.t.setReadOnly(true);
    f.t.setReadOnlyMessage(QStringLiteral("check out first"));
    // Each operation must fail at its start with the message set above, before any row is opened.
    const std::vector<std::pair<const char *, std::function<void()>>> ops = {
        {"insert", [&] { f.t.insert(); }},
        {"append", [&] { f.t.append(); }},
        {"edit", [&] { f.t.edit(); }},
        {"delete", [&] { f.t.deleteRecord(); }},
        {"insertRecord", [&] { f.t.insertRecord({5}); }},
    };
    for (const auto &op : ops) {
        try {
            op.second();
            // ADD_FAILURE lets the loop go on, so one accepted operation does not hide the others.
            // FAIL would leave the test.
            ADD_FAILURE() << op.first << " accepted";
        } catch (const TableError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("check out first"))) << op.first;
        }
        EXPECT_EQ(f.t.state(), EditState::Browse) << op.first;
    }
    EXPECT_EQ(f.t.totalRowCount(), 2);
    // Loading rows is not a user's change, so it works while the table is read-only. The row has
    // only an id.
    f.t.appendRows({{7}});
    EXPECT_EQ(f.t.totalRowCount(), 3);
    f.t.setReadOnly(false);
    EXPECT_NO_THROW(f.t.insertRecord({8}));
}

TEST(TableLifeCycle, EmptyCloseAndOpen)
{
    Logged f;
    f.fill({1, 2, 3});
    f.t.emptyTable();
    EXPECT_TRUE(f.t.isEmpty());
    EXPECT_TRUE(f.t.eof());
    // Id 1 was in use before. A key entry left behind would refuse it here.
    EXPECT_NO_THROW(f.t.insertRecord({1})) << "keys are emptied too";
    f.t.close();
    EXPECT_FALSE(f.t.isActive());
    EXPECT_EQ(f.t.recordCount(), 0);
    // A closed table takes no new rows. Opening it again starts it empty and does not bring back
    // the row it had.
    EXPECT_THROW(f.t.insert(), TableError);
    f.t.open();
    EXPECT_TRUE(f.t.isEmpty());
}

TEST(TableOrder, LongTextsSharingAPrefixSortByTheWholeText)
{
    // The first eight bytes of both names are equal; the second order column
    // must not decide.
    const std::vector<QVariantList> rows = {
        {QStringLiteral("PROGRAM_B"), 1}, {QStringLiteral("PROGRAM_A"), 2}, {QStringLiteral("PROGRAM_"), 3},
        {QStringLiteral("PROGRAM_A"), 1}, {QStringLiteral("PROGRAM"), 9}, {QStringLiteral("PROGRAM_C0"), 0},
    };
    // Compared by eight bytes only, PROGRAM_B/1 would come before PROGRAM_A/2, as 1 is less than
    // 2, and PROGRAM_C0/0 before both. A text that is the start of another sorts first, so PROGRAM
    // comes before PROGRAM_.
    const QStringList expected = {"PROGRAM/9", "PROGRAM_/3", "PROGRAM_A/1", "PROGRAM_A/2", "PROGRAM_B/1", "PROGRAM_C0/0"};
    // Pass 0 inserts the rows one at a time and pass 1 loads them in bulk. Both paths must give
    // the same order.
    for (int bulk = 0; bulk < 2; ++bulk) {
        Table t(QStringLiteral("t"), {textCol(QStringLiteral("k"), 20), intCol(QStringLiteral("n"))});
        t.setOrder({QStringLiteral("k"), QStringLiteral("n")});
        t.addUniqueKey({QStringLiteral("k"), QStringLiteral("n")});
        t.open();
        if (bulk)
            t.appendRows(rows);
        else
            for (const auto &r : rows)
                t.insertRecord(r);
        QStringList got;
        for (t.first(); !t.eof(); t.next())
            got << t.text(QStringLiteral("k")) + QLatin1Char('/') + t.text(QStringLiteral("n"));
        EXPECT_EQ(got, expected) << (bulk ? "appendRows" : "insertRecord");
        // The long texts must also be told apart in the key: (PROGRAM_A, 2) exists and is refused.
        EXPECT_THROW(t.insertRecord({QStringLiteral("PROGRAM_A"), 2}), TableError);
        EXPECT_TRUE(t.locate({QStringLiteral("k"), QStringLiteral("n")}, {QStringLiteral("PROGRAM_B"), 1}));
    }
}

// The change stamp moves on with every change of the stored rows or their
// order, and stays while they are only read, browsed or edited and
// cancelled: a cache built at one stamp holds the rows of that stamp.
TEST(TableChangeStamp, MovesOnWithEveryChangeOfTheStoredRows)
{
    Logged l;
    l.fill({1, 2, 3});
    Table &t = l.t;
    // The cases run in this order on one table, each starting from the rows the one before left.
    // Emptying is last because others need a row to work on.
    const struct {
        const char *what;
        bool changes;
        std::function<void()> run;
    } cases[] = {
        {"browse and read", false, [&] { t.first(); t.next(); (void)t.value(QStringLiteral("name")); (void)t.saveToBinary(); }},
        {"edit then cancel", false, [&] { t.edit(); t.setValue(QStringLiteral("name"), QStringLiteral("x")); t.cancel(); }},
        {"insert then cancel", false, [&] { t.append(); t.cancel(); }},
        {"post of an edit", true, [&] { t.edit(); t.setValue(QStringLiteral("name"), QStringLiteral("y")); t.post(); }},
        {"post of a new row", true, [&] { t.append(); t.setValue(QStringLiteral("id"), 9); t.post(); }},
        {"delete", true, [&] { t.first(); t.deleteRecord(); }},
        {"append of rows", true, [&] { t.appendRows({{20, QStringLiteral("n20")}}); }},
        {"new order", true, [&] { t.setOrder({QStringLiteral("name")}); }},
        {"bulk replacement", true, [&] { t.loadFromBinary(t.saveToBinary()); }},
        {"emptying", true, [&] { t.emptyTable(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before the save below, so a save that moved the stamp would make the cases that
        // expect no change fail.
        const quint64 before = t.changeStamp();
        const QByteArray bytes = t.saveToBinary();
        c.run();
        // Only a difference is checked, not its size or direction. Loading a table's own bytes
        // back counts as a change although the contents are equal.
        EXPECT_EQ(t.changeStamp() != before, c.changes);
        // An unchanged stamp promises unchanged bytes. The opposite does not hold, so nothing is
        // compared when the stamp has moved.
        if (t.changeStamp() == before) {
            EXPECT_EQ(t.saveToBinary(), bytes);
        }
    }
}
