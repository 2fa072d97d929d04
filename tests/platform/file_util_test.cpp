/*
 * Runs the file helpers against real files in temporary folders, from path joining and name checks
 * to writes, searches, file lists, whole folders and the private temporary folder. Tests prepare
 * files with put(), read them back with get(), and use entries() to show that no temporary file
 * was left behind. Failures are provoked for real, with a file size limit, folder permissions or a
 * folder in the way. Some tests change the state of the whole process (the size limit, a signal
 * handler, TMPDIR) and must put it back before they end. The code needs a Unix system, and a file
 * system that tells upper from lower case.
 */
#include <gtest/gtest.h>

#include "platform/file_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kv;

namespace {

// A failed ASSERT_TRUE leaves only this function, not the test that called it. The file is closed,
// and so written out, when f goes out of scope.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// The marker keeps a file that cannot be opened apart from an empty one, which several tests
// expect.
QByteArray get(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// Hidden entries are listed too, so that a leftover temporary with a leading dot would be noticed.
// Sorting by name lets the tests compare whole lists.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(FileUtil, PathJoining)
{
    // Empty stays empty: a slash added here would turn "the current folder" into the root folder.
    EXPECT_EQ(ensureTrailingSlash(""), "");
    EXPECT_EQ(ensureTrailingSlash("/a"), "/a/");
    EXPECT_EQ(ensureTrailingSlash("/a/"), "/a/");
    EXPECT_EQ(joinPath("/h/prgs/", "x.prg"), "/h/prgs/x.prg");
    EXPECT_EQ(joinPath("/h/prgs", "x.prg"), "/h/prgs/x.prg");
    // A slash on both sides still gives one slash, and an empty folder, as in the next line, adds
    // none.
    EXPECT_EQ(joinPath("/h/prgs/", "/x.prg"), "/h/prgs/x.prg");
    EXPECT_EQ(joinPath("", "x.prg"), "x.prg");
    EXPECT_EQ(joinPath("/h/prgs/", "__source__/", "p"), "/h/prgs/__source__/p");
}

TEST(FileUtil, AtomicWriteReplacesTheWholeFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.prg");
    writeFileAtomic(path, "first\r\n");
    EXPECT_EQ(get(path), QByteArray("first\r\n"));
    writeFileAtomic(path, "2");
    EXPECT_EQ(get(path), QByteArray("2"));
    // Empty content is a valid write and must leave an empty file, not the old bytes.
    writeFileAtomic(path, QByteArray());
    EXPECT_EQ(get(path), QByteArray());
    EXPECT_EQ(entries(dir.path()), QStringList({"a.prg"}));
    EXPECT_EQ(readFileBytes(path), QByteArray());
}

TEST(FileUtil, FailedAtomicWriteLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.prg");
    const QByteArray old = "old content\r\n";
    put(path, old);

    // The write itself fails half way: the file size limit stops it.
    {
        struct rlimit saved {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // By default SIGXFSZ ends the process when a write passes the size limit. Once it is
        // ignored, the write returns an error, which can become a FileError.
        auto prevSig = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Only the soft limit is lowered, since an ordinary user could not raise the hard limit
        // again. The 1 MiB written below is far beyond 4096 bytes.
        small.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        bool threw = false;
        QString message;
        try {
            writeFileAtomic(path, QByteArray(1 << 20, 'x'));
        } catch (const FileError &e) {
            threw = true;
            message = e.message();
        }
        // The limit applies to every file the process writes, so it is lifted before the
        // expectations, which may themselves write a report. That is why the catch block only
        // takes notes.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, prevSig);
        EXPECT_TRUE(threw);
        EXPECT_TRUE(message.contains("keep.prg")) << message.toStdString();
    }
    EXPECT_EQ(get(path), old);
    EXPECT_EQ(entries(dir.path()), QStringList({"keep.prg"}));

    // A target that is a folder, and a folder that does not exist.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("sub.prg")));
    EXPECT_THROW(writeFileAtomic(dir.filePath("sub.prg"), "x"), FileError);
    EXPECT_THROW(writeFileAtomic(dir.filePath("none/x.prg"), "x"), FileError);
    EXPECT_TRUE(QFileInfo(dir.filePath("sub.prg")).isDir());
}

// Writes staged together: nothing takes its name before publish, a write
// dropped unpublished leaves its target and no temporary, a published one
// keeps the permissions of the file it replaces, and one that cannot be
// staged is named.
TEST(FileUtil, StagedWritesTakeTheirNamesOnlyWhenPublished)
{
    QTemporaryDir dir;
    const QString kept = dir.filePath("kept.prg"), dropped = dir.filePath("dropped.prf");
    put(kept, "old kept");
    put(dropped, "old dropped");
    ASSERT_TRUE(QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    {
        // Nothing is published yet, so the folder holds the two old files and three temporaries, 5
        // entries in all; new.prg does not exist under its name.
        StagedWrite a(kept, "new kept"), b(dropped, "new dropped"), c(dir.filePath("new.prg"), "made");
        EXPECT_EQ(get(kept), QByteArray("old kept"));
        EXPECT_EQ(entries(dir.path()).size(), 5);
        a.flush();
        b.flush();
        // c is published without a flush() of its own, so that call is not required first. b is
        // flushed but never published, and its target stays as it was.
        a.publish();
        c.publish();
        EXPECT_EQ(get(dropped), QByteArray("old dropped"));
    }
    EXPECT_EQ(get(kept), QByteArray("new kept"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &st), 0);
    // 0640 is the owner's read and write plus the group's read, as set above. The mask 07777 also
    // covers the setuid, setgid and sticky bits, so none of these may appear.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(get(dropped), QByteArray("old dropped"));
    EXPECT_EQ(get(dir.filePath("new.prg")), QByteArray("made"));
    EXPECT_EQ(entries(dir.path()), QStringList({"dropped.prf", "kept.prg", "new.prg"}));

    ASSERT_TRUE(QDir().mkpath(dir.filePath("sub.prg")));
    // Both must fail in the constructor, before anything could be published: the first target is a
    // folder, the second lies in a folder that does not exist.
    for (const QString &bad : {dir.filePath("sub.prg"), dir.filePath("none/x.prg")}) {
        try {
            StagedWrite w(bad, "x");
            ADD_FAILURE() << "staged " << bad.toStdString();
        } catch (const FileError &e) {
            EXPECT_TRUE(e.message().contains(bad)) << e.what();
        }
    }
    EXPECT_EQ(entries(dir.path()), QStringList({"dropped.prf", "kept.prg", "new.prg", "sub.prg"}));
}

// The writer of files that are made again when lost (caches, working copies):
// whole files renamed into place, the old file's permissions kept, a failure
// named and the old file left whole.
TEST(FileUtil, ReplacingWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.cache");
    writeFileReplacing(path, "one");
    EXPECT_EQ(get(path), QByteArray("one"));
    // Only the owner's bits are checked, because those of group and others can depend on the umask
    // of the user who runs the test.
    const auto fresh = QFileInfo(path).permissions();
    EXPECT_TRUE(fresh & QFileDevice::ReadOwner);
    EXPECT_TRUE(fresh & QFileDevice::WriteOwner);

    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    writeFileReplacing(path, QByteArray(100000, 'z'));
    EXPECT_EQ(get(path), QByteArray(100000, 'z'));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(dir.path()), QStringList({"t.cache"}));

    QString why;
    // The variant that does not throw: it returns false and puts the reason into the string.
    EXPECT_FALSE(replaceFile(dir.filePath("none/x.cache"), "x", &why));
    EXPECT_FALSE(why.isEmpty());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("sub")));
    // A file inside makes the folder one that a plain rename or rmdir could not replace.
    put(dir.filePath("sub/inner"), "i");
    try {
        writeFileReplacing(dir.filePath("sub"), "x");
        ADD_FAILURE() << "a folder in the way was replaced";
    } catch (const FileError &e) {
        EXPECT_TRUE(e.message().contains("sub")) << e.message().toStdString();
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("sub")).isDir());
    EXPECT_EQ(get(path), QByteArray(100000, 'z'));
    EXPECT_EQ(entries(dir.path()), QStringList({"sub", "t.cache"}));
}

TEST(FileUtil, FailedAtomicWriteInAReadOnlyFolder)
{
    // Root may write in spite of the permission bits, so the expected failure would not come.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    QTemporaryDir dir;
    const QString folder = dir.filePath("ro");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/keep.prg";
    put(path, "old");
    // 0500 lets the owner list and enter the folder but not create or rename in it. The old file
    // itself is still writable, so the write must fail on the folder. The mode goes back to 0700
    // afterwards, or QTemporaryDir could not remove the contents.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
    EXPECT_THROW(writeFileAtomic(path, "new"), FileError);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    EXPECT_EQ(get(path), QByteArray("old"));
}

TEST(FileUtil, ReadFileBytesFailsLoudly)
{
    QTemporaryDir dir;
    EXPECT_THROW(readFileBytes(dir.filePath("missing")), FileError);
    EXPECT_THROW(readFileBytes(dir.path()), FileError);
    // The length is given because the literal starts with a zero byte; without it the array would
    // be empty.
    put(dir.filePath("b"), QByteArray("\x00\xA7\xFF", 3));
    EXPECT_EQ(readFileBytes(dir.filePath("b")), QByteArray("\x00\xA7\xFF", 3));
}

TEST(FileUtil, FindFileCaseInsensitive)
{
    QTemporaryDir dir;
    // The pairs that differ only in case need a case-sensitive file system; elsewhere the second
    // put() would overwrite the first file.
    put(dir.filePath("Orders.PRG"), "");
    put(dir.filePath("dup.inc"), "");
    put(dir.filePath("DUP.inc"), "");
    put(dir.filePath("exact.prf"), "");
    put(dir.filePath("EXACT.prf"), "");
    // An empty "found" means that no file may be chosen.
    struct Case { const char *name; const char *found; };
    const Case cases[] = {
        {"Orders.PRG", "Orders.PRG"},
        {"orders.prg", "Orders.PRG"},
        {"ORDERS.prg", "Orders.PRG"},
        {"dup.inc", "dup.inc"},    // exact wins
        {"Dup.Inc", ""},           // two case-insensitive matches: none chosen
        {"exact.PRF", ""},
        {"EXACT.prf", "EXACT.prf"},
        {"missing.prg", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(findFileCaseInsensitive(dir.path(), c.name), QString(c.found)) << c.name;
    EXPECT_EQ(findPathCaseInsensitive(dir.path() + "/", "orders.prg"), dir.path() + "/Orders.PRG");
    EXPECT_EQ(findPathCaseInsensitive(dir.path(), "none"), QString());
    // A write goes to the file that already exists in another spelling, so no second file appears
    // beside it. With no match the name is taken as given.
    EXPECT_EQ(resolvePathForWrite(dir.path(), "ORDERS.PRG"), dir.path() + "/Orders.PRG");
    EXPECT_EQ(resolvePathForWrite(dir.path(), "New.prg"), dir.path() + "/New.prg");
    // A missing folder counts as "not found" and does not throw.
    EXPECT_EQ(findFileCaseInsensitive(dir.filePath("nofolder"), "x"), QString());
}

TEST(FileUtil, SafeNames)
{
    // Backslashes and drive prefixes are refused as well, although a Unix file system would take
    // them as ordinary characters.
    const char *unsafe[] = {"", ".", "..", "/etc/passwd", "a/b", "..\\x", "a\\b", "/", "C:x", "c:"};
    for (const char *n : unsafe)
        EXPECT_FALSE(isSafeName(n)) << n;
    // The zero character is added as a QChar because a C string would end there. System calls
    // would cut the name at that point and open "a".
    EXPECT_FALSE(isSafeName(QString("a") + QChar(0) + "b"));
    // Dots alone do no harm: "..." and "x..y" pass, as only the exact names "." and ".." have a
    // special meaning.
    const char *safe[] = {"orders", "mario", "a.b", "...", "_q7viewmodels", "x..y", "-", " a "};
    for (const char *n : safe)
        EXPECT_TRUE(isSafeName(n)) << n;

    // "a\..\x" would end up inside the folder again and is still refused, so the check does not
    // depend on where the path finally leads.
    const char *unsafePaths[] = {"", "/abs.inc", "\\abs.inc", "..", "../x.inc", "a/../../x", "a\\..\\x", "C:x.inc"};
    for (const char *p : unsafePaths)
        EXPECT_FALSE(isSafeRelativePath(p)) << p;
    // Here a ".." counts only as a whole part of the path, so "a..b/c" passes, and a leading "./"
    // is allowed.
    const char *safePaths[] = {"file_repository.inc", "inc/tables.inc", "./x.inc", "a..b/c"};
    for (const char *p : safePaths)
        EXPECT_TRUE(isSafeRelativePath(p)) << p;
}

TEST(FileUtil, CopyMoveDeleteFileLists)
{
    QTemporaryDir dir;
    const QString src = dir.filePath("src");
    const QString dst = dir.filePath("dst");
    ASSERT_TRUE(QDir().mkpath(src));
    ASSERT_TRUE(QDir().mkpath(dst));
    put(src + "/a.cds", "A");
    put(src + "/b.cds", "B");
    put(dst + "/a.cds", "old");

    copyFiles({src + "/a.cds", src + "/b.cds"}, dst + "/");
    EXPECT_EQ(get(dst + "/a.cds"), QByteArray("A"));   // replaced without asking
    EXPECT_EQ(get(dst + "/b.cds"), QByteArray("B"));
    EXPECT_EQ(entries(dst), QStringList({"a.cds", "b.cds"}));

    // A missing source is reported, the others are still copied.
    put(src + "/c.cds", "C");
    try {
        // The missing file stands first in the list, so c.cds can only arrive if the copying goes
        // on after the error. The exception comes once the rest is done.
        copyFiles({src + "/none.cds", src + "/c.cds"}, dst);
        ADD_FAILURE() << "no error";
    } catch (const FileError &e) {
        EXPECT_TRUE(e.message().contains("none.cds"));
    }
    EXPECT_EQ(get(dst + "/c.cds"), QByteArray("C"));

    const QString moved = dir.filePath("moved");
    ASSERT_TRUE(QDir().mkpath(moved));
    moveFiles({dst + "/a.cds", dst + "/b.cds"}, moved);
    EXPECT_EQ(entries(moved), QStringList({"a.cds", "b.cds"}));
    EXPECT_EQ(entries(dst), QStringList({"c.cds"}));

    // The target folder is made when missing.
    copyFiles({src + "/a.cds"}, dir.filePath("new/deep"));
    EXPECT_EQ(get(dir.filePath("new/deep/a.cds")), QByteArray("A"));

    // never.cds does not exist, and that is no error: the aim, a file that is gone, is already
    // met.
    deleteFiles({moved + "/a.cds", moved + "/never.cds"});
    EXPECT_EQ(entries(moved), QStringList({"b.cds"}));
    EXPECT_THROW(deleteFiles({src}), FileError);   // a folder is not a file
    EXPECT_TRUE(QFileInfo(src).isDir());
}

TEST(FileUtil, FolderOperations)
{
    QTemporaryDir dir;
    const QString tree = dir.filePath("tree");
    ASSERT_TRUE(QDir().mkpath(tree + "/sub"));
    put(tree + "/x.prg", "x");
    put(tree + "/sub/y.prf", "y");

    copyFolder(tree, dir.filePath("copy"));
    EXPECT_EQ(get(dir.filePath("copy/x.prg")), QByteArray("x"));
    EXPECT_EQ(get(dir.filePath("copy/sub/y.prf")), QByteArray("y"));

    moveFolder(dir.filePath("copy"), dir.filePath("moved"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("copy")));
    EXPECT_EQ(get(dir.filePath("moved/sub/y.prf")), QByteArray("y"));
    // The target exists, so the move is refused; the two folders are not merged.
    EXPECT_THROW(moveFolder(dir.filePath("moved"), tree), FileError);

    deleteFolder(dir.filePath("moved"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("moved")));
    deleteFolder(dir.filePath("moved"));   // already gone: fine
    // The counterpart of deleteFiles(), which refuses a folder: this one refuses a plain file.
    EXPECT_THROW(deleteFolder(tree + "/x.prg"), FileError);
    EXPECT_THROW(copyFolder(dir.filePath("none"), dir.filePath("z")), FileError);

    makePath(dir.filePath("p/q/r"));
    EXPECT_TRUE(QFileInfo(dir.filePath("p/q/r")).isDir());
    // x.prg is a file, so no folder can be made below it.
    EXPECT_THROW(makePath(tree + "/x.prg/sub"), FileError);
}

TEST(FileUtil, FindFilesByMask)
{
    QTemporaryDir dir;
    put(dir.filePath("b.prg"), "");
    put(dir.filePath("A.PRG"), "");
    put(dir.filePath("c.prf"), "");
    put(dir.filePath("ab.inc"), "");
    // This folder fits the mask "*.prg" but must not be listed, since only files count.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("folder.prg")));
    EXPECT_EQ(findFiles(dir.path(), "*.prg"), QStringList({"A.PRG", "b.prg"}));
    // Each ? stands for exactly one character, so "ab.inc" is out, and case is ignored: "A.PRG"
    // fits "?.pr?".
    EXPECT_EQ(findFiles(dir.path(), "?.pr?"), QStringList({"A.PRG", "b.prg", "c.prf"}));
    EXPECT_EQ(findFiles(dir.path(), "a*"), QStringList({"A.PRG", "ab.inc"}));
    EXPECT_EQ(findFiles(dir.path(), "*.none"), QStringList());
    // Brackets in a mask are plain characters here. Read as a set, "[x]*" would look for names
    // that start with x and miss this file.
    put(dir.filePath("[x].prg"), "");
    EXPECT_EQ(findFiles(dir.path(), "[x]*"), QStringList({"[x].prg"}));
    EXPECT_EQ(findFiles(dir.path(), "x*"), QStringList());
}

TEST(FileUtil, PrivateTempDirIsOnlyOurs)
{
    const QString t = privateTempDir();
    ASSERT_TRUE(t.endsWith('/'));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(t).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // 0700 leaves group and others with no access at all, and the next check wants the folder to
    // belong to the user running the test.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_TRUE(t.startsWith(QDir::tempPath()));

    // A mode opened by someone is closed again.
    ASSERT_EQ(::chmod(QFile::encodeName(t).constData(), 0755), 0);
    // The second call returns the same folder and sets its mode back to 0700, so the mode is
    // looked at on each call and not only when the folder is made.
    EXPECT_EQ(privateTempDir(), t);
    ASSERT_EQ(::lstat(QFile::encodeName(t).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(FileUtil, PrivateTempDirRefusesASymlinkPlantedInItsPlace)
{
    QTemporaryDir base;
    // Kept so that it can be put back at the end; a null value records that the variable was not
    // set.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    // On Unix QDir::tempPath() follows TMPDIR, so the folder is now expected below base, where the
    // test can put something in its place.
    qputenv("TMPDIR", QFile::encodeName(base.path()));
    const QString expected = base.path() + QStringLiteral("/kvstudio-%1").arg(::getuid());
    ASSERT_TRUE(QDir().mkpath(base.filePath("elsewhere")));
    ASSERT_TRUE(QFile::link(base.filePath("elsewhere"), expected));
    // The link leads to a real folder of the same user and is still refused, so the check looks at
    // the entry itself and not at what it points to.
    EXPECT_THROW(privateTempDir(), FileError);
    // Removes the link, not the folder behind it. With the name free again, the next call makes a
    // real folder there.
    QFile::remove(expected);
    EXPECT_EQ(privateTempDir(), expected + "/");
    // Writing a null value back would leave TMPDIR set but empty, which is not the same as unset
    // for the tests that follow.
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
}
