/*
 * Answers the designer's service calls by passing each one on: to a function slot set from
 * outside, to the action factory, or to a dialog. The wizard, column and grid dialogs are created
 * on first use, then kept and reused, while the four property dialogs belong to someone else and
 * are only borrowed. Slots and pointers are looked up when a call arrives, so they may be set or
 * changed after construction. When nothing is there to answer, the caller gets the same result as
 * a cancelled dialog.
 */
#include "designer/workbench_services.h"

#include "designer/property_dialogs.h"
#include "designer/option_dialogs.h"
#include "repository/text/script_text.h"

namespace kv::design {

// Only a reference is kept, so the factory must outlive this object.
WorkbenchServices::WorkbenchServices(ActionFactory &factory) : actions(factory) {}

// Defined here because the header only forward-declares the dialog classes, and unique_ptr needs
// their full types to delete them.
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
    // The callback captures this, which stays valid because the wizard is owned here. It goes
    // through viewSelect(), so a viewSelectSlot set after the wizard was made still takes effect.
    if (!wizard)
        wizard = std::make_unique<Tf_dbnavigator>(nullptr, [this]() -> std::optional<QString> {
            const ViewSelectAnswer a = viewSelect({QString(), true});
            return a.ok ? std::optional<QString>(a.view) : std::nullopt;
        });
    // Handed over before each run, since chooser is a public member that may change while the
    // wizard is kept.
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
    actions.crea_azioni_default_view(view, action, insert, post, del, undo, firstLevel);
}

QString WorkbenchServices::chooseCss(const QString &current)
{
    if (cssSlot)
        return cssSlot(current);
    if (!cssChoice)
        return current;
    // The CSS dialog's expression edit gets the number of the value's
    // expression reference, else nothing.
    const int number = current.startsWith(QLatin1String("[q7exp_")) ? expressionRefNumber(current) : 0;
    // For "[q7exp_12]" the selection opens with "12"; a plain class name opens it with an empty
    // string. Cancel returns current, so the caller cannot tell it from choosing the same class
    // again.
    return cssChoice(number > 0 ? QString::number(number) : QString()).value_or(current);
}

std::optional<CaptionAnswer> WorkbenchServices::defineCaption(const QString &caption,
                                                              const QString &expression,
                                                              bool allowExpression)
{
    if (!propertyDialogs)
        return std::nullopt;
    return propertyDialogs->f_caption->run(caption, expression, allowExpression);
}

std::optional<QStringList> WorkbenchServices::listOfValues(const QStringList &lines,
                                                           const QString &caption)
{
    if (!propertyDialogs)
        return std::nullopt;
    return propertyDialogs->f_tstrings->run(lines, caption);
}

std::optional<int> WorkbenchServices::tabsheetSelection(const QStringList &pages, int selected)
{
    if (!propertyDialogs)
        return std::nullopt;
    return propertyDialogs->f_scelta_tabsheet->run(pages, selected);
}

std::optional<ListItemsAnswer> WorkbenchServices::listOfItems(const ListItemsRequest &request)
{
    if (!propertyDialogs)
        return std::nullopt;
    return propertyDialogs->f_listbox->run(request);
}

std::optional<QString> WorkbenchServices::columnOptions(const QString &current, const QString &program)
{
    // The CSS zoom looks up cssChoice when it is used and reports Cancel while that is empty.
    // cssSlot plays no part here, unlike in chooseCss().
    if (!columnDialog)
        columnDialog = std::make_unique<Tf_tabdef>(nullptr, [this](const QString &number) -> std::optional<QString> {
            return cssChoice ? cssChoice(number) : std::nullopt;
        });
    columnDialog->setChooser(chooser);
    return columnDialog->columnOptions(current, program);
}

std::optional<QString> WorkbenchServices::gridOptions(const QString &current)
{
    if (!gridDialog)
        gridDialog = std::make_unique<Tf_grid_options>();
    return gridDialog->gridOptions(current);
}

} // namespace kv::design
