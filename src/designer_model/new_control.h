// Completing a control the developer has just dropped from the palette
// (nuovo_controllo): its page inside a multipage or flowbox, its default
// size, its container's name, the binding of data controls through the
// Selector, a grid's view, an image's picture, a flowbox's panel frames, a
// button on an image turned into a map area, and the navigator wizard with
// the actions its buttons call.
//
// Nothing is written into the repository unless the program is held; the
// constant-false expression (number 9999, return "false") is appended once
// per program and an existing 9999 that is not "false" is reported.
#pragma once

#include "designer_model/design_model.h"
#include "designer_model/designer_services.h"

#include <QSize>
#include <QString>

#include <functional>
#include <vector>

namespace kv {
class Chooser;
class Tdm_form;
}

namespace kv::design {

// The number of the constant-false expression.
inline constexpr int kFalseExpression = 9999;

// The default size of a new control of a kind (height, width as a QSize of
// width x height), and the limit at or below which a dimension is replaced
// (0, or 6 for the grid).
QSize defaultSize(Kind kind);
int defaultSizeLimit(Kind kind);
// Applies the default size to a node whose dimensions are at or below the limit.
void applyDefaultSize(FormDesign &form, ControlNode *node);

// The frames of a flowbox's panels: one frame per page that has none, named
// flowbox + "_Panel" + page (made unique in the document when taken), at
// Top 22, Left 2, at most 100 x 200 and never negative. Returns the frames
// made.
std::vector<ControlNode *> flowbox_panels(FormDesign &form, ControlNode *flowbox,
                                          const DesignDocument *document = nullptr);
// The frame of a flowbox's page (its first frame child with that page), or nullptr.
ControlNode *pageFrame(const ControlNode *flowbox, int page);

struct NewControlContext {
    Tdm_form *dm = nullptr;
    QString program;              // the current program's name
    bool programHeld = false;     // the only case anything is written
    QString homeDir;              // ends in "/"
    Chooser *chooser = nullptr;
    DesignerServices *services = nullptr;
    const DesignDocument *document = nullptr;   // names unique in the program
    // Kept between grids: "View select" opens with the last value given.
    bool viewsOnly = true;
    // The widget layer follows the model: a control about to be removed, a
    // control added, a control moved into another container.
    std::function<void(ControlNode *)> removing;
    std::function<void(ControlNode *)> added;
    std::function<void(ControlNode *)> moved;
};

// The sample items a new list box shows until it is bound (a design-time
// property, never saved): "row1" and "row2".
inline const char *const kShownItems = "Items";

// Runs the completion on a new control; returns the control that stands for
// it afterwards (the map area when a button was dropped on an image).
ControlNode *nuovo_controllo(NewControlContext &ctx, FormDesign &form, ControlNode *node);

// The navigator wizard's outcome on a navigator: properties set from the
// answers, the constant-false expression and the missing actions made.
void applyNavigatorWizard(NewControlContext &ctx, FormDesign &form, ControlNode *navigator,
                          const NavigatorWizardAnswer &answer);

// Whether the program has an action of that name (t_azioni.azione, exact).
bool programHasAction(const Tdm_form &dm, const QString &program, const QString &action);
// Appends expression 9999 of the program when it has none. False when an
// existing 9999 does not return "false" (the caller reports it).
bool ensureFalseExpression(Tdm_form &dm, const QString &program);

// A picture file chosen for an image: its name relative to the image folder
// with "/", or empty when it lies outside that folder.
QString pictureNameInFolder(const QString &imageDir, const QString &file);
// Runs the picture dialog in the image folder: the chosen file's name
// relative to it, or empty when cancelled or refused (a file outside the
// folder is refused with a message naming the folder).
QString choosePictureIn(DesignerServices &services, const QString &imageDir);

} // namespace kv::design
