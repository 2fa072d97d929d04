/*
 * Fills a list box with names read from script files and lets the user pick one in a modal dialog.
 * The caller sets list_mode and view_model_name before exec, which builds the list anew each time,
 * and reads selectedEntry afterwards. A failed read is reported by carica_lista and does not keep
 * the dialog from opening.
 */
#include "tools/view_model_list_dialog.h"

#include "platform/file_util.h"
#include "platform/prompter.h"
#include "repository/choosers/view_models.h"
#include "repository/seams/project_context.h"

#include <QAction>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

Tf_scelta_campiview::Tf_scelta_campiview(const Tdm_form &dm, const ProjectContext &context,
                                         QWidget *parent)
    : QDialog(parent), dm_(dm), context_(context)
{
    setObjectName(QStringLiteral("f_scelta_campiview"));
    setWindowTitle(QStringLiteral("Field of View selection"));
    resize(320, 400);
    auto *v = new QVBoxLayout(this);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    v->addWidget(ListBox1, 1);
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    b_select = new QPushButton(QStringLiteral("&Select"), this);
    b_select->setAutoDefault(false);
    h->addWidget(b_select);
    v->addLayout(h);
    connect(b_select, &QPushButton::clicked, this, &QDialog::accept);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto *select = new QAction(this);
    // Return and the keypad's Enter are separate keys in Qt, so both are named.
    select->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    auto *exit = new QAction(QStringLiteral("Exit"), this);
    exit->setShortcut(QKeySequence(Qt::Key_Escape));
    for (QAction *a : {select, exit}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    connect(select, &QAction::triggered, this, &QDialog::accept);
    connect(exit, &QAction::triggered, this, &QDialog::reject);
}

bool Tf_scelta_campiview::carica_lista()
{
    // Cleared before the read, so a failure cannot leave the entries of an earlier mode or view
    // model.
    ListBox1->clear();
    try {
        // The qualified name is needed: inside the class the member carica_lista hides the free
        // function.
        ListBox1->addItems(kv::carica_lista(
            list_mode, view_model_name,
            viewModelFolders(dm_, context_.privateDir(), context_.sharedDir())));
        return true;
    } catch (const FileError &e) {
        prompter().error(e.message());
        return false;
    }
}

int Tf_scelta_campiview::exec()
{
    carica_lista();
    ListBox1->setFocus();
    return QDialog::exec();
}

QString Tf_scelta_campiview::selectedEntry() const
{
    // Goes by the selection, not the current item, so accepting with nothing selected gives "".
    const QList<QListWidgetItem *> s = ListBox1->selectedItems();
    return s.isEmpty() ? QString() : s.first()->text();
}

} // namespace kv
