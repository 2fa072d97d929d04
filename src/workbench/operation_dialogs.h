// The operation dialogs of the main window, one instance each for the
// program's life, and the host through which the operations editor shows
// them. The print and call-parameter dialogs of the tools plug their modal
// runs into the two slots (an empty slot answers Cancel).
//
// OperationsModule puts the "Actions" page together: the dialogs, the
// statement editor over the repository and the page inside ts_azioni, the
// action dialog plugged into the chooser.
#pragma once

#include "workbench/operation_dialogs_host.h"
#include "workbench/operations_page.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace kv {

class Chooser;
class OperationsEditor;
class ProjectContext;
class Tdm_form;
class Tf_config;
class Tf_copymove;
class Tf_goto;
class Tf_locate;
class Tf_message;
class Tf_parametri_in;
class Tf_sceltaazione;
class Tf_sceltamenu;
class Tf_sceltaprogramma;
class Tf_sceltarecordset;
class Tf_scelta_output;
class Tf_sceltaview;
class Tf_work;
class ProjectSession;
class WorkbenchChooser;

class OperationDialogs : public OperationDialogsHost {
public:
    OperationDialogs(Tdm_form &dm, const ProjectContext &project, Chooser *chooser, QWidget *parent);

    Tf_sceltaview *f_sceltaview = nullptr;
    Tf_sceltaazione *f_sceltaazione = nullptr;
    Tf_sceltaprogramma *f_sceltaprogramma = nullptr;
    Tf_copymove *f_copymove = nullptr;
    Tf_sceltarecordset *f_sceltarecordset = nullptr;
    Tf_parametri_in *f_parametri_in = nullptr;
    Tf_message *f_message = nullptr;
    Tf_scelta_output *f_scelta_output = nullptr;
    Tf_sceltamenu *f_sceltamenu = nullptr;
    Tf_locate *f_locate = nullptr;
    Tf_goto *f_goto = nullptr;

    // Tf_print and Tf_parametri of the tools.
    std::function<std::optional<PrintResult>(const PrintInput &)> printDialog;
    std::function<std::optional<CallParametersResult>(const QString &path, const QString &lines, bool callProgram)>
        callParametersDialog;

    std::optional<bool> chooseGoto() override;
    std::optional<ProgramChoiceResult> chooseProgram(const ProgramChoiceInput &in) override;
    bool chooseInputParameter() override;
    std::optional<OutputChoiceResult> chooseOutput(int ioKind) override;
    std::optional<PrintResult> print(const PrintInput &in) override;
    std::optional<QString> chooseMessageKind() override;
    std::optional<QString> chooseRecordset(const QString &ref) override;
    std::optional<QString> chooseMenu() override;
    std::optional<QString> chooseLocateKeys(const QString &keys) override;
    std::optional<CallParametersResult> callParameters(const QString &calledProgramPath, const QString &lines,
                                                       bool callProgram) override;
    std::optional<MoveRowsInput> chooseMoveRows(const QString &caption) override;
};

class OperationsModule {
public:
    OperationsModule(Tdm_form &dm, Tf_work &w, Tf_config &config, WorkbenchChooser &chooser,
                     ProjectSession &session);
    ~OperationsModule();
    OperationDialogs &dialogs() { return *dialogs_; }
    OperationsEditor &editor() { return *editor_; }
    OperationsPage *page() const { return page_; }

private:
    std::unique_ptr<OperationDialogs> dialogs_;
    std::unique_ptr<OperationsEditor> editor_;
    QPointer<OperationsPage> page_;
};

} // namespace kv
