// The "..." button of the object inspector (DsnInspector1BtnClick): the
// editor that fits a property, chosen by thirteen tests on its name made in
// order, run on the first selected control with its preset, its result and
// its side effects on that control (binding, the view of a grid's children,
// a multipage's or flowbox's pages, the page shown). The inspector writes
// the value given back into the property of every selected control.
//
// The choosers go through kv::Chooser, the dialogs through DesignerServices;
// a cancelled editor gives the value back unchanged.
#pragma once

#include "designer_model/design_model.h"
#include "designer_model/designer_services.h"
#include "repository/seams/chooser.h"

#include <QString>

#include <functional>
#include <vector>

namespace kv::design {

enum class PropertyEditor {
    None,         // no editor: the value stays
    Field,        // the Selector
    Expression,   // call_scelta_exp
    Model,        // "Select model"
    Caption,      // "Define Caption"
    Picture,      // the picture dialog
    Css,          // the CSS class selection
    View,         // "View select"
    Tabs,         // "List of values"
    TabIndex,     // "Tabsheet selection"
    ParentInfo,   // "Column options" or "Tabsheet selection"
    ListItems,    // "List of Items"
    GridOptions,  // the grid options dialog
    Action,       // call_scelta_azione
};

// The editor of a property: the first of the thirteen tests that holds.
PropertyEditor propertyEditorFor(const QString &property);

// The message of "View" on a navigator inside a grid.
inline constexpr char kViewFromGridMessage[] = "This property is mandatory from parent grid control";
// The width of a column options string (t_controlliform.parent_info) and of
// grid options (GridOptions).
inline constexpr int kParentInfoWidth = 250;
inline constexpr int kGridOptionsWidth = 20;

struct PropertyEditorContext {
    QString program;              // the program held (its expression calls)
    QString homeDir;              // ends in "/"
    Chooser *chooser = nullptr;
    DesignerServices *services = nullptr;
    FormDesign *form = nullptr;                 // the form of the selected controls
    const DesignDocument *document = nullptr;   // names unique in the program
    // The widget layer follows the model: a control added (a flowbox's new
    // panel frame).
    std::function<void(ControlNode *)> added;
};

// The view and field a Selector answer binds to: the view part of the
// chosen reference (before 0x81, without 0x7F) and the selected item's
// caption (the reference's field part when the item gives none).
Binding chosenBinding(const FieldChoice &choice);

// Runs the editor of a property on the first selected control and gives the
// value text the inspector writes; the value itself when there is no
// editor, no selection, or the editor was cancelled or its answer refused
// (the reason shown through the prompter).
QString DsnInspector1BtnClick(PropertyEditorContext &ctx, const std::vector<ControlNode *> &selected,
                              const QString &property, const QString &value);

} // namespace kv::design
