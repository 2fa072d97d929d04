// The frame of the main window: its pages and their captions, the nested
// program pages, the status panels and their width rule.
#include "workbench/frame_widgets.h"
#include "workbench/main_window.h"

#include "workbench_fixture.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

using namespace kv;

namespace {

class FrameTest : public kvtest::WorkbenchFixture {};

TEST_F(FrameTest, PagesAndCaptions)
{
    Tf_work &f = make().f_work();
    const std::pair<const char *, const char *> top[] = {
        {"ts_applicazione", "Application properties"}, {"ts_database", "Servers and databases"},
        {"ts_tabelle", "Tables"}, {"ts_models", "Data models"},
        {"ts_appvars", "Application variables"}, {"ts_programmi", "Program"},
        {"ts_menu", "Menus"}, {"ts_cvs", "CVS"}, {"ts_openapp", "Recent projects"},
        {"ts_programs", "Programs"}, {"ts_running", "Work in progress"}, {"ts_login", "Login"},
    };
    const std::pair<const char *, const char *> program[] = {
        {"ts_taskprop", "View Property"}, {"ts_main", "View fields"}, {"ts_azioni", "Actions"},
        {"ts_espressioni", "Expressions"}, {"ts_form", "Forms"}, {"ts_prg_prop", "Properties"},
        {"ts_variabili_prg", "Variables"}, {"ts_parametri", "Parameters"},
        {"ts_report", "Protocols"}, {"ts_io", "I/O Resources"},
    };
    ASSERT_EQ(f.PageControl1->count(), int(std::size(top)));
    for (int i = 0; i < f.PageControl1->count(); ++i) {
        EXPECT_EQ(f.PageControl1->widget(i)->objectName(), QString::fromLatin1(top[i].first));
        EXPECT_EQ(f.pageCaption(f.PageControl1->widget(i)), QString::fromLatin1(top[i].second));
    }
    ASSERT_EQ(f.PageControl2->count(), int(std::size(program)));
    EXPECT_EQ(f.PageControl2->parentWidget(), f.ts_programmi);
    for (int i = 0; i < f.PageControl2->count(); ++i) {
        EXPECT_EQ(f.PageControl2->widget(i)->objectName(), QString::fromLatin1(program[i].first));
        EXPECT_EQ(f.pageCaption(f.PageControl2->widget(i)), QString::fromLatin1(program[i].second));
    }
    EXPECT_EQ(f.ts_running->findChild<QLabel *>()->text(), QStringLiteral("Work in progress. Please wait."));
    // Creation: the page control is hidden.
    EXPECT_TRUE(f.PageControl1->isHidden());
    EXPECT_EQ(f.HeaderControl1->sectionText(0), QStringLiteral("Navigator"));
}

TEST_F(FrameTest, ShowingAProgramPageShowsTheProgramPageToo)
{
    Tf_work &f = make().f_work();
    f.show();
    f.setProjectFrameVisible(true);
    f.showPage(f.ts_azioni);
    EXPECT_EQ(f.PageControl1->currentWidget(), f.ts_programmi);
    EXPECT_EQ(f.PageControl2->currentWidget(), f.ts_azioni);
    EXPECT_EQ(f.HeaderControl1->sectionText(1), QStringLiteral("Actions"));
    EXPECT_TRUE(f.ts_azioni->isVisible());
    f.showPage(f.ts_tabelle);
    EXPECT_EQ(f.HeaderControl1->sectionText(1), QStringLiteral("Tables"));
    // Closing the project hides the frame again.
    f.setProjectFrameVisible(false);
    EXPECT_FALSE(f.PageControl1->isVisible());
    EXPECT_FALSE(f.HeaderControl1->isVisible());
    EXPECT_FALSE(f.navigatorVisible());
}

TEST(StatusPanels, WidthRule)
{
    struct Case { int bar, t0, t2, w0, w1; };
    const Case cases[] = {
        {1000, 100, 150, 120, 1000 - 120 - 150 - 30},
        {800, 0, 120, 20, 800 - 20 - 120 - 30},
        {200, 150, 100, 170, 0},   // narrow: nothing left for the folders
    };
    for (const Case &c : cases) {
        const PanelWidths w = statusPanelWidths(c.bar, c.t0, c.t2);
        EXPECT_EQ(w.project, c.w0);
        EXPECT_EQ(w.folders, c.w1);
    }
}

TEST_F(FrameTest, ResizeKeepsTheFolderPanelInStep)
{
    Tf_work &f = make().f_work();
    f.e_user->setText(QStringLiteral("dev1"));
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.StatusBar1->setPanelText(0, QStringLiteral("   Project: shop"));
    f.StatusBar1->setPanelText(1, QStringLiteral("|   Home dir: /apps/shop/"));
    f.resizeStatusPanels();
    const QFontMetrics fm(f.StatusBar1->font());
    for (int width : {1200, 700}) {
        f.resize(width, 600);
        QApplication::processEvents();
        const int barWidth = f.StatusBar1->width();
        const PanelWidths w = statusPanelWidths(barWidth, fm.horizontalAdvance(f.StatusBar1->panelText(0)),
                                                fm.horizontalAdvance(f.StatusBar1->panelText(2)));
        EXPECT_EQ(f.StatusBar1->panelWidth(0), w.project) << width;
        EXPECT_EQ(f.StatusBar1->panelWidth(1), w.folders) << width;
    }
}

} // namespace
