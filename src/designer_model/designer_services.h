// What the designer asks of dialogs outside the design surface when a new
// control is completed: "View select", the picture chooser, the navigator
// wizard and the two action routines of the main window. The designer and
// the workbench answer it with real dialogs; tests answer it with fakes.
// Plain data only, so the model's routines that use it stay headless.
#pragma once

#include <QString>

namespace kv::design {

// "View select": the view preselected and whether only views are listed.
struct ViewSelectRequest {
    QString view_value;
    bool views_only = true;
};

struct ViewSelectAnswer {
    bool ok = false;
    QString view;
};

// The navigator wizard's inputs: the view shown in its view edit and whether
// that edit is enabled (not inside a grid).
struct NavigatorWizardRequest {
    QString view;
    bool viewEnabled = true;
};

// The wizard's answers as it was closed.
struct NavigatorWizardAnswer {
    bool ok = false;
    QString view;
    bool navigation = true;     // "Include navigation buttons ..."
    bool recordset = true;      // "Include Recordset actions buttons ..."
    QString insertAction, postAction, deleteAction, undoAction;
    bool detail = true;         // "Include Detail button"
    QString detailAction;
    bool select = true;         // "Include Select button"
    QString selectAction;
};

class DesignerServices {
public:
    virtual ~DesignerServices() = default;
    virtual ViewSelectAnswer viewSelect(const ViewSelectRequest &request) = 0;
    // The full path of the chosen picture, empty when cancelled; the dialog
    // opens in folder.
    virtual QString choosePicture(const QString &folder) = 0;
    virtual NavigatorWizardAnswer navigatorWizard(const NavigatorWizardRequest &request) = 0;
    // An empty action of that name in the program held.
    virtual void nuova_azione_prg(const QString &name, bool firstLevel) = 0;
    // The default record actions of a view for the flags set; action is the
    // name the action is created under (the name the navigator calls).
    virtual void crea_azioni_default_view(const QString &view, const QString &action, bool insert,
                                          bool post, bool del, bool undo, bool firstLevel) = 0;
    // The CSS class chosen for a value, the value itself when cancelled.
    virtual QString chooseCss(const QString &current) { return current; }
};

} // namespace kv::design
