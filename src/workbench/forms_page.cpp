#include "workbench/forms_page.h"

#include "dataaware/data_grid.h"
#include "designer/form_designer.h"
#include "platform/table.h"
#include "platform/table_model.h"
#include "repository/tables/dm_form.h"
#include "workbench/main_window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>

namespace kv {

namespace {
constexpr int kDesignColumn = 4;
}

FormsPage::FormsPage(Tf_work &work, Tdm_form &d, design::FormDesigner &fd)
    : QObject(&work), w(work), dm(d), designer(fd)
{
    QWidget *page = w.ts_form();
    model = new TableModel(dm.t_form,
                           {{QStringLiteral("posizione"), QStringLiteral("Order")},
                            {QStringLiteral("dicitura"), QStringLiteral("Title")},
                            {QStringLiteral("dicitura_exp"), QStringLiteral("Title expr")},
                            {QStringLiteral("nomeform"), QStringLiteral("Name")},
                            {QStringLiteral("tmpselez"), QStringLiteral("Design")}},
                           this);
    dbgrid_form = new DataGrid(page);
    dbgrid_form->setObjectName(QStringLiteral("dbgrid_form"));
    dbgrid_form->setTableModel(model);
    btn_design_form = new QPushButton(QStringLiteral("&Design"), page);
    btn_design_form->setObjectName(QStringLiteral("btn_design_form"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btn_design_form);
    buttons->addStretch();
    if (QLayout *l = page->layout()) {
        l->addWidget(dbgrid_form);
        if (auto *box = qobject_cast<QBoxLayout *>(l))
            box->addLayout(buttons);
    }
    w.bindToNavigator(dbgrid_form, dm.t_form);
    dbgrid_form->installEventFilter(this);
    dbgrid_form->viewport()->installEventFilter(this);

    connect(btn_design_form, &QPushButton::clicked, this, [this] { designer.design(); });
    connect(dbgrid_form, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        applyColumnRules();
        if (index.column() == kDesignColumn)
            dbgrid_form->setCurrentIndex(model->index(index.row(), 0));
    });
}

void FormsPage::applyColumnRules()
{
    // While the designer is open it holds the forms' tables.
    if (designer.isOpen())
        return;
    const bool held = dm.t_task && !dm.t_task->isReadOnly();
    QVector<TableModel::Column> cols = model->columns();
    bool changed = false;
    for (int i = 0; i < cols.size(); ++i) {
        const bool ro = i != kDesignColumn && !held;
        changed = changed || cols[i].readOnly != ro;
        cols[i].readOnly = ro;
    }
    // A reset of the model would drop the click in progress: only on a change.
    if (changed)
        model->setColumns(cols);
    dm.t_form->setReadOnly(false);
}

bool FormsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)
        applyColumnRules();
    return QObject::eventFilter(watched, event);
}

} // namespace kv
