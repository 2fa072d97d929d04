// The designer's commands on the model: the pop-up menu's visibility rule,
// alignment, sizing and spacing, pages, grid scroll and arrangement, the
// children selection and the dock resize.
#include "designer_model/designer_commands.h"

#include "model_support.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::design;
using namespace kvtest;

namespace {

// Builds a one-form design document in memory, runs the designer's commands on its controls and
// checks the geometry, visibility or selection that results. Each test constructs its own fixture,
// so no state passes between tests, but the steps inside a test build on each other: later
// expected numbers start from positions left by earlier commands. The menu tests need no form,
// since the visibility rule takes a previous visibility and an input and returns a new one. The
// form must be added to the repository before the document loads, because the form pointer is
// looked up in the loaded document.
struct Form {
    ModelRepo m;
    DesignDocument doc;
    FormDesign *f = nullptr;
    Form()
    {
        m.addForm("f");
        doc.load(*m.dm, {1254, 768, 230});
        f = doc.form("f");
    }
    // A null container puts the control directly on the form's stage; passing a grid, multipage or
    // flowbox makes it a child of that control.
    ControlNode *add(Kind k, const QString &name, int l, int t, int w, int h, ControlNode *in = nullptr)
    {
        return f->addControl(k, in ? in : f->stage(), name, l, t, w, h);
    }
};

// Walks the names in menu order, so comparing the result with an expected list checks the order of
// the items as well as which ones are visible.
QStringList shown(const MenuVisibility &v)
{
    QStringList out;
    for (const QString &n : popupItemNames())
        if (v.value(n))
            out << n;
    return out;
}

} // namespace

TEST(PopupMenu, ItemsCaptionsAndShortcuts)
{
    EXPECT_EQ(popupItemNames().size(), 31);
    EXPECT_EQ(popupCaption("Selectchildren1"), "Select children");
    EXPECT_EQ(popupShortcut("Arrangechildren1"), "Ctrl+R");
    EXPECT_EQ(popupCaption("DesignOFF1"), "Enter in scroll mode");
    EXPECT_TRUE(isPopupSeparator("sepmenuTab"));
    EXPECT_EQ(shown(initialPopupVisibility()),
              (QStringList{"Copy1", "Cut1", "Paste1", "sepmenuExit", "Exit1"}));
}

TEST(PopupMenu, VisibilityRule)
{
    const QStringList clip{"Copy1", "Cut1", "Paste1"};
    const QStringList send{"sepmenuSend", "back", "front"};
    const QStringList exit{"sepmenuExit", "Exit1"};
    const QStringList multi{"Alignleft1", "Rightalign1", "Topalign1", "Bottomalign1", "sepmenuSize",
                            "MaxWidth1", "Minwidth1", "Maxheight1", "Minheight1", "sepmenuSpace",
                            "vertSpace1", "horiSpace1"};
    // The input reads as design mode on, number of selected controls, kind of the selected
    // control, and whether a grid has a scroll bar. Where nothing is selected the kind is just a
    // value-initialized filler.
    struct Case {
        const char *what;
        MenuInput in;
        QStringList want;
    } cases[] = {
        {"nothing", {true, 0, {}, false}, QStringList{clip} << "Selectchildren1" << exit},
        {"label", {true, 1, Kind::Label, false}, QStringList{clip} << send << exit},
        {"grid, no bar", {true, 1, Kind::Table, false},
         QStringList{clip} << "Selectchildren1" << "Arrangechildren1" << send << "sepmenuTab" << exit},
        {"grid, bar", {true, 1, Kind::Table, true},
         QStringList{clip} << "Selectchildren1" << "Arrangechildren1" << send << "sepmenuTab"
                           << "scrollRight1" << "scrollLeft1" << "DesignOFF1" << exit},
        {"flowbox", {true, 1, Kind::Flowbox, false},
         QStringList{clip} << "Selectchildren1" << send << "sepmenuMultipage" << "Nextpage1"
                           << "Previouspage1" << exit},
        {"two", {true, 2, Kind::Edit, false},
         QStringList{clip} << send << "sepmenuAlign" << multi << exit},
        {"scroll mode", {false, 1, Kind::Table, true}, QStringList{"DesignON1"} << exit},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shown(popupVisibility(initialPopupVisibility(), c.in)), c.want) << c.what;

    // Scroll mode keeps the children items as they were.
    const MenuVisibility grid = popupVisibility(initialPopupVisibility(), {true, 1, Kind::Table, true});
    // Starts from the grid's visibility, not the initial one. The table's scroll mode case starts
    // with the children items hidden and they stay hidden; here they are already visible and must
    // stay so.
    const MenuVisibility scroll = popupVisibility(grid, {false, 1, Kind::Table, true});
    EXPECT_TRUE(scroll.value("Selectchildren1"));
    EXPECT_TRUE(scroll.value("Arrangechildren1"));
    EXPECT_FALSE(scroll.value("DesignOFF1"));
}

TEST(DesignerCommands, AlignSizeAndSpacing)
{
    Form x;
    ControlNode *a = x.add(Kind::Label, "a", 100, 10, 50, 20);
    ControlNode *b = x.add(Kind::Label, "b", 120, 50, 100, 20);
    ControlNode *c = x.add(Kind::Label, "c", 80, 200, 100, 30);
    const std::vector<ControlNode *> sel{a, b, c};

    // The rightmost edge wins, not the first control's: lefts become 170, 120 and 120, which is
    // why the next alignment to the smallest left gives 120.
    alignControls(*x.f, sel, AlignEdge::Right);   // right edges 150, 220, 180
    for (const ControlNode *n : sel)
        EXPECT_EQ(n->left + n->width, 220);
    alignControls(*x.f, sel, AlignEdge::Left);
    for (const ControlNode *n : sel)
        EXPECT_EQ(n->left, 120);

    // The gap between the first two controls is the model for the rest: 50 - (10 + 20) = 20, so
    // the third goes to 50 + 20 + 20 = 90. The first two do not move.
    spaceVertically(*x.f, sel);   // Top 10 (20 high), 50 (20 high), 200 -> 90
    EXPECT_EQ(c->top, 90);
    EXPECT_EQ(b->top, 50);
    // Bottom edges are 30, 70 and 120, so the lowest one wins. Tops are then 100, 100 and 90, and
    // the top alignment below picks 90.
    alignControls(*x.f, sel, AlignEdge::Bottom);
    for (const ControlNode *n : sel)
        EXPECT_EQ(n->top + n->height, 120);
    alignControls(*x.f, sel, AlignEdge::Top);
    EXPECT_EQ(c->top, 90);

    x.f->setGeometry(a, 0, 0, 40, 20);
    x.f->setGeometry(b, 0, 0, 25, 20);
    x.f->setGeometry(c, 0, 0, 60, 20);
    sizeControls(*x.f, sel, SizeRule::MinWidth);
    for (const ControlNode *n : sel)
        EXPECT_EQ(n->width, 25);
    sizeControls(*x.f, {a, c}, SizeRule::MaxHeight);
    EXPECT_EQ(a->height, 20);

    // Horizontal spacing only when the first lies before the second.
    x.f->setGeometry(a, 10, 0, 20, 20);
    x.f->setGeometry(b, 40, 0, 20, 20);
    x.f->setGeometry(c, 300, 0, 20, 20);
    // Selection order matters: b at 40 comes first and a at 10 second, so there is no
    // left-to-right gap to copy and c stays at 300.
    spaceHorizontally(*x.f, {b, a, c});
    EXPECT_EQ(c->left, 300);
    // In the order a, b, c the gap is 40 - (10 + 20) = 10, which puts c at 40 + 20 + 10 = 70.
    spaceHorizontally(*x.f, sel);
    EXPECT_EQ(c->left, 70);
    EXPECT_TRUE(c->edited);
}

TEST(DesignerCommands, PagesScrollAndArrange)
{
    Form x;
    ControlNode *mp = x.add(Kind::Multipage, "mp", 0, 0, 300, 200);
    x.f->setProperty(mp, "Tabs", QStringList{"a", "b", "c"});
    ControlNode *p0 = x.add(Kind::Label, "p0", 0, 0, 10, 10, mp);
    ControlNode *p1 = x.add(Kind::Label, "p1", 0, 0, 10, 10, mp);
    // A child's page is held as text in this property, counted from zero like the container's
    // TabIndex.
    x.f->setProperty(p0, "Parentinfo", "0");
    x.f->setProperty(p1, "Parentinfo", "1");
    EXPECT_TRUE(flipPage(*x.f, mp, 1));
    EXPECT_FALSE(p0->shownOnPage());
    EXPECT_TRUE(p1->shownOnPage());
    // Only children on the current page are offered, so p0 is left out after the flip to page 1.
    EXPECT_EQ(childrenToSelect(*x.f, {mp}), std::vector<ControlNode *>{p1});
    EXPECT_TRUE(flipPage(*x.f, mp, 1));
    EXPECT_FALSE(flipPage(*x.f, mp, 1));   // stays on the last page
    EXPECT_EQ(mp->intProperty("TabIndex"), 2);
    // A label has no pages to flip, so the command reports false.
    EXPECT_FALSE(flipPage(*x.f, p0, 1));

    ControlNode *g = x.add(Kind::Table, "g", 0, 300, 400, 200);
    // The last argument caps the offset: 500, then 1000 cut to 700. Going back gives 200, then
    // -300 raised to 0. The call returns true even when the offset is cut.
    EXPECT_TRUE(scrollGrid(g, 500, 700));
    EXPECT_TRUE(scrollGrid(g, 500, 700));
    EXPECT_EQ(g->scrollX, 700);
    EXPECT_TRUE(scrollGrid(g, -500, 700));
    EXPECT_TRUE(scrollGrid(g, -500, 700));
    EXPECT_EQ(g->scrollX, 0);

    // Children at Left 200, 10, 10 (widths 50, 30, 40): 0, 30, 70 at Top 10.
    ControlNode *c1 = x.add(Kind::Edit, "c1", 200, 60, 50, 20, g);
    ControlNode *c2 = x.add(Kind::Edit, "c2", 10, 80, 30, 20, g);
    ControlNode *c3 = x.add(Kind::Edit, "c3", 10, 90, 40, 20, g);
    ControlNode *nh = x.add(Kind::Navigator, "nh", 5, 5, 500, 20, g);
    ControlNode *nv = x.add(Kind::Navigator, "nv", 5, 5, 30, 400, g);
    // Makes this navigator the vertical one, so it must be set before arranging; nh keeps the
    // default and is laid out horizontally.
    x.f->setProperty(nv, "Kind", true);
    // The result lists the row from left to right without the navigators. c2 and c3 share Left 10
    // and come out in the order they were added.
    EXPECT_EQ(arrangeChildren(*x.f, g), (std::vector<ControlNode *>{c2, c3, c1}));
    EXPECT_EQ((std::vector<int>{c2->left, c3->left, c1->left}), (std::vector<int>{0, 30, 70}));
    for (const ControlNode *c : {c1, c2, c3})
        EXPECT_EQ(c->top, 10);
    // In the 400 by 200 grid both bars keep their thickness, 20 and 30, and end at the same
    // limits: right edge 0 + 390 = 360 + 30, bottom edge 150 + 20 = 40 + 130.
    EXPECT_EQ((std::vector<int>{nh->left, nh->top, nh->width, nh->height}),
              (std::vector<int>{0, 150, 390, 20}));
    EXPECT_EQ((std::vector<int>{nv->left, nv->top, nv->width, nv->height}),
              (std::vector<int>{360, 40, 30, 130}));
}

TEST(DesignerCommands, SelectChildrenAndDockResize)
{
    Form x;
    ControlNode *fb = x.add(Kind::Flowbox, "fb", 0, 0, 300, 200);
    x.f->setProperty(fb, "Tabs", QStringList{"a", "b"});
    ControlNode *f0 = x.add(Kind::Frame, "f0", 2, 22, 100, 100, fb);
    ControlNode *f1 = x.add(Kind::Frame, "f1", 2, 22, 100, 100, fb);
    x.f->setProperty(f0, "Parentinfo", "0");
    x.f->setProperty(f1, "Parentinfo", "1");
    ControlNode *in1 = x.add(Kind::Label, "in1", 0, 0, 10, 10, f1);
    ControlNode *odd = x.add(Kind::Label, "odd", 0, 0, 10, 10, fb);
    x.f->setProperty(odd, "Parentinfo", "xx");   // no page: must not break anything
    x.f->setProperty(fb, "TabIndex", 1);
    // For a flowbox the selection goes through the current page's frame to its contents: in1 is
    // returned, not f1.
    EXPECT_EQ(childrenToSelect(*x.f, {fb}), std::vector<ControlNode *>{in1});
    // An empty selection stands for the stage, and only its direct child is returned, not the
    // nested controls.
    EXPECT_EQ(childrenToSelect(*x.f, {}), std::vector<ControlNode *>{fb});
    EXPECT_EQ(childrenToSelect(*x.f, {f0}), std::vector<ControlNode *>{});
    EXPECT_TRUE(selectAllApplies({}));
    EXPECT_TRUE(selectAllApplies({f0}));
    EXPECT_FALSE(selectAllApplies({in1}));

    // The dock 20 wider: the window too, every frame 20 right, stored values unchanged.
    const QVariantList before = x.doc.formRowOf(*x.f);
    const int left = x.f->frame.left;
    dockResized(x.doc.area, {x.f}, 230, 250);
    EXPECT_EQ(x.doc.area.W, 1274);
    EXPECT_EQ(x.doc.area.D, 250);
    EXPECT_EQ(x.f->frame.left, left + 20);
    // The frame moved on screen, yet the row built from it must equal the one taken before the
    // resize; otherwise resizing the dock would alter the saved form position.
    EXPECT_EQ(x.doc.formRowOf(*x.f), before);
}
