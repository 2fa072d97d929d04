// The "&OK" and "&Cancel" row of a dialog, right-aligned, with Enter and
// Return anywhere in the dialog meaning OK. Neither button is an automatic
// default, so Enter in a grid's editor reaches the dialog's own action.
#pragma once

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QString>

namespace kv {

inline void addOkCancelRow(QDialog *dialog, QBoxLayout *into, QPushButton *&ok, QPushButton *&cancel)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok = new QPushButton(QStringLiteral("&OK"), dialog);
    cancel = new QPushButton(QStringLiteral("&Cancel"), dialog);
    for (QPushButton *b : {ok, cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    into->addLayout(buttons);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *enter = new QAction(dialog);
    enter->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    enter->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    dialog->addAction(enter);
    QObject::connect(enter, &QAction::triggered, dialog, &QDialog::accept);
}

} // namespace kv
