#include <gtest/gtest.h>

#include "platform/digest.h"
#include "platform/file_util.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

using namespace kv;

TEST(Digest, KnownVectors)
{
    // RFC 1321 test suite, written upper case.
    struct Case { QByteArray in; const char *hex; };
    const Case cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(md5Hex(c.in), QString::fromLatin1(c.hex)) << c.in.constData();
}

// Every length around the 64-byte blocks and the 56-byte padding limit, and
// a long text, against Qt's own MD5 as the reference.
TEST(Digest, AgreesWithTheReferenceAtEveryBlockBoundary)
{
    auto reference = [](const QByteArray &b) {
        return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex().toUpper());
    };
    QByteArray bytes;
    for (int n = 0; n <= 200; ++n) {
        EXPECT_EQ(md5Hex(bytes), reference(bytes)) << "length " << n;
        bytes.append(char(n * 37 + 11));
    }
    QByteArray big(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < big.size(); ++i)
        big[i] = char((i * 2654435761u) >> 13);
    EXPECT_EQ(md5Hex(big), reference(big));
}

TEST(Digest, OfFileMatchesTheBytesAndHighBytesCount)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.prg");
    // Big enough to be read in several chunks.
    QByteArray bytes;
    for (int i = 0; i < 100000; ++i)
        bytes.append(static_cast<char>(i * 7));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    EXPECT_EQ(md5OfFile(path), md5Hex(bytes));
    EXPECT_EQ(md5OfFile(path).size(), 32);
    // Longer than one read of the file, not a whole number of reads.
    bytes = bytes.repeated(7) + "tail";
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    EXPECT_EQ(md5OfFile(path), md5Hex(bytes));
    EXPECT_NE(md5Hex("x\xA7"), md5Hex("x\xA8"));
}

TEST(Digest, MissingOrUnreadableFileIsAnError)
{
    QTemporaryDir dir;
    EXPECT_THROW(md5OfFile(dir.filePath("none.prg")), FileError);
    EXPECT_THROW(md5OfFile(dir.path()), FileError);
    try {
        md5OfFile(dir.filePath("none.prg"));
    } catch (const FileError &e) {
        EXPECT_TRUE(e.message().contains("none.prg"));
    }
}
