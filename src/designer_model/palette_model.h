// The palette of the "Controls" window without its widgets: the 18 buttons
// in their order with their hints and classes, the cell of each button by
// the palette's layout rule, and the prototype values a new control of a
// class starts from.
#pragma once

#include "designer_model/control_kinds.h"

#include <QPoint>
#include <QString>
#include <QVariantHash>

#include <span>
#include <vector>

namespace kv::design {

struct PaletteButton {
    const char *hint;
    Kind kind;
};

// The 18 buttons after the arrow, in order. The frame has none: frames are
// made by the flowbox.
std::span<const PaletteButton> paletteButtons();

// The side of a palette button, used for both steps of the layout.
inline constexpr int kPaletteButtonSize = 40;

// The top left corners of `count` buttons (the arrow first) walked in order
// with column a and row b from 0: each at left + 40a, 40b + 5; the next one
// goes to column a + 1 while left + 40(a + 2) still fits in panelWidth, else
// to column 0 of the next row.
std::vector<QPoint> paletteLayout(int count, int left, int panelWidth);

// The values a new control of a kind takes from its prototype: the
// expression-number properties 0, Expand "NoExpand", Password and Htmlarea
// false, a button's Shortcut "None", and an image's ImageDir the project's
// picture folder (homeDir + "htdocs/img/"). Only properties the class
// publishes are given.
QVariantHash prototypeValues(Kind kind, const QString &homeDir);

} // namespace kv::design
