// F10 of the main window reaches the cross-reference window through the
// session's host: the page shown and the record navigator's table decide
// the words; F10 again closes the window.
#include "project_fixture.h"

#include "tools/crossref_window.h"
#include "workbench/main_window.h"
#include "workbench/record_navigator.h"
#include "workbench/session_context.h"
#include "workbench/workbench.h"

#include "repository/tables/dm_form.h"

using namespace kv;
using namespace kvtest;

namespace {

class CrossRefWiring : public ProjectFixture {};

TEST_F(CrossRefWiring, F10ShowsAndClosesTheWindowForTheSelection)
{
    const QString main = copyProject("project_nav", "nav");
    start();
    openThroughRecentPage(main);
    ASSERT_EQ(state().project_name, "nav");
    Tf_work &f = work();
    SessionContext &ctx = session().context();

    f.showPage(f.ts_menu());
    EXPECT_EQ(ctx.mainPage(), HostMainPage::Menus);
    auto &window = dynamic_cast<Tf_crossref &>(wb->crossReference());
    // Without a runtime the session's lookup says so and nothing runs.
    prompts.clear();
    f.run(Command::cross_reference);
    EXPECT_EQ(prompts.texts().size(), 1);
    f.run(Command::cross_reference);
    window.setRuntimeLookup([] { return QStringLiteral(KV_FIXTURES "/crossref/kvruntime.php"); });
    prompts.clear();
    f.run(Command::cross_reference);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(prompts.texts().contains(kCrossRefNotImplemented)) << prompts.texts().join('|').toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    f.run(Command::cross_reference);
    EXPECT_FALSE(window.isVisible());

    f.showPage(f.ts_programs());
    EXPECT_EQ(ctx.mainPage(), HostMainPage::Programs);
    EXPECT_EQ(window.composeWords(nullptr).value(0), "prg");
    f.dbnav()->setDataSource(dm().t_tabelle);
    EXPECT_EQ(ctx.navigatorSource(), dm().t_tabelle);
    EXPECT_EQ(window.composeWords(nullptr).value(0), "table");
}

} // namespace
