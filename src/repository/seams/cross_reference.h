// How the expression dialog (and any other tool) reaches the cross
// reference window without knowing it: the workbench gives the window to
// callers through this interface.
#pragma once

#include <QString>

namespace kv {

class CrossReferenceEntry {
public:
    virtual ~CrossReferenceEntry() = default;
    // Shows where the current expression of the loaded program
    // (t_espressioni's current row) is used; a window already showing is
    // closed and shown again, so a new inspection runs.
    virtual void showForExpression() = 0;
    // F10 of the main window: closes the window when it is showing, else
    // shows it for the object selected in the main window.
    virtual void toggle() = 0;
};

} // namespace kv
