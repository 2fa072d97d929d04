// The demo project and the navigator fixture are what the tool writes: each
// opens without a message, every program loads, and writing the repository,
// the application and every program back gives the files byte for byte. The
// demo is offered on an empty "Recent projects" page.
#include "project_fixture.h"

#include "workbench/config_file.h"
#include "workbench/recent_projects.h"

#include "repository/app/app_scripts.h"
#include "repository/app/main_script.h"
#include "repository/load_save/program_io.h"
#include "repository/program/program_script.h"
#include "repository/app/repo_scripts.h"
#include "repository/text/script_text.h"

#include <QDirIterator>

using namespace kv;
using namespace kvtest;

namespace {

QString demoDir() { return QDir::cleanPath(QStringLiteral(KV_FIXTURES "/../../demo")); }

class DemoProjectTest : public ProjectFixture {
protected:
    // Opens a copy and checks that writing everything back changes nothing.
    void openAndCompare(const QString &source, const QString &name, const QString &developer)
    {
        const QString home = root.path() + "/" + name + "/";
        copyFolder(source, home);
        for (const char *tool : {"make_demo.py", "make_fixture.py"})
            QFile::remove(home + tool);
        // The files before the open (the open writes caches, nothing else).
        QStringList files;
        QDirIterator it(home, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(home).relativeFilePath(it.next());
        files.sort();

        start();
        work().e_user()->setText(developer);
        openThroughRecentPage(home + "htdocs/" + name + ".php");
        ASSERT_EQ(state().project_name, name);
        EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();

        Project &p = session().project();
        const Tdm_form &d = dm();
        const auto same = [&](const QString &rel, const QByteArray &written) {
            EXPECT_EQ(written, readFile(home + rel)) << rel.toStdString();
        };
        same("htdocs/" + name + ".php", scriptBytes(mainScriptLines(d.t_applicazione->text("q7_alias") + "/kvrnt.php",
                                                                     kDefinitionFormatVersion)));
        const struct { const char *file; QStringList (*lines)(const Tdm_form &); } units[] = {
            {"prgs/db_repository.inc", serversScriptLines},   {"prgs/file_repository.inc", tablesScriptLines},
            {"prgs/mod_repository.inc", modelsScriptLines},   {"prgs/menu_repository.inc", menuScriptLines},
            {"prgs/var_repository.inc", appVarsScriptLines},
        };
        for (const auto &u : units)
            same(u.file, scriptBytes(u.lines(d)));

        // Every program of the list, loaded through the Programs page.
        QStringList loaded;
        for (const ProgramListEntry &e : p.programList()) {
            SCOPED_TRACE(e.name.toStdString());
            ASSERT_TRUE(dm().elenco_prg->locate({"nome"}, {e.name}));
            work().run(Command::select_program);
            EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
            ASSERT_EQ(p.programs().loadedProgram(), e.name);
            EXPECT_EQ(nav().programNode()->text(0), e.name);
            const ProgramScripts s = p.programs().buildScripts();
            const QString side = e.isPrivate ? "prgs/" + developer + "/" : QStringLiteral("prgs/");
            same(side + e.name + ".prg", s.prgBytes());
            same(isViewModelsProgram(e.name) ? QStringLiteral("prgs/view_repository.inc") : side + e.name + ".prf",
                 s.prfBytes());
            loaded << e.name;
        }
        EXPECT_FALSE(loaded.isEmpty());
        for (const QString &f : files)
            EXPECT_TRUE(QFile::exists(home + f)) << f.toStdString();
    }
};

TEST_F(DemoProjectTest, DemoOpensAndIsWhatTheWritersWrite)
{
    openAndCompare(demoDir(), "demo", "supervisor");
    // The checked-out program is in the navigator, the others in the list.
    EXPECT_TRUE(programNode("customers"));
    EXPECT_EQ(Navigator::imageOf(programNode("customers")), 17);
    EXPECT_EQ(dm().elenco_prg->recordCount(), 4);
    EXPECT_EQ(dm().t_applicazione->text("titolo"), "Kelvo demo shop");
    EXPECT_EQ(dm().t_applicazione->text("startprg"), "customers");
    // orders: a call tree with its catch action.
    dm().elenco_prg->locate({"nome"}, {"orders"});
    work().run(Command::select_program);
    const QString tree = nav().dump();
    EXPECT_TRUE(tree.contains("      start [29]\n"
                              "        load_lines [29]\n"
                              "        recalc [35]\n"
                              "          recalc_error [29]\n"))
        << tree.toStdString();
}

TEST_F(DemoProjectTest, NavigatorFixtureIsWhatTheWritersWrite)
{
    openAndCompare(fixtureDir("project_nav"), "nav", "dev");
}

class DemoRecentTest : public ProjectFixture {};

TEST_F(DemoRecentTest, AnEmptyRecentListOffersTheDemo)
{
    const QString home = root.path() + "/work/demo/";
    copyFolder(demoDir(), home);
    const QString main = home + "htdocs/demo.php";
    writeCompletionLists();
    iniPath = exeDir + "kvstudio.ini";
    writeFile(iniPath, "[Q7_ENV]\r\ndefault_user=supervisor\r\n");
    Workbench::Setup s;
    s.exePath = exePath;
    s.systemTemp = sysTemp;
    s.demoProject = main;
    wb = std::make_unique<Workbench>(s);
    wb->createBeforeLogin();
    wb->f_login().prepare();
    wb->f_login().start();
    Tf_work &f = work();
    ASSERT_EQ(f.list_recent()->topLevelItemCount(), 1);
    EXPECT_EQ(f.list_recent()->topLevelItem(0)->text(0), "demo");
    EXPECT_EQ(f.list_recent()->topLevelItem(0)->text(1), main);
    EXPECT_EQ(IniFile(iniPath).readString("Recent", "app1"), main);
    // Open it from there.
    QTest::mouseClick(f.b_open_recent(), Qt::LeftButton);
    EXPECT_EQ(state().project_name, "demo");
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
}

TEST(DemoRecentRule, OnlyWhileNoListedProjectExistsAndTheDemoDoes)
{
    QTemporaryDir dir;
    const QString main = dir.filePath("demo.php");
    IniFile ini = IniFile::fromBytes("[Recent]\r\n");
    EXPECT_FALSE(seedRecentList(ini, main));          // no such file yet
    writeFile(main, "<?php\r\n");
    EXPECT_TRUE(seedRecentList(ini, main));
    EXPECT_EQ(readRecentList(ini), QStringList{main});
    // A list with a project that exists is the user's own.
    const QString other = dir.filePath("x.php");
    writeFile(other, "<?php\r\n");
    IniFile used = IniFile::fromBytes(("[Recent]\r\napp1=/p/gone.php\r\napp3=" + other + "\r\n").toUtf8());
    EXPECT_FALSE(seedRecentList(used, main));
    EXPECT_EQ(readRecentList(used), (QStringList{"/p/gone.php", other}));
    // A new configuration file's sample line names no project here: the
    // demo comes first, the line stays after it.
    IniFile fresh = IniFile::fromBytes(configTemplate());
    const QStringList sample = readRecentList(fresh);
    ASSERT_EQ(sample.size(), 1);
    EXPECT_TRUE(seedRecentList(fresh, main));
    EXPECT_EQ(readRecentList(fresh), QStringList({main, sample.front()}));
    EXPECT_FALSE(seedRecentList(fresh, main)) << "the demo exists now";
}

} // namespace
