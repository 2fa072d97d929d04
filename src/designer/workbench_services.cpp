#include "designer/workbench_services.h"

#include "designer/option_dialogs.h"

namespace kv::design {

WorkbenchServices::WorkbenchServices(ActionFactory &factory) : actions(factory) {}

WorkbenchServices::~WorkbenchServices() = default;

ViewSelectAnswer WorkbenchServices::viewSelect(const ViewSelectRequest &r)
{
    return viewSelectSlot ? viewSelectSlot(r) : ViewSelectAnswer{};
}

QString WorkbenchServices::choosePicture(const QString &folder)
{
    return pictureSlot ? pictureSlot(folder) : QString();
}

NavigatorWizardAnswer WorkbenchServices::navigatorWizard(const NavigatorWizardRequest &r)
{
    if (wizardSlot)
        return wizardSlot(r);
    if (!wizard)
        wizard = std::make_unique<Tf_dbnavigator>(nullptr, [this]() -> std::optional<QString> {
            const ViewSelectAnswer a = viewSelect({QString(), true});
            return a.ok ? std::optional<QString>(a.view) : std::nullopt;
        });
    wizard->setChooser(chooser);
    return wizard->run(r);
}

void WorkbenchServices::nuova_azione_prg(const QString &name, bool firstLevel)
{
    actions.nuova_azione_prg(name, firstLevel);
}

void WorkbenchServices::crea_azioni_default_view(const QString &view, const QString &action,
                                                 bool insert, bool post, bool del, bool undo,
                                                 bool firstLevel)
{
    const auto defaults = defaultViewActions(view, insert, post, del, undo);
    for (const DefaultViewActionDef &s : defaults) {
        if (s.action == action) {
            actions.crea_azioni_default_view(view, insert, post, del, undo, firstLevel);
            return;
        }
    }
    // The factory makes default actions under their default names only.
    actions.nuova_azione_prg(action, firstLevel);
}

QString WorkbenchServices::chooseCss(const QString &current)
{
    return cssSlot ? cssSlot(current) : current;
}

} // namespace kv::design
