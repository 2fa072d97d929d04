// The program scan and the local storage of an open in detail: which shared
// programs the developer's folder hides (in any spelling), the order and the
// error of a scan of many programs, the modification times, and working
// files left by an earlier open.
#include "app_scripts_support.h"

#include "platform/prompter.h"
#include "repository/app/project.h"
#include "repository/tables/repository_setup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

using namespace kv;
using namespace kvtest;

namespace {

// project_small under <tmp>/small/ with no programs but the view-models one.
struct SmallProject {
    QTemporaryDir tmp;
    QTemporaryDir temp;   // local storage
    QString home, shared, priv;
    SmallProject()
    {
        home = tmp.path() + QStringLiteral("/small/");
        copyFolder(fixturePath(L1("project_small")), home);
        QFile::remove(home + L1("make_fixture.py"));
        shared = home + L1("prgs/");
        priv = shared + L1("dev/");
        QDir().mkpath(priv);
    }
    QString mainScript() const { return home + L1("htdocs/small.php"); }
    QString storageFile(const Tdm_form &dm, const QString &table) const
    {
        return dm.storageFileName(table, ensureTrailingSlash(temp.path()), L1("small"), L1("dev"));
    }
};

QByteArray program(const QString &folder)
{
    return "<?php\r\n//q7def::folder(\"" + folder.toLatin1() + "\");\r\n?>\r\n";
}

} // namespace

TEST(ProjectScan, TheDevelopersFolderHidesASharedProgramInAnySpellingUnlessAmbiguous)
{
    struct Case {
        const char *shared;
        QStringList privateEntries;
        bool listedFromShared;
    };
    const Case cases[] = {
        {"alpha", {L1("alpha.prg")}, false},
        {"alpha", {L1("ALPHA.PRG")}, false},
        {"alpha", {L1("Alpha.prg"), L1("ALPHA.prg")}, true},   // two spellings: none is the working copy
        {"alpha", {L1("alpha.prf")}, true},
        {"alpha", {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(L1(c.shared) + L1(" / ") + c.privateEntries.join(L1(","))).toStdString());
        SmallProject sp;
        putFile(sp.shared + L1(c.shared) + L1(".prg"), program(L1("shared")));
        for (const QString &e : c.privateEntries)
            putFile(sp.priv + e, program(L1("private")));
        // The scan agrees with the one-name lookup it replaces.
        EXPECT_EQ(findPathCaseInsensitive(sp.priv, L1(c.shared) + L1(".prg")).isEmpty(), c.listedFromShared);

        auto dm = makeRepository();
        Project project(*dm);
        project.tempDir = sp.temp.path();
        ASSERT_TRUE(project.open(sp.mainScript(), L1("dev")));
        int fromShared = 0;
        for (const ProgramListEntry &e : project.programList())
            if (!e.isPrivate && e.name == L1(c.shared))
                ++fromShared;
        EXPECT_EQ(fromShared, c.listedFromShared ? 1 : 0);
    }
}

TEST(ProjectScan, ManyProgramsKeepTheirOrderAndTheFirstUnreadableOneIsTheError)
{
    SmallProject sp;
    QStringList expected;
    for (int i = 0; i < 300; ++i) {
        const QString name = QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0'));
        putFile((i % 3 == 0 ? sp.priv : sp.shared) + name + L1(".prg"), program(name));
    }
    for (int i = 0; i < 300; i += 3)
        expected << QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0'));
    expected << L1("_q7viewmodels");
    for (int i = 0; i < 300; ++i)
        if (i % 3 != 0)
            expected << QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0'));

    ScriptedPrompter quiet;
    PrompterScope scope(quiet);
    auto dm = makeRepository();
    Project project(*dm);
    project.tempDir = sp.temp.path();
    ASSERT_TRUE(project.open(sp.mainScript(), L1("dev")));
    EXPECT_EQ(project.programNames(), expected);
    for (const ProgramListEntry &e : project.programList()) {
        if (e.name == L1("_q7viewmodels"))
            continue;
        ASSERT_EQ(e.folder, e.name) << e.path.toStdString();
        EXPECT_EQ(e.path, (e.isPrivate ? sp.priv : sp.shared) + e.name + L1(".prg"));
        // The local time of the file, as the file's own information tells it.
        EXPECT_EQ(e.modified, QFileInfo(e.path).lastModified().toString(L1("yyyy-MM-dd HH:mm:ss")));
    }
    EXPECT_EQ(dm->elenco_prg->totalRowCount(), expected.size());
    project.close();

    // Two scripts that cannot be read (links to nothing): the error is the
    // one of the first in the list's order, wherever the threads were.
    ASSERT_TRUE(QFile::link(sp.home + L1("nothing-a"), sp.shared + L1("p150x.prg")));
    ASSERT_TRUE(QFile::link(sp.home + L1("nothing-b"), sp.shared + L1("p290x.prg")));
    try {
        project.open(sp.mainScript(), L1("dev"));
        ADD_FAILURE() << "the open read a script that does not exist";
    } catch (const FileError &e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).contains(L1("p150x.prg"))) << e.what();
    }
}

TEST(ProjectStorage, WorkingFilesLeftByAnEarlierOpenHoldTheNewTablesAfterTheOpen)
{
    SmallProject sp;
    auto dm = makeRepository();
    Project project(*dm);
    project.tempDir = sp.temp.path();
    ASSERT_TRUE(project.open(sp.mainScript(), L1("dev")));
    const QString ops = sp.storageFile(*dm, L1("tab_ope"));
    const QString apps = sp.storageFile(*dm, L1("t_applicazione"));
    const QByteArray opsBytes = fileBytes(ops);
    const QByteArray appBytes = fileBytes(apps);
    project.close();

    // A working file with other rows, one cut short, one that is gone, and
    // a folder that stands in the place of one.
    putFile(apps, "stale");
    putFile(ops, opsBytes.left(opsBytes.size() - 1) + "x");
    const QString gone = sp.storageFile(*dm, L1("t_servers"));
    QFile::remove(gone);
    ASSERT_TRUE(project.open(sp.mainScript(), L1("dev")));
    EXPECT_EQ(fileBytes(apps), appBytes);
    EXPECT_EQ(fileBytes(ops), opsBytes);
    EXPECT_TRUE(QFileInfo(gone).isFile());
    // No temporary file is left beside them.
    for (const QString &f : QDir(sp.temp.path()).entryList(QDir::Files))
        EXPECT_TRUE(f.endsWith(L1(".cds"))) << f.toStdString();
    project.close();

    const QString blocked = sp.storageFile(*dm, L1("t_menu"));
    QFile::remove(blocked);
    QDir().mkpath(blocked + L1("/inside"));
    try {
        project.open(sp.mainScript(), L1("dev"));
        ADD_FAILURE() << "a folder took the place of a working file";
    } catch (const TableError &e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).contains(L1("t_menu"))) << e.what();
        EXPECT_TRUE(QString::fromStdString(e.what()).contains(blocked)) << e.what();
    }
}
