// What the tools and the designer get of the workbench: the open project's
// folders and names through ProjectContext, and the window's services
// through WorkbenchHost (a fresh check-out test per unit, the record
// commands, the pages, a program load with the save of the loaded one).
#include "project_fixture.h"

#include <QLineEdit>

using namespace kv;
using namespace kvtest;

namespace {

class SessionContextTest : public ProjectFixture {
protected:
    QString main, home;

    SessionContext &openNav()
    {
        main = copyProject("project_nav", "nav");
        home = root.path() + "/nav/";
        start();
        openThroughRecentPage(main);
        EXPECT_EQ(state().project_name, "nav");
        return session().context();
    }
};

TEST_F(SessionContextTest, TheContextNamesTheOpenProject)
{
    SessionContext &c = openNav();
    const ProjectContext &ctx = c;
    EXPECT_EQ(ctx.homeDir(), home);
    EXPECT_EQ(ctx.sharedDir(), home + "prgs/");
    EXPECT_EQ(ctx.privateDir(), home + "prgs/dev/");
    EXPECT_EQ(ctx.tempDir(), state().temp_dir);
    EXPECT_EQ(ctx.exeDir(), exeDir);
    EXPECT_EQ(ctx.developerName(), "dev");
    EXPECT_EQ(ctx.projectName(), "nav");
    EXPECT_EQ(ctx.mainScript(), main);
    EXPECT_FALSE(ctx.gitMode());
    EXPECT_EQ(ctx.designResolution(), QSize(1024, 768));
    work().e_res_x()->setText("800");
    EXPECT_EQ(ctx.designResolution(), QSize(800, 768));
    // No runtime anywhere: empty, and nothing told.
    EXPECT_EQ(ctx.runtimeScript(), QString());
    EXPECT_TRUE(prompts.log.empty());

    // Closed: no project, no main script.
    work().run(Command::chiusuraprogetto);
    EXPECT_EQ(ctx.projectName(), QString());
    EXPECT_EQ(ctx.mainScript(), QString());
}

TEST_F(SessionContextTest, HoldsUnitLooksAtThePrivateFolderEveryTime)
{
    SessionContext &c = openNav();
    WorkbenchHost &host = c;
    const QString priv = home + "prgs/dev/";
    const QString shared = home + "prgs/";
    // The fixture's developer holds cycle, nothing of the application.
    EXPECT_TRUE(host.holdsUnit(SaveUnit::Program, "cycle"));
    EXPECT_FALSE(host.holdsUnit(SaveUnit::Program, "plain"));
    EXPECT_FALSE(host.holdsUnit(SaveUnit::Tables));
    EXPECT_TRUE(host.holdsUnit(SaveUnit::Application));   // nobody checks it out
    copyFile(shared + "plain.prg", priv + "plain.prg");
    copyFile(shared + "file_repository.inc", priv + "file_repository.inc");
    EXPECT_TRUE(host.holdsUnit(SaveUnit::Program, "plain"));
    EXPECT_TRUE(host.holdsUnit(SaveUnit::Tables));
    QFile::remove(priv + "plain.prg");
    EXPECT_FALSE(host.holdsUnit(SaveUnit::Program, "plain"));
    // The loaded program when none is named; with none loaded, nothing is held.
    EXPECT_FALSE(host.holdsUnit(SaveUnit::Program));
    zoomOn(programNode("cycle"));
    EXPECT_TRUE(host.holdsUnit(SaveUnit::Program));
}

TEST_F(SessionContextTest, PagesRecordCommandsAndProgramLoads)
{
    SessionContext &c = openNav();
    WorkbenchHost &host = c;
    Tf_work &f = work();
    // Every page a tool can ask for is a page of the window.
    for (HostPage p : {HostPage::Application, HostPage::Databases, HostPage::Tables, HostPage::Models,
                       HostPage::AppVars, HostPage::Menus, HostPage::Programs, HostPage::Cvs,
                       HostPage::ProgramProperties, HostPage::ViewProperties, HostPage::Views,
                       HostPage::Actions, HostPage::Expressions, HostPage::Forms, HostPage::ProgramVariables,
                       HostPage::Parameters, HostPage::Report, HostPage::InputOutput}) {
        QWidget *page = c.pageWidget(p);
        ASSERT_TRUE(page) << int(p);
        EXPECT_TRUE(f.pages().contains(page)) << int(p);
    }
    host.showPage(HostPage::Actions);
    EXPECT_EQ(f.currentPage(), f.ts_programmi());
    EXPECT_EQ(f.PageControl2()->currentWidget(), f.ts_azioni());
    host.showPage(HostPage::Tables);
    EXPECT_EQ(f.currentPage(), f.ts_tabelle());

    f.setRecordCommandsEnabled(false);
    host.enableRecordCommands();
    EXPECT_TRUE(f.menuAction(Command::create)->isEnabled());

    // A load offers the save of the loaded, modified program first.
    ASSERT_TRUE(host.loadProgram("cycle"));
    EXPECT_EQ(nav().programNode(), programNode("cycle"));
    dm().program_modified = true;
    bool asked = false;
    session().saves().askProgramSave = [&] {
        asked = true;
        return ProgramSaveChoice::DontSave;
    };
    EXPECT_TRUE(host.loadProgram("plain"));
    EXPECT_TRUE(asked);
    EXPECT_EQ(nav().programNode(), programNode("plain"));
    EXPECT_FALSE(host.loadProgram("nosuch"));
}

} // namespace
