// A scripted operation dialogs host: each dialog answers with what the test
// prepared (nullopt: closed without OK) and records that it was shown and
// with what.
#pragma once

#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/seams/project_context.h"
#include "repository/seams/scripted_chooser.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/repository_setup.h"
#include "workbench/operation_dialogs_host.h"
#include "workbench/operations_editor.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace kvtest {

// A new host has no answers, so its dialogs behave as cancelled until a test scripts them. An
// answer is not used up: it is returned at each call until the test resets or replaces it.
class ScriptedDialogsHost : public kv::OperationDialogsHost {
public:
    // Grows by one name per dialog, in the order of opening. The host does not empty it, so a test
    // that checks for no dialog clears it first.
    QStringList shown;
    // true selects a URL and false a program; no value means the dialog was closed.
    std::optional<bool> gotoAnswer;
    std::optional<kv::ProgramChoiceResult> programAnswer;
    kv::ProgramChoiceInput lastProgramInput;
    // A plain bool, because the dialog returns no value of its own: the chosen parameter is the
    // current row of t_parametri.
    bool parameterAnswer = false;
    std::optional<kv::OutputChoiceResult> outputAnswer;
    // -1 until chooseOutput has run, so it cannot be mistaken for the kinds 0 and 1.
    int lastIoKind = -1;
    std::optional<kv::PrintResult> printAnswer;
    kv::PrintInput lastPrintInput;
    std::optional<QString> messageAnswer, recordsetAnswer, menuAnswer, locateAnswer;
    QString lastRecordsetRef, lastLocateKeys, lastCalledPath, lastMoveCaption;
    std::optional<kv::CallParametersResult> callAnswer;
    std::optional<kv::MoveRowsInput> moveAnswer;

    std::optional<bool> chooseGoto() override { shown << "goto"; return gotoAnswer; }
    std::optional<kv::ProgramChoiceResult> chooseProgram(const kv::ProgramChoiceInput &in) override
    {
        shown << "program";
        // Kept as a copy, so a test can inspect the input after the editor call has returned.
        lastProgramInput = in;
        return programAnswer;
    }
    bool chooseInputParameter() override { shown << "parameter"; return parameterAnswer; }
    std::optional<kv::OutputChoiceResult> chooseOutput(int ioKind) override
    {
        shown << "output";
        lastIoKind = ioKind;
        return outputAnswer;
    }
    std::optional<kv::PrintResult> print(const kv::PrintInput &in) override
    {
        shown << "print";
        lastPrintInput = in;
        return printAnswer;
    }
    std::optional<QString> chooseMessageKind() override { shown << "message"; return messageAnswer; }
    std::optional<QString> chooseRecordset(const QString &ref) override
    {
        shown << "recordset";
        lastRecordsetRef = ref;
        return recordsetAnswer;
    }
    std::optional<QString> chooseMenu() override { shown << "menu"; return menuAnswer; }
    std::optional<QString> chooseLocateKeys(const QString &keys) override
    {
        shown << "locate";
        lastLocateKeys = keys;
        return locateAnswer;
    }
    QString lastCallLines;
    bool lastCallProgram = false;
    std::optional<kv::CallParametersResult> callParameters(const QString &path, const QString &lines,
                                                           bool callProgram) override
    {
        shown << "callparams";
        lastCalledPath = path;
        lastCallLines = lines;
        lastCallProgram = callProgram;
        return callAnswer;
    }
    std::optional<kv::MoveRowsInput> chooseMoveRows(const QString &caption) override
    {
        shown << "move";
        lastMoveCaption = caption;
        return moveAnswer;
    }
};

// A repository with program P and action A, a scripted prompter, chooser
// and host, project folders in a temporary folder, and the editor over them.
class OperationsFixture : public ::testing::Test {
public:
    kv::ScriptedPrompter prompts;
    // Declared after prompts, so it is destroyed first and does not outlive the prompter it refers
    // to.
    kv::PrompterScope scope{prompts};
    std::unique_ptr<kv::Tdm_form> repo = kv::makeRepository();
    // Bound to the object that repo owns, so it has to be declared after repo.
    kv::Tdm_form &dm = *repo;
    kv::ScriptedChooser chooser;
    ScriptedDialogsHost host;
    kv::FixedProjectContext project;
    QTemporaryDir dir;
    // Declared last because it is built over the members above, which must exist before it and be
    // destroyed after it.
    kv::OperationsEditor editor{dm, chooser, host, project};

    void SetUp() override
    {
        // The editor already exists when the folders are filled in, so it has to read them from
        // project at each use. The slash at the end matters, as program names are appended
        // directly.
        project.priv = dir.path() + QStringLiteral("/private/");
        project.shared = dir.path() + QStringLiteral("/shared/");
        QDir().mkpath(project.priv);
        QDir().mkpath(project.shared);
        // Both rows are in place and current before a test appends statements.
        append(*dm.t_programmi, {{"nome", QStringLiteral("P")}});
        append(*dm.t_azioni, {{"azione", QStringLiteral("A")}});
    }

    // Appends a row with the values set through the table, posted.
    static void append(kv::Table &t, const std::vector<std::pair<const char *, QVariant>> &values)
    {
        // Columns missing from the list keep what the table gives a new row. The tests rely on the
        // posted row staying current.
        t.append();
        for (const auto &[c, v] : values)
            t.setValue(QString::fromLatin1(c), v);
        t.post();
    }
};

} // namespace kvtest
