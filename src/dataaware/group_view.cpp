/*
 * Shows a grid's rows as a two-level tree, one branch for each distinct text in the chosen column,
 * and shows either the tree or the grid. Picking a column leads through groupBy to rebuild, which
 * reads the rows afresh from the grid's model; model resets and data changes lead there too.
 * Choosing a leaf moves the table to its row. The building_ flag is shared by these paths and
 * keeps the signals one of them causes from starting another.
 */
#include "dataaware/group_view.h"

#include "dataaware/data_grid.h"
#include "platform/prompter.h"
#include "platform/table_model.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv {

namespace {
// The physical table row a leaf of the tree shows.
constexpr int kRowRole = Qt::UserRole + 1;
} // namespace

// The grid becomes a child of this view and must already have its model: the column names and the
// model's signals are taken once, here.
GroupByView::GroupByView(DataGrid *grid, QWidget *parent) : QWidget(parent), grid_(grid)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    box_ = new QWidget(this);
    box_->setObjectName(QStringLiteral("group_box"));
    auto *bl = new QHBoxLayout(box_);
    bl->setContentsMargins(4, 2, 4, 2);
    bl->addWidget(new QLabel(QStringLiteral("Group by:"), box_));
    column_ = new QComboBox(box_);
    column_->setObjectName(QStringLiteral("group_column"));
    bl->addWidget(column_, 1);
    box_->hide();
    lay->addWidget(box_);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(grid->objectName() + QStringLiteral("_grouped"));
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->hide();
    grid->setParent(this);
    lay->addWidget(grid);
    lay->addWidget(tree_);

    // The blank first item means no grouping, so model column c sits at item c + 1 and the handler
    // below subtracts one.
    column_->addItem(QString());
    TableModel *m = grid->tableModel();
    for (int c = 0; m && c < m->columnCount(); ++c)
        column_->addItem(m->headerData(c, Qt::Horizontal).toString());
    connect(column_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!building_)
            groupBy(i - 1);
    });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { rowChosen(); });
    if (m) {
        connect(m, &QAbstractItemModel::modelReset, this, [this] { rebuild(); });
        connect(m, &QAbstractItemModel::dataChanged, this, [this] { rebuild(); });
    }
}

// Tests the box's own hidden flag, so the answer holds even while the page around it is not on
// screen.
bool GroupByView::boxShown() const { return !box_->isHidden(); }

void GroupByView::toggleBox()
{
    if (boxShown()) {
        groupBy(-1);
        box_->hide();
    } else {
        box_->show();
    }
}

void GroupByView::groupBy(int modelColumn)
{
    // A column past the last one, or a missing model, counts as -1, which means ungrouped.
    TableModel *m = grid_ ? grid_->tableModel() : nullptr;
    if (!m || modelColumn >= m->columnCount())
        modelColumn = -1;
    if (modelColumn >= 0) {
        // A pending change is posted (or refused) before the rows are read.
        if (Table *t = m->table(); t && t->isEditing()) {
            try {
                if (!runCancellable([t] { t->post(); }))
                    runCancellable([t] { t->cancel(); });
            } catch (const TableError &e) {
                prompter().error(e.message());
                runCancellable([t] { t->cancel(); });
            }
        }
        box_->show();
    }
    grouped_ = modelColumn;
    // Keeps the drop-down's signal from calling groupBy again; it must be cleared before
    // rebuild(), which returns at once while it is set.
    building_ = true;
    column_->setCurrentIndex(modelColumn + 1);
    building_ = false;
    rebuild();
    grid_->setVisible(grouped_ < 0);
    tree_->setVisible(grouped_ >= 0);
    if (grouped_ < 0 && grid_->isVisible() && tree_->hasFocus())
        grid_->setFocus();
}

void GroupByView::rebuild()
{
    if (building_)
        return;
    building_ = true;
    tree_->clear();
    TableModel *m = grid_ ? grid_->tableModel() : nullptr;
    if (grouped_ < 0 || !m) {
        building_ = false;
        return;
    }
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal).toString();
    tree_->setHeaderLabels(headers);
    const QString caption = headers.value(grouped_);
    // Groups in the order of their values, rows in the table's order.
    QMap<QString, QTreeWidgetItem *> groups;
    QTreeWidgetItem *current = nullptr;
    const int currentRow = m->currentRow();
    for (int r = 0; r < m->rowCount(); ++r) {
        const QString value = grid_->cellText(r, grouped_);
        // A reference into the map: a text met for the first time gives a null slot, which is
        // filled with a new branch. Rows A, B, A end as "A (2)" and "B (1)". The keys sort as
        // text, so "10" comes before "9".
        QTreeWidgetItem *&g = groups[value];
        if (!g) {
            g = new QTreeWidgetItem;
            g->setFlags(Qt::ItemIsEnabled);
        }
        auto *leaf = new QTreeWidgetItem(g);
        for (int c = 0; c < m->columnCount(); ++c) {
            const QModelIndex i = m->index(r, c);
            // cellText gives nothing for a check mark, so the mark itself is copied. The leaf's
            // flags below leave out user checking, so it cannot be turned over here.
            const QVariant check = i.data(Qt::CheckStateRole);
            if (check.isValid())
                leaf->setCheckState(c, Qt::CheckState(check.toInt()));
            else
                leaf->setText(c, grid_->cellText(r, c));
        }
        // The physical row is kept because a model row is only a position in the current order;
        // rowChosen turns it back.
        leaf->setData(0, kRowRole, m->physicalRowAt(r));
        leaf->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (r == currentRow)
            current = leaf;
    }
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        // The count is final only now that all leaves are in place.
        it.value()->setText(0, caption + QStringLiteral(": ") + it.key()
                                   + QStringLiteral(" (%1)").arg(it.value()->childCount()));
        tree_->addTopLevelItem(it.value());
        // Spanning and expanding are states of the tree view, so the branch must be added to it
        // first.
        it.value()->setFirstColumnSpanned(true);   // the group's caption across the row
        it.value()->setExpanded(true);
    }
    // Done while building_ is still set, so restoring the current row does not move the table.
    if (current)
        tree_->setCurrentItem(current);
    building_ = false;
}

void GroupByView::rowChosen()
{
    if (building_ || !grid_)
        return;
    QTreeWidgetItem *item = tree_->currentItem();
    TableModel *m = grid_->tableModel();
    // Branches carry no row number, so choosing one moves nothing.
    if (!item || !m || !item->data(0, kRowRole).isValid())
        return;
    const int row = m->modelRowOf(item->data(0, kRowRole).toInt());
    if (row < 0)
        return;
    try {
        // Moving may post a pending change and so signal changed data; a rebuild at that point
        // would delete the tree's items while the tree is still reporting the choice.
        building_ = true;
        runCancellable([&] { m->moveTableTo(row); });
    } catch (const TableError &e) {
        prompter().error(e.message());
    }
    building_ = false;
}

} // namespace kv
