/*
 * Runs a modal form that closes through OK only when its text passes the check-in rules. The
 * constructor builds the widgets once, and each execute() call sets the mode, resets the fields
 * and blocks until the dialog ends. Meanwhile onOk() stores the composed comment, so
 * checkinComment() is meaningful only after execute() has returned true.
 */
#include "workbench/cvs_info_dialog.h"

#include "workbench/team_rules.h"

#include "platform/prompter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

Tf_CVSInfo::Tf_CVSInfo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_CVSInfo"));
    setWindowTitle(QStringLiteral("Check-in"));
    auto *layout = new QVBoxLayout(this);
    auto *commentCaption = new QLabel(QStringLiteral("Comment:"), this);
    comment = new QPlainTextEdit(this);
    comment->setObjectName(QStringLiteral("cvs_comment"));
    commentCaption->setBuddy(comment);
    worksheetCaption = new QLabel(QStringLiteral("Worksheet:"), this);
    worksheet = new QLineEdit(this);
    worksheet->setObjectName(QStringLiteral("cvs_worksheet"));
    worksheetCaption->setBuddy(worksheet);
    layout->addWidget(commentCaption);
    layout->addWidget(comment);
    layout->addWidget(worksheetCaption);
    layout->addWidget(worksheet);
    layout->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    ok = new QPushButton(QStringLiteral("&OK"), this);
    // QDialog makes its push buttons auto-default; switching that off keeps Enter in the worksheet
    // field from pressing one.
    ok->setDefault(false);
    ok->setAutoDefault(false);
    cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &Tf_CVSInfo::onOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 300);
}

bool Tf_CVSInfo::execute(bool gitMode)
{
    git = gitMode;
    // Emptied first, so a cancelled run does not leave an earlier comment behind.
    result.clear();
    comment->clear();
    worksheet->clear();
    worksheetCaption->setVisible(!git);
    worksheet->setVisible(!git);
    if (git) {
        comment->setFixedHeight(180);
    } else {
        // Lifts the fixed height that an earlier git run may have set on this same widget.
        comment->setMinimumHeight(120);
        comment->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    adjustSize();
    comment->setFocus();
    return exec() == QDialog::Accepted;
}

void Tf_CVSInfo::onOk()
{
    const CommentVerdict v = checkinCommentFor(git, comment->toPlainText(), worksheet->text());
    // A refusal leaves the dialog open with the typed text intact.
    if (!v.accepted()) {
        prompter().inform(v.refusal);
        return;
    }
    result = v.comment;
    accept();
}

} // namespace kv
