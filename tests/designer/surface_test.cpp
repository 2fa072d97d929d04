// The design surface driven by the mouse: moves on the grid with the
// selection following, the rubber band, the create tool, the active stage,
// scroll mode and pixel probes of what the stages paint.
#include "designer/design_surface.h"

#include "designer_model/model_support.h"
#include "mouse_helper.h"
#include "repository/program/program_script.h"

#include <QDir>
#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::design;
using namespace kvtest;

namespace {

// Rows in repo are loaded into doc, and surface shows doc. A test adds its rows first and then
// calls build(). As surface keeps a pointer to doc, it is declared last and so destroyed first.
struct Surface {
    ModelRepo repo;
    DesignDocument doc;
    DesignSurface surface;
    // Needs at least one form, because the front one is made active. Rows added to repo after this
    // call are not in doc.
    void build()
    {
        // The 230 shifts the document's frame positions against the surface: a frame at x 40 has
        // frame.left 270, while the stored value is 40 again.
        doc.load(*repo.dm, {1024 + 230, 768, 230});
        surface.build(&doc);
        surface.resize(1024, 768);
        surface.setActiveForm(doc.forms.front()->name);
        surface.show();
    }
    DesignStage *stage(const char *form = "f") { return surface.stageOf(QLatin1String(form)); }
    // The form has to exist, since its pointer is used without a check.
    ControlNode *node(const char *name, const char *form = "f") { return doc.form(QLatin1String(form))->find(QLatin1String(name)); }
    // A point of the stage inside a control.
    QPoint inside(const char *name, int dx = 3, int dy = 3) { return surface.stagePos(node(name)) + QPoint(dx, dy); }
};

} // namespace

TEST(DesignSurfaceMouse, DragSnapsTheFirstAndTheSecondFollows)
{
    Surface s;
    s.repo.addForm("f");
    s.repo.addControl("f", "a", "label", {}, {{"left", 20}, {"top", 20}, {"larghezza", 50}, {"altezza", 20}});
    s.repo.addControl("f", "b", "label", {}, {{"left", 100}, {"top", 20}, {"larghezza", 50}, {"altezza", 20}});
    s.repo.addControl("f", "c", "label", {}, {{"left", 200}, {"top", 20}, {"larghezza", 50}, {"altezza", 20}});
    s.build();
    // Counts from before the first click, so the final 1 covers two selecting clicks and a drag of
    // two controls: the whole drag signals once.
    int changes = 0;
    QObject::connect(&s.surface, &DesignSurface::targetsChanged, [&] { ++changes; });

    click(s.stage(), s.inside("a"));
    // Shift adds to the selection and keeps its order. The control clicked first stays at the
    // front.
    click(s.stage(), s.inside("b"), Qt::ShiftModifier);
    ASSERT_EQ(s.surface.selection().size(), 2u);
    EXPECT_EQ(s.surface.selection().front(), s.node("a"));
    // The mouse goes from (23, 23) to (36, 23). For a, 20 + 13 = 33 snaps to 30, a move of 10, and
    // b goes the same 10 from 100 to 110. c is not selected and stays.
    drag(s.stage(), s.inside("a"), s.inside("a", 16, 3));   // 13 px to the right
    EXPECT_EQ(s.node("a")->left, 30);
    EXPECT_EQ(s.node("b")->left, 110);
    EXPECT_EQ(s.node("c")->left, 200);
    // The widget has to move along with the node, not just the stored position.
    EXPECT_EQ(s.surface.widgetOf(s.node("b"))->x(), 110);
    EXPECT_EQ(changes, 1);
    // Shift toggles a selected control off again.
    click(s.stage(), s.inside("b"), Qt::ShiftModifier);
    EXPECT_EQ(s.surface.selection().size(), 1u);
}

TEST(DesignSurfaceMouse, BandSelectsInsideItsContainer)
{
    Surface s;
    s.repo.addForm("f");
    s.repo.addControl("f", "a", "label", {}, {{"left", 20}, {"top", 20}});
    s.repo.addControl("f", "b", "label", {}, {{"left", 80}, {"top", 20}});
    s.repo.addControl("f", "c", "label", {}, {{"left", 300}, {"top", 20}});
    s.repo.addControl("f", "mp", "multipage", {}, {{"left", 20}, {"top", 200}, {"larghezza", 200}, {"altezza", 100},
                                                   {"extra1", "P0\r\nP1"}, {"extra2", "0"}});
    // parent_info "1" puts this label on the second page, while the multipage shows the first.
    s.repo.addControl("f", "p1", "label", "mp", {{"parent_info", "1"}, {"left", 10}, {"top", 30}});
    s.build();
    // The band starts on the bare stage, so it picks among the stage's own controls. It reaches to
    // x 150, which takes in a at 20 and b at 80 but not c at 300.
    drag(s.stage(), QPoint(5, 5), QPoint(150, 60));
    // Vectors are compared, so the order a, b is part of the check.
    std::vector<ControlNode *> want{s.node("a"), s.node("b")};
    EXPECT_EQ(s.surface.selection(), want);
    // A control hidden on another page takes no click.
    click(s.stage(), s.inside("p1"));
    // The click lands at (33, 233), where the hidden label would be, and goes to the multipage
    // beneath it.
    EXPECT_EQ(s.surface.selection(), std::vector<ControlNode *>{s.node("mp")});
}

TEST(DesignSurfaceMouse, CreateToolClickAndDrag)
{
    Surface s;
    s.repo.addForm("f");
    s.repo.addControl("f", "grp", "groupbox", {}, {{"left", 100}, {"top", 100}, {"larghezza", 200}, {"altezza", 100}});
    s.build();
    // Each entry holds the new control and the container it was created in.
    std::vector<std::pair<ControlNode *, ControlNode *>> created;
    QObject::connect(&s.surface, &DesignSurface::controlCreated,
                     [&](ControlNode *n, ControlNode *c) { created.push_back({n, c}); });
    // The tool stays set after a control is made: the drag further down creates a second edit
    // without setting it again.
    s.surface.setCreateTool(Kind::Edit);
    click(s.stage(), QPoint(33, 47));
    ASSERT_EQ(created.size(), 1u);
    // A plain click gives no size, so width and height are 0. The position is taken as clicked,
    // 33, without snapping to the grid.
    EXPECT_EQ(created[0].first->width, 0);
    EXPECT_EQ(created[0].first->height, 0);
    EXPECT_EQ(created[0].first->left, 33);
    EXPECT_TRUE(created[0].second->isStage);
    // Starts inside the group box. The size is the 5 by 5 px dragged, again unsnapped, and the
    // position is relative to the box: 113 - 100 = 13.
    drag(s.stage(), QPoint(113, 121), QPoint(118, 126));
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[1].first->width, 5);
    EXPECT_EQ(created[1].first->height, 5);
    EXPECT_EQ(created[1].second, s.node("grp"));
    EXPECT_EQ(created[1].first->left, 13);
    EXPECT_EQ(created[1].first->parent, s.node("grp"));
    // Both edits were made by the same tool, so their names have to be told apart.
    EXPECT_NE(created[0].first->name, created[1].first->name);
}

TEST(DesignSurfaceMouse, OnlyTheActiveStageTakesDesignInput)
{
    Surface s;
    s.repo.addForm("f");
    s.repo.addForm("g", {{"left", 500}});
    s.repo.addControl("g", "x", "label", {}, {{"left", 20}, {"top", 20}});
    s.build();
    // build() has made f the active form, so this drag on g must neither move nor select the
    // label, although it starts right on it.
    drag(s.stage("g"), s.surface.stagePos(s.node("x", "g")) + QPoint(2, 2), QPoint(60, 60));
    EXPECT_EQ(s.node("x", "g")->left, 20);
    EXPECT_TRUE(s.surface.selection().empty());
    s.surface.setActiveForm("g");
    // The same point selects the label once g is active.
    click(s.stage("g"), s.surface.stagePos(s.node("x", "g")) + QPoint(2, 2));
    EXPECT_EQ(s.surface.selection().size(), 1u);
}

TEST(DesignSurfaceMouse, ResizeFromAHandleSnaps)
{
    Surface s;
    s.repo.addForm("f");
    s.repo.addControl("f", "e", "edit", {}, {{"left", 20}, {"top", 20}, {"larghezza", 100}, {"altezza", 20}});
    s.build();
    // The control is selected first, because the drag below has to start on one of its handles.
    click(s.stage(), s.inside("e"));
    // The bottom right handle, dragged 14 px right and 7 down.
    const QPoint corner = s.surface.stagePos(s.node("e")) + QPoint(100, 20);
    // The raw size would be 114 by 27. Snapping goes to the nearest ten, down to 110 for the width
    // and up to 30 for the height, while the left edge stays put.
    drag(s.stage(), corner, corner + QPoint(14, 7));
    EXPECT_EQ(s.node("e")->width, 110);
    EXPECT_EQ(s.node("e")->height, 30);
    EXPECT_EQ(s.node("e")->left, 20);
}

TEST(DesignSurfaceLook, PixelProbes)
{
    Surface s;
    s.repo.addForm("f", {{"larghezza", 500}, {"altezza", 400}});
    s.repo.addControl("f", "bound", "edit", {}, {{"left", 20}, {"top", 20}, {"riferimento", QString(QString(QChar(0x7F)) + "v" + QChar(0x81) + "f")}});
    s.repo.addControl("f", "unbound", "edit", {}, {{"left", 20}, {"top", 80}, {"larghezza", 60}});
    s.repo.addControl("f", "mp", "multipage", {}, {{"left", 200}, {"top", 20}, {"larghezza", 200}, {"altezza", 150},
                                                   {"extra1", "P0\r\nP1"}, {"extra2", "0"}});
    s.repo.addControl("f", "on1", "button", "mp", {{"parent_info", "1"}, {"left", 20}, {"top", 40}});
    s.build();
    // Selecting the edit makes the surface paint its handles, which one of the probes below needs.
    s.surface.select(s.node("bound"));
    const QImage img = s.stage()->grab().toImage();
    // Bare stage, to the right of the multipage, which ends at x 400, and below it.
    EXPECT_EQ(img.pixel(450, 300), kActiveStageColour);
    // Inside the unbound edit, 50 px right and 25 px down from its corner.
    EXPECT_EQ(img.pixel(70, 105), kUnboundColour);
    EXPECT_EQ(img.pixel(50, 45), qRgb(255, 255, 255));
    // The handle at the bound edit's top left corner.
    EXPECT_EQ(img.pixel(19, 19), qRgb(0, 0, 0));
    // The page-1 child is hidden on page 0: the multipage shows through.
    EXPECT_FALSE(s.surface.widgetOf(s.node("on1"))->isVisible());
    // The button would start at (20, 40) within the multipage. The probe is 5 px further in each
    // direction, so a visible button would cover it.
    EXPECT_EQ(img.pixel(200 + 25, 20 + 45), qRgb(0xF0, 0xF0, 0xF0));
    // This changes the document only. The widgets follow at refresh(), which shows the second page
    // and its button.
    s.doc.form("f")->setProperty(s.node("mp"), "TabIndex", 1);
    s.surface.refresh();
    EXPECT_TRUE(s.surface.widgetOf(s.node("on1"))->isVisible());
    // An inactive stage is white.
    s.surface.setActiveForm(QString());
    EXPECT_EQ(s.stage()->grab().toImage().pixel(450, 300), qRgb(255, 255, 255));
}

TEST(DesignSurfaceModes, ScrollModePassesInputToTheControls)
{
    Surface s;
    s.repo.addForm("f", {{"larghezza", 500}, {"altezza", 400}});
    s.repo.addControl("f", "grid", "table", {}, {{"left", 10}, {"top", 10}, {"larghezza", 200}, {"altezza", 100}});
    // The edit reaches from 150 to 350 in a grid 200 wide, which is what makes the scroll bar
    // appear.
    s.repo.addControl("f", "wide", "edit", "grid", {{"left", 150}, {"top", 0}, {"larghezza", 200}});
    s.build();
    DesignControl *grid = s.surface.widgetOf(s.node("grid"));
    ASSERT_TRUE(grid->scrollBar()->isVisible());
    // In design mode the controls let mouse events through to the stage, which does the selecting
    // and dragging. In scroll mode they take the events themselves.
    EXPECT_TRUE(grid->testAttribute(Qt::WA_TransparentForMouseEvents));
    s.surface.setDesignMode(false);
    EXPECT_FALSE(grid->testAttribute(Qt::WA_TransparentForMouseEvents));
    grid->scrollBar()->setValue(60);
    EXPECT_EQ(s.node("grid")->scrollX, 60);
    // The position on the stage is the grid's 10 plus the edit's 150, less the 60 scrolled, so
    // 100.
    EXPECT_EQ(s.surface.stagePos(s.node("wide")).x(), 10 + 150 - 60);
    // A scrolled grid still saves the unscrolled position.
    const auto rows = s.doc.controlRows(*s.doc.form("f"));
    for (const QVariantList &r : rows)
        if (cell(s.repo.controls(), r, "nomecontrollo").toString() == "wide") {
            EXPECT_EQ(cell(s.repo.controls(), r, "left").toInt(), 150);
        }
    // In scroll mode a drag moves nothing.
    s.surface.setDesignMode(true);
    s.surface.setDesignMode(false);
    // In design mode a drag on the bare stage would draw a selection band.
    drag(s.stage(), QPoint(300, 300), QPoint(320, 320));
    EXPECT_TRUE(s.surface.selection().empty());
}

TEST(DesignSurfaceLook, OrdiniScreenshot)
{
    Surface s;
    loadProgramFiles(*s.repo.dm, "ordini", KV_FIXTURES "/program_forms/ordini.prg", KV_FIXTURES "/program_forms/ordini.prf");
    s.build();
    // The selected mark is set on the forms directly, so refresh() is needed before the picture is
    // taken.
    for (const auto &f : s.doc.forms)
        f->selected = true;
    s.surface.refresh();
    QDir().mkpath(KV_BUILD_DIR "/screenshots");
    const QImage img = s.surface.grab().toImage();
    EXPECT_TRUE(img.save(KV_BUILD_DIR "/screenshots/designer_ordini_surface.png"));
    // No test code names this form before: it is active because build() picks the first form of
    // the document.
    EXPECT_EQ(s.surface.frameOf("ordini_main")->stage()->isActive(), true);
}

TEST(DesignSurfaceMouse, FramesMoveByTheirCaptionAndSizeByTheirEdges)
{
    Surface s;
    s.repo.addForm("f", {{"left", 10}, {"top", 10}, {"larghezza", 300}, {"altezza", 200}});
    s.build();
    QStringList changed;
    QObject::connect(&s.surface, &DesignSurface::frameChanged, [&](const QString &f) { changed << f; });
    FormFrame *frame = s.surface.frameOf("f");
    // The stored left of 10 is x 10 on the surface; the 230 shift exists only in the document.
    ASSERT_EQ(frame->geometry(), QRect(10, 10, 300, 200));
    // Points are in the frame's own coordinates. y 8 is in the caption, so the drag moves the
    // frame by (30, 20), from (10, 10) to (40, 30).
    drag(frame, QPoint(50, 8), QPoint(80, 28));
    EXPECT_EQ(frame->pos(), QPoint(40, 30));
    EXPECT_EQ(s.doc.form("f")->frame.left, 40 + 230);
    // x 298 is 2 px from the right edge of the 300 wide frame, so this drag of 20 px resizes it to
    // 320 instead of moving it.
    drag(frame, QPoint(298, 100), QPoint(318, 100));
    EXPECT_EQ(frame->width(), 320);
    // One signal for each of the two drags, however many mouse moves they took.
    EXPECT_EQ(changed, (QStringList{"f", "f"}));
    // The stored values follow the frame.
    const QVariantList row = s.doc.formRowOf(*s.doc.form("f"));
    EXPECT_EQ(cell(s.repo.forms(), row, "left").toInt(), 40);
    EXPECT_EQ(cell(s.repo.forms(), row, "top").toInt(), 30);
    EXPECT_EQ(cell(s.repo.forms(), row, "larghezza").toInt(), 320);
}
