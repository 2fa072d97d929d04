// What the designer asks of dialogs outside the design surface when a new
// control is completed: "View select", the picture chooser, the navigator
// wizard and the two action routines of the main window. The designer and
// the workbench answer it with real dialogs; tests answer it with fakes.
// The property editors of the inspector ask it for the property dialogs
// (column options, grid options, caption, value lists, tab sheets, list
// items); those answer std::nullopt when cancelled or not built.
// Plain data only, so the model's routines that use it stay headless.
#pragma once

#include "designer_model/list_source.h"

#include <QString>
#include <QStringList>

#include <optional>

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

// "Define Caption": the caption edit and the expression edit (a number as
// text, empty for none).
struct CaptionAnswer {
    QString caption;
    QString expression;
};

// "List of Items": the edits and the pairs in the developer's order.
using ListItemsRequest = ListItems;
using ListItemsAnswer = ListItems;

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

    // The property dialogs; each gives std::nullopt when cancelled.
    // "Column options" preset from a column options string of the program;
    // OK gives the new string.
    virtual std::optional<QString> columnOptions(const QString &current, const QString &program)
    {
        (void)current, (void)program;
        return std::nullopt;
    }
    // The grid options dialog preset from grid options; OK gives "Default"
    // or the eight flags.
    virtual std::optional<QString> gridOptions(const QString &current)
    {
        (void)current;
        return std::nullopt;
    }
    // "Define Caption" with its two edits; the expression edit is shown
    // only when allowExpression.
    virtual std::optional<CaptionAnswer> defineCaption(const QString &caption,
                                                       const QString &expression,
                                                       bool allowExpression)
    {
        (void)caption, (void)expression, (void)allowExpression;
        return std::nullopt;
    }
    // "List of values" over lines under a caption; OK gives the lines.
    virtual std::optional<QStringList> listOfValues(const QStringList &lines, const QString &caption)
    {
        (void)lines, (void)caption;
        return std::nullopt;
    }
    // "Tabsheet selection" over page names with one preselected; OK gives
    // the selected index.
    virtual std::optional<int> tabsheetSelection(const QStringList &pages, int selected)
    {
        (void)pages, (void)selected;
        return std::nullopt;
    }
    // "List of Items" preset from the request; OK gives the edits and pairs.
    virtual std::optional<ListItemsAnswer> listOfItems(const ListItemsRequest &request)
    {
        (void)request;
        return std::nullopt;
    }
};

} // namespace kv::design
