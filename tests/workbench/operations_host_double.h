// A scripted operation dialogs host: each dialog answers with what the test
// prepared (nullopt: closed without OK) and records that it was shown and
// with what.
#pragma once

#include "workbench/operation_dialogs_host.h"

#include <QStringList>

namespace kvtest {

class ScriptedDialogsHost : public kv::OperationDialogsHost {
public:
    QStringList shown;
    std::optional<bool> gotoAnswer;
    std::optional<kv::ProgramChoiceResult> programAnswer;
    kv::ProgramChoiceInput lastProgramInput;
    bool parameterAnswer = false;
    std::optional<kv::OutputChoiceResult> outputAnswer;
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
    std::optional<kv::CallParametersResult> callParameters(const QString &path) override
    {
        shown << "callparams";
        lastCalledPath = path;
        return callAnswer;
    }
    std::optional<kv::MoveRowsInput> chooseMoveRows(const QString &caption) override
    {
        shown << "move";
        lastMoveCaption = caption;
        return moveAnswer;
    }
};

} // namespace kvtest
