/*
 * Puts the findings of a ProgramCheck in a modal dialog. Both checks and the deletion work on
 * core, which owns the result lines; showLines() then replaces the whole text from core.lines(),
 * so the text box holds no result of its own. The delete button starts hidden and is hidden again
 * by check_globale(); a caller reveals it through setDeleteUnusedVisible(), and a deletion that
 * succeeds hides it.
 */
#include "tools/checker_window.h"

#include "checker/table_read.h"
#include "repository/tables/dm_form.h"
#include "tools/wait_cursor.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

Tf_checkprg::Tf_checkprg(Tdm_form &dm, const ProjectContext &project, QWidget *owner)
    : QDialog(owner), dm(dm), core(dm, project)
{
    setObjectName(QStringLiteral("f_checkprg"));
    setWindowTitle(QStringLiteral("Checker Result"));
    setModal(true);
    resize(640, 420);

    lista = new QPlainTextEdit(this);
    lista->setObjectName(QStringLiteral("lista"));
    lista->setReadOnly(true);
    lista->setLineWrapMode(QPlainTextEdit::NoWrap);
    lista->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lista->setContextMenuPolicy(Qt::CustomContextMenu);

    btn_ok = new QPushButton(QStringLiteral("&Ok"), this);
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    btn_ok->setDefault(true);
    btn_elimina_expnotused = new QPushButton(QStringLiteral("Delete unused expressions"), this);
    btn_elimina_expnotused->setObjectName(QStringLiteral("btn_elimina_expnotused"));
    btn_elimina_expnotused->hide();

    act_exit = new QAction(QStringLiteral("Exit"), this);
    act_exit->setShortcut(QKeySequence(Qt::Key_Escape));
    act_exit->setShortcutContext(Qt::WindowShortcut);
    // A shortcut fires only for an action that belongs to a widget of the window, so being in the
    // pop-up menu is not enough. Esc then ends in accept(), the same result as the button.
    addAction(act_exit);
    popup = new QMenu(this);
    popup->addAction(act_exit);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btn_elimina_expnotused);
    buttons->addStretch(1);
    buttons->addWidget(btn_ok);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lista, 1);
    layout->addLayout(buttons);

    connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(act_exit, &QAction::triggered, this, &QDialog::accept);
    connect(btn_elimina_expnotused, &QPushButton::clicked, this, [this] { deleteUnused(); });
    // For a scroll area the signal gives the point in viewport coordinates, so the viewport does
    // the mapping.
    connect(lista, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { popup->popup(lista->viewport()->mapToGlobal(at)); });
}

QString Tf_checkprg::programName() const
{
    // Goes by the first row in table order, not the current one; with no row the name is empty.
    const std::vector<int> rows = dm.t_programmi->allRowsInOrder();
    return rows.empty() ? QString() : ColumnRead(*dm.t_programmi, "nome").text(rows.front());
}

void Tf_checkprg::showEvent(QShowEvent *event)
{
    // Set at each showing, since another program may have been loaded meanwhile.
    setWindowTitle(QStringLiteral("Check program \"%1\" result").arg(programName()));
    QDialog::showEvent(event);
}

void Tf_checkprg::showLines()
{
    lista->setPlainText(core.lines().join(QLatin1Char('\n')));
}

QStringList Tf_checkprg::lines() const { return core.lines(); }

void Tf_checkprg::check_globale()
{
    btn_elimina_expnotused->hide();
    WaitCursor wait;
    lista->clear();
    core.check_globale();
    showLines();
}

void Tf_checkprg::ripristina_posizioni() { core.ripristina_posizioni(); }

void Tf_checkprg::CheckExpNotUsed()
{
    WaitCursor wait;
    core.CheckExpNotUsed();
    showLines();
}

void Tf_checkprg::setDeleteUnusedVisible(bool visible) { btn_elimina_expnotused->setVisible(visible); }

void Tf_checkprg::deleteUnused()
{
    {
        WaitCursor wait;
        // The button stays for another try when this returns false; the list is refreshed in both
        // cases.
        if (core.deleteListedUnused())
            btn_elimina_expnotused->hide();
    }
    showLines();
}

void Tf_checkprg::showModal()
{
    if (QWidget *owner = parentWidget()) {
        // move() takes the top left corner, hence half the dialog is subtracted: with the owner's
        // centre at (800, 500) and a 640 x 420 dialog, rect().center() is (319, 209) and the
        // dialog goes to (481, 291).
        const QRect frame = owner->window()->frameGeometry();
        move(frame.center() - rect().center());
    }
    exec();
}

} // namespace kv
