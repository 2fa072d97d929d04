// Whole-file writes of the platform layer on a really full file system:
// scripts and backups (writeFileAtomic), caches and working copies
// (writeFileReplacing), table files and the INI file. A write the disk cannot
// hold fails naming the file and the system's reason and leaves the old file
// byte for byte; nothing short or empty ever takes its name.
#include <gtest/gtest.h>

#include "support/full_disk.h"

#include "platform/file_util.h"
#include "platform/ini_file.h"
#include "platform/table.h"

#include <QDir>
#include <QFile>

#include <functional>

using namespace kv;
using kvtest::FullDisk;
using kvtest::snapshot;

namespace {


QByteArray filled(qsizetype size, char c)
{
    QByteArray b(size, c);
    for (qsizetype i = 78; i < size; i += 80) {
        b[i] = '\r';
        b[i + 1] = '\n';
    }
    return b;
}

// One kind of write: writes about `size` new bytes to path (a file that
// exists with its old bytes) and gives the error text, empty on success.
struct WriteKind {
    const char *name;
    std::function<QString(const QString &path, qsizetype size)> write;
};

template <class F>
QString errorOf(F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

std::unique_ptr<Table> memoTable(qsizetype size)
{
    auto t = std::make_unique<Table>(QStringLiteral("t_cache"), QVector<ColumnDef>{memoCol(QStringLiteral("testo"))});
    t->open();
    t->appendRows({{QString::fromLatin1(filled(size, 't'))}});
    return t;
}

const WriteKind kKinds[] = {
    {"script (atomic)", [](const QString &p, qsizetype n) { return errorOf([&] { writeFileAtomic(p, filled(n, 's')); }); }},
    {"cache (replacing)", [](const QString &p, qsizetype n) { return errorOf([&] { writeFileReplacing(p, filled(n, 'c')); }); }},
    {"table file (binary)", [](const QString &p, qsizetype n) { return errorOf([&] { memoTable(n)->saveToBinaryFile(p); }); }},
    {"table file (XML)", [](const QString &p, qsizetype n) { return errorOf([&] { memoTable(n)->saveToXmlFile(p); }); }},
    {"INI file", [](const QString &p, qsizetype n) {
         return errorOf([&] {
             IniFile ini(p);
             ini.writeString(QStringLiteral("app"), QStringLiteral("title"), QString::fromLatin1(QByteArray(n, 'i')));
         });
     }},
};

// Where the disk fills: the bytes left free and the size of the new file.
// Every new file here but the last is smaller than a 16 KB write buffer, so
// a buffered writer would only meet the full disk on its last flush.
struct Fill {
    long long freeBytes;
    qsizetype newSize;
};
const Fill kFills[] = {{0, 100}, {4096, 6000}, {8192, 12000}, {16384, 40000}};

const QByteArray kOld = "[app]\r\ntitle=\"old\"\r\n" + QByteArray(4000, 'o') + "\r\n";

} // namespace

TEST(FullDisk, EveryWriteFailsNamingTheFileAndLeavesTheOldOne)
{
    for (const WriteKind &kind : kKinds) {
        for (const Fill &fill : kFills) {
            SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(fill.freeBytes) + " bytes free, "
                         + std::to_string(fill.newSize) + " to write");
            FullDisk disk;
            KV_REQUIRE_FULL_DISK(disk);
            const QString path = disk.path() + QStringLiteral("kept.file");
            writeFileAtomic(path, kOld);
            ASSERT_TRUE(disk.leaveFree(fill.freeBytes)) << disk.freeNow();
            const auto before = snapshot(disk.path());

            const QString error = kind.write(path, fill.newSize);
            EXPECT_TRUE(error.contains(path)) << error.toStdString();
            EXPECT_TRUE(error.contains(QLatin1String("No space left on device"))) << error.toStdString();
            EXPECT_EQ(snapshot(disk.path()), before);
        }
    }
}

TEST(FullDisk, TheSameWritesGoThroughWhereTheyFit)
{
    // The control: one page more than each write needs is enough.
    for (const WriteKind &kind : kKinds) {
        SCOPED_TRACE(kind.name);
        FullDisk disk;
        KV_REQUIRE_FULL_DISK(disk);
        const QString path = disk.path() + QStringLiteral("kept.file");
        writeFileAtomic(path, kOld);
        ASSERT_TRUE(disk.leaveFree(64 * 1024));
        EXPECT_EQ(kind.write(path, 12000), QString());
        const auto after = snapshot(disk.path());
        ASSERT_EQ(after.size(), 1u);
        EXPECT_NE(after.begin()->second, kvtest::fileSummary(kOld));
    }
}

TEST(FullDisk, ANewFileThatDoesNotFitIsNotLeftBehind)
{
    FullDisk disk;
    KV_REQUIRE_FULL_DISK(disk);
    ASSERT_TRUE(disk.leaveFree(4096));
    QString why;
    EXPECT_FALSE(writeWholeFile(disk.path() + QStringLiteral("new.prg"), filled(9000, 'n'), FileSync::ToDisk, &why));
    EXPECT_EQ(why, QStringLiteral("No space left on device"));
    EXPECT_TRUE(snapshot(disk.path()).empty());
    // The space the failed write took is given back.
    EXPECT_EQ(disk.freeNow(), 4096);
}
