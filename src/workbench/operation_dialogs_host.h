// The dialogs the operations editor shows, as the editor sees them: inputs in,
// the result out, nullopt when the dialog is closed in any way but OK. The
// workbench answers with the real dialogs (OperationDialogs); tests answer
// with a scripted host, so the statement editor runs headless. Dialogs that
// leave their choice as a table's current row (input parameter, output I/O
// protocol and file) do so in the repository.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kv {

// Tf_sceltaprogramma.
struct ProgramChoiceInput {
    QString programValue;
    QString expression;    // e_expr
    bool showCached = false;
    bool cached = false;   // cb_persistent
};
struct ProgramChoiceResult {
    QString programValue;
    bool cached = false;
};

// Tf_scelta_output: the chosen protocol and I/O file and the radio group.
struct OutputChoiceResult {
    QString ioRef;
    int ioKind = 0;
};

// Tf_print: the three edits going in; print_exprs and the edits coming out,
// the resources left in t_printdef.
struct PrintInput {
    QString model, pdf, printer;   // the parts of q7ref
    QString q7ref, callparam;      // the statement's reference and resources
};
struct PrintResult {
    QString printExprs;
    QString model, pdf, printer;
};

// Tf_parametri: one line per actual parameter, and how many are passed.
struct CallParametersResult {
    QStringList paramLines;
    int passedCount = 0;
};

// Tf_copymove: the texts of "From row" and "To row".
struct MoveRowsInput {
    QString from, to;
};

class OperationDialogsHost {
public:
    virtual ~OperationDialogsHost() = default;
    // Tf_goto: true after "&Url", false after "&Program".
    virtual std::optional<bool> chooseGoto() = 0;
    virtual std::optional<ProgramChoiceResult> chooseProgram(const ProgramChoiceInput &in) = 0;
    // Tf_parametri_in: true on OK, t_parametri's current row is the choice.
    virtual bool chooseInputParameter() = 0;
    // t_report and t_input_output located on the reference before the call.
    virtual std::optional<OutputChoiceResult> chooseOutput(int ioKind) = 0;
    virtual std::optional<PrintResult> print(const PrintInput &in) = 0;
    // Tf_message: "Box", "Status bar", "Popup" or "Report".
    virtual std::optional<QString> chooseMessageKind() = 0;
    // Tf_sceltarecordset with recordset_ref := ref.
    virtual std::optional<QString> chooseRecordset(const QString &ref) = 0;
    // Tf_sceltamenu: chosen_menu.
    virtual std::optional<QString> chooseMenu() = 0;
    // Tf_locate on t_task's current view with locate_keys := keys.
    virtual std::optional<QString> chooseLocateKeys(const QString &keys) = 0;
    // Tf_parametri with called_program_path, the statement's call
    // parameter lines and whether it is a Call program.
    virtual std::optional<CallParametersResult> callParameters(const QString &calledProgramPath,
                                                               const QString &lines, bool callProgram) = 0;
    // Tf_copymove with the caption.
    virtual std::optional<MoveRowsInput> chooseMoveRows(const QString &caption) = 0;
};

} // namespace kv
