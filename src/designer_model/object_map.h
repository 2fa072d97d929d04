// What the "Map" and "By fields" pages of the "Controls" window show for the
// active form, as plain data over the design model: the tree of its named
// controls ("name (caption)" with the kind's image, the children of images,
// multipages, flowboxes, frames and grids under them, sorted by text) and
// the list of its data-bound controls (view, field, control, sorted by
// view + "_" + field ignoring case). Each entry carries its control.
#pragma once

#include "designer_model/design_model.h"

#include <QString>

#include <vector>

namespace kv::design {

// The caption and image index a kind shows with, and whether its children
// are listed under it in the map and descended into by the field list.
// Kinds outside the table (group box, operator panel, placeholders) are
// "Unknown" with no image (-1) and list no children.
struct MapKind {
    QString caption;
    int image = -1;
    bool mapChildren = false;
    bool fieldChildren = false;
};
MapKind mapKind(Kind kind);
// The kind as the field list sees it: progress bar, images lister, flowbox
// and frame count as "Unknown" there.
MapKind fieldKind(Kind kind);

struct MapNode {
    QString text;
    int image = -1;
    ControlNode *control = nullptr;   // nullptr for the form's root node
    std::vector<MapNode> children;
};

// The root node form + " (Form)" with image 0 and the named controls of the
// form's stage under it.
MapNode objectMap(const FormDesign &form);

struct FieldItem {
    QString view;       // "(Local)" for the program-variables view
    QString field;      // "---" for navigators and grids
    QString control;
    int image = -1;
    ControlNode *node = nullptr;
};

// The items of the named, bound controls of the form's stage, descending
// into images, multipages and grids; sorted.
std::vector<FieldItem> fieldList(const FormDesign &form);

// The text of a map tree as indented lines (tests and messages).
QString dumpMap(const MapNode &root);

} // namespace kv::design
