// The view "clienti" of the choosers' program with a Link table row
// "orders" over righe_tab and a View table row "orders1" over the view
// "vista_x", beside its Main row "cli"; shared by the view editor tests.
#pragma once

#include "platform/prompter.h"
#include "repository/seams/project_context.h"
#include "repository/seams/scripted_chooser.h"
#include "repository/selector_fixture.h"
#include "workbench/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>

namespace kvtest {

// Shows a page of the main window; without an open project the frame keeps
// its panels hidden, so they are shown too.
inline void showWorkbenchPage(kv::Tf_work &w, QWidget *page)
{
    w.showPage(page);
    for (QWidget *p = page; p && p != &w; p = p->parentWidget())
        p->show();
    QApplication::processEvents();
}

// A click on a check box's own box (its widget may be wider than its text).
inline void tick(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// The action selection's answer with OK and that action.
inline kv::ActionChoice chosenAction(const QString &name)
{
    kv::ActionChoice c;
    c.ok = true;
    c.action = name;
    return c;
}

struct ViewFixture {
    kv::ScriptedPrompter prompter;
    kv::PrompterScope scope{prompter};
    SelectorRepository f;
    kv::Tdm_form &dm = f.dm;
    kv::ScriptedChooser chooser;
    kv::FixedProjectContext context;

    // Adds the rows; more may be added in the same loading scope by extra.
    void addViewRows(const std::function<void()> &extra = {})
    {
        {
            kv::LoadingGuard bulk(dm, kv::LoadFlag::Bulk);
            kv::LoadingGuard program(dm, kv::LoadFlag::Program);
            const QVariant P = QStringLiteral("ordini");
            kv::LinkLift tables(*dm.t_usa_file);
            put(*dm.t_usa_file, {{"prg", P}, {"idtask", 1}, {"idriga", 2}, {"tipo", QStringLiteral("Link")},
                                 {"con_nome", QStringLiteral("orders")}, {"tabella", QStringLiteral("righe_tab")}});
            put(*dm.t_usa_file, {{"prg", P}, {"idtask", 1}, {"idriga", 3}, {"tipo", QStringLiteral("View")},
                                 {"con_nome", QStringLiteral("orders1")}, {"tabella", QStringLiteral("vista_x")}});
            if (extra)
                extra();
        }
        dm.t_task->first();
        dm.t_usa_file->first();
        dm.t_select->first();
        dm.t_tabelle->first();
    }
};

} // namespace kvtest
