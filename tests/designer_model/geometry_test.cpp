// Form frames placed from their stored values and stored back, and the grid
// cells of a grid's children.
#include "designer_model/form_geometry.h"

#include <gtest/gtest.h>

using namespace kv::design;

namespace {
StoredPlacement stored(int top, int left, int h, int w, const char *v, const char *o)
{
    return {top, left, h, w, QLatin1String(v), QLatin1String(o)};
}
const QString SEC(QChar(0xA7));
}

TEST(FormPlacement, FramesFromStoredValuesAndBack)
{
    const DesignArea a{1254, 768, 230};
    struct Case {
        StoredPlacement s;
        int left, top;
    } cases[] = {
        {stored(10, 10, 100, 200, "Top", "Left"), 240, 10},
        {stored(10, 200, 100, 200, "Top", "Center"), 542, 10},
        {stored(20, 30, 100, 200, "Bottom", "Right"), 1254 - 30 - 200, 768 - 20 - 100},
        {stored(50, 0, 100, 200, "Middle", "Center"), 742, 384 - 50},
    };
    for (const Case &c : cases) {
        const FrameRect f = placeFrame(a, c.s, {});
        EXPECT_EQ(f.left, c.left);
        EXPECT_EQ(f.top, c.top);
        EXPECT_EQ(f.width, c.s.width);
        EXPECT_EQ(f.height, c.s.height);
        const StoredPlacement back = storeFrame(a, c.s, f, {});
        EXPECT_EQ(back.top, c.s.top);
        EXPECT_EQ(back.left, c.s.left);
    }
    // Unknown alignments leave the coordinate at 0 and keep the stored value.
    const StoredPlacement odd = stored(33, 44, 10, 10, "Upper", "Sideways");
    const FrameRect f = placeFrame(a, odd, {});
    EXPECT_EQ(f.left, 0);
    EXPECT_EQ(f.top, 0);
    FrameRect moved = f;
    moved.left = 500;
    const StoredPlacement kept = storeFrame(a, odd, moved, {});
    EXPECT_EQ(kept.top, 33);
    EXPECT_EQ(kept.left, 44);
}

TEST(FormPlacement, MiddleFormDraggedBelowTheMiddleStoresZero)
{
    const DesignArea a{1254, 768, 230};
    const StoredPlacement s = stored(50, 0, 100, 200, "Middle", "Center");
    FrameRect f = placeFrame(a, s, {});
    f.top = 600;
    EXPECT_EQ(storeFrame(a, s, f, {}).top, 0);
    // A left value may be negative.
    f.left = 900;
    EXPECT_EQ(storeFrame(a, s, f, {}).left, 742 - 900);
}

TEST(FormPlacement, ChildFormsSitOnTheirParentsFrame)
{
    const DesignArea a{1254, 768, 230};
    // A child of a left-aligned parent is drawn at the parent's frame plus
    // its offset, not D pixels further left.
    const FrameRect parent = placeFrame(a, stored(10, 10, 300, 400, "Top", "Left"), {});
    ASSERT_EQ(parent.left, 240);
    const ParentBase base{true, parent.left, parent.top};
    const StoredPlacement child = stored(30, 20, 100, 100, "Top", "Left");
    const FrameRect cf = placeFrame(a, child, base);
    EXPECT_EQ(cf.left, 260);
    EXPECT_EQ(cf.top, 40);
    EXPECT_EQ(storeFrame(a, child, cf, base).left, 20);
    EXPECT_EQ(storeFrame(a, child, cf, base).top, 30);

    // A child of a right and bottom aligned parent keeps its values unmoved.
    const FrameRect rb = placeFrame(a, stored(15, 25, 200, 300, "Bottom", "Right"), {});
    const ParentBase rbBase{true, rb.left, rb.top};
    const FrameRect c2 = placeFrame(a, child, rbBase);
    EXPECT_EQ(storeFrame(a, child, c2, rbBase).left, 20);
    EXPECT_EQ(storeFrame(a, child, c2, rbBase).top, 30);

    // The stored values depend only on the frames: the same area (the dock
    // width comes from the design settings, never from the splitter) gives
    // the same values whatever the save order.
    FrameRect movedParent = parent;
    movedParent.left += 20;
    const ParentBase movedBase{true, movedParent.left, movedParent.top};
    FrameRect movedChild = cf;
    movedChild.left += 20;
    EXPECT_EQ(storeFrame(a, child, movedChild, movedBase).left, 20);
    EXPECT_EQ(storeFrame(a, stored(10, 10, 300, 400, "Top", "Left"), movedParent, {}).left, 30);
}

TEST(GridCells, LinesAndColumns)
{
    // Three side by side, a fourth below with the first one's left and width.
    const std::vector<GridCellInput> in = {
        {"a", 0, 0, 80, 20}, {"b", 80, 0, 100, 20}, {"c", 180, 0, 50, 20}, {"d", 0, 25, 80, 20}};
    const auto cells = computeGridCells(in);
    const int line[] = {1, 1, 1, 2}, dacol[] = {1, 2, 3, 1}, acol[] = {1, 2, 3, 1};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells[i].line, line[i]);
        EXPECT_EQ(cells[i].dacol, dacol[i]);
        EXPECT_EQ(cells[i].acol, acol[i]);
    }
    // The same right edge gives the same last column.
    const auto same = computeGridCells({{"x", 0, 0, 100, 20}, {"y", 50, 0, 50, 20}});
    EXPECT_EQ(same[0].acol, same[1].acol);
}

TEST(GridCells, ParentInfoReplacesTheFirstThreeFields)
{
    const GridCell c{"x", 1, 2, 3};
    EXPECT_EQ(gridParentInfo(c, QString()), QStringLiteral("\"01\"") + SEC + "\"02\"" + SEC + "\"03\"");
    EXPECT_EQ(gridParentInfo(c, QString()).size(), 14);
    const QString old = "\"01\"" + SEC + "\"01\"" + SEC + "\"01\"" + SEC + "\"Code\"" + SEC + "False";
    EXPECT_EQ(gridParentInfo(c, old), "\"01\"" + SEC + "\"02\"" + SEC + "\"03\"" + SEC + "\"Code\"" + SEC + "False");
    // Blanks beside the signs go before the tail is reused.
    const QString spaced = "\"01\" " + SEC + " \"01\"" + SEC + "\"01\"" + SEC + " \"T\"";
    EXPECT_EQ(gridParentInfo(c, spaced), "\"01\"" + SEC + "\"02\"" + SEC + "\"03\"" + SEC + "\"T\"");
    // A 3-digit line replaces three fields all the same.
    const GridCell big{"x", 123, 4, 5};
    EXPECT_EQ(gridParentInfo(big, old), "\"123\"" + SEC + "\"04\"" + SEC + "\"05\"" + SEC + "\"Code\"" + SEC + "False");
    // A value of under three fields is replaced whole.
    EXPECT_EQ(gridParentInfo(c, "\"07\"" + SEC + "\"08\""), "\"01\"" + SEC + "\"02\"" + SEC + "\"03\"");
    EXPECT_EQ(gridParentInfo(c, QStringLiteral("x")), "\"01\"" + SEC + "\"02\"" + SEC + "\"03\"");
}

TEST(FormPlacement, DesignAreaFromTheResolution)
{
    QString warning;
    const DesignArea a = designAreaFor(1280, 1024, 230, &warning);
    EXPECT_EQ(a.W, 1510);
    EXPECT_EQ(a.H, 1024);
    EXPECT_EQ(a.D, 230);
    EXPECT_TRUE(warning.isEmpty());
    for (const auto &[w, h] : {std::pair{0, 768}, std::pair{1024, -5}}) {
        const DesignArea d = designAreaFor(w, h, 230, &warning);
        EXPECT_EQ(d.W, 1254);
        EXPECT_EQ(d.H, 768);
        EXPECT_FALSE(warning.isEmpty());
    }
}
