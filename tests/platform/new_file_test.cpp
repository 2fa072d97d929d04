// A file that must not exist yet (a backup) is written whole and takes its
// name only when no file has it: of many writers of one name exactly one
// succeeds, and the others neither replace its bytes nor leave files behind.
#include <gtest/gtest.h>

#include "platform/file_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace kv;

TEST(WriteNewFile, TakesAFreeNameOnlyAndNeverReplaces)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p_2024.prg.q7bak"));
    QString why;
    bool taken = true;
    ASSERT_TRUE(writeNewFile(path, "first\r\n", &why, &taken)) << why.toStdString();
    EXPECT_FALSE(taken);
    EXPECT_FALSE(writeNewFile(path, "second\r\n", &why, &taken));
    EXPECT_TRUE(taken);
    EXPECT_EQ(why, QStringLiteral("File exists"));
    EXPECT_EQ(readFileBytes(path), QByteArray("first\r\n"));
    // A link in the name's place is not followed: the name is taken.
    const QString link = dir.filePath(QStringLiteral("link.q7bak"));
    ASSERT_TRUE(QFile::link(path, link));
    EXPECT_FALSE(writeNewFile(link, "third\r\n", &why, &taken));
    EXPECT_TRUE(taken);
    EXPECT_EQ(readFileBytes(path), QByteArray("first\r\n"));
    // A write that fails for another reason is not "taken".
    EXPECT_FALSE(writeNewFile(dir.filePath(QStringLiteral("missing/x")), "x", &why, &taken));
    EXPECT_FALSE(taken);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

TEST(WriteNewFile, OfEightWritersOfOneNameOneWins)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("same.prg.q7bak"));
    std::atomic<int> won{0}, lost{0};
    std::vector<std::thread> writers;
    std::vector<QByteArray> contents;
    for (int i = 0; i < 8; ++i)
        contents.push_back(QByteArray(20000 + i, char('a' + i)));
    for (int i = 0; i < 8; ++i) {
        writers.emplace_back([&, i] {
            bool taken = false;
            if (writeNewFile(path, contents[size_t(i)], nullptr, &taken))
                ++won;
            else if (taken)
                ++lost;
        });
    }
    for (std::thread &t : writers)
        t.join();
    EXPECT_EQ(won.load(), 1);
    EXPECT_EQ(lost.load(), 7);
    const QByteArray kept = readFileBytes(path);
    EXPECT_NE(std::find(contents.begin(), contents.end(), kept), contents.end()) << "a whole file of one writer";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList({"same.prg.q7bak"}));
}
