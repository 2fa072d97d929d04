/*
 * Translates between the placement stored for a form and its frame on the design surface, and
 * works out grid cells from the rectangles of controls. For known alignments storeFrame undoes
 * placeFrame on the same area and base, except that it keeps the vertical offset from going
 * negative. computeGridCells yields line and column numbers, which gridParentInfo writes into the
 * parent info text.
 */
#include "designer_model/form_geometry.h"

#include "designer_model/column_options.h"

#include <QChar>
#include <QStringList>

#include <algorithm>
#include <numeric>

namespace kv::design {

namespace {
// Integer division truncating towards zero (C++ already does).
int div(int a, int b) { return a / b; }
}

DesignArea designAreaFor(int width, int height, int dock, QString *warning)
{
    if (width <= 0 || height <= 0) {
        if (warning)
            *warning = QStringLiteral("The design resolution %1 x %2 is no positive size; 1024 x 768 is used")
                           .arg(width)
                           .arg(height);
        width = 1024;
        height = 768;
    }
    // W includes the dock: 1024 x 768 with a dock of 200 gives W 1224, H 768 and D 200.
    return {width + dock, height, dock};
}

bool knownVertical(const QString &v)
{
    return v == QLatin1String("Top") || v == QLatin1String("Middle") || v == QLatin1String("Bottom");
}

bool knownHorizontal(const QString &h)
{
    return h == QLatin1String("Left") || h == QLatin1String("Center") || h == QLatin1String("Right");
}

// The parent base counts only for Top and Left, and D is not added on top of it. For Center the
// stored left is the distance from the middle back to the frame: W 1224, D 200 and a stored 300
// give 712 - 300 = 412. An unknown alignment leaves that coordinate at its default.
FrameRect placeFrame(const DesignArea &a, const StoredPlacement &p, const ParentBase &base)
{
    FrameRect r;
    if (p.vertalign == QLatin1String("Top"))
        r.top = (base.present ? base.top : 0) + p.top;
    else if (p.vertalign == QLatin1String("Bottom"))
        r.top = a.H - p.top - p.height;
    else if (p.vertalign == QLatin1String("Middle"))
        r.top = div(a.H, 2) - p.top;
    if (p.orizzalign == QLatin1String("Left"))
        r.left = base.present ? base.left + p.left : p.left + a.D;
    else if (p.orizzalign == QLatin1String("Right"))
        r.left = a.W - p.left - p.width;
    else if (p.orizzalign == QLatin1String("Center"))
        r.left = div(a.W + a.D, 2) - p.left;
    r.height = p.height;
    r.width = p.width;
    return r;
}

StoredPlacement storeFrame(const DesignArea &a, const StoredPlacement &stored, const FrameRect &f,
                           const ParentBase &base)
{
    // Starting from the stored values keeps the alignments, and also the old offset where an
    // alignment is unknown.
    StoredPlacement s = stored;
    if (s.vertalign == QLatin1String("Top"))
        s.top = f.top - (base.present ? base.top : 0);
    else if (s.vertalign == QLatin1String("Bottom"))
        s.top = a.H - f.top - f.height;
    else if (s.vertalign == QLatin1String("Middle"))
        s.top = div(a.H, 2) - f.top;
    if (knownVertical(s.vertalign))
        s.top = std::max(0, s.top);
    if (s.orizzalign == QLatin1String("Left"))
        s.left = base.present ? f.left - base.left : f.left - a.D;
    else if (s.orizzalign == QLatin1String("Right"))
        s.left = a.W - f.left - f.width;
    else if (s.orizzalign == QLatin1String("Center"))
        s.left = div(a.W + a.D, 2) - f.left;
    s.height = f.height;
    s.width = f.width;
    return s;
}

std::vector<GridCell> computeGridCells(const std::vector<GridCellInput> &in)
{
    const int n = int(in.size());
    std::vector<GridCell> out(n);
    for (int i = 0; i < n; ++i)
        out[i].name = in[i].name;
    auto orderBy = [&](auto key) {
        std::vector<int> idx(n);
        std::iota(idx.begin(), idx.end(), 0);
        std::stable_sort(idx.begin(), idx.end(), [&](int x, int y) { return key(x) < key(y); });
        return idx;
    };

    // Lines: a line collects the controls that start above the smallest
    // bottom edge of those already in it.
    int line = 1, bottom = 10000;
    for (int i : orderBy([&](int k) { return in[k].top; })) {
        if (in[i].top >= bottom) {
            ++line;
            bottom = 10000;
        }
        bottom = std::min(bottom, in[i].top + in[i].height);
        out[i].line = line;
    }

    // First columns.
    int column = 0, prevLine = 0, edge = 0;
    bool flag = false;
    for (int i : orderBy([&](int k) { return in[k].left; })) {
        if (out[i].line == prevLine) {
            ++column;
            flag = true;
        } else if (in[i].left >= edge) {
            ++column;
            flag = true;
        } else if (edge < in[i].left + in[i].width || flag) {
            flag = false;
        } else {
            ++column;
            flag = true;
        }
        out[i].dacol = column;
        edge = in[i].left + in[i].width;
        prevLine = out[i].line;
    }

    // Last columns: the rank of the right edge among the distinct right edges.
    int count = 0, prevEdge = 0;
    // Equal right edges share a number: in the same example 50 gives 1 and 100 gives 2, so A spans
    // 1 to 1, B 1 to 2 and C 2 to 2.
    for (int i : orderBy([&](int k) { return in[k].left + in[k].width; })) {
        const int right = in[i].left + in[i].width;
        if (prevEdge < right)
            ++count;
        out[i].acol = count;
        prevEdge = right;
    }
    return out;
}

QString gridParentInfo(const GridCell &cell, const QString &oldParentInfo)
{
    QStringList fields{cellField(cell.line), cellField(cell.dacol), cellField(cell.acol)};
    if (!oldParentInfo.isEmpty()) {
        // Only the first three fields are replaced; those from the fourth on are carried over in
        // order.
        const QStringList parts = parentInfoFields(oldParentInfo);
        for (qsizetype i = 3; i < parts.size(); ++i)
            fields << parts[i];
    }
    return fields.join(QChar(0xA7));
}

} // namespace kv::design
