// The Zoom (F5) of the "Data models", "Application variables" and program
// "Variables" grids and of the "Application properties" edits, as plain
// functions over the repository, the chooser and the dialogs given as slots,
// so every zoom runs without a window. Each gives true when it wrote into
// the current row (left in edit, as a typed value would be). A cancelled
// dialog, an empty slot, and a choice of expression 0 write nothing; a
// table of a unit the developer does not hold shows the table's own
// refusal, which names the unit, and writes nothing.
#pragma once

#include "workbench/operation_dialogs_host.h"

#include <QString>

#include <functional>
#include <optional>

namespace kv {

class Chooser;
class Tdm_form;
class WorkbenchHost;

// The selection dialogs besides the chooser's.
struct DataDefDialogs {
    // "Select type": the chosen type; nullopt on Cancel.
    std::function<std::optional<QString>()> selectType;
    // "Program selection".
    std::function<std::optional<ProgramChoiceResult>(const ProgramChoiceInput &)> program;
    // "Menu selection": the chosen menu id; nullopt on Cancel.
    std::function<std::optional<QString>()> menu;
};

class DataDefZooms {
public:
    DataDefZooms(Tdm_form &dm, Chooser &chooser, WorkbenchHost &host, DataDefDialogs dialogs);

    // "Data models" by the column entered: "tipo_dato" Select type,
    // "nomeprgscelta" Program selection, "maschera" the mask help of the
    // model's data type (writes nothing). Only while the developer holds the
    // data-models script (asked afresh each time); otherwise nothing at all.
    bool zoomModels(const QString &column);
    // "Application variables", any column: Select model without a preset
    // into "tipo".
    bool zoomAppVars();
    // Program "Variables": on "picture" Select model on the variable's model.
    bool zoomProgramVars(const QString &column);
    // "Start program (after login)" / "On request program" (column
    // "startprg" or "reqprg"): Program selection on the edit's text, the
    // "Cached" box hidden.
    bool zoomApplicationProgram(const QString &column, const QString &text);
    // "Default menu": Menu selection into default_menu.
    bool zoomDefaultMenu();

    DataDefDialogs &dialogs() { return dialogs_; }

private:
    // Program selection on value (its expression number in the edit); the
    // program_value chosen, nullopt for no choice.
    std::optional<QString> chooseProgram(const QString &value);

    Tdm_form &dm_;
    Chooser &chooser_;
    WorkbenchHost &host_;
    DataDefDialogs dialogs_;
};

// A chosen value that is written: not empty and no reference to expression 0.
bool writesChoice(const QString &value);

} // namespace kv
