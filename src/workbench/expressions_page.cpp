/*
 * Lays out a grid of expressions beside a memo that edits the text of the current one, both over
 * t_espressioni. Work on an expression is passed to the Tf_sceltaexpr object: the grid's zoom and
 * the five memo actions call its methods directly. The page keeps a plain pointer to that object
 * in its callbacks, so it must outlive the page.
 */
#include "workbench/expressions_page.h"

#include "dataaware/data_grid.h"
#include "dataaware/field_binder.h"
#include "platform/table_model.h"
#include "repository/tables/dm_form.h"
#include "tools/expression_dialog.h"
#include "workbench/main_window.h"
#include "workbench/read_only_guard.h"
#include "workbench/zoom_grid.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kv {

ExpressionsPage::ExpressionsPage(Tf_work &work, Tdm_form &dm, Tf_sceltaexpr &expressions) : QObject(&work)
{
    QWidget *page = work.ts_espressioni();
    using Col = TableModel::Column;
    Tf_sceltaexpr *dlg = &expressions;
    DBGrid2 = makeZoomGrid(work, page, "DBGrid2",
                           new TableModel(dm.t_espressioni,
                                          {Col{QStringLiteral("idexp"), QStringLiteral("#")},
                                           Col{QStringLiteral("return"), QStringLiteral("Return")}},
                                          this),
                           [dlg] { dlg->zoomReturn(); });
    g_script = new QGroupBox(QStringLiteral("Script"), page);
    m_expr = new QPlainTextEdit(g_script);
    m_expr->setObjectName(QStringLiteral("expr"));
    m_expr->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The binder ties the memo to the "expr" field of the table the grid shows, so both follow the
    // same current record.
    new FieldBinder(dm.t_espressioni, QStringLiteral("expr"), m_expr);
    guardReadOnly(m_expr, dm.t_espressioni);
    auto *script = new QVBoxLayout(g_script);
    script->addWidget(m_expr);

    // Pairs each caption and key with a member function, so one loop can create all the actions.
    const struct {
        const char *text;
        Qt::Key key;
        void (Tf_sceltaexpr::*run)();
    } actions[] = {{"Zoom", Qt::Key_F5, &Tf_sceltaexpr::zoomReturn},
                   {"New", Qt::Key_F4, &Tf_sceltaexpr::newExpression},
                   {"Delete", Qt::Key_F3, &Tf_sceltaexpr::deleteExpression},
                   {"Cancel", Qt::Key_F6, &Tf_sceltaexpr::cancelExpression},
                   {"Cross reference", Qt::Key_F10, &Tf_sceltaexpr::crossReference}};
    for (const auto &a : actions) {
        auto *action = new QAction(QString::fromLatin1(a.text), m_expr);
        action->setShortcut(a.key);
        // The keys work only while the memo itself has the focus. This keeps F5 here apart from
        // the grid's own zoom.
        action->setShortcutContext(Qt::WidgetShortcut);
        const auto run = a.run;
        connect(action, &QAction::triggered, this, [dlg, run] { (dlg->*run)(); });
        // Adding the action enables its shortcut and also lists it in the pop-up menu, which the
        // ActionsContextMenu policy builds from the widget's actions.
        m_expr->addAction(action);
    }
    m_expr->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto *row = new QHBoxLayout;
    row->addWidget(DBGrid2, 1);
    row->addWidget(g_script, 2);
    if (auto *box = qobject_cast<QBoxLayout *>(page->layout()))
        box->addLayout(row);
}

} // namespace kv
