/*
 * Exercises the text helpers in four groups: conversion between single-byte text and QString,
 * blank trimming, line-end normalisation and line splitting. Most tests feed literal inputs or a
 * small case table and compare with literal results. The last test instead builds pseudo-random
 * input and uses the helpers on one byte or one character at a time as the reference for the
 * whole-buffer calls. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "platform/text.h"

using namespace kv;

TEST(AnsiCodec, EveryByteRoundTripsAsOneCharacter)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = decodeAnsi(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(encodeAnsi(text), all);
    EXPECT_TRUE(isAnsiEncodable(text));
    // Distinct bytes give distinct characters.
    QSet<QChar> seen;
    for (QChar c : text)
        seen.insert(c);
    EXPECT_EQ(seen.size(), 256);
}

TEST(AnsiCodec, HighControlRangeMapping)
{
    struct Case { unsigned char byte; char16_t code; };
    const Case cases[] = {
        {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x85, 0x2026},
        {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F},
        {0x90, 0x0090}, {0x91, 0x2018}, {0x96, 0x2013}, {0x99, 0x2122},
        {0x9C, 0x0153}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0x7F, 0x007F},
        {0xA0, 0x00A0}, {0xA7, 0x00A7}, {0xFF, 0x00FF},
    };
    for (const Case &c : cases) {
        const QByteArray b(1, static_cast<char>(c.byte));
        const QString s = decodeAnsi(b);
        ASSERT_EQ(s.size(), 1);
        EXPECT_EQ(s.at(0).unicode(), c.code) << int(c.byte);
        EXPECT_EQ(encodeAnsi(QString(QChar(c.code))), b) << int(c.byte);
    }
    // The mark characters equal what these bytes decode to, so text holding them survives an
    // encode and decode: 0x81 becomes U+0081 and goes back to 0x81.
    EXPECT_EQ(kFieldSepMark, decodeAnsi("\x81").at(0));
    EXPECT_EQ(kIoRefMark, decodeAnsi("\x8F").at(0));
    EXPECT_EQ(kIoSepMark, decodeAnsi("\x90").at(0));
    EXPECT_EQ(kSection, decodeAnsi("\xA7").at(0));
}

TEST(AnsiCodec, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // C1 controls that Windows-1252 assigns to other characters have no byte.
    const QString c1 = QString(QChar(0x80)) + QChar(0x85) + QChar(0x9F);
    EXPECT_EQ(encodeAnsi(c1), QByteArray("???"));
    EXPECT_FALSE(isAnsiEncodable(c1));
    const QString mixed = QStringLiteral("a") + QChar(0x0416) + QStringLiteral("b");
    EXPECT_EQ(encodeAnsi(mixed), QByteArray("a?b"));
    EXPECT_FALSE(isAnsiEncodable(mixed));
    // A character beyond the BMP is one character, one '?'.
    const QString emoji = QString::fromUcs4(U"x\U0001F600y");
    // QString holds U+1F600 as two UTF-16 units, so the text has four units but three characters
    // and must give three bytes.
    EXPECT_EQ(encodeAnsi(emoji), QByteArray("x?y"));
    EXPECT_EQ(encodeAnsi(QString()), QByteArray());
    EXPECT_EQ(decodeAnsi(QByteArray()), QString());
}

TEST(TrimBlanks, OnlyCharactersUpToSpaceAreBlanks)
{
    const QString nbsp(QChar(0xA0));
    const QString nel(QChar(0x85));
    struct Case { QString in, both, left, right; };
    // The no-break space (0xA0) and U+0085 lie above the space character, so they stay, where
    // QString::trimmed would remove both. A plain space outside them is still trimmed.
    const Case cases[] = {
        {"  ab  ", "ab", "ab  ", "  ab"},
        {"\t\r\n\x01 ab\x1f", "ab", "ab\x1f", "\t\r\n\x01 ab"},
        {"", "", "", ""},
        {"   ", "", "", ""},
        {nbsp + "a" + nbsp, nbsp + "a" + nbsp, nbsp + "a" + nbsp, nbsp + "a" + nbsp},
        {" " + nel + "a" + nel + " ", nel + "a" + nel, nel + "a" + nel + " ", " " + nel + "a" + nel},
        {"a b", "a b", "a b", "a b"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(trimBlanks(c.in), c.both) << c.in.toStdString();
        EXPECT_EQ(trimLeftBlanks(c.in), c.left) << c.in.toStdString();
        EXPECT_EQ(trimRightBlanks(c.in), c.right) << c.in.toStdString();
    }
}

TEST(LineEnds, ToCrLfNormalisesEveryKind)
{
    EXPECT_EQ(toCrLf("a\nb\rc\r\nd"), QString("a\r\nb\r\nc\r\nd"));
    EXPECT_EQ(toCrLf("\n\n"), QString("\r\n\r\n"));
    // The first CR has no LF after it and counts alone, the second pairs with the LF: two line
    // ends, not three.
    EXPECT_EQ(toCrLf("\r\r\n"), QString("\r\n\r\n"));
    EXPECT_EQ(toCrLf("\n\r"), QString("\r\n\r\n"));
    EXPECT_EQ(toCrLf("x"), QString("x"));
    // Normalising twice must not double the CRs already written.
    EXPECT_EQ(toCrLf(toCrLf("a\nb\r")), QString("a\r\nb\r\n"));
}

TEST(LineEnds, SplitLines)
{
    EXPECT_EQ(splitLines(""), QStringList());
    EXPECT_EQ(splitLines("a"), QStringList({"a"}));
    EXPECT_EQ(splitLines("a\r\n"), QStringList({"a"}));
    EXPECT_EQ(splitLines("a\r\nb\nc\rd"), QStringList({"a", "b", "c", "d"}));
    // A line end closes a line and opens none after it, so two line ends give two lines, the
    // second empty.
    EXPECT_EQ(splitLines("a\r\n\r\n"), QStringList({"a", ""}));
    EXPECT_EQ(splitLines("\n"), QStringList({""}));
    EXPECT_EQ(splitLines("\n\r"), QStringList({"", ""}));
    EXPECT_EQ(splitLines("a\r\n\nb"), QStringList({"a", "", "b"}));
}

// Random bytes heavy in line ends and high bytes, of every length across the
// sixteen-byte steps of the fast paths: the one-pass decoding with line ends
// made CR LF gives what decoding and then normalising gives, and text of the
// code page (with a character outside it now and then) encodes byte for
// byte as the one-character-at-a-time rule says.
TEST(AnsiCodec, FastPathsAgreeWithTheCharacterRules)
{
    quint32 seed = 7;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped before the callers take remainders.
        return seed >> 8;
    };
    const char pick[] = {'\r', '\n', 'a', 'Z', ' ', '\x81', '\x9F', '\xA7', '\x7F', '\x80', '\xFF', ';'};
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 79, which covers empty input and tails of 0 to 15 bytes after up
        // to four sixteen-byte steps.
        const int len = int(next() % 80);
        QByteArray bytes;
        for (int k = 0; k < len; ++k)
            bytes.append(next() % 3 ? pick[next() % sizeof(pick)] : char(next() % 256));
        const QString decoded = decodeAnsi(bytes);
        ASSERT_EQ(decoded.size(), bytes.size());
        for (int k = 0; k < len; ++k)
            ASSERT_EQ(decoded.at(k), decodeAnsi(bytes.mid(k, 1)).at(0));
        ASSERT_EQ(decodeAnsiToCrLf(bytes), toCrLf(decoded)) << bytes.toHex().toStdString();
        ASSERT_EQ(encodeAnsi(decoded), bytes);

        QString text = decoded;
        if (len > 0 && next() % 2)
            text[int(next() % len)] = QChar(0x4E2D);   // no byte in the code page
        // The reference is built per UTF-16 unit, which is right here because U+4E2D and the
        // decoded characters take one unit apiece.
        QByteArray want;
        for (QChar c : text)
            want += encodeAnsi(QString(c));
        ASSERT_EQ(encodeAnsi(text), want);
    }
}
