// "Action selection": the action an Execute action runs, with its repeat
// options (loop view and end condition). It is the dialog behind the
// chooser's call_scelta_azione; in operation mode OK also puts the chosen
// action under the navigator node of the action being edited, otherwise
// under the program's "Actions" node.
#pragma once

#include "repository/seams/chooser.h"
#include "workbench/operation_dialog_base.h"

#include <QString>

#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kv {

class Navigator;
class Tdm_form;
class Tf_sceltaview;

class Tf_sceltaazione : public OperationDialog {
    Q_OBJECT
public:
    Tf_sceltaazione(Tdm_form &dm, QWidget *parent = nullptr);
    void setChooser(Chooser *c) { chooser = c; }
    void setNavigator(Navigator *n) { navigator = n; }
    void setViewSelect(Tf_sceltaview *v) { viewSelect = v; }
    // The main window's new-action command: the new action's name, or
    // empty when none was made.
    void setNewAction(std::function<QString()> fn) { newAction = std::move(fn); }

    // call_scelta_azione: the inputs set, shown modally.
    ActionChoice run(const ActionChoiceRequest &request);
    void select() override;        // "&Ok"
    void zoom();                   // F5 on end_expr or loop_task
    void chooseNewAction();        // "&New action"

    QListWidget *list = nullptr;
    QLineEdit *loop_task = nullptr;
    QComboBox *cb_repeat = nullptr;
    QLineEdit *end_expr = nullptr;
    QPushButton *b_ok = nullptr, *b_new = nullptr;

    QString current_action, loop_view, action_order, end_condition;
    bool operation_mode = false;

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void chooseExpression();
    void chooseLoopView();
    void applyToTree(const QString &caption);

    Tdm_form &dm;
    Chooser *chooser = nullptr;
    Navigator *navigator = nullptr;
    Tf_sceltaview *viewSelect = nullptr;
    std::function<QString()> newAction;
};

} // namespace kv
