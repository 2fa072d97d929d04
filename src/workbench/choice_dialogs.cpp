/*
 * Three modal dialogs that each hand back one answer through run(), or nullopt when runModal()
 * reports no acceptance. In the first two, a button's handler stores the choice in a member and
 * then calls accept(); the third leaves its answer in the two edits. run() reads those members
 * only after the modal run has ended, so a choice must be stored before accept().
 */
#include "workbench/choice_dialogs.h"

#include "repository/program/operations.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

namespace {
QString S(const char *s) { return QString::fromLatin1(s); }
} // namespace

Tf_goto::Tf_goto(QWidget *parent) : OperationDialog(S("Goto"), parent)
{
    setObjectName(S("f_goto"));
    auto *lay = new QHBoxLayout(this);
    b_program = new QPushButton(S("&Program"), this);
    b_url = new QPushButton(S("&Url"), this);
    lay->addWidget(b_program);
    lay->addWidget(b_url);
    // Both handlers write the flag, so a reused dialog cannot return the choice of an earlier run.
    connect(b_program, &QPushButton::clicked, this, [this] { url_chosen = false; accept(); });
    connect(b_url, &QPushButton::clicked, this, [this] { url_chosen = true; accept(); });
}

std::optional<Tf_goto::Result> Tf_goto::run()
{
    if (!runModal())
        return std::nullopt;
    return Result{url_chosen};
}

Tf_message::Tf_message(QWidget *parent) : OperationDialog(S("Select"), parent)
{
    setObjectName(S("f_message"));
    auto *lay = new QVBoxLayout(this);
    const std::pair<const char *, const char *> buttons[] = {
        {"Message &box", ops::kMessageBox},
        {"&Status bar", ops::kMessageStatusBar},
        {"&Popup", ops::kMessagePopup},
        {"&Report", ops::kMessageReport},
    };
    for (const auto &[caption, kind] : buttons) {
        auto *b = new QPushButton(S(caption), this);
        b->setAutoDefault(false);
        lay->addWidget(b);
        // The handler runs long after the loop, so it captures its own QString; a structured
        // binding could not be captured before C++20.
        const QString k = S(kind);
        connect(b, &QPushButton::clicked, this, [this, k] { message_kind = k; accept(); });
    }
}

std::optional<Tf_message::Result> Tf_message::run()
{
    if (!runModal())
        return std::nullopt;
    return Result{message_kind};
}

Tf_copymove::Tf_copymove(QWidget *parent) : OperationDialog(QString(), parent, false)
{
    setObjectName(S("f_copymove"));
    auto *lay = new QVBoxLayout(this);
    auto *group = new QGroupBox(S("Move rows"), this);
    auto *form = new QFormLayout(group);
    move_da = new QLineEdit(group);
    move_da->setObjectName(S("move_da"));
    move_a = new QLineEdit(group);
    move_a->setObjectName(S("move_a"));
    form->addRow(S("From row"), move_da);
    form->addRow(S("To row"), move_a);
    lay->addWidget(group);
    b_move = new QPushButton(S("&Move"), this);
    // Otherwise Enter in an edit could click this button through QDialog's auto-default handling;
    // select() accepts without it.
    b_move->setAutoDefault(false);
    lay->addWidget(b_move);
    connect(b_move, &QPushButton::clicked, this, [this] { accept(); });
}

void Tf_copymove::showEvent(QShowEvent *e)
{
    // Emptied on show rather than on close, because run() still needs the texts after the dialog
    // has closed.
    move_da->clear();
    move_a->clear();
    OperationDialog::showEvent(e);
    move_da->setFocus();
}

std::optional<Tf_copymove::Result> Tf_copymove::run(const Input &in)
{
    setWindowTitle(in.caption);
    if (!runModal())
        return std::nullopt;
    // Returned as typed: empty or non-numeric text is left for the caller to handle.
    return Result{move_da->text(), move_a->text()};
}

} // namespace kv
