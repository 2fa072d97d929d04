// The choosers that the editors, the checker and the designer call: pick an
// expression, a field or variable, an action, a data model; describe a data
// type; show the mask help. Each call sets every input of its dialog, shows
// it modally and gives what the dialog left at its close. The workbench
// implements it with the real dialogs; tests answer it with a
// ScriptedChooser.
#pragma once

#include <QString>

namespace kv {

// call_scelta_campoprg: what is listed and what is preselected.
struct FieldChoiceRequest {
    QString value;                 // preselects its item
    bool sessionVars = true;       // show_session_vars
    bool parameters = true;        // show_parameters
    bool programVars = true;       // show_program_vars
    bool viewFields = true;        // show_view_fields
    QString viewFilter;            // only this view's fields when not empty
    bool fullForm() const { return sessionVars && parameters && programVars && viewFields; }
};

// The page of the Selector that gave the answer.
enum class SelectorPage { Fields, Functions, ViewInfo, ApplicationInfo, Expressions };

struct FieldChoice {
    bool ok = false;
    QString value;                 // selected_value: empty unless ok
    // The selected item of the field list: caption and its two sub-items.
    QString itemField, itemTable, itemView;
    bool previousValueChosen = false;
    bool zeroValueChosen = false;
    SelectorPage page = SelectorPage::Fields;
};

// call_scelta_azione: the five inputs in their order.
struct ActionChoiceRequest {
    QString currentAction;
    QString loopView;
    QString actionOrder;
    QString endCondition;          // "True", "False" or an expression number
    bool operationMode = false;
};

struct ActionChoice {
    bool ok = false;
    QString action;                // the selected item's caption, "" when none
    // The repeat options the dialog leaves (an Execute action operation).
    QString loopView;
    QString actionOrder;
    QString endCondition;
};

class Chooser {
public:
    virtual ~Chooser() = default;
    // The chosen expression's number; 0 for no choice. With a number that
    // has no row the dialog opens on whatever row is current.
    virtual int call_scelta_exp(int expression) = 0;
    virtual FieldChoice call_scelta_campoprg(const FieldChoiceRequest &request) = 0;
    virtual ActionChoice call_scelta_azione(const ActionChoiceRequest &request) = 0;
    // The chosen model's id; the argument when cancelled.
    virtual QString call_scelta_modello(const QString &model) = 0;
    // "Select model" with its expression edit shown: the chosen model's id
    // or the reference "[q7exp_N]" typed there; the value when cancelled.
    // Where no such dialog is offered it is the plain model choice.
    virtual QString call_scelta_modello_exp(const QString &value) { return call_scelta_modello(value); }
    // "<model> - <data type>(<mask>)" for a model, or for the field or
    // variable whose model is looked up when model is empty.
    virtual QString decodifica_datatype(const QString &model, const QString &table,
                                        const QString &field) = 0;
    // Shows the mask help of a data type.
    virtual void call_mask_def(const QString &dataType) = 0;
};

} // namespace kv
