// The selection dialogs the workbench's chooser shows besides the Selector:
// expression selection, action selection and model selection. Each dialog
// plugs its modal run in here when it is built; a slot left empty makes its
// chooser call give the cancel result. Inputs go in as arguments, the state
// the dialog leaves comes back (or stays in the repository's current row).
#pragma once

#include "repository/seams/chooser.h"

#include <QString>

#include <functional>
#include <optional>

namespace kv {

struct ChooserDialogs {
    // Expression selection: shown modally on t_espressioni's current row
    // (the chooser has located it); true for OK, the current row is then the
    // choice.
    std::function<bool()> expression;
    // Action selection: the five inputs set in their order, shown modally;
    // ok, the selected item's caption ("" when none) and the repeat options
    // the dialog leaves.
    std::function<ActionChoice(const ActionChoiceRequest &request)> action;
    // Model selection: model_value set (the expression edit stays hidden),
    // shown modally (it locates the model in t_modelli); true for OK,
    // t_modelli's current row is then the choice.
    std::function<bool(const QString &model)> model;
    // Model selection with the expression edit shown, preset from value
    // (a model's id or "[q7exp_N]"): the choice, nothing when cancelled.
    std::function<std::optional<QString>(const QString &value)> modelOrExpression;
};

} // namespace kv
