// Table engine: whole-table files as XML data packets and in the binary form.
#include <gtest/gtest.h>

#include "platform/table.h"
#include "platform/text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kv;

namespace {

// The last column is calculated from position 3, which is i, so calc shows the same value as i.
// Both the order and the unique key rest on nome, so rows put into this table need different names
// or the append is refused.
std::unique_ptr<Table> makeTable(const QString &name = QStringLiteral("t_files"))
{
    // Rows in these tests are given by position in this column order. The calculated column stands
    // last, so a row can simply end before it.
    auto t = std::make_unique<Table>(name, QVector<ColumnDef>{
        textCol(QStringLiteral("nome"), 40), memoCol(QStringLiteral("testo")), smallIntCol(QStringLiteral("s")),
        intCol(QStringLiteral("i")), largeIntCol(QStringLiteral("l")), boolCol(QStringLiteral("b")),
        calcCol(QStringLiteral("calc"), 10, [](const Table &tt, int row) { return tt.rowValue(row, 3); })});
    t->setOrder({QStringLiteral("nome")});
    t->addUniqueKey({QStringLiteral("nome")});
    t->open();
    return t;
}

// Every stored value of every row, in order, as text with nulls marked.
QStringList dump(const Table &t)
{
    QStringList out;
    for (int row : t.allRowsInOrder()) {
        QStringList cells;
        for (int c = 0; c < t.columnCount(); ++c) {
            const QVariant v = t.rowValue(row, c);
            // The brackets keep a null apart from texts that look like one: an int 0 becomes [0],
            // an empty text would become [], a text NULL becomes [NULL], and a null has no
            // brackets. The calculated column is included, so a comparison of two dumps covers it
            // as well.
            cells << (v.isValid() ? QStringLiteral("[%1]").arg(v.toString()) : QStringLiteral("NULL"));
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Both bounds are included. The loop counts in int because a char could not go past 0xFF to end
// it; decodeAnsi then turns the bytes into text by the code page.
QString allBytesText(int from, int to)
{
    QByteArray b;
    for (int i = from; i <= to; ++i)
        b.append(char(i));
    return decodeAnsi(b);
}

void fillSample(Table &t)
{
    // Cells left off at the end of a row are null, so the first row has nothing but its name. The
    // fourth and fifth rows hold the lowest and highest values of the three integer widths. The
    // last memo starts at 0x20 and adds tab, CR and LF by hand, because XML 1.0 allows no other
    // characters below 0x20 and the same rows must pass through both formats.
    t.appendRows({
        {QStringLiteral("nulls")},                                                         // everything null
        {QStringLiteral("zeros"), QVariant(), 0, 0, qint64(0), false},                     // 0 and false, not null
        {QStringLiteral("memo"), QStringLiteral("line 1\r\nline 2\r\n\ttab <&\"'> end")},
        {QStringLiteral("<&\">"), QStringLiteral("x"), -32768, std::numeric_limits<int>::min(),
         std::numeric_limits<qint64>::min(), true},
        {QStringLiteral("max"), QStringLiteral("y"), 32767, std::numeric_limits<int>::max(),
         std::numeric_limits<qint64>::max(), false},
        {QString(QStringLiteral("marks ") + QChar(0x7F) + QChar(0x81) + QChar(0x8F) + QChar(0x90) + QChar(0xA7)),
         QString(allBytesText(0x20, 0xFF) + QStringLiteral("\t\r\n"))},
    });
}

enum class Format { Xml, Binary };

QByteArray save(const Table &t, Format f) { return f == Format::Xml ? t.saveToXml() : t.saveToBinary(); }
// The load counterpart of save. Tests call the pair with GetParam(), so one test body serves both
// formats.
void load(Table &t, Format f, const QByteArray &b) { f == Format::Xml ? t.loadFromXml(b) : t.loadFromBinary(b); }

// The parameter is the format, and a test written with TEST_P on this class runs once for XML and
// once for binary.
class TableFiles : public ::testing::TestWithParam<Format> {};

} // namespace

// Saves one table, loads the bytes into another and compares the dumps, then looks at single
// cells, and at the end saves the loaded table again to compare bytes.
TEST_P(TableFiles, RoundTripKeepsEveryValueAndNullApartFromZero)
{
    auto a = makeTable();
    fillSample(*a);
    const QByteArray bytes = save(*a, GetParam());
    auto b = makeTable();
    // This row is not in the saved bytes. If a load added rows where it should replace them, the
    // dumps below would differ by it.
    b->appendRows({{QStringLiteral("old row")}});
    load(*b, GetParam(), bytes);
    EXPECT_EQ(dump(*b), dump(*a));
    // Equal dumps would also come out if both tables had lost the difference between 0 and null,
    // so the rows are found by name and checked against fixed expectations.
    ASSERT_TRUE(b->locate({QStringLiteral("nome")}, {QStringLiteral("zeros")}));
    EXPECT_FALSE(b->isNull(QStringLiteral("i")));
    EXPECT_FALSE(b->isNull(QStringLiteral("b")));
    EXPECT_EQ(b->value(QStringLiteral("i")), QVariant(0));
    ASSERT_TRUE(b->locate({QStringLiteral("nome")}, {QStringLiteral("nulls")}));
    EXPECT_TRUE(b->isNull(QStringLiteral("i")));
    EXPECT_TRUE(b->isNull(QStringLiteral("b")));
    EXPECT_TRUE(b->isNull(QStringLiteral("l")));
    ASSERT_TRUE(b->locate({QStringLiteral("nome")}, {QStringLiteral("memo")}));
    // An XML reader turns raw line breaks and tabs inside an attribute value into blanks. The text
    // comes back unchanged only if they were written as character references.
    EXPECT_EQ(b->text(QStringLiteral("testo")), QStringLiteral("line 1\r\nline 2\r\n\ttab <&\"'> end"));
    // saving what was loaded gives the same bytes
    EXPECT_EQ(save(*b, GetParam()), bytes);
}

// Counts hook calls during a load. The hooks are set after the table is built and before the load,
// so the counter sees nothing but the load.
TEST_P(TableFiles, ALoadFiresNoRowEventsAndStartsOnTheFirstRow)
{
    auto a = makeTable();
    fillSample(*a);
    const QByteArray bytes = save(*a, GetParam());
    auto b = makeTable();
    int events = 0;
    TableHooks &h = b->hooks();
    // One lambda serves all five record hooks and counts into the same variable, so a single call
    // from whichever hook makes the count differ from 0.
    h.beforeInsert = h.onNewRecord = h.afterInsert = h.beforePost = h.afterPost = [&](Table &) { ++events; };
    // The column hook takes the column number as a second argument, so it needs a lambda of its
    // own; it adds to the same counter.
    b->columnHooks(QStringLiteral("nome")).change = [&](Table &, int) { ++events; };
    b->setReadOnly(true);   // loads work on read-only tables
    load(*b, GetParam(), bytes);
    EXPECT_EQ(events, 0);
    // Record numbers start at 0, so this is the first row in the table's order.
    EXPECT_EQ(b->recNo(), 0);
    EXPECT_EQ(b->totalRowCount(), a->totalRowCount());
}

TEST_P(TableFiles, ADuplicateKeyInTheFileLeavesTheTableAsItWas)
{
    // This table has the same name and column but no unique key, which is how it can hold two rows
    // named "same" and write them to a file. The table that loads them has the key on nome and
    // must refuse.
    Table plain(QStringLiteral("t_files"), {textCol(QStringLiteral("nome"), 40)});
    plain.appendRows({{QStringLiteral("same")}, {QStringLiteral("same")}});
    const QByteArray bytes = save(plain, GetParam());
    auto b = makeTable();
    b->appendRows({{QStringLiteral("kept")}});
    // The refusal has to leave rows, current row and key lookup as they were, which the three
    // checks after it test one by one.
    EXPECT_THROW(load(*b, GetParam(), bytes), TableError);
    EXPECT_EQ(b->totalRowCount(), 1);
    EXPECT_EQ(b->text(QStringLiteral("nome")), QStringLiteral("kept"));
    EXPECT_NO_THROW(b->insertRecord({QStringLiteral("new")})) << "keys still consistent";
}

TEST_P(TableFiles, ColumnsAreMatchedByNameAndAForeignFieldIsNamed)
{
    // The file holds i before nome, so matching by position would put 7 into nome. The field extra
    // has no column in the loading table, and that alone must stop the load.
    Table other(QStringLiteral("t_files"), {intCol(QStringLiteral("i")), textCol(QStringLiteral("nome"), 40),
                                            textCol(QStringLiteral("extra"), 5)});
    other.appendRows({{7, QStringLiteral("n")}});
    auto b = makeTable();
    b->appendRows({{QStringLiteral("kept")}});
    // A try block is used because the message is examined as well as the type. FAIL ends the test
    // when the load goes through without throwing.
    try {
        load(*b, GetParam(), save(other, GetParam()));
        FAIL() << "foreign field accepted";
    } catch (const TableError &e) {
        // The message must name both the field and the table, so that a user can tell which file
        // does not fit which table.
        EXPECT_TRUE(e.message().contains(QStringLiteral("extra"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("t_files"))) << e.what();
    }
    EXPECT_EQ(b->totalRowCount(), 1);
    // a subset in another order loads; absent columns are null
    Table subset(QStringLiteral("x"), {intCol(QStringLiteral("i")), textCol(QStringLiteral("nome"), 40)});
    subset.appendRows({{7, QStringLiteral("n")}});
    // The table that wrote this file is called x and the one that loads it t_files, so the names
    // of the tables need not agree. The field order is again i, then nome.
    load(*b, GetParam(), save(subset, GetParam()));
    EXPECT_EQ(b->asInt(QStringLiteral("i")), 7);
    EXPECT_EQ(b->text(QStringLiteral("nome")), QStringLiteral("n"));
    EXPECT_TRUE(b->isNull(QStringLiteral("testo")));
    // a type that does not fit is refused
    Table typed(QStringLiteral("x"), {boolCol(QStringLiteral("i"))});
    typed.appendRows({{true}});
    EXPECT_THROW(load(*b, GetParam(), save(typed, GetParam())), TableError);
}

TEST_P(TableFiles, ValuesLongerThanTheCreatedWidthAreKeptWholeOnLoad)
{
    // The file comes from a column 100 wide and the loading column is 40 wide. The 60 characters
    // must arrive whole, so a load does not apply the width as a limit.
    Table wide(QStringLiteral("x"), {textCol(QStringLiteral("nome"), 100)});
    wide.appendRows({{QString(60, QLatin1Char('w'))}});
    auto b = makeTable();
    load(*b, GetParam(), save(wide, GetParam()));
    EXPECT_EQ(b->text(QStringLiteral("nome")).size(), 60);
}

// Writes and reads by path in a temporary directory, which QTemporaryDir removes when the test
// ends.
TEST_P(TableFiles, FilesAreWrittenWholeAndReadBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("t.cds"));
    auto a = makeTable();
    fillSample(*a);
    if (GetParam() == Format::Xml)
        a->saveToXmlFile(path);
    else
        a->saveToBinaryFile(path);
    auto b = makeTable();
    if (GetParam() == Format::Xml)
        b->loadFromXmlFile(path);
    else
        b->loadFromBinaryFile(path);
    EXPECT_EQ(dump(*b), dump(*a));
    // The parent directory does not exist, so neither writing nor reading can open the file. Both
    // must report this as a TableError and not as some other failure.
    const QString missing = dir.filePath(QStringLiteral("no/such/dir/t.cds"));
    EXPECT_THROW(GetParam() == Format::Xml ? a->saveToXmlFile(missing) : a->saveToBinaryFile(missing), TableError);
    EXPECT_THROW(GetParam() == Format::Xml ? b->loadFromXmlFile(missing) : b->loadFromBinaryFile(missing), TableError);
    // The listing takes in files only and must be exactly this one name, so a helper file left
    // behind by the successful save would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("t.cds")}) << "no temporary left";
}

// The generator gives readable suffixes, so a failing run is listed under /Xml or /Binary in place
// of an index.
INSTANTIATE_TEST_SUITE_P(Formats, TableFiles, ::testing::Values(Format::Xml, Format::Binary),
                         [](const auto &info) { return info.param == Format::Xml ? "Xml" : "Binary"; });

// The text starts at byte 0x00. XML 1.0 has no way to write most control characters, so this is
// asked of the binary form alone. A zero byte in the middle must not end the text.
TEST(TableBinary, EveryTextByteSurvives)
{
    Table t(QStringLiteral("t"), {memoCol(QStringLiteral("m")), textCol(QStringLiteral("s"), 300)});
    const QString all = allBytesText(0x00, 0xFF);
    t.appendRows({{all, all}});
    Table u(QStringLiteral("t"), {memoCol(QStringLiteral("m")), textCol(QStringLiteral("s"), 300)});
    u.loadFromBinary(t.saveToBinary());
    // Encoding the loaded memo gives 256 bytes again, one for each character, so a dropped or
    // doubled character shows in the size even before the texts are compared.
    EXPECT_EQ(encodeAnsi(u.text(QStringLiteral("m"))).size(), 256);
    EXPECT_EQ(u.text(QStringLiteral("m")), all);
    EXPECT_EQ(u.text(QStringLiteral("s")), all);
}

// Feeds damaged copies of one good file to a table that holds a single row, and expects a
// TableError and an unchanged dump after each of them.
TEST(TableBinary, TruncatedFlippedAndForeignFilesAreRefusedAndChangeNothing)
{
    auto a = makeTable();
    fillSample(*a);
    const QByteArray good = a->saveToBinary();
    auto b = makeTable();
    b->appendRows({{QStringLiteral("kept")}});
    const QStringList before = dump(*b);
    // True needs two things: the load threw a TableError and the dump is still the old one. A load
    // that succeeds gives false, and an exception of another type is not caught and fails the
    // test.
    auto refused = [&](const QByteArray &bytes) {
        try {
            b->loadFromBinary(bytes);
        } catch (const TableError &) {
            return dump(*b) == before;
        }
        return false;
    };
    // Lengths 0 to 64 are tried one by one, then every seventh: 63, 64, 71, 78. This covers the
    // start of the file closely without loading once for each byte of the rest.
    for (int n = 0; n < good.size(); n += (n < 64 ? 1 : 7))
        ASSERT_TRUE(refused(good.left(n))) << "truncated to " << n;
    // Flips a single bit at a time through the whole file, header included, so no byte may be left
    // that the reader ignores. ASSERT stops at the first accepted copy instead of repeating the
    // failure.
    for (int i = 0; i < good.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) {
            QByteArray bad = good;
            // The exclusive or changes exactly one bit: with bit 3, 0x41 becomes 0x49. The
            // operands are widened to int, hence the cast back to char.
            bad[i] = char(bad[i] ^ (1 << bit));
            ASSERT_TRUE(refused(bad)) << "byte " << i << " bit " << bit;
        }
    // One extra byte at the end is refused too, so the reader has to account for the full length
    // of its input.
    EXPECT_TRUE(refused(good + "x"));
    EXPECT_TRUE(refused(a->saveToXml()));
    EXPECT_TRUE(refused(QByteArray()));
    EXPECT_TRUE(refused(QByteArray(4096, '\0')));
    // Byte 8 lies in the header, ahead of the part the checksum is taken over, so the payload
    // still agrees with its checksum. The error has to come from looking at the version and say
    // so.
    QByteArray otherVersion = good;
    otherVersion[8] = 2;
    try {
        b->loadFromBinary(otherVersion);
        FAIL();
    } catch (const TableError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("version"))) << e.what();
    }
}

// Fixes the exact text of a packet: the type names, the order of attributes and the escaping. A
// change in the writer that other readers of the format would notice fails here.
TEST(TableXml, PacketLayoutAndEscapes)
{
    Table t(QStringLiteral("t"), {textCol(QStringLiteral("nome"), 40), memoCol(QStringLiteral("m")),
                                  smallIntCol(QStringLiteral("s")), intCol(QStringLiteral("i")),
                                  largeIntCol(QStringLiteral("l")), boolCol(QStringLiteral("b"))});
    // The values are picked for the writer's special cases: markup characters and a byte above
    // 0x7F in nome, CR, LF and tab in m, and a null in i.
    t.appendRows({{QString(QStringLiteral("a<b&c\"d") + QChar(0xA7)), QStringLiteral("x\r\ny\tz"), 1, QVariant(), qint64(3), true}});
    const QByteArray x = t.saveToXml();
    EXPECT_TRUE(x.startsWith("<?xml version=\"1.0\" standalone=\"yes\"?>"));
    // The string pieces join without blanks, so the packet must have none between these elements.
    // WIDTH belongs to the text column alone, and the memo differs from it by type bin.hex with
    // subtype Text.
    EXPECT_TRUE(x.contains("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                           "<FIELD attrname=\"nome\" fieldtype=\"string\" WIDTH=\"40\"/>"
                           "<FIELD attrname=\"m\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
                           "<FIELD attrname=\"s\" fieldtype=\"i2\"/>"
                           "<FIELD attrname=\"i\" fieldtype=\"i4\"/>"
                           "<FIELD attrname=\"l\" fieldtype=\"i8\"/>"
                           "<FIELD attrname=\"b\" fieldtype=\"boolean\"/>"
                           "</FIELDS><PARAMS/></METADATA><ROWDATA>"))
        << x.constData();
    // The null i has no attribute at all, which is how a reader tells it from 0. The section sign
    // stands as the single byte 0xA7, in keeping with a declaration that names no encoding.
    EXPECT_TRUE(x.contains("<ROW nome=\"a&lt;b&amp;c&quot;d\xA7\" m=\"x&#13;&#10;y&#9;z\" s=\"1\" l=\"3\" b=\"TRUE\"/>"))
        << x.constData();
    EXPECT_TRUE(x.contains("</ROWDATA></DATAPACKET>"));
}

TEST(TableXml, SingleByteAndUtf8PacketsLoad)
{
    Table t(QStringLiteral("t"), {textCol(QStringLiteral("nome"), 40), intCol(QStringLiteral("n"))});
    // bytes of the code page, no encoding declaration; an absent attribute is null
    const QByteArray ansi = "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
                            "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                            "<FIELD attrname=\"nome\" fieldtype=\"string\" WIDTH=\"40\"/>"
                            "<FIELD attrname=\"n\" fieldtype=\"i4\"/></FIELDS><PARAMS LCID=\"1033\"/></METADATA>"
                            "<ROWDATA><ROW nome=\"caf\xE9 \xA7\x80\x81\" n=\"5\" RowState=\"4\"/>\n"
                            "  <ROW nome='second'/>\n</ROWDATA></DATAPACKET>";
    // The packet also carries a PARAMS attribute, a RowState attribute that is no column, single
    // quotes and blanks between rows. The load has to get past all of them and find two rows.
    t.loadFromXml(ansi);
    ASSERT_EQ(t.recordCount(), 2);
    t.first();
    // 0xE9 and 0xA7 keep their numbers as characters, 0x80 becomes U+20AC by the code page, and
    // 0x81 is kept as U+0081.
    EXPECT_EQ(t.text(QStringLiteral("nome")),
              QStringLiteral("caf") + QChar(0xE9) + QLatin1Char(' ') + QChar(0xA7) + QChar(0x20AC) + QChar(0x81));
    EXPECT_EQ(t.asInt(QStringLiteral("n")), 5);
    t.next();
    EXPECT_TRUE(t.isNull(QStringLiteral("n")));
    // the same text as UTF-8 with a declaration
    const QByteArray utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                            "<FIELD attrname=\"nome\" fieldtype=\"string\" WIDTH=\"40\"/></FIELDS></METADATA>"
                            "<ROWDATA><ROW nome=\"caf\xC3\xA9 \xC2\xA7&#8364;\"/></ROWDATA></DATAPACKET>";
    // Here 0xC3 0xA9 is one character, U+00E9, because the declaration says UTF-8, and the
    // reference 8364 is decimal for U+20AC. The load leaves the table on its first row, so the
    // text can be read straight away.
    t.loadFromXml(utf8);
    EXPECT_EQ(t.text(QStringLiteral("nome")), QStringLiteral("caf") + QChar(0xE9) + QLatin1Char(' ') + QChar(0xA7) + QChar(0x20AC));
}

TEST(TableXml, MalformedPacketsAreRefusedAndChangeNothing)
{
    // The head stops inside the open ROWDATA element. With a row and the tail added it is a whole
    // packet, so a case can differ from a good one in its row alone; the head by itself serves as
    // the unterminated case.
    const QByteArray head = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                            "<FIELD attrname=\"nome\" fieldtype=\"string\" WIDTH=\"40\"/>"
                            "<FIELD attrname=\"n\" fieldtype=\"i4\"/></FIELDS></METADATA><ROWDATA>";
    const QByteArray tail = "</ROWDATA></DATAPACKET>";
    // The label is printed when a case fails. The out-of-range number does not fit 32 bits, the
    // huge reference lies beyond the last Unicode character, 1114111, and the nesting case turns
    // 100 characters into 100 A elements that are not closed.
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"not xml", "hello"},
        {"other root", "<ROOT/>"},
        {"unterminated", head},
        {"unterminated declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"" + head + tail},
        {"bad entity", head + "<ROW nome=\"&bogus;\"/>" + tail},
        {"bad number", head + "<ROW n=\"12x\"/>" + tail},
        {"number out of range", head + "<ROW n=\"99999999999\"/>" + tail},
        {"unquoted attribute", head + "<ROW nome=x/>" + tail},
        {"repeated attribute", head + "<ROW nome=\"a\" nome=\"b\"/>" + tail},
        {"mismatched end", head + "<ROW></ROWX>" + tail},
        {"less-than in value", head + "<ROW nome=\"a<b\"/>" + tail},
        {"rows before fields", "<DATAPACKET><ROWDATA><ROW nome=\"a\"/></ROWDATA></DATAPACKET>"},
        {"unknown field", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"zz\" fieldtype=\"i4\"/></FIELDS>"
                          "</METADATA><ROWDATA/></DATAPACKET>"},
        {"field without type", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"n\"/></FIELDS>"
                               "</METADATA><ROWDATA/></DATAPACKET>"},
        {"junk after end", head + tail + "<X/>"},
        {"doctype with subset", "<!DOCTYPE x [<!ENTITY a \"b\">]>" + head + tail},
        {"huge reference", head + "<ROW nome=\"&#99999999;\"/>" + tail},
        {"deep nesting", head + QByteArray(100, '<').replace("<", "<A>") + tail},
    };
    Table t(QStringLiteral("t"), {textCol(QStringLiteral("nome"), 40), intCol(QStringLiteral("n"))});
    t.appendRows({{QStringLiteral("kept"), 1}});
    // The same table goes through all cases, so a row lost or changed in one of them also shows in
    // those that follow.
    for (const auto &c : cases) {
        EXPECT_THROW(t.loadFromXml(c.second), TableError) << c.first;
        EXPECT_EQ(t.totalRowCount(), 1) << c.first;
        EXPECT_EQ(t.text(QStringLiteral("nome")), QStringLiteral("kept")) << c.first;
    }
    // comments, blanks and end tags instead of self-closing tags are fine
    t.loadFromXml("<?xml version=\"1.0\"?>\n<!-- cache -->\n" + head + "<ROW nome=\"a\" n=\"-3\"></ROW>\n" + tail + "\n");
    // The earlier row is gone and the sign was read as part of the number, while "12x" was refused
    // above.
    EXPECT_EQ(t.asInt(QStringLiteral("n")), -3);
}
