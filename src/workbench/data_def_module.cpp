/*
 * Connects the data-definition pages, the menu editor and the find command to the dialogs that
 * serve them. The constructor wraps the dialogs in callbacks, hands one set to
 * DataDefinitionPages, and fills the menu editor's program slot and the find command only where
 * nothing is installed yet. Later work runs through these callbacks, which hold plain pointers to
 * the operation dialogs and the main window, so both must outlive them.
 */
#include "workbench/data_def_module.h"

#include "workbench/find_dialog.h"
#include "workbench/list_dialogs.h"
#include "workbench/main_window.h"
#include "workbench/menu_tree_editor.h"
#include "workbench/operation_dialogs.h"
#include "workbench/record_navigator.h"
#include "workbench/selection_dialogs.h"

#include <QPointer>

namespace kv {

DataDefinitionModule::DataDefinitionModule(Tf_work &work, Tdm_form &dm, Chooser &chooser, WorkbenchHost &host,
                                           OperationDialogs &dialogs, MenuTreeEditor *menus)
{
    f_selecttype = new Tf_selecttype(&work);
    f_selecttype->setWindowFlag(Qt::Window);
    // The QPointer turns null when the dialog is deleted, for instance by its parent, and the
    // callback then answers as if cancelled.
    QPointer<Tf_selecttype> types = f_selecttype;
    OperationDialogs *ops = &dialogs;
    DataDefDialogs answers;
    answers.selectType = [types]() -> std::optional<QString> {
        if (!types || types->exec() != QDialog::Accepted)
            return std::nullopt;
        return types->selected_type;
    };
    answers.program = [ops](const ProgramChoiceInput &in) { return ops->chooseProgram(in); };
    answers.menu = [ops] { return ops->chooseMenu(); };
    pages_ = std::make_unique<DataDefinitionPages>(work, dm, chooser, host, std::move(answers));

    // The menu item's program: the expression edit holds the reference's
    // number, the "Cached" box stays hidden.
    if (menus && !menus->chooseProgram) {
        menus->chooseProgram = [ops](const QString &value, int expression) -> std::optional<QString> {
            ProgramChoiceInput in;
            in.programValue = value;
            // Expression 12 is shown as "12"; zero or less leaves the edit blank.
            in.expression = expression > 0 ? QString::number(expression) : QString();
            const std::optional<ProgramChoiceResult> r = ops->chooseProgram(in);
            // Cancel and a value that writesChoice rejects both reach the menu editor as nullopt.
            if (!r || !writesChoice(r->programValue))
                return std::nullopt;
            return r->programValue;
        };
    }

    if (!work.hasCommand(Command::filtro)) {
        f_find = new Tf_find(&work);
        f_find->setWindowFlag(Qt::Window);
        QPointer<Tf_find> find = f_find;
        Tf_work *w = &work;
        work.setCommand(Command::filtro, [find, w] {
            if (!find)
                return;
            // Bound on every call, because the data source and the focused field may have changed
            // since the last one.
            find->bindTo(w->dbnav()->dataSource(), findField(*w));
            find->exec();
        });
    }
}

DataDefinitionModule::~DataDefinitionModule() = default;

QString DataDefinitionModule::findField(const Tf_work &work)
{
    return work.find_field;
}

} // namespace kv
