// Where the designer draws a form frame and what it stores back, and the grid
// cells of the controls inside a grid.
//
// The repository stores a form the way the runtime places it in the browser
// window: relative to a horizontal and a vertical alignment, a child form
// relative to its parent form. The designer window is W wide (design width
// plus the dock), H high, and the dock takes its first D pixels. A child form
// is placed against its parent's frame as drawn, in both directions, so a
// child of a left-aligned parent sits on its parent and saving parent or
// child first gives the same values.
#pragma once

#include <QString>
#include <QVariantList>

#include <vector>

namespace kv::design {

struct DesignArea {
    int W = 1024 + 230;
    int H = 768;
    int D = 230;
};

// The area of a design resolution (width, height) with a dock of D pixels.
// A width or height that is no positive number gives 1024 x 768 and a
// warning line.
DesignArea designAreaFor(int width, int height, int dock, QString *warning = nullptr);

// A frame's position in designer window coordinates.
struct FrameRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const FrameRect &) const = default;
};

// The stored values of a form that place it.
struct StoredPlacement {
    int top = 0, left = 0, height = 0, width = 0;
    QString vertalign, orizzalign;
};

// The base a child form is placed against: its parent's frame. A form without
// a parent form has none.
struct ParentBase {
    bool present = false;
    int left = 0, top = 0;
};

// Whether the alignment text is one of the three of its axis.
bool knownVertical(const QString &vertalign);
bool knownHorizontal(const QString &orizzalign);

// The frame of a form. An alignment text that is none of the three leaves
// that coordinate at 0.
FrameRect placeFrame(const DesignArea &a, const StoredPlacement &p, const ParentBase &base);
// The stored values of a frame: the inverse of placeFrame, with top never
// below 0. An unknown alignment keeps the stored value of its axis.
StoredPlacement storeFrame(const DesignArea &a, const StoredPlacement &stored, const FrameRect &frame,
                           const ParentBase &base);

// ---------------------------------------------------------------- grid cells

struct GridCellInput {
    QString name;
    int left = 0, top = 0, width = 0, height = 0;
};

struct GridCell {
    QString name;
    int line = 0, dacol = 0, acol = 0;
};

// Line, first and last column of each child of one grid (navigators and
// unnamed children left out by the caller), in the order given.
std::vector<GridCell> computeGridCells(const std::vector<GridCellInput> &children);

// The new parent info of a grid child: the three cell fields replacing the
// first three fields of its column options string, every later field kept.
// The old value is split at its section signs with its fields trimmed
// (parentInfoFields), so a line or column above 99 replaces exactly three
// fields too.
QString gridParentInfo(const GridCell &cell, const QString &oldParentInfo);

} // namespace kv::design
