// The main window after the login, drawn offscreen: its picture is saved
// under the build folder for a look, and it must show more than one colour.
#include "workbench/login_box.h"
#include "workbench/main_window.h"

#include "workbench_fixture.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTest>

using namespace kv;
using kvtest::writeFile;

namespace {

class ScreenshotTest : public kvtest::WorkbenchFixture {};

int distinctColours(const QImage &img, int limit)
{
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) {
            seen.insert(img.pixel(x, y));
            if (seen.size() >= limit)
                return limit;
        }
    return int(seen.size());
}

TEST_F(ScreenshotTest, MainWindowAfterLoginIsDrawn)
{
    writeCompletionLists();
    writeFile(exeDir + QStringLiteral("kvstudio.ini"), "[Q7_ENV]\r\n");
    Workbench &w = make();
    Tf_login &login = w.f_login();
    login.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
    const QImage loginShot = login.grab().toImage();
    QTest::mouseClick(login.b_start, Qt::LeftButton);
    ASSERT_TRUE(login.started);
    Tf_work &f = w.f_work();
    f.resize(1024, 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::qWait(50);

    const QImage shot = f.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_GE(shot.width(), 400);
    EXPECT_GE(shot.height(), 300);
    // Menus, tool buttons, text and the page: far more than a blank fill.
    EXPECT_GE(distinctColours(shot, 16), 16);
    EXPECT_GE(distinctColours(loginShot, 8), 8);

    const QString dir = QStringLiteral(KV_BUILD_DIR "/artifacts");
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/main_window.png")));
    EXPECT_TRUE(loginShot.save(dir + QStringLiteral("/login_box.png")));
}

} // namespace
