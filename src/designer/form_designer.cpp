#include "designer/form_designer.h"

#include "designer/areaform.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/seams/workbench_host.h"
#include "repository/tables/dm_form.h"

namespace kv::design {

FormDesigner::FormDesigner(Tdm_form &d, ProjectContext &context, WorkbenchHost &h, QWidget *owner)
    : dm(d), host(h), form(std::make_unique<Tf_areaform>(d, context, h, owner))
{
    // The window's own close button runs the same close.
    connect(form.get(), &Tf_areaform::closed, this, [this] { lockTables(false); });
}

FormDesigner::~FormDesigner() = default;

QString FormDesigner::readOnlyMessage()
{
    return QStringLiteral("The forms are being edited in the form designer: close it first");
}

bool FormDesigner::isOpen() const { return form->isOpen(); }

void FormDesigner::lockTables(bool on)
{
    if (!dm.t_form || !dm.t_controlliform)
        return;
    if (on) {
        formWasReadOnly = dm.t_form->isReadOnly();
        controlsWereReadOnly = dm.t_controlliform->isReadOnly();
        for (Table *t : {dm.t_form, dm.t_controlliform}) {
            t->setReadOnlyMessage(readOnlyMessage());
            t->setReadOnly(true);
        }
        return;
    }
    // Back to the program's check-out state: read-only again through the
    // program group (with its own message), or writable.
    if (formWasReadOnly || controlsWereReadOnly) {
        dm.attiva_disattiva_prg(false);
    } else {
        for (Table *t : {dm.t_form, dm.t_controlliform}) {
            t->setReadOnlyMessage(QString());
            t->setReadOnly(false);
        }
    }
}

void FormDesigner::design()
{
    if (form->isOpen()) {
        form->raise();
        form->activateWindow();
        return;
    }
    host.disableRecordCommands();
    if (!host.holdsUnit(SaveUnit::Program))
        kv::prompter().inform(QStringLiteral("Read Only\r\nThe program is not checked"));
    // Pending edits of the forms are posted before the designer reads them.
    for (Table *t : {dm.t_form, dm.t_controlliform})
        if (t && t->isEditing())
            t->post();
    lockTables(true);
    form->FormShow();
}

bool FormDesigner::closeDesigner()
{
    if (!form->isOpen())
        return true;
    // FormClose unlocks through the closed signal when it succeeds.
    return form->FormClose();
}

void FormDesigner::programLoaded() { active_form_name().clear(); }

} // namespace kv::design
