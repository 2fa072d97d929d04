// The designer's editing commands on the model: which items of the pop-up
// menu show, alignment, sizing and spacing of the selection, z-order, pages
// of multipages and flowboxes, a grid's scroll and the arrangement of its
// children, the selection of a container's children, and the dock resize.
// Every routine works on the controls of one form and changes geometry
// through FormDesign, so the save sees the edits.
#pragma once

#include "designer_model/design_model.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kv::design {

// The pop-up menu's items and separators in menu order (object names).
const QStringList &popupItemNames();
// Item name -> caption and shortcut ("" for none); separators have neither.
QString popupCaption(const QString &item);
QString popupShortcut(const QString &item);
bool isPopupSeparator(const QString &item);

using MenuVisibility = QHash<QString, bool>;
// The visibility before the menu first opens.
MenuVisibility initialPopupVisibility();

struct MenuInput {
    bool designMode = true;
    int selected = 0;                 // how many controls are selected
    std::optional<Kind> first;        // the first selected control's kind
    bool gridScrollBar = false;       // the first selected grid shows its scroll bar
};
// The visibility when the menu opens, from the previous one (Select and
// Arrange children keep theirs in scroll mode). The equal-spacing items show
// with the alignment items.
MenuVisibility popupVisibility(const MenuVisibility &previous, const MenuInput &in);

// ---------------------------------------------------------------- selection commands

enum class AlignEdge { Left, Right, Top, Bottom };
enum class SizeRule { MaxWidth, MinWidth, MaxHeight, MinHeight };

void alignControls(FormDesign &form, const std::vector<ControlNode *> &sel, AlignEdge edge);
void sizeControls(FormDesign &form, const std::vector<ControlNode *> &sel, SizeRule rule);
// Equal spacing from the gap between the first two (only when the first
// lies before the second).
void spaceVertically(FormDesign &form, const std::vector<ControlNode *> &sel);
void spaceHorizontally(FormDesign &form, const std::vector<ControlNode *> &sel);

// ---------------------------------------------------------------- pages and grids

// The number of pages of a multipage or flowbox.
int pageCount(const ControlNode *paged);
// Next or previous page of a multipage or flowbox, kept inside its pages.
// False when nothing changed.
bool flipPage(FormDesign &form, ControlNode *paged, int delta);
// A grid's scroll by delta, kept in 0 .. maximum.
bool scrollGrid(ControlNode *grid, int delta, int maximum);
// Arrange children of a grid; returns the children laid in a row (the new selection).
std::vector<ControlNode *> arrangeChildren(FormDesign &form, ControlNode *grid);
// Select children: the controls that become the selection (see the menu).
std::vector<ControlNode *> childrenToSelect(const FormDesign &active,
                                            const std::vector<ControlNode *> &sel);
// Ctrl+A applies when nothing is selected or the first selected is a
// multipage, flowbox, grid or frame.
bool selectAllApplies(const std::vector<ControlNode *> &sel);

// The dock resized from oldWidth to newWidth: the window widens by the
// difference and every frame moves by it, so the stored values stay.
void dockResized(DesignArea &area, const std::vector<FormDesign *> &forms, int oldWidth,
                 int newWidth);

} // namespace kv::design
