// Table engine: contents prepared apart from the table and swapped in whole
// (prepareRows / replaceRows), conversion of bulk rows, whole-row reads.
#include <gtest/gtest.h>

#include "platform/table.h"
#include "platform/table_files.h"
#include "platform/text.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>
#include <set>
#include <thread>

using namespace kv;

namespace {

QString s(const char *t) { return QString::fromLatin1(t); }

// (prg, id, name, flag, big, small) ordered by (prg, id) with a unique key on
// it (found through the order) and one on name (found through a hash), plus
// a calculated column.
std::unique_ptr<Table> makeTable(const QString &name = s("t_bulk"), int nameEntryWidth = 4)
{
    // Bulk rows keep a name longer than the entry width whole; the default of 4 matters when a
    // name is entered record by record. Tests that enter longer names that way pass a larger
    // width.
    auto t = std::make_unique<Table>(name, QVector<ColumnDef>{
        textCol(s("prg"), 8), intCol(s("id")), textCol(s("name"), 20, nameEntryWidth), boolCol(s("flag")),
        largeIntCol(s("big")), smallIntCol(s("small")),
        calcCol(s("label"), 40, [](const Table &tb, int row) {
            // Joins program and id, such as A/1, so a wrong value shows at once which row it was
            // calculated from.
            return QVariant(tb.rowValue(row, 0).toString() + QLatin1Char('/') + tb.rowValue(row, 1).toString());
        })});
    t->setOrder({s("prg"), s("id")});
    t->addUniqueKey({s("prg"), s("id")});
    t->addUniqueKey({s("name")});
    t->open();
    return t;
}

// The rows are out of order on purpose and differ in length. They cover explicit and left-off
// nulls, a value given for the calculated column, a program name longer than its width of 8, and
// texts such as " 12 " and "yes" that must be converted to the column's type.
std::vector<QVariantList> sampleRows()
{
    return {
        {s("B"), 2, s("b2"), true, qlonglong(1) << 40, 7},
        {s("A"), 2, s("a2"), false, QVariant(), -3},
        {s("B"), 1, s("b1")},
        {s("A"), 1, s("a1"), QVariant(), 5, QVariant(), s("ignored: calculated")},
        {s("PROGRAMNAMETOOLONG"), 9, s("long name cut only on entry"), s("yes"), s(" 12 "), s("40")},
    };
}

// Everything a reader of the table can see, row by row in order.
QStringList dump(const Table &t)
{
    QStringList out;
    // The first line holds counts, position and state and the lines after it hold rows, so a test
    // can compare the two parts separately.
    out << QStringLiteral("total=%1 visible=%2 recNo=%3 eof=%4 bof=%5 state=%6 active=%7")
               .arg(t.totalRowCount()).arg(t.recordCount()).arg(t.recNo()).arg(t.eof()).arg(t.bof())
               .arg(int(t.state())).arg(t.isActive());
    for (int p = 0; p < t.visibleRowCount(); ++p) {
        const int r = t.physicalRow(p);
        QStringList cells;
        for (int c = 0; c < t.columnCount(); ++c) {
            // The type name goes in front of the value, so an int 5 and a qlonglong 5 differ in
            // the dump although they read the same.
            const QVariant v = t.rowValue(r, c);
            cells << (v.isValid() ? QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString() : s("null"));
        }
        // The physical row number leads the line. Two tables therefore compare equal only if their
        // rows also lie in the same places inside the table.
        out << QString::number(r) + QLatin1Char(' ') + cells.join(QLatin1Char('|'));
    }
    return out;
}

// Signals of a table as a word list.
struct SignalLog {
    QStringList log;
    // Declared after log and so destroyed before it, which cuts the connections while the list
    // still exists.
    QObject context;   // ends the connections with the log
    // The four signals go into one list, so the order between different signals is compared along
    // with their number. The row number of rowChanged is dropped.
    explicit SignalLog(Table &t)
    {
        QObject::connect(&t, &Table::tableReset, &context, [this] { log << s("reset"); });
        QObject::connect(&t, &Table::currentChanged, &context, [this] { log << s("current"); });
        QObject::connect(&t, &Table::stateChanged, &context, [this] { log << s("state"); });
        QObject::connect(&t, &Table::rowChanged, &context, [this](int) { log << s("row"); });
    }
};

// The states a table may be in when its rows are replaced wholesale.
struct TableState {
    const char *what;
    std::function<void(Table &)> setUp;
};

// Each entry brings a fresh table into one state. Tests apply the same entry to two tables, so a
// difference afterwards comes from the way the rows were replaced.
std::vector<TableState> tableStates()
{
    // Static, so the lambdas can use it without capturing it and it is still there when they run
    // after this function has returned. In the table's order A/7 comes first and Z/2 last.
    static const std::vector<QVariantList> old = {{s("Z"), 1, s("z1")}, {s("Z"), 2, s("z2")}, {s("A"), 7, s("a7")}};
    return {
        {"filled table, current row last", [](Table &t) {
             t.appendRows(old);
             t.last();
         }},
        {"empty table", [](Table &) {}},
        {"closed table", [](Table &t) { t.close(); }},
        {"read-only table", [](Table &t) {
             t.appendRows(old);
             t.setReadOnly(true);
         }},
        {"pending insert", [](Table &t) {
             t.appendRows(old);
             // The insert is left unposted on purpose, so a replace has to deal with a row that is
             // not yet among the stored ones.
             t.insert();
             t.setValue(s("prg"), s("Q"));
         }},
        {"pending edit", [](Table &t) {
             t.appendRows(old);
             t.last();
             t.edit();
             t.setValue(s("name"), s("zz"));
         }},
        {"controls disabled", [](Table &t) {
             t.appendRows(old);
             // Left disabled for the caller. A test that looks at the final signals has to enable
             // the controls again itself.
             t.disableControls();
         }},
    };
}

// A list as one text, one item a line, for readable failures.
std::string lines(const QStringList &list) { return list.join(QLatin1Char('\n')).toStdString(); }

// Turns a TableError into its text so that two failures can be compared word for word. Callers
// first check that the expected text is not "no error", since two successes would also compare
// equal. Exceptions of another type pass through.
QString errorOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const TableError &e) {
        return e.message();
    }
    return s("no error");
}

} // namespace

// Table a is emptied and appended to, and b gets the same rows prepared and swapped in. From the
// same start both must end alike in rows, position, state and signals.
TEST(TableBulkReplace, PreparedContentGivesWhatEmptyAndAppendGive)
{
    const std::vector<QVariantList> rows = sampleRows();
    for (const TableState &c : tableStates()) {
        SCOPED_TRACE(c.what);
        auto a = makeTable(), b = makeTable();
        c.setUp(*a);
        c.setUp(*b);
        // The logs start after the setup, so they hold the signals of the replacement alone.
        SignalLog la(*a), lb(*b);
        a->emptyTable();
        a->appendRows(rows);
        TableContent content = b->prepareRows(rows);
        EXPECT_EQ(content.rowCount(), int(rows.size()));
        EXPECT_EQ(lb.log, QStringList()) << "preparing touches nothing";
        // The content is handed over by move. Up to this call the table still has its old rows and
        // has sent no signal.
        b->replaceRows(std::move(content));
        EXPECT_EQ(dump(*b), dump(*a));
        EXPECT_EQ(lb.log, la.log);
        EXPECT_EQ(b->value(s("label")), a->value(s("label")));
        // The keys work on the replaced rows.
        EXPECT_TRUE(b->locate({s("prg"), s("id")}, {s("B"), 1}));
        EXPECT_EQ(b->text(s("name")), s("b1"));
        EXPECT_EQ(b->lookup({s("name")}, {s("a2")}, s("id")).toInt(), 2);
        // One of the states leaves the table read-only. The swap works on it all the same, but the
        // appends below are ordinary writes and need it off.
        b->setReadOnly(false);
        // A/1 breaks the key on program and id, and the next line uses a new program with the
        // known name b2 to break the key on name. Both indexes must therefore know the replaced
        // rows.
        EXPECT_THROW(b->appendRows({{s("A"), 1, s("new")}}), TableError);
        EXPECT_THROW(b->appendRows({{s("C"), 1, s("b2")}}), TableError);
        b->appendRecord({s("C"), 1, s("c1")});
        // Exactly one row more than before, so the two refused appends left nothing behind.
        EXPECT_EQ(b->totalRowCount(), int(rows.size()) + 1);
        // Bookmarks of the new rows are new.
        b->first();
        const Table::Bookmark bm = b->bookmark();
        EXPECT_TRUE(b->bookmarkValid(bm));
    }
}

TEST(TableBulkReplace, EveryBulkPathLeavesWhatEmptyAndAppendLeave)
{
    // Every way of replacing the rows wholesale leaves rows, order, current
    // row, bof/eof, state and signals as emptyTable followed by appendRows
    // of the same rows (in the order a file holds them) leaves them, from
    // any state before; a linked detail ends on the same range.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString xmlPath = dir.filePath(s("rows.xml")), binPath = dir.filePath(s("rows.bin"));
    using Path = std::function<void(Table &)>;
    // A name for the trace and one way of replacing the rows, wrapped so that all ways have the
    // same shape.
    struct PathCase {
        const char *what;
        Path replace;
    };
    // The lambdas below capture these by reference. The outer loop puts new contents in them for
    // each set of rows, and the list of paths needs building just once.
    QByteArray xml, bin;
    std::vector<QVariantList> fill;
    const PathCase paths[] = {
        {"loadFromXml", [&](Table &t) { t.loadFromXml(xml); }},
        {"loadFromBinary", [&](Table &t) { t.loadFromBinary(bin); }},
        {"loadFromXmlFile", [&](Table &t) { t.loadFromXmlFile(xmlPath); }},
        {"loadFromBinaryFile", [&](Table &t) { t.loadFromBinaryFile(binPath); }},
        {"prepareRows", [&](Table &t) { t.replaceRows(t.prepareRows(fill)); }},
        {"prepareBinary", [&](Table &t) { t.replaceRows(t.prepareBinary(bin)); }},
        {"prepareBinaryFile", [&](Table &t) { t.replaceRows(t.prepareBinaryFile(binPath)); }},
    };
    // The middle set has values that need conversion and texts longer than their columns; the last
    // has no rows, where there is no current row to stand on.
    const struct {
        const char *what;
        std::vector<QVariantList> rows;
    } fills[] = {
        {"three rows", {{s("B"), 1, s("b1")}, {s("A"), 2, s("a2")}, {s("A"), 1, s("a1")}}},
        {"rows converted and cut", sampleRows()},
        {"no rows", {}},
    };

    // A master under test with a detail linked to its current row.
    struct Side {
        // The master is declared first, so the detail is destroyed before it. Each side has its
        // own detail, so one path cannot move the range of another.
        std::unique_ptr<Table> t = makeTable();
        Table detail{s("t_detail"), {textCol(s("prg"), 8), intCol(s("n"))}};
        Side()
        {
            detail.setOrder({s("prg"), s("n")});
            detail.open();
            // The detail has rows for Z, the program of most old rows, as well as for A and B from
            // the new ones, so a range that was not refreshed would show the wrong rows.
            detail.appendRows({{s("A"), 1}, {s("A"), 2}, {s("B"), 1}, {s("Z"), 1}});
            detail.setMasterLink(t.get(), {s("prg")}, {s("prg")});
        }
    };
    for (const auto &f : fills) {
        auto src = makeTable();
        src->appendRows(f.rows);
        fill.clear();
        // The stored values are read back in table order, since a file holds the rows in that
        // order. With the original order the reference would number its physical rows differently
        // and the dumps could not match.
        for (int row : src->allRowsInOrder())
            fill.push_back(src->storedValues(row));
        xml = src->saveToXml();
        bin = src->saveToBinary();
        src->saveToXmlFile(xmlPath);
        src->saveToBinaryFile(binPath);
        for (const TableState &state : tableStates()) {
            // The reference is built once for each state and used for all paths, because it
            // depends on the rows and the starting state but not on the path.
            Side ref;
            state.setUp(*ref.t);
            SignalLog refLog(*ref.t);
            ref.t->emptyTable();
            ref.t->appendRows(fill);
            // Enabled before the dump on this side and on the tested side alike, so whatever is
            // held back while controls are disabled is part of the comparison.
            if (ref.t->controlsDisabled())
                ref.t->enableControls();
            const std::string want = lines(dump(*ref.t)), wantDetail = lines(dump(ref.detail));
            const std::string wantLog = lines(refLog.log);
            // The comparison with the reference cannot tell whether the reference itself is right,
            // so its position is checked here. With no rows there is no first row to stand on.
            if (!fill.empty()) {
                EXPECT_FALSE(ref.t->bof());
                EXPECT_FALSE(ref.t->eof());
                EXPECT_EQ(ref.t->recNo(), 0);
            }
            for (const PathCase &path : paths) {
                SCOPED_TRACE(std::string(f.what) + ", " + state.what + ", " + path.what);
                // A new pair for each path, so no path starts from what the one before it left.
                Side side;
                state.setUp(*side.t);
                SignalLog log(*side.t);
                path.replace(*side.t);
                if (side.t->controlsDisabled())
                    side.t->enableControls();
                EXPECT_EQ(lines(dump(*side.t)), want);
                EXPECT_EQ(lines(log.log), wantLog);
                EXPECT_EQ(lines(dump(side.detail)), wantDetail);
                // The keys work on the new rows.
                side.t->setReadOnly(false);
                // The first row is already in the table, so adding it again must break a key. An
                // empty set has no front element to take.
                if (!fill.empty()) {
                    EXPECT_THROW(side.t->appendRows({fill.front()}), TableError);
                }
            }
        }
    }
}

// Three ways to the same empty table: emptying it, swapping in an empty list of rows, and swapping
// in a default content that no table prepared. All must give the same dump and signals.
TEST(TableBulkReplace, EmptyAndDefaultContentsEmptyTheTable)
{
    auto a = makeTable(), b = makeTable(), c = makeTable();
    for (Table *t : {a.get(), b.get(), c.get()})
        t->appendRows(sampleRows());
    SignalLog la(*a), lb(*b), lc(*c);
    a->emptyTable();
    b->replaceRows(b->prepareRows({}));
    c->replaceRows(TableContent());
    EXPECT_EQ(dump(*b), dump(*a));
    EXPECT_EQ(dump(*c), dump(*a));
    EXPECT_EQ(lb.log, la.log);
    EXPECT_EQ(lc.log, la.log);
    EXPECT_EQ(TableContent().rowCount(), 0);
}

TEST(TableBulkReplace, DetailRangeFollowsTheReplacedMaster)
{
    Table prg(s("t_prg"), {textCol(s("nome"), 100)});
    prg.setOrder({s("nome")});
    auto task = makeTable(s("t_task"));
    prg.open();
    prg.appendRows({{s("OLD")}});
    // Both tables begin with the program OLD and nothing else, so a detail row seen later has to
    // come from the new content.
    task->appendRows({{s("OLD"), 1, s("o1")}});
    task->setMasterLink(&prg, {s("nome")}, {s("prg")});
    ASSERT_EQ(task->recordCount(), 1);

    // Both tables prepared first, then replaced: the detail's range is the
    // new master's first row.
    TableContent p = prg.prepareRows({{s("B")}, {s("A")}});
    // Preparing uses neither the link nor the current row, so the detail can be made ready while
    // its master still stands on OLD.
    TableContent t = task->prepareRows(sampleRows());
    prg.replaceRows(std::move(p));
    task->replaceRows(std::move(t));
    // The rows were given as B, A, and the order on nome puts A first. The swap leaves the master
    // there, so the detail shows A/1 and A/2.
    EXPECT_EQ(prg.text(s("nome")), s("A"));
    ASSERT_EQ(task->recordCount(), 2);
    EXPECT_EQ(task->rowValue(task->physicalRow(0), 2).toString(), s("a1"));
    EXPECT_EQ(task->rowValue(task->physicalRow(1), 2).toString(), s("a2"));
    EXPECT_EQ(task->text(s("name")), s("a1"));
    prg.next();
    ASSERT_EQ(task->recordCount(), 2);
    EXPECT_EQ(task->text(s("name")), s("b1"));

    // Master replaced after the detail: the detail follows it.
    prg.replaceRows(prg.prepareRows({{s("PROGRAMN")}}));
    ASSERT_EQ(task->recordCount(), 0) << "detail texts are kept whole, not cut to the width of 8";
    prg.replaceRows(prg.prepareRows({{s("PROGRAMNAMETOOLONG")}}));
    // The full name matches where its first eight characters did not, since the link compares the
    // texts as stored.
    ASSERT_EQ(task->recordCount(), 1);
    EXPECT_EQ(task->asInt(s("id")), 9);
}

TEST(TableBulkReplace, BadRowsFailLikeAppendRowsAndLeaveTheTableAlone)
{
    struct Case {
        const char *what;
        std::vector<QVariantList> rows;
    };
    // In several cases a good row comes before the bad one, so the failure arrives when part of
    // the work is done. 40000 and -40000 lie outside -32768 to 32767, and 1 shifted left by 33
    // does not fit an int.
    const Case cases[] = {
        {"not an integer", {{s("A"), 1, s("a")}, {s("A"), s("two"), s("b")}}},
        {"small out of range", {{s("A"), 1, s("a"), true, 1, 40000}}},
        {"small from a string out of range", {{s("A"), 1, s("a"), true, 1, s("-40000")}}},
        {"not a boolean", {{s("A"), 1, s("a"), s("maybe")}}},
        {"integer too large", {{s("A"), qlonglong(1) << 33, s("a")}}},
        {"duplicate ordered key", {{s("A"), 1, s("a")}, {s("B"), 1, s("b")}, {s("A"), 1, s("c")}}},
        {"duplicate hashed key", {{s("A"), 1, s("same")}, {s("A"), 2, s("other")}, {s("A"), 3, s("same")}}},
        {"key equal past the width", {{s("PROGRAM_LONG"), 1, s("x")}, {s("PROGRAM_LONG"), 1, s("y")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto ref = makeTable();
        // appendRows on a fresh table sets the expected message, so preparing has to fail with the
        // same words and not merely fail.
        const QString expected = errorOf([&] { ref->appendRows(c.rows); });
        ASSERT_NE(expected, s("no error"));
        EXPECT_EQ(ref->totalRowCount(), 0);

        auto t = makeTable();
        // The program Z appears in none of the cases, so this row cannot cause a key violation of
        // its own and change the message.
        t->appendRows({{s("Z"), 1, s("z")}});
        t->first();
        const QStringList before = dump(*t);
        SignalLog log(*t);
        EXPECT_EQ(errorOf([&] { (void)t->prepareRows(c.rows); }), expected);
        EXPECT_EQ(dump(*t), before);
        EXPECT_TRUE(log.log.isEmpty());
    }
}

TEST(TableBulkReplace, AllOrNoneOverSeveralTables)
{
    // The loader's pattern: every table prepared, and only when all
    // succeeded every table replaced.
    std::vector<std::unique_ptr<Table>> tables;
    for (int i = 0; i < 3; ++i) {
        tables.push_back(makeTable(QStringLiteral("t_%1").arg(i)));
        tables.back()->appendRows({{s("OLD"), i, s("old")}});
    }
    // The first two sets are good. The third has C/1 twice, so the failure comes when two contents
    // are already prepared.
    const std::vector<std::vector<QVariantList>> fill = {
        {{s("A"), 1, s("a")}}, {{s("B"), 1, s("b")}}, {{s("C"), 1, s("c")}, {s("C"), 1, s("d")}}};
    // Holds two contents when the third throws. They are dropped unused, and because preparing
    // changes no table there is nothing to undo.
    std::vector<TableContent> ready;
    EXPECT_THROW(
        {
            for (std::size_t i = 0; i < tables.size(); ++i)
                ready.push_back(tables[i]->prepareRows(fill[i]));
        },
        TableError);
    for (const auto &t : tables)
        EXPECT_EQ(t->text(s("prg")), s("OLD"));
}

TEST(TableBulkReplace, ContentOfOtherColumnsIsRefusedBeforeAnyChange)
{
    auto t = makeTable();
    t->appendRows({{s("Z"), 1, s("z")}});
    const QStringList before = dump(*t);

    // This table lacks most of the columns. The next one has the same names, but a width of 9 for
    // prg and a label that is stored instead of calculated.
    Table other(s("t_other"), {textCol(s("prg"), 8), intCol(s("id"))});
    other.open();
    Table wider(s("t_wider"), {textCol(s("prg"), 9), intCol(s("id")), textCol(s("name"), 20), boolCol(s("flag")),
                               largeIntCol(s("big")), smallIntCol(s("small")), textCol(s("label"), 40)});
    wider.open();
    // The same types and calculated column, one name other.
    Table renamed(s("t_renamed"), {textCol(s("prg"), 8), intCol(s("id")), textCol(s("nome"), 20), boolCol(s("flag")),
                                   largeIntCol(s("big")), smallIntCol(s("small")),
                                   calcCol(s("label"), 40, [](const Table &, int) { return QVariant(); })});
    renamed.open();
    for (Table *src : {&other, &wider, &renamed}) {
        SCOPED_TRACE(src->name().toStdString());
        TableContent c = src->prepareRows({{s("A"), 1}});
        SignalLog log(*t);
        // The refusal comes before the first change, so the dump is the old one and the log stays
        // empty.
        EXPECT_EQ(errorOf([&] { t->replaceRows(std::move(c)); }),
                  s("Table t_bulk: the prepared rows were made for a table with other columns"));
        EXPECT_EQ(dump(*t), before);
        EXPECT_TRUE(log.log.isEmpty());
    }

    // Identical columns under other keys: the rows are checked again for
    // this table's keys.
    auto loose = std::make_unique<Table>(s("t_loose"), QVector<ColumnDef>{
        textCol(s("prg"), 8), intCol(s("id")), textCol(s("name"), 20, 4), boolCol(s("flag")),
        largeIntCol(s("big")), smallIntCol(s("small")),
        calcCol(s("label"), 40, [](const Table &, int) { return QVariant(); })});
    // This table has neither an order nor a unique key, so it can hold A/1 twice and prepares such
    // rows without an error.
    loose->open();
    TableContent dup = loose->prepareRows({{s("A"), 1, s("x")}, {s("A"), 1, s("y")}});
    EXPECT_EQ(errorOf([&] { t->replaceRows(std::move(dup)); }),
              s("Key violation in table t_bulk: a row with prg = \"A\", id = \"1\" already exists"));
    EXPECT_EQ(dump(*t), before);
    // The refused content is still whole and fits its own table.
    EXPECT_EQ(dup.rowCount(), 2);
    // std::move by itself takes nothing. The refused call left the content alone, so it can still
    // be given to the table it was made for.
    loose->replaceRows(std::move(dup));
    EXPECT_EQ(loose->totalRowCount(), 2);

    TableContent fine = loose->prepareRows({{s("B"), 2, s("q")}, {s("A"), 1, s("p")}});
    // B/2 comes first in the content. The receiving table sorts by its own order, so it lands on
    // A/1, and it calculates label with its own function where the other table would give null.
    t->replaceRows(std::move(fine));
    ASSERT_EQ(t->totalRowCount(), 2);
    EXPECT_EQ(t->text(s("name")), s("p")) << "in this table's order";
    EXPECT_EQ(t->text(s("label")), s("A/1")) << "this table's calculated column";
}

TEST(TableBulkConvert, ValuesAreConvertedForTheirColumns)
{
    // (column, value given, value stored as type:text, or null)
    struct Case {
        const char *column;
        QVariant in;
        const char *stored;
    };
    // The euro sign has the byte 0x80 in the code page, while U+0101 has none and must be
    // replaced.
    const QChar euro(0x20AC), outside(0x0101);   // in the code page, and not
    // A stored text of "null" means a null is expected. A null pointer means that no fixed value
    // is given and the case just compares the two ways of filling a table.
    const Case cases[] = {
        {"prg", s("ABCDEFGHIJ"), "QString:ABCDEFGHIJ"},
        {"prg", s(""), "null"},
        {"prg", QString(), "null"},
        {"prg", QString(QString(euro) + outside), nullptr},   // checked below
        {"prg", 42, "QString:42"},
        {"prg", true, "QString:True"},
        {"prg", QByteArray("\x80x"), nullptr},
        {"name", s("abcdefghijklmnopqrstuvwxy"), "QString:abcdefghijklmnopqrstuvwxy"},
        {"id", 7, "int:7"},
        {"id", qlonglong(8), "int:8"},
        {"id", s(" 9 "), "int:9"},
        {"id", s("  "), "null"},
        {"id", 3.0, "int:3"},
        {"id", true, "int:1"},
        {"big", 5, "qlonglong:5"},
        {"big", qlonglong(1) << 50, "qlonglong:1125899906842624"},
        {"big", s("-12"), "qlonglong:-12"},
        {"small", 32767, "int:32767"},
        {"small", -32768, "int:-32768"},
        {"small", s("100"), "int:100"},
        {"flag", true, "bool:true"},
        {"flag", false, "bool:false"},
        {"flag", s("Y"), "bool:true"},
        {"flag", s("0"), "bool:false"},
        {"flag", 2, "bool:true"},
        {"flag", s(""), "null"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " <- " + c.in.toString().toStdString());
        auto t = makeTable();
        // Six cells for the six stored columns, null at first; the calculated one is left off. The
        // value goes in by column number, and id gets 1 unless id is the column being tested.
        QVariantList row(6);
        const int col = t->col(s(c.column));
        row[col] = c.in;
        if (col != 1)
            row[1] = 1;
        auto viaPrepare = makeTable();
        t->appendRows({row});
        // The same row takes the append path and the prepare path, and both must store the same
        // value.
        viaPrepare->replaceRows(viaPrepare->prepareRows({row}));
        const QVariant v = t->rowValue(t->physicalRow(0), col);
        EXPECT_EQ(viaPrepare->rowValue(viaPrepare->physicalRow(0), col), v);
        EXPECT_EQ(v.typeId() == QMetaType::UnknownType, !v.isValid());
        if (!c.stored)
            continue;
        const QString got = v.isValid() ? QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString() : s("null");
        EXPECT_EQ(got, QString::fromLatin1(c.stored));
    }
    // A character the code page has no byte for becomes '?'; one it has stays.
    auto t = makeTable();
    t->appendRows({{QString(QString(euro) + outside + s("x")), 1, QString(outside)}});
    EXPECT_EQ(t->text(s("prg")), QString(QString(euro) + s("?x")));
    EXPECT_EQ(t->text(s("name")), s("?"));
}

TEST(TableBulkRead, RowValuesGivesWhatRowValueGivesPerColumn)
{
    auto t = makeTable();
    t->appendRows(sampleRows());
    // Takes a physical row number and compares the whole-row reads with reads cell by cell, so the
    // two ways of reading cannot drift apart.
    auto expectSame = [&](int row) {
        QVariantList each;
        for (int c = 0; c < t->columnCount(); ++c)
            each << t->rowValue(row, c);
        EXPECT_EQ(t->rowValues(row), each) << "row " << row;
        // Stored values only: the calculated column is null.
        each[6] = QVariant();
        // The calculated cell was set to null just before, because storedValues returns what is
        // stored and calculates nothing.
        EXPECT_EQ(t->storedValues(row), each) << "row " << row;
    };
    for (int p = 0; p < t->visibleRowCount(); ++p)
        expectSame(t->physicalRow(p));
    EXPECT_EQ(t->rowValues(t->physicalRow(0)).at(6).toString(), s("A/1"));
    // The current row while editing shows the edit buffer.
    t->first();
    t->edit();
    t->setValue(s("name"), s("new"));
    // The row is open with an unposted name, so both whole-row reads have to take the edit buffer
    // into account for the current row.
    expectSame(t->currentPhysicalRow());
    EXPECT_EQ(t->rowValues(t->currentPhysicalRow()).at(2).toString(), s("new"));
    t->cancel();
    // Rows that do not exist.
    for (int row : {-1, 1000})
        EXPECT_EQ(t->rowValues(row), QVariantList(t->columnCount())) << row;
    t->first();
    // The number is noted before the row is deleted. Afterwards it names a row that is gone, and
    // the ways of reading must still agree on what it gives.
    const int gone = t->currentPhysicalRow();
    t->deleteRecord();
    expectSame(gone);
}

// Each thread prepares the content of its own table, then the main thread swaps the contents in
// one after another and compares with tables filled by appendRows.
TEST(TableBulkReplace, TablesArePreparedInParallelThreads)
{
    constexpr int kTables = 16, kRows = 2000;
    std::vector<std::unique_ptr<Table>> tables;
    std::vector<std::vector<QVariantList>> fill(kTables);
    for (int i = 0; i < kTables; ++i) {
        tables.push_back(makeTable(QStringLiteral("t_%1").arg(i)));
        // Ids run from 2000 down to 1 and programs from P0 to P6, so the rows arrive out of order
        // and preparing has real sorting to do. The names differ, as their key demands.
        for (int r = kRows; r > 0; --r)
            fill[std::size_t(i)].push_back({QStringLiteral("P%1").arg(r % 7), r, QStringLiteral("n%1").arg(r),
                                            (r & 1) == 1, r, r % 100});
    }
    // Sized before the threads start, so nothing moves while they run. Each thread writes to the
    // element with its own number, so no lock is needed.
    std::vector<TableContent> ready(kTables);
    std::vector<QString> errors(kTables);
    std::vector<std::thread> workers;
    // The number is captured by value. By reference the threads would read the loop variable while
    // the loop is still changing it.
    for (int i = 0; i < kTables; ++i)
        workers.emplace_back([&, i] {
            try {
                ready[std::size_t(i)] = tables[std::size_t(i)]->prepareRows(fill[std::size_t(i)]);
            } catch (const TableError &e) {
                // An exception that leaves a thread function ends the whole program, so the
                // message is kept and checked after the join.
                errors[std::size_t(i)] = e.message();
            }
        });
    // The results may be read once their threads have ended, so all are joined before the first
    // content is used.
    for (std::thread &w : workers)
        w.join();
    for (int i = 0; i < kTables; ++i) {
        EXPECT_EQ(errors[std::size_t(i)], QString());
        tables[std::size_t(i)]->replaceRows(std::move(ready[std::size_t(i)]));
        auto ref = makeTable();
        ref->appendRows(fill[std::size_t(i)]);
        EXPECT_EQ(dump(*tables[std::size_t(i)]), dump(*ref)) << i;
    }
}

TEST(TableSignals, EveryWayOfConnectingReceivesTheSignals)
{
    // Signals nobody receives are not sent; whoever connects, however, gets
    // every one of them, also after other receivers went away.
    auto t = makeTable();
    t->appendRows({{s("A"), 1, s("a")}});
    // One fixed series of changes: edit and post the first row, then append one. It is run again
    // after each change of receivers, and the counts per run must stay the same.
    auto change = [&] {
        t->first();
        t->edit();
        t->setValue(s("name"), s("x"));
        t->post();
        // The row count goes into the id and the name, so repeated runs do not break a key: with
        // one row it adds B/2 named n1, with two rows B/3 named n2.
        t->appendRecord({s("B"), int(t->totalRowCount()) + 1, QStringLiteral("n%1").arg(t->totalRowCount())});
    };
    // Reference: a spy on every signal.
    QSignalSpy resets(t.get(), &Table::tableReset), rows(t.get(), &Table::rowChanged),
        currents(t.get(), &Table::currentChanged), states(t.get(), &Table::stateChanged);
    change();
    // Copied into constants, because the spies stay connected and go on counting in the later
    // runs.
    const qsizetype nReset = resets.size(), nRow = rows.size(), nCurrent = currents.size(), nState = states.size();
    ASSERT_GT(nReset, 0);
    ASSERT_GT(nRow, 0);
    ASSERT_GT(nCurrent, 0);
    ASSERT_GT(nState, 0);

    int functor = 0, byName = 0, second = 0;
    auto receiver = std::make_unique<QObject>();
    // No receiver object is given, so this connection lasts until the table ends or disconnects
    // it. It is the one that must live through the changes to the others.
    QObject::connect(t.get(), &Table::rowChanged, [&](int) { ++functor; });
    // This is the older way of connecting, by the signal's name as text. deleteLater merely
    // schedules the deletion and the test runs no event loop, so the object stays alive until it
    // is reset below.
    QObject::connect(t.get(), SIGNAL(stateChanged()), receiver.get(), SLOT(deleteLater()));
    QObject::connect(t.get(), &Table::stateChanged, receiver.get(), [&] { ++byName; });
    auto other = std::make_unique<QObject>();
    QObject::connect(t.get(), &Table::stateChanged, other.get(), [&] { ++second; });
    change();
    EXPECT_EQ(functor, nRow);
    EXPECT_EQ(byName, nState);
    // Both receivers of stateChanged get the full number, so the signal is not used up by the
    // first of them.
    EXPECT_EQ(second, nState);
    // One receiver of stateChanged destroyed, the other still gets it.
    receiver.reset();
    change();
    // Two runs since this receiver connected. The end of the other receiver must not make the
    // table think that nobody listens.
    EXPECT_EQ(second, 2 * nState);
    // Disconnected by name: the functor still counts.
    QObject::disconnect(t.get(), &Table::stateChanged, other.get(), nullptr);
    change();
    EXPECT_EQ(second, 2 * nState);
    // The third run since the functor connected. It kept counting while receivers of another
    // signal were destroyed and disconnected.
    EXPECT_EQ(functor, 3 * nRow);
    // A new receiver after everything else went away.
    other.reset();
    resets.clear();
    // With nothing but null arguments this removes all receivers of the table, the spies and the
    // functor included. The connection made next is then the only one.
    QObject::disconnect(t.get(), nullptr, nullptr, nullptr);
    int late = 0;
    QObject::connect(t.get(), &Table::tableReset, [&] { ++late; });
    change();
    // The late receiver gets as many resets in one run as the first spy did, so the table notices
    // a new listener after it had none.
    EXPECT_EQ(late, nReset);
}

TEST(TableBulkConvert, LargeTablesKeepEveryCellThroughGrowthCopiesAndFiles)
{
    // Large enough for the cell arrays to outgrow the heap blocks.
    constexpr int kRows = 200000;
    std::vector<QVariantList> fill;
    fill.reserve(kRows);
    // Ids and names are unique over the whole range. The big values go up to about 2 times 10 to
    // the 11th, too large for 32 bits, and the small ones stay under 30000 to fit their column.
    for (int r = 0; r < kRows; ++r)
        fill.push_back({QStringLiteral("P%1").arg(r % 13), r, QStringLiteral("n%1").arg(r), (r % 3) == 0,
                        qlonglong(r) * 1000003, r % 30000});
    // Works out the expected cells again from the row's number, so no copy of the rows is needed
    // for the check. The size of 7 includes the calculated column.
    auto expectRow = [](const Table &t, int position, int r) {
        const QVariantList v = t.rowValues(t.physicalRow(position));
        ASSERT_EQ(v.size(), 7);
        EXPECT_EQ(v[0].toString(), QStringLiteral("P%1").arg(r % 13));
        EXPECT_EQ(v[1].toInt(), r);
        EXPECT_EQ(v[2].toString(), QStringLiteral("n%1").arg(r));
        EXPECT_EQ(v[3].toBool(), (r % 3) == 0);
        EXPECT_EQ(v[4].toLongLong(), qlonglong(r) * 1000003);
        EXPECT_EQ(v[5].toInt(), r % 30000);
    };
    // Grown row by row and in bulk.
    auto byRecord = makeTable(s("t_bulk"), 20);
    // This table was made with an entry width of 20. With the default of 4, n12345 would be cut to
    // n123 when entered and would collide with another name.
    for (int r = 0; r < kRows; ++r)
        byRecord->appendRecord(fill[std::size_t(r)]);
    auto bulk = makeTable();
    bulk->appendRows(fill);
    ASSERT_EQ(byRecord->totalRowCount(), kRows);
    ASSERT_EQ(bulk->totalRowCount(), kRows);
    // Order is (prg, id): P0 rows first by id, "P9" last.
    int last = kRows - 1;
    // Programs sort as text, P10 to P12 before P2, so P9 is the last group. The loop steps back
    // from 199999 to the highest number with remainder 9, which is 199988.
    while (last % 13 != 9)
        --last;
    for (const Table *t : {byRecord.get(), bulk.get()}) {
        // Rows 0 and 13 are the first two of P0, so positions 0 and 1 test the order by id within
        // a program.
        expectRow(*t, 0, 0);
        expectRow(*t, 1, 13);
        expectRow(*t, kRows - 1, last);
    }
    // The bytes must agree although one table grew row by row and the other in a single call.
    EXPECT_EQ(byRecord->saveToBinary(), bulk->saveToBinary());
    // Through a copy of the content (another table's keys) and a file.
    Table loose(s("t_loose"), {textCol(s("prg"), 8), intCol(s("id")), textCol(s("name"), 20, 4), boolCol(s("flag")),
                               largeIntCol(s("big")), smallIntCol(s("small")),
                               calcCol(s("label"), 40, [](const Table &, int) { return QVariant(); })});
    loose.open();
    auto copied = makeTable();
    // The source table has no order or keys, so its content arrives in the order of the numbers.
    // The receiving table has to arrange it before the bytes can match.
    copied->replaceRows(loose.prepareRows(fill));
    auto loaded = makeTable();
    loaded->loadFromBinary(bulk->saveToBinary());
    EXPECT_EQ(copied->saveToBinary(), bulk->saveToBinary());
    EXPECT_EQ(loaded->saveToBinary(), bulk->saveToBinary());
    // Deleting and inserting again reuses the rows.
    bulk->first();
    // After a deletion the next row becomes current, so this removes the first thousand rows of
    // P0, the numbers 0 to 12987.
    for (int i = 0; i < 1000; ++i)
        bulk->deleteRecord();
    // Zero padding makes names from z000 to z999, four characters that fit the entry width and
    // stay different. Z sorts after P, so these rows go to the end.
    for (int i = 0; i < 1000; ++i)
        bulk->appendRecord({s("Z"), i, QStringLiteral("z%1").arg(i, 3, 10, QLatin1Char('0'))});
    EXPECT_EQ(bulk->totalRowCount(), kRows);
    bulk->last();
    EXPECT_EQ(bulk->text(s("name")), s("z999")) << "cut to the entry width of 4";
    // The thousandth multiple of 13 is 13000, the first P0 row that was not deleted.
    expectRow(*bulk, 0, 1000 * 13);
}

TEST(TableBulkConvert, TextsOfEveryLengthAndByteSurviveBinaryAndXmlReloads)
{
    // Repeated and distinct texts around the lengths the readers treat
    // apart, with bytes above 0x7F (the markers and the section sign).
    Table src(s("t_texts"), {intCol(s("id")), textCol(s("t"), 100)});
    src.setOrder({s("id")});
    src.open();
    const QString section(QChar(0xA7));
    const QString marker = kv::decodeAnsi(QByteArray("\x81\x7F\x8F\x90", 4));
    std::vector<QVariantList> rows;
    int id = 0;
    // The lengths sit in groups around 8, 16 and 48, one below, at and above, so that a reader
    // that works in blocks is tested on both sides of each edge.
    for (int len : {1, 2, 7, 8, 9, 15, 16, 17, 47, 48, 49, 60})
        for (int variant = 0; variant < 3; ++variant) {
            QString t;
            // The variant shifts the first letter: length 3 gives abc, bcd and cde. Texts of equal
            // length then differ from their first character.
            for (int i = 0; i < len; ++i)
                t += QChar(u'a' + (i + variant) % 26);
            // The last letter is replaced by the section sign in variant 1 and by four marker
            // characters otherwise. With length 1 nothing is left in front of them.
            const QString withMarks = t.left(len - 1) + (variant == 1 ? section : marker);
            // Both texts are written twice under new ids. A reader that shares equal texts must
            // still give each row its own.
            for (int repeat = 0; repeat < 2; ++repeat) {
                rows.push_back({id++, t});
                rows.push_back({id++, withMarks});
            }
        }
    src.appendRows(rows);
    for (int pass = 0; pass < 2; ++pass) {
        Table dst(s("t_texts"), {intCol(s("id")), textCol(s("t"), 100)});
        dst.setOrder({s("id")});
        if (pass == 0)
            dst.loadFromBinary(src.saveToBinary());
        else
            dst.loadFromXml(src.saveToXml());
        ASSERT_EQ(dst.totalRowCount(), int(rows.size())) << pass;
        // Ids were given in the order of the list and the table sorts by id, so the position is
        // also the index into rows.
        for (int p = 0; p < dst.visibleRowCount(); ++p)
            EXPECT_EQ(dst.rowValue(dst.physicalRow(p), 1).toString(), rows[std::size_t(p)][1].toString())
                << "pass " << pass << " row " << p;
    }
}

// Long text columns of a binary file are made into texts in pieces side by
// side: every text, nulls, high bytes and the cut to a
// column's width come out as one pass would give them, and a file cut short
// inside a long column changes nothing.
TEST(TableBulkConvert, LongTextColumnsOfABinaryFileReadInPieces)
{
    // The tables differ in the width of tag and in nothing else, so one file can be loaded into a
    // wide and a narrow table.
    auto makeWide = [](int width) {
        auto t = std::make_unique<Table>(s("t_long"), QVector<ColumnDef>{intCol(s("id")), memoCol(s("body")),
                                                                          textCol(s("tag"), width)});
        t->setOrder({s("id")});
        t->open();
        return t;
    };
    const QString marks = kv::decodeAnsi(QByteArray("\x81\x7F\x8F\x90\xA7", 5));
    std::vector<QVariantList> rows;
    for (int r = 0; r < 4000; ++r) {
        // Rows with remainder 1 by 7 get a null text and those with remainder 2 by 11 an empty
        // one. The others vary in length up to 899 letters, and two out of three carry the high
        // characters, so texts begin at uneven places in the file.
        QVariant body;
        if (r % 7 == 1)
            body = QString();   // null
        else if (r % 11 == 2)
            body = QString(s(""));
        else
            body = QString(QString(r % 900, QChar(u'a' + r % 26)) + (r % 3 ? marks : QString()) + QString::number(r));
        // A tag has at most 204 characters, five in front of up to 199 letters. That fits the
        // width of 250 and goes well past the 40 of the narrow table.
        rows.push_back({r, body, QStringLiteral("tag%1-%2").arg(r % 5).arg(QString(r % 200, QLatin1Char('t')))});
    }
    auto src = makeWide(250);
    src->appendRows(rows);
    const QByteArray file = src->saveToBinary();
    // A guard for the test itself: if the rows or the format became smaller, the file might no
    // longer reach the size that this test is about.
    ASSERT_GT(file.size(), 1024 * 1024) << "long enough to be read in pieces";

    auto same = makeWide(250);
    same->loadFromBinary(file);
    auto narrow = makeWide(40);
    narrow->loadFromBinary(file);
    ASSERT_EQ(same->totalRowCount(), 4000);
    ASSERT_EQ(narrow->totalRowCount(), 4000);
    for (int p = 0; p < 4000; ++p) {
        const QVariantList want = src->rowValues(src->physicalRow(p));
        const QVariantList got = same->rowValues(same->physicalRow(p));
        // Null is compared apart from the text, because a null also reads as an empty string.
        EXPECT_EQ(got[1].isNull(), want[1].isNull()) << p;
        EXPECT_EQ(got[1].toString(), rows[std::size_t(p)][1].toString()) << p;
        EXPECT_EQ(got[2].toString(), want[2].toString()) << p;
        EXPECT_EQ(narrow->rowValues(narrow->physicalRow(p))[2].toString(), want[2].toString())
            << "a text past the width is read whole " << p;
    }
    // Saving again must give the same bytes, which covers the parts of the file that are not
    // compared cell by cell.
    EXPECT_EQ(same->saveToBinary(), file);

    // Cut inside the long column, the checksum put right so that the
    // reader meets the short column itself.
    auto kept = makeWide(250);
    kept->appendRows({{1, s("kept"), s("k")}});
    // One cut takes away two thirds of the file and the other just the last ten bytes, so the data
    // runs out in different places.
    for (qsizetype cut : {file.size() / 3, file.size() - 10}) {
        QByteArray bad = file.left(cut);
        // The length at offset 16 counts what follows the 32-byte header: a file of 132 bytes
        // stores 100. It is stored with the low byte first whatever the machine.
        const quint64 len = qToLittleEndian(quint64(bad.size() - 32));
        std::memcpy(bad.data() + 16, &len, 8);
        // Taken over the shortened payload and put at offset 24. The length has already been set,
        // and neither field lies in the part that is summed.
        const quint64 sum = qToLittleEndian(kv::tablefiles::binaryChecksum(bad.constData() + 32, bad.size() - 32));
        std::memcpy(bad.data() + 24, &sum, 8);
        EXPECT_THROW(kept->loadFromBinary(bad), TableError) << cut;
        ASSERT_EQ(kept->totalRowCount(), 1);
        EXPECT_EQ(kept->rowValues(kept->physicalRow(0))[1].toString(), s("kept"));
    }
}

TEST(TableBulkConvert, RandomInsertsAndDeletesKeepTheOrderAndPositions)
{
    // Enough rows for many index blocks, splits and emptied blocks.
    Table t(s("t_rand"), {intCol(s("id")), textCol(s("name"), 20)});
    t.setOrder({s("id")});
    t.addUniqueKey({s("id")});
    t.open();
    // The ids are multiples of 3, from 0 to 59997. This leaves gaps in which rows can be added
    // later.
    std::vector<int> ids(20000);
    for (int i = 0; i < int(ids.size()); ++i)
        ids[std::size_t(i)] = i * 3;
    // A fixed start gives the same series in each run, so a failure can be repeated. The unsigned
    // product wraps around, which is defined.
    std::uint32_t seed = 12345;
    auto rnd = [&](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so eight of them are
        // dropped before the remainder is taken.
        return (seed >> 8) % n;
    };
    // Shuffles from the back: element i - 1 changes places with one from 0 to i - 1. The rows are
    // then inserted all over the order instead of just at its end.
    for (std::size_t i = ids.size(); i > 1; --i)
        std::swap(ids[i - 1], ids[rnd(std::uint32_t(i))]);
    for (int id : ids)
        t.appendRecord({id, QStringLiteral("n%1").arg(id)});
    // The set holds the ids that should be in the table, in ascending order, and serves as the
    // model for the comparison at the end.
    std::set<int> live(ids.begin(), ids.end());
    for (int k = 0; k < 6000; ++k) {
        const int id = ids[rnd(std::uint32_t(ids.size()))];
        // The same id can be drawn twice. Without this test the second draw would look for a row
        // that is already gone.
        if (!live.count(id))
            continue;
        ASSERT_TRUE(t.locate({s("id")}, {id}));
        t.deleteRecord();
        live.erase(id);
    }
    // A few in between again.
    for (int id : {1, 4, 29998, 59999}) {
        // None of these is a multiple of 3, so they are new. 1, 4 and 29998 fall into gaps and
        // 59999 goes behind the largest id.
        t.appendRecord({id, s("again")});
        live.insert(id);
    }
    ASSERT_EQ(t.recordCount(), int(live.size()));
    const std::vector<int> order = t.allRowsInOrder();
    ASSERT_EQ(order.size(), live.size());
    auto it = live.begin();
    // Set and table both ascend by id, so the two are walked side by side. The sizes were compared
    // before, so the iterator cannot run past the end.
    for (std::size_t p = 0; p < order.size(); ++p, ++it) {
        ASSERT_EQ(t.rowValue(order[p], 0).toInt(), *it) << p;
        // Position and row number are translated in both directions at every 997th place, a sample
        // that reaches all parts of the index.
        if (p % 997 == 0) {
            EXPECT_EQ(t.positionOf(order[p]), int(p));
            t.moveTo(int(p));
            EXPECT_EQ(t.recNo(), int(p));
            EXPECT_EQ(t.asInt(s("id")), *it);
        }
    }
    // The smallest id is in the table, so the unique key must still refuse it after all the
    // deletions.
    EXPECT_THROW(t.appendRecord({*live.begin(), s("dup")}), TableError);
}

TEST(TableBulkReplace, BinaryContentGivesWhatALoadGivesAndBadBytesLeaveTheTable)
{
    auto src = makeTable();
    src->appendRows(sampleRows());
    const QByteArray bytes = src->saveToBinary();

    auto loaded = makeTable();
    loaded->loadFromBinary(bytes);
    auto replaced = makeTable();
    replaced->appendRows({{s("Z"), 1, s("z")}});
    // The old row is there to be replaced; if it stayed, the dump would have one row more than
    // that of the loaded table.
    replaced->replaceRows(replaced->prepareBinary(bytes));
    // The rows a load gives; the position is that of any replaceRows.
    EXPECT_EQ(dump(*replaced).mid(1), dump(*loaded).mid(1));
    // The first line of a dump holds position and state, so it is compared with a table that was
    // also filled by replaceRows.
    auto appended = makeTable();
    appended->replaceRows(appended->prepareRows(sampleRows()));
    EXPECT_EQ(dump(*replaced).first(), dump(*appended).first());

    // Damaged bytes, and a file of rows that break a key of this table: the
    // error a load gives, and the table keeps its rows.
    QByteArray damaged = bytes;
    // Flips one bit close to the end, so header and length still look right and the damage lies in
    // the data.
    damaged[damaged.size() - 3] = char(damaged[damaged.size() - 3] ^ 0x20);
    Table keyed(s("t_bulk"), {textCol(s("prg"), 8), intCol(s("id")), textCol(s("name"), 20)});
    keyed.addUniqueKey({s("id")});
    keyed.open();
    for (const QByteArray &bad : {damaged, bytes}) {
        // Has the same name, columns and key as keyed, so the message of its load can be compared
        // word for word with the one from preparing.
        auto ref = std::make_unique<Table>(s("t_bulk"), QVector<ColumnDef>{textCol(s("prg"), 8), intCol(s("id")),
                                                                          textCol(s("name"), 20)});
        ref->addUniqueKey({s("id")});
        ref->open();
        const QString expected = errorOf([&] { ref->loadFromBinary(bad); });
        ASSERT_NE(expected, s("no error"));
        keyed.appendRows({{s("K"), 1, s("kept")}});
        const QStringList before = dump(keyed);
        EXPECT_EQ(errorOf([&] { (void)keyed.prepareBinary(bad); }), expected);
        EXPECT_EQ(dump(keyed), before);
        // Removes the kept row, so the next turn can append it again without breaking the key on
        // id.
        keyed.emptyTable();
    }
}

