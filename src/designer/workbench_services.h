// DesignerServices over what the workbench supplies: "View select" and the
// picture dialog as function slots (empty slots answer Cancel), the
// "DBNavigator wizard" (a wizard slot, when set, answers in its place),
// and the two action routines through the ActionFactory. The property
// dialogs it is given answer "Define Caption", "List of Items", "List of
// values" and "Tabsheet selection"; without them those answer Cancel.
// "Column options" and the grid options dialog are made on first use, the
// former with the CSS slot behind its CSS zooms.
#pragma once

#include "designer/action_factory.h"
#include "designer_model/designer_services.h"

#include <functional>
#include <memory>
#include <optional>

namespace kv {
class Chooser;
}

namespace kv::design {

class PropertyDialogs;
class Tf_dbnavigator;
class Tf_grid_options;
class Tf_tabdef;

class WorkbenchServices : public DesignerServices {
public:
    explicit WorkbenchServices(ActionFactory &factory);
    ~WorkbenchServices() override;

    std::function<ViewSelectAnswer(const ViewSelectRequest &)> viewSelectSlot;
    std::function<QString(const QString &folder)> pictureSlot;
    std::function<NavigatorWizardAnswer(const NavigatorWizardRequest &)> wizardSlot;
    std::function<QString(const QString &)> cssSlot;
    // The CSS selection by the number of an expression reference (empty
    // when none): the class chosen, nothing when cancelled. Serves
    // chooseCss when cssSlot is not set, and the CSS zooms of "Column
    // options".
    std::function<std::optional<QString>(const QString &expressionNumber)> cssChoice;
    PropertyDialogs *propertyDialogs = nullptr;
    // The action zooms of the navigator wizard.
    Chooser *chooser = nullptr;

    ViewSelectAnswer viewSelect(const ViewSelectRequest &r) override;
    QString choosePicture(const QString &folder) override;
    NavigatorWizardAnswer navigatorWizard(const NavigatorWizardRequest &r) override;
    void nuova_azione_prg(const QString &name, bool firstLevel) override;
    void crea_azioni_default_view(const QString &view, const QString &action, bool insert,
                                  bool post, bool del, bool undo, bool firstLevel) override;
    QString chooseCss(const QString &current) override;
    std::optional<CaptionAnswer> defineCaption(const QString &caption, const QString &expression,
                                               bool allowExpression) override;
    std::optional<QStringList> listOfValues(const QStringList &lines, const QString &caption) override;
    std::optional<int> tabsheetSelection(const QStringList &pages, int selected) override;
    std::optional<ListItemsAnswer> listOfItems(const ListItemsRequest &request) override;
    std::optional<QString> columnOptions(const QString &current, const QString &program) override;
    std::optional<QString> gridOptions(const QString &current) override;

private:
    ActionFactory &actions;
    std::unique_ptr<Tf_dbnavigator> wizard;   // made on first use
    std::unique_ptr<Tf_tabdef> columnDialog;  // made on first use
    std::unique_ptr<Tf_grid_options> gridDialog;
};

} // namespace kv::design
