// The small operation dialogs made of buttons and two edits: "Goto" (a
// program or a URL), "Select" (the kind of a message) and "Move rows" (a
// block of rows, also used by the tables grid).
#pragma once

#include "workbench/operation_dialog_base.h"

#include <QString>

#include <optional>

class QLineEdit;
class QPushButton;

namespace kv {

class Tf_goto : public OperationDialog {
    Q_OBJECT
public:
    struct Result { bool urlChosen = false; };
    explicit Tf_goto(QWidget *parent = nullptr);
    std::optional<Result> run();
    void select() override {}
    QPushButton *b_program = nullptr, *b_url = nullptr;
    bool url_chosen = false;
};

class Tf_message : public OperationDialog {
    Q_OBJECT
public:
    struct Result { QString messageKind; };
    explicit Tf_message(QWidget *parent = nullptr);
    std::optional<Result> run();
    void select() override {}
    QString message_kind;
};

class Tf_copymove : public OperationDialog {
    Q_OBJECT
public:
    struct Input { QString caption; };
    struct Result { QString from, to; };   // the texts of the two edits
    explicit Tf_copymove(QWidget *parent = nullptr);
    std::optional<Result> run(const Input &in);
    void select() override { accept(); }
    QLineEdit *move_da = nullptr, *move_a = nullptr;
    QPushButton *b_move = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
};

} // namespace kv
