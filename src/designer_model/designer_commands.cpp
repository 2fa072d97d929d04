/*
 * Decides what the pop-up menu shows and carries out the editing commands on the form in memory.
 * One table of items supplies names, captions and shortcuts, and popupVisibility derives the next
 * state from the previous map and the selection. Aligning, sizing and spacing take their measure
 * from the selected controls and then write through FormDesign::setGeometry. Paging goes through
 * setProperty, while a grid's scroll is set on the node directly.
 */
#include "designer_model/designer_commands.h"

#include <algorithm>
#include <climits>

namespace kv::design {

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

struct Item {
    const char *name;
    const char *caption;   // nullptr for a separator
    const char *shortcut;
};

// The order here is the menu order that popupItemNames hands out. A null caption is what marks a
// separator, and the visibility groups below refer to these entries by name, so a renamed entry
// has to change there too.
constexpr Item kItems[] = {
    {"Copy1", "Copy", "Ctrl+C"},
    {"Cut1", "Cut", "Ctrl+X"},
    {"Paste1", "Paste", "Ctrl+V"},
    {"Selectchildren1", "Select children", "Ctrl+A"},
    {"Arrangechildren1", "Arrange children", "Ctrl+R"},
    {"sepmenuSend", nullptr, ""},
    {"back", "Send to back", ""},
    {"front", "Bring to front", ""},
    {"sepmenuAlign", nullptr, ""},
    {"Alignleft1", "Left align", ""},
    {"Rightalign1", "Right align", ""},
    {"Topalign1", "Top align", ""},
    {"Bottomalign1", "Bottom align", ""},
    {"sepmenuSize", nullptr, ""},
    {"MaxWidth1", "Max width", ""},
    {"Minwidth1", "Min width", ""},
    {"Maxheight1", "Max height", ""},
    {"Minheight1", "Min height", ""},
    {"sepmenuSpace", nullptr, ""},
    {"vertSpace1", "Vertical equal spacing", ""},
    {"horiSpace1", "Horizontal equal spacing", ""},
    {"sepmenuMultipage", nullptr, ""},
    {"Nextpage1", "Next page", ""},
    {"Previouspage1", "Previous page", ""},
    {"sepmenuTab", nullptr, ""},
    {"scrollRight1", "Scroll on the right", ""},
    {"scrollLeft1", "Scroll on the left", ""},
    {"DesignOFF1", "Enter in scroll mode", ""},
    {"DesignON1", "Return to design mode", ""},
    {"sepmenuExit", nullptr, ""},
    {"Exit1", "Exit", ""},
};

const Item *item(const QString &name)
{
    for (const Item &i : kItems)
        if (name == QLatin1String(i.name))
            return &i;
    return nullptr;
}

// QHash::insert replaces the value of a key already present, so a later call overrides an earlier
// one; popupVisibility relies on that order.
void set(MenuVisibility &v, std::initializer_list<const char *> names, bool on)
{
    for (const char *n : names)
        v.insert(S(n), on);
}

// The groups the rules show and hide together.
const std::initializer_list<const char *> kAlign = {"sepmenuAlign", "Alignleft1", "Rightalign1",
                                                     "Topalign1", "Bottomalign1"};
const std::initializer_list<const char *> kSize = {"sepmenuSize", "MaxWidth1", "Minwidth1",
                                                    "Maxheight1", "Minheight1"};
const std::initializer_list<const char *> kSpace = {"sepmenuSpace", "vertSpace1", "horiSpace1"};
const std::initializer_list<const char *> kPage = {"sepmenuMultipage", "Nextpage1",
                                                    "Previouspage1"};
const std::initializer_list<const char *> kScroll = {"sepmenuTab", "scrollRight1", "scrollLeft1"};
const std::initializer_list<const char *> kSend = {"sepmenuSend", "back", "front"};

void setGeo(FormDesign &f, ControlNode *n, int l, int t, int w, int h) { f.setGeometry(n, l, t, w, h); }

} // namespace

const QStringList &popupItemNames()
{
    static const QStringList names = [] {
        QStringList l;
        for (const Item &i : kItems)
            l << S(i.name);
        return l;
    }();
    return names;
}

QString popupCaption(const QString &name)
{
    const Item *i = item(name);
    return i && i->caption ? S(i->caption) : QString();
}

QString popupShortcut(const QString &name)
{
    const Item *i = item(name);
    return i ? S(i->shortcut) : QString();
}

bool isPopupSeparator(const QString &name)
{
    const Item *i = item(name);
    return i && !i->caption;
}

MenuVisibility initialPopupVisibility()
{
    MenuVisibility v;
    for (const Item &i : kItems)
        v.insert(S(i.name), false);
    set(v, {"Copy1", "Cut1", "Paste1", "sepmenuExit", "Exit1"}, true);
    return v;
}

MenuVisibility popupVisibility(const MenuVisibility &previous, const MenuInput &in)
{
    MenuVisibility v = previous;
    if (!in.designMode) {
        set(v, {"Copy1", "Cut1", "Paste1", "DesignOFF1"}, false);
        for (const auto &g : {kSend, kPage, kScroll, kAlign, kSize, kSpace})
            set(v, g, false);
        set(v, {"DesignON1"}, true);
        return v;
    }
    set(v, {"Copy1", "Cut1", "Paste1"}, true);
    set(v, {"DesignON1", "Arrangechildren1"}, false);
    if (in.selected == 0 || !in.first) {
        for (const auto &g : {kSend, kPage, kScroll, kAlign, kSize, kSpace})
            set(v, g, false);
        set(v, {"DesignOFF1"}, false);
        set(v, {"Selectchildren1"}, true);
        return v;
    }
    set(v, kSend, true);
    const Kind k = *in.first;
    const bool paged = k == Kind::Multipage || k == Kind::Flowbox;
    set(v, kPage, paged);
    set(v, {"Selectchildren1"}, paged || k == Kind::Frame);
    // A grid gets the sepmenuTab line even without a scroll bar, but the two scroll items and
    // DesignOFF1 show only when there is one.
    if (k == Kind::Table) {
        set(v, {"Selectchildren1", "Arrangechildren1", "sepmenuTab"}, true);
        set(v, {"scrollRight1", "scrollLeft1", "DesignOFF1"}, in.gridScrollBar);
    } else {
        set(v, kScroll, false);
        set(v, {"DesignOFF1"}, false);
    }
    const bool several = in.selected >= 2;
    for (const auto &g : {kAlign, kSize, kSpace})
        set(v, g, several);
    // Has to come after the rules by kind, which may just have turned the item on.
    // Arrangechildren1 is left alone, so with a grid first and two controls selected it still
    // shows.
    if (several)
        set(v, {"Selectchildren1"}, false);
    return v;
}

void alignControls(FormDesign &form, const std::vector<ControlNode *> &sel, AlignEdge edge)
{
    if (sel.empty())
        return;
    int m = (edge == AlignEdge::Left || edge == AlignEdge::Top) ? 20000 : 0;
    for (const ControlNode *n : sel) {
        switch (edge) {
        case AlignEdge::Left: m = std::min(m, n->left); break;
        case AlignEdge::Top: m = std::min(m, n->top); break;
        case AlignEdge::Right: m = std::max(m, n->left + n->width); break;
        case AlignEdge::Bottom: m = std::max(m, n->top + n->height); break;
        }
    }
    // The target is complete before the first control moves. With right edges 10 + 50 = 60 and 30
    // + 40 = 70, Right gives m = 70 and the lefts become 20 and 30.
    for (ControlNode *n : sel) {
        switch (edge) {
        case AlignEdge::Left: setGeo(form, n, m, n->top, n->width, n->height); break;
        case AlignEdge::Top: setGeo(form, n, n->left, m, n->width, n->height); break;
        case AlignEdge::Right: setGeo(form, n, m - n->width, n->top, n->width, n->height); break;
        case AlignEdge::Bottom: setGeo(form, n, n->left, m - n->height, n->width, n->height); break;
        }
    }
}

void sizeControls(FormDesign &form, const std::vector<ControlNode *> &sel, SizeRule rule)
{
    if (sel.empty())
        return;
    const bool wide = rule == SizeRule::MaxWidth || rule == SizeRule::MinWidth;
    const bool most = rule == SizeRule::MaxWidth || rule == SizeRule::MaxHeight;
    int m = most ? 0 : 20000;
    for (const ControlNode *n : sel) {
        const int v = wide ? n->width : n->height;
        m = most ? std::max(m, v) : std::min(m, v);
    }
    for (ControlNode *n : sel)
        setGeo(form, n, n->left, n->top, wide ? m : n->width, wide ? n->height : m);
}

void spaceVertically(FormDesign &form, const std::vector<ControlNode *> &sel)
{
    // The order of the vector counts, not the position on the form, and the first two controls
    // stay where they are.
    if (sel.size() < 2 || sel[0]->top >= sel[1]->top)
        return;
    // Negative when the first two overlap, and the overlap is then repeated. With tops 10 and 50
    // and heights 20 and 30 the gap is 20, so the third control goes to 50 + 30 + 20 = 100.
    const int gap = sel[1]->top - sel[0]->top - sel[0]->height;
    for (size_t i = 2; i < sel.size(); ++i)
        setGeo(form, sel[i], sel[i]->left, sel[i - 1]->top + sel[i - 1]->height + gap,
               sel[i]->width, sel[i]->height);
}

void spaceHorizontally(FormDesign &form, const std::vector<ControlNode *> &sel)
{
    if (sel.size() < 2 || sel[0]->left >= sel[1]->left)
        return;
    const int gap = sel[1]->left - sel[0]->left - sel[0]->width;
    // Each step reads its predecessor after that one has been placed, so the loop must run
    // forwards.
    for (size_t i = 2; i < sel.size(); ++i)
        setGeo(form, sel[i], sel[i - 1]->left + sel[i - 1]->width + gap, sel[i]->top,
               sel[i]->width, sel[i]->height);
}

int pageCount(const ControlNode *paged)
{
    return paged ? int(paged->props.value(S("Tabs")).toStringList().size()) : 0;
}

bool flipPage(FormDesign &form, ControlNode *paged, int delta)
{
    if (!paged || !paged->isPaged())
        return false;
    const int pages = pageCount(paged);
    const int now = paged->intProperty(S("TabIndex"));
    // The inner max keeps the upper bound from dropping to -1 when there are no pages, since
    // std::clamp needs its bounds in order. With three pages and now = 2, a delta of 1 stays at 2
    // and the call returns false.
    const int next = std::clamp(now + delta, 0, std::max(0, pages - 1));
    if (next == now)
        return false;
    form.setProperty(paged, S("TabIndex"), next);
    return true;
}

bool scrollGrid(ControlNode *grid, int delta, int maximum)
{
    if (!grid || grid->kind != Kind::Table)
        return false;
    const int next = std::clamp(grid->scrollX + delta, 0, std::max(0, maximum));
    if (next == grid->scrollX)
        return false;
    // Scrolling is a matter of view only: it bypasses setProperty, which would mark the control as
    // edited.
    grid->scrollX = next;
    return true;
}

// Navigators are docked to the edges of the grid, and the other children form one row from the
// left without gaps.
std::vector<ControlNode *> arrangeChildren(FormDesign &form, ControlNode *grid)
{
    std::vector<ControlNode *> row;
    if (!grid || grid->kind != Kind::Table)
        return row;
    for (ControlNode *c : grid->children) {
        if (c->kind != Kind::Navigator) {
            row.push_back(c);
            continue;
        }
        if (c->props.value(S("Kind")).toBool()) {   // vertical
            // In a grid of 400 x 300 a vertical navigator 30 wide and 280 high is cut to 230 and
            // put at left 360, top 40, ending 30 above the bottom edge.
            const int h = std::min(c->height, grid->height - 70);
            setGeo(form, c, grid->width - c->width - 10, 40, c->width, h);
        } else {
            // In the same grid a horizontal one 25 high goes to top 245 and is at most 390 wide.
            const int w = std::min(c->width, grid->width - 10);
            setGeo(form, c, 0, grid->height - c->height - 30, w, c->height);
        }
    }
    // Child order breaks ties of Left.
    std::stable_sort(row.begin(), row.end(),
                     [](const ControlNode *a, const ControlNode *b) { return a->left < b->left; });
    int left = 0;
    for (ControlNode *c : row) {
        setGeo(form, c, left, 10, c->width, c->height);
        left += c->width;
    }
    return row;
}

std::vector<ControlNode *> childrenToSelect(const FormDesign &active,
                                            const std::vector<ControlNode *> &sel)
{
    if (sel.empty()) {
        std::vector<ControlNode *> all = active.stage()->children;
        return all;
    }
    ControlNode *first = sel.front();
    std::vector<ControlNode *> out;
    // A child without a page number reads as -1, so it is left out for pages from 0 up, though it
    // shows on every page.
    if (first->kind == Kind::Multipage) {
        const int page = first->intProperty(S("TabIndex"));
        for (ControlNode *c : first->children)
            if (c->pageNumber() == page)
                out.push_back(c);
        return out;
    }
    // A flowbox goes one level deeper: the first child found on the current page stands for that
    // page, and its own children are selected. Each recursion descends the tree, so it ends; a
    // page with no child gives an empty selection.
    if (first->kind == Kind::Flowbox) {
        const int page = first->intProperty(S("TabIndex"));
        for (ControlNode *c : first->children)
            if (c->pageNumber() == page)
                return childrenToSelect(active, {c});
        return out;
    }
    return first->children;
}

bool selectAllApplies(const std::vector<ControlNode *> &sel)
{
    if (sel.empty())
        return true;
    const Kind k = sel.front()->kind;
    return k == Kind::Multipage || k == Kind::Flowbox || k == Kind::Table || k == Kind::Frame;
}

void dockResized(DesignArea &area, const std::vector<FormDesign *> &forms, int oldWidth,
                 int newWidth)
{
    // The stored offsets survive because area and frames shift alike. From 200 to 260, D and W
    // each grow by 60, so half of W + D, the base of a centred frame, also grows by 60, as does
    // the left of each given frame.
    const int d = newWidth - oldWidth;
    area.D = newWidth;
    area.W += d;
    for (FormDesign *f : forms)
        f->frame.left += d;
}

} // namespace kv::design
