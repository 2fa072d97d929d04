// Operation dialogs that choose one entry of a list: "View select" (a view of
// the program, also used by the form designer), "Program selection" (a
// shared program or an expression, also used by the data models grid, the
// menu editor and the application properties) and "Menu selection".
#pragma once

#include "workbench/operation_dialog_base.h"

#include <QString>

#include <optional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace kv {

class Chooser;
class ProjectContext;
class Tdm_form;

class Tf_sceltaview : public OperationDialog {
    Q_OBJECT
public:
    struct Input {
        QString viewValue;
        std::optional<bool> viewsOnly;   // unset: the last caller's value stays
    };
    struct Result { QString viewValue; };
    Tf_sceltaview(Tdm_form &dm, QWidget *parent = nullptr);
    std::optional<Result> run(const Input &in);
    void select() override;
    void exitDialog() override;

    QTreeWidget *list = nullptr;
    QPushButton *b_select = nullptr;
    QString view_value;
    bool views_only = false;

protected:
    void showEvent(QShowEvent *e) override;

private:
    Tdm_form &dm;
};

class Tf_sceltaprogramma : public OperationDialog {
    Q_OBJECT
public:
    struct Input {
        QString programValue;
        QString expression;        // e_expr
        bool showCached = false;
        bool cached = false;
    };
    struct Result {
        QString programValue;
        bool cached = false;
    };
    Tf_sceltaprogramma(const ProjectContext &project, QWidget *parent = nullptr);
    void setChooser(Chooser *c) { chooser = c; }
    std::optional<Result> run(const Input &in);
    void select() override;
    // F5 and a double click on e_expr: the expression dialog.
    void chooseExpression();

    QListWidget *prgs = nullptr;
    QLineEdit *e_expr = nullptr;
    QCheckBox *cb_persistent = nullptr;
    QPushButton *b_select = nullptr;
    QString program_value;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    const ProjectContext &project;
    Chooser *chooser = nullptr;
};

class Tf_sceltamenu : public OperationDialog {
    Q_OBJECT
public:
    struct Result { QString chosenMenu; };
    Tf_sceltamenu(Tdm_form &dm, QWidget *parent = nullptr);
    std::optional<Result> run();
    void select() override;

    QTreeWidget *tree = nullptr;
    QPushButton *b_select = nullptr;
    QString chosen_menu;

protected:
    void showEvent(QShowEvent *e) override;

private:
    Tdm_form &dm;
};

} // namespace kv
