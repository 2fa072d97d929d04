// The decisions of team development over plain folders: the checked
// objects scan, holder states with the letter-case rule, the comment rules,
// which backups belong to an object, the argument lists, and the file steps
// of check-out, check-in (copy with rollback, caches) and un-check.
#include "workbench/team_rules.h"

#include "workbench_fixture.h"

#include "platform/file_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace kv;

namespace {

using kvtest::readFile;

void put(const QString &path, const QByteArray &bytes) { kvtest::writeFile(path, bytes); }
// A missing file, or a folder standing at the path, gives a text that no test writes, so it cannot
// be mistaken for an empty file.
QByteArray bytesOf(const QString &path) { return QFileInfo(path).isFile() ? readFile(path) : QByteArray("<missing>"); }

// Every file under folder with its bytes, for comparing a folder before and after.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // Keyed by the path relative to the folder and sorted, so two snapshots compare equal whatever
    // order the files are listed in.
    QMap<QString, QByteArray> m;
    const QDir base(folder);
    // A std::function because the lambda has to call itself by name.
    std::function<void(const QString &)> walk = [&](const QString &dir) {
        for (const QFileInfo &fi : QDir(dir).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            // Folders add no entry of their own, so an empty folder left behind does not show in a
            // comparison.
            if (fi.isDir())
                walk(fi.absoluteFilePath());
            else
                m.insert(base.relativeFilePath(fi.absoluteFilePath()), bytesOf(fi.absoluteFilePath()));
        }
    };
    walk(folder);
    return m;
}

// The developer's private folder lies inside the shared one, so everything, the shared files
// included, goes with the temporary folder when the test ends.
class TeamFolders : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString shared, priv;
    void SetUp() override
    {
        shared = tmp.path() + "/prgs/";
        priv = shared + "dev/";
        // Makes the shared folder on the way.
        QDir().mkpath(priv);
    }
};

} // namespace

TEST_F(TeamFolders, ScanListsScriptsOfEveryDeveloperFolderInSortedOrder)
{
    put(shared + "zed/b.prg", "");
    put(shared + "zed/a.INC", "");
    put(shared + "zed/a.prf", "");          // not a listed script
    put(shared + "Anna/orders.prg", "");
    put(shared + "dev/menu_repository.inc", "");
    put(shared + "top.prg", "");            // shared, nobody's
    // A folder without any listed script gives no row, so the caches do not look like a developer.
    QDir().mkpath(shared + "__source__/top");
    const std::vector<CheckedObject> rows = scanCheckedObjects(shared);
    QStringList seen;
    for (const CheckedObject &r : rows)
        seen << r.user + ":" + r.object;
    // The files of "zed" were written with b first, so the order comes from the scan's sorting.
    // The suffix is matched in any letter case: a.INC is listed.
    EXPECT_EQ(seen, QStringList({"Anna:orders.prg", "dev:menu_repository.inc", "zed:a.INC", "zed:b.prg"}));
    // The holder is found although the file on disk is a.INC. An object in no developer's folder
    // has an empty holder.
    EXPECT_EQ(holderOf(rows, "A.inc"), "zed");
    EXPECT_EQ(holderOf(rows, "top.prg"), "");
    // With no shared folder to look in, the result is an empty list and not an error.
    EXPECT_TRUE(scanCheckedObjects(QString()).empty());
}

TEST(TeamRules, HolderStatesGiveHeaderAndCommands)
{
    // An empty holder means nobody has the object. checkedOut is true whoever holds it, while
    // editable is true only for the developer's own, so "anna" gives checked out but not editable.
    struct Case {
        const char *holder;
        const char *text;
        int image;
        bool editable, checkedOut;
    } cases[] = {
        {"", "Unchecked", 0, false, false},
        {"dev", "Checked by me", 1, true, true},
        {"anna", "Checked by another user : anna", 2, false, true},
        {"DEV", "Checked by me", 1, true, true},   // another letter case is still me
    };
    for (const Case &c : cases) {
        const CheckState s = checkStateFor(c.holder, "dev");
        EXPECT_EQ(s.text, c.text) << c.holder;
        EXPECT_EQ(s.image, c.image) << c.holder;
        EXPECT_EQ(s.editable, c.editable) << c.holder;
        EXPECT_EQ(s.checkedOut, c.checkedOut) << c.holder;
    }
}

TEST(TeamRules, CommentRules)
{
    // Outside git mode a comment needs at least three words or 20 characters: "a b c" passes, 20
    // letters in one word pass and 19 do not. A worksheet is needed as well, and both are trimmed
    // before being joined with " - ". In git mode any comment that is not blank will do, and the
    // worksheet is not looked at.
    struct Case {
        bool git;
        const char *comment, *worksheet;
        const char *refusal;   // nullptr: accepted
        const char *result;
    } cases[] = {
        {false, "short", "WS", kCommentTooShort, nullptr},
        {false, "  a b c  ", "WS", nullptr, "WS - a b c"},
        {false, "abcdefghijklmnopqrst", "WS", nullptr, "WS - abcdefghijklmnopqrst"},
        {false, "abcdefghijklmnopqrs", "WS", kCommentTooShort, nullptr},
        {false, "a b c", "  ", kNoWorksheet, nullptr},
        {false, "fixed the totals", " WS-12 ", nullptr, "WS-12 - fixed the totals"},
        {true, "  ", "", kNoCommitMessage, nullptr},
        {true, " x ", "", nullptr, "x"},
    };
    for (const Case &c : cases) {
        const CommentVerdict v = checkinCommentFor(c.git, c.comment, c.worksheet);
        if (c.refusal) {
            // The refusal is the very text shown to the user, so it is compared with the constant.
            EXPECT_EQ(v.refusal, c.refusal) << c.comment;
            EXPECT_FALSE(v.accepted());
        } else {
            EXPECT_TRUE(v.accepted()) << c.comment << ": " << v.refusal.toStdString();
            EXPECT_EQ(v.comment, c.result);
        }
    }
}

TEST_F(TeamFolders, BackupsAreMatchedAnchoredWithTheSaveStamp)
{
    // The name must be the object, "_", the full stamp down to three digits of milliseconds, an
    // optional "_2" and the suffixes, with nothing before or after. "ord_x_..." fails because no
    // stamp follows "ord_", which keeps the backups of an object "ord_x" apart from those of
    // "ord".
    struct Case {
        const char *name;
        bool ofOrd;
    } cases[] = {
        {"ord_2026_12_27 01_02_03_004.prg.q7bak", true},
        {"ord_2026_12_27 01_02_03_004_2.prf.q7bak", true},
        {"orders_2026_12_27 01_02_03_004.prg.q7bak", false},
        {"ord_x_2026_12_27 01_02_03_004.prg.q7bak", false},
        {"ord_2026_12_27 01_02_03_004.prg.q7bak.old", false},
        {"xord_2026_12_27 01_02_03_004.prg.q7bak", false},
        {"ord_2026_12_27 01_02_03.prg.q7bak", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isBackupOf(c.name, "ord"), c.ofOrd) << c.name;
        // The names that do not match go into the folder too, so that backupsOf has something to
        // leave out.
        put(priv + "bak/" + c.name, "x");
    }
    QStringList found;
    for (const QString &p : backupsOf(priv + "bak/", "ord"))
        found << QFileInfo(p).fileName();
    EXPECT_EQ(found, QStringList({"ord_2026_12_27 01_02_03_004.prg.q7bak", "ord_2026_12_27 01_02_03_004_2.prf.q7bak"}));
    // Only the suffix goes; an underscore in the name stays.
    EXPECT_EQ(objectNameOf("table_repository.inc"), "table_repository");
    EXPECT_EQ(objectNameOf("ord.prg"), "ord");
}

TEST(TeamRules, ArgumentListsKeepEachValueOneEntry)
{
    // No quoting is added: the blanks stay inside the entry, as no shell takes the list apart.
    EXPECT_EQ(cvsCheckoutArguments("a b", "/p q/prgs/", "x.prg"), QStringList({"a b", "/p q/prgs/", "x.prg"}));
    EXPECT_EQ(cvsCheckinArguments("$(touch x)", "/s/", "x.prg", "/t/c.tmp"),
              QStringList({"$(touch x)", "/s/", "x.prg", "/t/c.tmp"}));
    EXPECT_EQ(gitAuthor("dev", "localhost"), "dev <dev@localhost>");
    // The author with its blanks is one entry, and the file names stand after "--" so that git
    // cannot read one as an option.
    EXPECT_EQ(gitCommitArguments("/s/", "/t/c.tmp", "dev <dev@d>", {"a.prg", "a.prf"}),
              QStringList({"-C", "/s/", "commit", "-F", "/t/c.tmp", "--author=dev <dev@d>", "--", "a.prg", "a.prf"}));
    // Cache files are copied between the folders but are not handed to version control, as they
    // can be made again from the scripts.
    EXPECT_EQ(versionedFiles({"t.inc", "__source__/tables.cache", "__source__/tables.md5"}), QStringList{"t.inc"});
    // The second argument names the placeholder to leave out, here the .prf of the view models.
    EXPECT_EQ(versionedFiles({"_q7viewmodels.prg", "view_repository.inc", "_q7viewmodels.prf"}, "_q7viewmodels.prf"),
              QStringList({"_q7viewmodels.prg", "view_repository.inc"}));
}

TEST_F(TeamFolders, CommentFileIsMadeNewAndNeverWrittenThroughALink)
{
    const QString victim = tmp.path() + "/victim.txt";
    put(victim, "keep");
    const QString temp = tmp.path() + "/temp/";
    QDir().mkpath(temp);
    // A link already stands under the name the comment file will get, "kvcvs" with the developer's
    // name and ".tmp".
    ASSERT_TRUE(QFile::link(victim, temp + "kvcvsdev.tmp"));
    const QString path = writeCommentFile(temp, "dev", "WS - text");
    EXPECT_EQ(path, temp + "kvcvsdev.tmp");
    // The link itself was replaced by a real file. Writing through it would have changed
    // victim.txt, which must still hold "keep".
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(bytesOf(path), "WS - text\r\n");
    EXPECT_EQ(bytesOf(victim), "keep");
    // The name becomes part of a path, so one that would lead out of the temporary folder is
    // refused with an exception.
    EXPECT_THROW(writeCommentFile(temp, "../x", "c"), FileError);
}

TEST_F(TeamFolders, CheckoutCopiesWhatTheSharedFolderHasAndKeepsWorkingCopies)
{
    // The check-out has to make the private folder itself when there is none yet.
    QDir(priv).removeRecursively();
    put(shared + "p.prg", "shared prg");
    put(shared + "q.prg", "shared q");
    put(shared + "__source__/tables.cache", "cache");
    // p.prf is not in the shared folder; that is passed over and the check-out still succeeds.
    ASSERT_TRUE(checkoutFiles(shared, priv, {"p.prg", "p.prf", "__source__/tables.cache"}).ok());
    EXPECT_EQ(bytesOf(priv + "p.prg"), "shared prg");
    EXPECT_FALSE(QFileInfo::exists(priv + "p.prf"));   // only P.prg shared
    EXPECT_EQ(bytesOf(priv + "__source__/tables.cache"), "cache");
    put(priv + "q.prg", "my edit");
    // An existing working copy wins over the shared file, so a repeated check-out cannot lose
    // edits.
    ASSERT_TRUE(checkoutFiles(shared, priv, {"q.prg"}).ok());
    EXPECT_EQ(bytesOf(priv + "q.prg"), "my edit");
    // A name that climbs out of the folder fails the whole step.
    EXPECT_FALSE(checkoutFiles(shared, priv, {"../escape.prg"}).ok());

    // The second file cannot be copied (a file stands where its folder
    // would be): the first one copied goes again.
    put(shared + "r.prg", "r");
    put(shared + "sub/r.inc", "r");
    put(priv + "sub", "in the way");
    EXPECT_FALSE(checkoutFiles(shared, priv, {"r.prg", "sub/r.inc"}).ok());
    // Left in place, r.prg would make the scan report the object as checked out after a check-out
    // that failed.
    EXPECT_FALSE(QFileInfo::exists(priv + "r.prg"));
}

TEST_F(TeamFolders, CheckinCopyGoesThroughOrChangesNothing)
{
    put(priv + "p.prg", "new prg");
    put(priv + "p.prf", "new prf");
    put(shared + "p.prg", "old prg");
    put(shared + "p.prf", "old prf");

    // The second target read-only: nothing is copied, the file is named.
    QFile::setPermissions(shared + "p.prf", QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    auto before = snapshot(tmp.path());
    FileStep step = copyIntoShared(priv, shared, {"p.prg", "p.prf"});
    EXPECT_FALSE(step.ok());
    EXPECT_TRUE(step.error.contains(shared + "p.prf")) << step.error.toStdString();
    // The snapshot covers both folders, so a leftover backup or temporary file would show as well.
    EXPECT_EQ(snapshot(tmp.path()), before);
    // Writable again for the copy at the end of the test.
    QFile::setPermissions(shared + "p.prf", QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // A failure found only while copying (the second file's folder cannot
    // be made): the first shared file gets its old bytes back.
    put(priv + "x/y/b.inc", "b");
    put(shared + "x", "a file in the way");
    // Taken again, since the two files just added belong to the starting state of this step.
    before = snapshot(tmp.path());
    step = copyIntoShared(priv, shared, {"p.prg", "x/y/b.inc"});
    EXPECT_FALSE(step.ok());
    // p.prg holds "old prg" again, although its copy had gone through before the second file
    // failed.
    EXPECT_EQ(snapshot(tmp.path()), before);

    // A missing working copy stops it before anything is copied.
    step = copyIntoShared(priv, shared, {"p.prg", "gone.prf"});
    EXPECT_TRUE(step.error.contains("gone.prf"));
    EXPECT_EQ(bytesOf(shared + "p.prg"), "old prg");

    // The same two files as in the first step, now with nothing in the way.
    ASSERT_TRUE(copyIntoShared(priv, shared, {"p.prg", "p.prf"}).ok());
    EXPECT_EQ(bytesOf(shared + "p.prg"), "new prg");
    EXPECT_EQ(bytesOf(shared + "p.prf"), "new prf");
}

TEST_F(TeamFolders, CachesGoWithTheirDigestLastAndUncheckKeepsTheOnlyCopy)
{
    // The digest stands first in the list on purpose: the copy has to put it last by itself.
    const QStringList caches{"__source__/p/program.md5", "__source__/p/view.cds"};
    put(priv + "__source__/p/program.md5", "new md5");
    put(priv + "__source__/p/view.cds", "new view");
    put(shared + "__source__/p/program.md5", "old md5");
    // The result lists the files that could not be copied, so empty means that all went through.
    EXPECT_TRUE(copyCacheFiles(priv, shared, caches).isEmpty());
    EXPECT_EQ(bytesOf(shared + "__source__/p/program.md5"), "new md5");
    EXPECT_EQ(bytesOf(shared + "__source__/p/view.cds"), "new view");

    // A cache file that cannot be copied keeps the shared digest record
    // away, so the cache is made again from the scripts.
    put(priv + "__source__/p/program.md5", "newer md5");
    put(priv + "__source__/p/view.cds", "newer view");
    ASSERT_TRUE(QFile::remove(shared + "__source__/p/view.cds"));
    // A folder with something in it stands where the file should go, so the file can neither be
    // written nor put in its place.
    ASSERT_TRUE(QDir().mkpath(shared + "__source__/p/view.cds/blocked"));
    const QStringList failed = copyCacheFiles(priv, shared, caches);
    EXPECT_TRUE(failed.contains("__source__/p/view.cds"));
    // The digest copied before, "new md5", is gone too. Left there, it would vouch for a cache
    // that is only partly up to date.
    EXPECT_FALSE(QFileInfo(shared + "__source__/p/program.md5").isFile());

    put(priv + "t.inc", "mine");
    // Un-check deletes the working copies. Without a shared t.inc the private one is the only
    // copy, so the step fails and names it.
    FileStep step = sharedCopiesPresent(shared, {"t.inc"});
    EXPECT_FALSE(step.ok());
    EXPECT_TRUE(step.error.contains("t.inc"));
    put(shared + "T.INC", "shared");
    // T.INC counts as the shared copy of t.inc: the letter case of the name does not matter.
    EXPECT_TRUE(sharedCopiesPresent(shared, {"t.inc"}).ok());
    EXPECT_TRUE(deleteWorkingCopies(priv, {"t.inc", "__source__/p/program.md5", "__source__/p/view.cds"}).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(priv + "t.inc"));
    // Once its files are deleted, the emptied cache folder goes as well.
    EXPECT_FALSE(QFileInfo::exists(priv + "__source__/p"));
}
