// The demo project open with a program loaded, drawn offscreen: the picture
// is saved under the build folder for a look (not kept in the sources), and
// the navigator must show the program's sub-tree.
#include "project_fixture.h"

#include <QImage>
#include <QPixmap>
#include <QSet>

using namespace kv;
using namespace kvtest;

namespace {

class DemoScreenshotTest : public ProjectFixture {};

TEST_F(DemoScreenshotTest, DemoWithAProgramLoadedIsDrawn)
{
    const QString home = root.path() + "/demo/";
    copyFolder(QDir::cleanPath(QStringLiteral(KV_FIXTURES "/../../demo")), home);
    start();
    work().e_user()->setText("supervisor");
    openThroughRecentPage(home + "htdocs/demo.php");
    ASSERT_EQ(state().project_name, "demo");
    ASSERT_TRUE(dm().elenco_prg->locate({"nome"}, {"orders"}));
    work().run(Command::select_program);
    ASSERT_TRUE(nav().programNode());
    EXPECT_EQ(nav().programNode()->text(0), "orders");
    work().supertree()->expandAll();
    work().resize(1200, 800);
    QApplication::processEvents();

    const QImage shot = work().grab().toImage();
    ASSERT_FALSE(shot.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    EXPECT_GE(colours.size(), 16);
    const QString dir = QStringLiteral(KV_BUILD_DIR "/artifacts");
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(shot.save(dir + "/demo_program_loaded.png"));
    EXPECT_TRUE(nav().dump().contains("start")) << nav().dump().toStdString();
}

} // namespace
