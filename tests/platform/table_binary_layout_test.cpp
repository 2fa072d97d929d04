// Table engine: the binary table file, byte for byte as its layout says.
#include <gtest/gtest.h>

#include "platform/table.h"
#include "platform/table_files.h"
#include "platform/text.h"

#include <QtEndian>

using namespace kv;

namespace {

// Builds the expected bytes by hand. Each method appends to b and returns the builder, so a chain
// of calls reads in the order of the file.
struct Bytes {
    QByteArray b;
    Bytes &raw(const QByteArray &x) { b += x; return *this; }
    Bytes &u8(quint8 v) { b.append(char(v)); return *this; }
    // T is given at the call because it fixes how many bytes are written: le<quint16>(quint16(-2))
    // appends FE FF.
    template <typename T> Bytes &le(T v)
    {
        char buf[sizeof(T)];
        qToLittleEndian(v, buf);
        b.append(buf, sizeof(T));
        return *this;
    }
    // Seven fixed bytes and then the name: type, four of width, two of name length. The length
    // counts bytes, and no terminator follows.
    Bytes &column(ColumnType t, quint32 width, const QByteArray &name)
    {
        return u8(quint8(t)).le<quint32>(width).le<quint16>(quint16(name.size())).raw(name);
    }
    // An empty text is just four zero bytes, so null and empty come out the same.
    Bytes &text(const QByteArray &x) { return le<quint32>(quint32(x.size())).raw(x); }
};

} // namespace

TEST(TableBinary, FileLayoutIsExactInRowOrderWithoutCalculatedColumns)
{
    const QVector<ColumnDef> cols{
        textCol(QStringLiteral("nome"), 10), memoCol(QStringLiteral("m")), smallIntCol(QStringLiteral("s")),
        intCol(QStringLiteral("i")), largeIntCol(QStringLiteral("l")), boolCol(QStringLiteral("b")),
        calcCol(QStringLiteral("calc"), 10, [](const Table &, int) { return QVariant(1); })};
    Table t(QStringLiteral("t_layout"), cols);
    t.setOrder({QStringLiteral("nome")});
    // The length is explicit and the first letter is z, which puts this row last. The bytes above
    // 7F must survive decodeAnsi and the save unchanged.
    t.open();
    // Inserted out of order: the file lists rows in the table's order.
    const QByteArray high("z\x7F\x81\x8F\x90\xA7\x80\xFF", 8);
    t.appendRows({
        {decodeAnsi(high), QStringLiteral("line\r\n"), -2, 70000, qint64(1) << 40, true},
        {QStringLiteral("a"), QVariant(), QVariant(), QVariant(), QVariant(), false},
        {QStringLiteral("b")},
    });

    Bytes p;
    // Six columns, not seven: the calculated one is not stored.
    p.le<quint32>(6)
        .column(ColumnType::Text, 10, "nome")
        .column(ColumnType::Memo, 0, "m")
        .column(ColumnType::Int16, 0, "s")
        .column(ColumnType::Int32, 0, "i")
        .column(ColumnType::Int64, 0, "l")
        .column(ColumnType::Bool, 0, "b")
        .le<quint32>(3);
    // Values go column by column, each column in row order a, b, high.
    p.text("a").text("b").text(high);
    p.text("").text("").text("line\r\n");
    // A number has a presence byte before it, and a null still takes its full width in zeros.
    p.u8(0).le<quint16>(0).u8(0).le<quint16>(0).u8(1).le<quint16>(quint16(-2));
    p.u8(0).le<quint32>(0).u8(0).le<quint32>(0).u8(1).le<quint32>(70000);
    p.u8(0).le<quint64>(0).u8(0).le<quint64>(0).u8(1).le<quint64>(quint64(1) << 40);
    // Booleans need one byte for three states: 0 null, 1 false, 2 true.
    p.u8(1).u8(0).u8(2);

    Bytes file;
    // The header takes 8 + 4 + 4 + 8 + 8 = 32 bytes. The length and the checksum cover only what
    // follows it.
    file.raw(QByteArray("KVTB\r\n\x1A\n", 8)).le<quint32>(1).le<quint32>(0).le<quint64>(quint64(p.b.size()))
        .le<quint64>(tablefiles::binaryChecksum(p.b.constData(), p.b.size()))
        .raw(p.b);
    const QByteArray saved = t.saveToBinary();
    ASSERT_EQ(saved.size(), file.b.size());
    EXPECT_EQ(saved.toHex(' '), file.b.toHex(' '));

    Table u(QStringLiteral("t_layout"), cols);
    u.open();
    u.loadFromBinary(saved);
    // u has no order set, so it must keep the rows as the file lists them.
    EXPECT_EQ(u.saveToBinary(), saved);

    // An empty table: the column list and no rows.
    Table e(QStringLiteral("t_layout"), cols);
    e.open();
    const QByteArray empty = e.saveToBinary();
    EXPECT_EQ(empty.size(), 32 + 4 + 6 * 7 + 9 + 4);   // 9: the bytes of the six names
}

TEST(TableBinary, ColumnNamesAreWrittenInUtf8WhateverTheirCharacters)
{
    // Plain ASCII names, a name of code-page letters and one beyond the code
    // page, side by side: each as its UTF-8 bytes, and read back by name.
    const QString accented = QStringLiteral("citt") + QChar(0xE0);
    // U+20AC takes three bytes in UTF-8, so this name of three characters is written with length
    // 5.
    const QString beyond = QStringLiteral("k") + QChar(0x20AC) + QStringLiteral("x");
    const QVector<ColumnDef> cols{textCol(QStringLiteral("nome"), 10), intCol(accented), textCol(beyond, 5),
                                  intCol(QStringLiteral("n"))};
    Table t(QStringLiteral("t_names"), cols);
    t.open();
    t.appendRows({{QStringLiteral("a"), 7, QStringLiteral("b"), 1}});

    Bytes p;
    p.le<quint32>(4)
        .column(ColumnType::Text, 10, "nome")
        .column(ColumnType::Int32, 0, "citt\xC3\xA0")
        .column(ColumnType::Text, 5, "k\xE2\x82\xACx")
        .column(ColumnType::Int32, 0, "n")
        .le<quint32>(1);
    p.text("a").u8(1).le<quint32>(7).text("b").u8(1).le<quint32>(1);
    const QByteArray saved = t.saveToBinary();
    // The next check skips the 32 header bytes and compares only the payload.
    ASSERT_GE(saved.size(), 32);
    EXPECT_EQ(saved.mid(32).toHex(' '), p.b.toHex(' '));

    Table u(QStringLiteral("t_names"), cols);
    u.open();
    u.loadFromBinary(saved);
    EXPECT_EQ(u.rowValue(u.allRowsInOrder().front(), 1).toInt(), 7);
    EXPECT_EQ(u.saveToBinary(), saved);
}
