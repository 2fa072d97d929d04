// DesignerServices over what the workbench supplies: "View select" and the
// picture and wizard dialogs as function slots (empty slots answer Cancel),
// and the two action routines through the ActionFactory.
#pragma once

#include "designer/action_factory.h"
#include "designer_model/designer_services.h"

#include <functional>

namespace kv::design {

class WorkbenchServices : public DesignerServices {
public:
    explicit WorkbenchServices(ActionFactory &factory) : actions(factory) {}

    std::function<ViewSelectAnswer(const ViewSelectRequest &)> viewSelectSlot;
    std::function<QString(const QString &folder)> pictureSlot;
    std::function<NavigatorWizardAnswer(const NavigatorWizardRequest &)> wizardSlot;
    std::function<QString(const QString &)> cssSlot;

    ViewSelectAnswer viewSelect(const ViewSelectRequest &r) override;
    QString choosePicture(const QString &folder) override;
    NavigatorWizardAnswer navigatorWizard(const NavigatorWizardRequest &r) override;
    void nuova_azione_prg(const QString &name, bool firstLevel) override;
    void crea_azioni_default_view(const QString &view, const QString &action, bool insert,
                                  bool post, bool del, bool undo, bool firstLevel) override;
    QString chooseCss(const QString &current) override;

private:
    ActionFactory &actions;
};

} // namespace kv::design
