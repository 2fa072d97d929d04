/*
 * Builds the forms grid of the workbench and decides, at the moment of use, which of its cells
 * accept input. FormsPage puts a FormsModel between t_form and the grid, and its event filter
 * refreshes the column rules before a focus or mouse press event reaches the grid. Two locks work
 * together: the read-only flag of each column, derived from t_task, and the read-only state of
 * t_form itself, which the model lifts for a single Design mark. Neither is touched here while the
 * designer is open.
 */
#include "workbench/forms_page.h"

#include "dataaware/data_grid.h"
#include "designer/form_designer.h"
#include "platform/error.h"
#include "platform/prompter.h"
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
// Position of "tmpselez" in the column list built by the FormsPage constructor; the two have to
// change together.
constexpr int kDesignColumn = 4;

// The forms grid's model: the "Design" marks say which forms the designer
// shows, so they are taken also for a program the developer does not hold,
// whose t_form stays read-only for everything else (the form's properties,
// its zooms, F3 and F4). Such a mark is posted at once.
class FormsModel : public TableModel {
public:
    FormsModel(Table *table, const QVector<Column> &columns, design::FormDesigner &designer, QObject *parent)
        : TableModel(table, columns, parent), designer_(designer)
    {
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = TableModel::flags(index);
        if (marksReadOnlyTable(index))
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::CheckStateRole || !marksReadOnlyTable(index))
            return TableModel::setData(index, value, role);
        Table &t = *table();
        // The lock is lifted for this one mark only and set again after the try block, also when
        // an Error was caught.
        t.setReadOnly(false);
        bool taken = false;
        try {
            taken = TableModel::setData(index, value, role);
            // A mark still pending would meet a read-only table once the lock returns, so it is
            // posted while t_form is writable.
            if (t.isEditing())
                runCancellable([&t] { t.post(); });
        } catch (const Error &e) {
            prompter().error(e.text());
            runCancellable([&t] { t.cancel(); });
        }
        t.setReadOnly(true);
        return taken;
    }

private:
    bool marksReadOnlyTable(const QModelIndex &index) const
    {
        // On a writable t_form this is false and the base class treats the mark like any other
        // cell.
        return index.isValid() && index.column() == kDesignColumn && table() && table()->isReadOnly()
            && !designer_.isOpen();
    }
    design::FormDesigner &designer_;
};
}

FormsPage::FormsPage(Tf_work &work, Tdm_form &d, design::FormDesigner &fd)
    : QObject(&work), w(work), dm(d), designer(fd)
{
    QWidget *page = w.ts_form();
    model = new FormsModel(dm.t_form,
                           {{QStringLiteral("posizione"), QStringLiteral("Order")},
                            {QStringLiteral("dicitura"), QStringLiteral("Title")},
                            {QStringLiteral("dicitura_exp"), QStringLiteral("Title expr")},
                            {QStringLiteral("nomeform"), QStringLiteral("Name")},
                            {QStringLiteral("tmpselez"), QStringLiteral("Design")}},
                           designer, this);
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
    // Focus events go to the grid itself but mouse presses go to its viewport, so the filter has
    // to sit on both.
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
        // With t_task read-only, columns 0 to 3 become read-only and column 4 stays open; with
        // t_task writable all five are open. A null t_task counts as not held.
        const bool ro = i != kDesignColumn && !held;
        changed = changed || cols[i].readOnly != ro;
        cols[i].readOnly = ro;
    }
    // A reset of the model would drop the click in progress: only on a change.
    if (changed)
        model->setColumns(cols);
}

bool FormsPage::eventFilter(QObject *watched, QEvent *event)
{
    // The filter only observes: the event still travels on to the grid, which then works with the
    // rules just set.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)
        applyColumnRules();
    return QObject::eventFilter(watched, event);
}

} // namespace kv
