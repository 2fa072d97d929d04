// The "Menus" page in the running workbench: opening its node builds the
// tree from the menus script, a new sub-item goes into t_menu, and Ctrl+S
// writes the tree back into the developer's menus script.
#include "project_fixture.h"

#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "workbench/commands.h"
#include "workbench/main_window.h"
#include "workbench/menu_tree_editor.h"
#include "workbench/project_session.h"

#include <QDir>
#include <QFile>

using namespace kv;
using namespace kvtest;

namespace {

// Follows a menu from the project's script to the tree, through an edit into the table, and back
// to the script. The steps depend on their order: the project is copied before the workbench
// starts, the page is opened before its tree is read, and the prompt's answer is set before the
// save.
class MenusPage : public ProjectFixture {};

TEST_F(MenusPage, OpeningBuildsTheTreeAndCtrlSWritesItBack)
{
    const QString main = copyProject("project_nav", "nav");
    const QString shared = root.path() + "/nav/prgs/";
    const QString priv = shared + "dev/";
    // Saving writes to this private copy, and the test reads it back at the end.
    copyFile(shared + "menu_repository.inc", priv + "menu_repository.inc");
    start();
    openThroughRecentPage(main);
    ASSERT_EQ(state().project_name, "nav");

    zoomOn(nodeAt({"Application", "Menus"}));
    ASSERT_EQ(work().currentPage(), work().ts_menu());
    MenuTreeEditor &menus = session().menuEditor();
    EXPECT_EQ(menus.dump(), "main\n  cycle");

    menus.askText = [](const QString &, const QString &) -> std::optional<QString> { return QStringLiteral("tools"); };
    menus.tree_menu()->setCurrentItem(menus.trova_nodo("main"));
    menus.subItem();
    EXPECT_EQ(menus.dump(), "main\n  cycle\n  tools");
    // The edit has to mark the menus as changed, since saving asks about menu changes.
    EXPECT_TRUE(dm().menu_modified);

    work().resize(900, 560);
    work().show();
    const QString dir = QStringLiteral(KV_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(work().grab().save(dir + "/menus_in_workbench.png"));

    // Set before the save, whose question would otherwise get another answer.
    prompts.defaultAnswer = Answer::Yes;
    work().run(Command::salva);
    EXPECT_TRUE(prompts.texts().contains("Save Menu changes?")) << prompts.texts().join('|').toStdString();
    const QByteArray written = readFile(priv + "menu_repository.inc");
    // The new item is written under "main" with type letter "P", its label and value empty.
    EXPECT_TRUE(written.contains("q7def::menu_item(\"main\", \"P\", \"tools\", \"\", \"\", true, true, \"\");"))
        << written.toStdString();
    EXPECT_TRUE(written.contains("q7def::menu_item(\"\", \"M\", \"main\", \"Main menu\""));
}

} // namespace
