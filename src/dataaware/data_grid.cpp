// Grid over a table model.
#include "dataaware/data_grid.h"

#include "platform/prompter.h"

#include "dataaware/grid_model.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>

#include <algorithm>

namespace kv {

namespace {

// A delegate that draws a text of its own for the cell.
class DrawnTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Runs the virtual initStyleOption and returns the text it leaves, so the result is what the
    // derived delegate draws. DataGrid::cellText() relies on this to give the shown text rather
    // than the stored one.
    QString drawnText(const QModelIndex &index) const
    {
        QStyleOptionViewItem opt;
        initStyleOption(&opt, index);
        return opt.text;
    }
};

// A drop-down of pick items; only a picked item is stored, as its stored text.
class PickListDelegate : public DrawnTextDelegate {
public:
    // The items are copied into the delegate, so a later change of the caller's list has no
    // effect; a new list needs a new setPickList() call.
    PickListDelegate(QVector<PickItem> items, int rows, QObject *parent)
        : DrawnTextDelegate(parent), items(std::move(items)), rows(rows)
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        for (const PickItem &i : items)
            box->addItem(i.shown);
        box->setMaxVisibleItems(rows);
        return box;
    }
    // Falls back to the standard text for a value that is not in the list, so such a value stays
    // visible.
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        const int i = itemOf(value.toString());
        return i < 0 ? QStyledItemDelegate::displayText(value, locale) : items[i].shown;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // An unknown value gives -1, which leaves the box without a selection.
        static_cast<QComboBox *>(editor)->setCurrentIndex(itemOf(index.data(Qt::EditRole).toString()));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const int i = static_cast<QComboBox *>(editor)->currentIndex();
        // Nothing is written when no item is picked or the pick equals the stored text. Opening
        // and closing the box thus leaves an unlisted value as it is and causes no needless
        // setData().
        if (i >= 0 && items[i].stored != index.data(Qt::EditRole).toString())
            model->setData(index, items[i].stored);
    }

protected:
    // Looks the item up by the edit value, not by the display text, since items are matched on
    // their stored form. Without a match the text set by the base class stays.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int i = itemOf(index.data(Qt::EditRole).toString());
        if (i >= 0)
            option->text = items[i].shown;
    }

private:
    // Exact comparison; with duplicate stored texts the first item is taken. Returns -1 when there
    // is none, which the callers must test before they index items.
    int itemOf(const QString &stored) const
    {
        for (int i = 0; i < items.size(); ++i)
            if (items[i].stored == stored)
                return i;
        return -1;
    }
    QVector<PickItem> items;
    int rows;
};

// A password cell: a fixed mask drawn, a password entry to edit it.
class PasswordDelegate : public DrawnTextDelegate {
public:
    using DrawnTextDelegate::DrawnTextDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *edit = new QLineEdit(parent);
        // Hides the characters while typing; the editor itself is filled with the real value, not
        // with the mask.
        edit->setEchoMode(QLineEdit::Password);
        edit->setFrame(false);
        return edit;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QLineEdit *>(editor)->setText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const QString text = static_cast<QLineEdit *>(editor)->text();
        // Compared with the stored value so that leaving the editor untouched writes nothing.
        if (text != index.data(Qt::EditRole).toString())
            model->setData(index, text);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Replaces whatever text the model offers for display, so both painting and cellText()
        // give the mask.
        option->text = passwordMask(index.data(Qt::EditRole).toString());
    }
};

// A check mark in the middle of the cell; a click anywhere in the cell or
// the space bar turns it over.
class CheckMarkDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints in two steps: first the normal item without text and indicator, which keeps the
    // background and selection colours, then a check box in the middle. The box is drawn disabled
    // when the item cannot be checked.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Without this the style would draw its own indicator as well, beside the centred one.
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        opt.text.clear();
        const QWidget *w = option.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        QStyleOptionButton box;
        box.rect = checkRect(option);
        box.state = QStyle::State_Enabled;
        if (!(index.flags() & Qt::ItemIsUserCheckable))
            box.state &= ~QStyle::State_Enabled;
        box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, w);
    }
    // Handles the toggling itself, because the standard delegate accepts clicks only on the place
    // where it would draw the indicator. Returning true tells the view the event is used up.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &,
                     const QModelIndex &index) override
    {
        if (!(index.flags() & Qt::ItemIsUserCheckable))
            return false;
        bool toggle = false;
        // Toggles on the release and not on the press, so one click changes the value once.
        if (event->type() == QEvent::MouseButtonRelease)
            toggle = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        else if (event->type() == QEvent::MouseButtonDblClick)
            return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        else if (event->type() == QEvent::KeyPress)
            toggle = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
        if (!toggle)
            return false;
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Anything other than Checked, a partly checked state included, becomes Checked. The
        // result of setData() is passed on, so a change the model refuses leaves the event
        // unhandled.
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

private:
    static QRect checkRect(const QStyleOptionViewItem &option)
    {
        // The side is the cell height less 4, held between 8 and 16: a height of 18 gives 14, 30
        // gives 16 and 10 gives 8.
        const int side = std::min(16, std::max(8, option.rect.height() - 4));
        return QRect(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side);
    }
};

// A cell with a "..." button at its right edge; a click on the button makes
// the row current and sends editButtonClicked instead of editing the cell.
class EditButtonDelegate : public QStyledItemDelegate {
public:
    // The grid is both the parent, which owns the delegate, and the object whose current cell and
    // signal it uses.
    EditButtonDelegate(DataGrid *grid, bool always) : QStyledItemDelegate(grid), grid(grid), always(always) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!shown(index)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem text = option;
        // Narrows the text area to end just left of the button, so a long text is not drawn under
        // it.
        text.rect.setRight(buttonRect(option.rect).left() - 1);
        QStyledItemDelegate::paint(painter, text, index);
        QStyleOptionButton button;
        button.rect = buttonRect(option.rect);
        button.text = QStringLiteral("...");
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        grid->style()->drawControl(QStyle::CE_PushButton, &button, painter, grid);
    }
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        const QEvent::Type type = event->type();
        // All three mouse events on a drawn button are taken, so none of them starts an edit, but
        // only the release sends the signal. Events beside the button go on to the standard
        // delegate.
        if (shown(index)
            && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
                || type == QEvent::MouseButtonDblClick)) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && buttonRect(option.rect).contains(mouse->position().toPoint())) {
                if (type == QEvent::MouseButtonRelease) {
                    // The row is made current before the signal, so the handler finds the grid on
                    // the row whose button was clicked.
                    grid->setCurrentIndex(index);
                    Q_EMIT grid->editButtonClicked(index.column());
                    grid->viewport()->update();
                }
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    static QRect buttonRect(const QRect &cell)
    {
        // At most 20 wide, and no wider than the cell's height or width. A cell from x 0 to 99
        // with height 18 gets a button from 82 to 99; the + 1 is needed because QRect::right() is
        // the last pixel inside.
        const int w = std::min(std::min(20, cell.height()), cell.width());
        return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
    }

private:
    // Without always, only the current cell has a button. Painting and mouse handling both ask
    // here, so a button that is not drawn cannot be clicked.
    bool shown(const QModelIndex &index) const { return always || index == grid->currentIndex(); }
    DataGrid *grid;
    bool always;
};

} // namespace

QString passwordMask(const QString &value)
{
    // The mask has a fixed length, so it does not tell how long the value is. An empty value stays
    // empty, so a cell without a password can be told apart.
    return value.isEmpty() ? QString() : QStringLiteral("********");
}

DataGrid::DataGrid(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
}

// Connects the grid to a model, or detaches it when model is null. It ends by moving to the
// table's current row, so the grid does not start on a row of its own.
void DataGrid::setTableModel(TableModel *model)
{
    // The old model may live on; without this its signals would still move this grid.
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    setModel(model);
    picked_.clear();
    if (model) {
        connect(model, &TableModel::currentRowChanged, this, [this](int) { followTable(); });
        // A reset clears the selection without sending selectionChanged, so picked_ has to be
        // emptied here or it would keep row numbers from before the reset.
        connect(model, &QAbstractItemModel::modelReset, this, [this] { picked_.clear(); });
        // Must come after setModel(), which installs a new selection model.
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &DataGrid::selectionMoved);
    }
    followTable();
}

// Moves the grid to the table's current row; currentChanged() does the opposite. syncing_ is
// shared by the two and keeps one from setting off the other. The column is kept, or is 0 when no
// cell was current.
void DataGrid::followTable()
{
    if (!model_ || syncing_)
        return;
    const int row = model_->currentRow();
    const QModelIndex cur = currentIndex();
    if (row < 0 || (cur.isValid() && cur.row() == row))
        return;
    syncing_ = true;
    const int column = cur.isValid() ? cur.column() : 0;
    setCurrentIndex(model_->index(row, std::max(0, column)));
    syncing_ = false;
}

// Cancels on the table first and then shows the message, if there is one; a null pointer stands
// for a silent abort.
void DataGrid::report(const QString *message)
{
    if (Table *t = table())
        runCancellable([t] { t->cancel(); });
    if (message)
        prompter().error(*message);
}

// A pick list whose shown and stored texts are the same.
void DataGrid::setLookupColumn(int modelColumn, const QStringList &items, int visibleRows)
{
    QVector<PickItem> pick;
    for (const QString &i : items)
        pick.push_back({i, i});
    setPickList(modelColumn, pick, visibleRows);
}

// Returns the text as the user sees it. Pick list and password columns answer through their
// delegate, so a password comes back as its mask; a cell with a check state has no text and gives
// an empty string.
QString DataGrid::cellText(int modelRow, int modelColumn) const
{
    if (!model_)
        return {};
    const QModelIndex i = model_->index(modelRow, modelColumn);
    if (auto *d = dynamic_cast<DrawnTextDelegate *>(itemDelegateForIndex(i)))
        return d->drawnText(i);
    if (i.data(Qt::CheckStateRole).isValid())
        return {};
    return i.data(Qt::DisplayRole).toString();
}

void DataGrid::setPickList(int modelColumn, const QVector<PickItem> &items, int visibleRows)
{
    // The view does not take ownership of a column delegate, hence the grid as its parent. The
    // same holds for the other column setters.
    setItemDelegateForColumn(modelColumn, new PickListDelegate(items, visibleRows, this));
}

void DataGrid::setPasswordColumn(int modelColumn)
{
    setItemDelegateForColumn(modelColumn, new PasswordDelegate(this));
    // Reaches only a model that is already set, so setTableModel() has to come before this call.
    if (auto *g = qobject_cast<GridModel *>(model_.data()))
        g->setMaskedColumn(modelColumn);
}

void DataGrid::setEditButtonColumn(int modelColumn, bool alwaysShown)
{
    setItemDelegateForColumn(modelColumn, new EditButtonDelegate(this, alwaysShown));
}

void DataGrid::setCheckMarkColumn(int modelColumn)
{
    setItemDelegateForColumn(modelColumn, new CheckMarkDelegate(this));
}

namespace {
// Takes the search keys before any other filter of the grid (a search
// changes no row, so it goes on where typing would be refused).
class SearchKeys : public QObject {
public:
    SearchKeys(DataGrid *grid, std::function<bool(QKeyEvent *)> search)
        : QObject(grid), grid_(grid), search_(std::move(search))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Left alone while a cell is being edited, since the keys then belong to the editor.
        // Returning true keeps the key from the grid's own keyPressEvent().
        if (watched == grid_ && event->type() == QEvent::KeyPress && !grid_->isEditingCell()
            && search_(static_cast<QKeyEvent *>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    DataGrid *grid_;
    std::function<bool(QKeyEvent *)> search_;
};
} // namespace

void DataGrid::setIncrementalSearchColumn(int modelColumn, bool fromAnyColumn)
{
    searchColumn_ = modelColumn;
    searchAnyColumn_ = fromAnyColumn;
    searchText_.clear();
    // The filter is installed once; later calls only change the column and the mode, which
    // searchKey() reads afresh for each key.
    if (!searchFilter_) {
        searchFilter_ = new SearchKeys(this, [this](QKeyEvent *e) { return searchKey(e); });
        installEventFilter(searchFilter_);
    }
}

void DataGrid::setMultiSelect(bool on)
{
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    picked_.clear();
}

// Gives the picked rows in the order they were picked, converted from grid rows to the table's
// physical rows at the time of the call.
QList<int> DataGrid::pickedTableRows() const
{
    QList<int> rows;
    if (model_)
        for (int r : picked_)
            rows << model_->physicalRowAt(r);
    return rows;
}

// Keeps picked_ in the order of picking, which the selection model itself does not record. The
// index lists hold one entry per cell, so they are first reduced to distinct rows.
void DataGrid::selectionMoved(const QItemSelection &selected, const QItemSelection &deselected)
{
    QList<int> gone, added;
    for (const QModelIndex &i : deselected.indexes())
        if (!gone.contains(i.row()))
            gone << i.row();
    for (const QModelIndex &i : selected.indexes())
        if (!added.contains(i.row()))
            added << i.row();
    std::sort(added.begin(), added.end());
    QItemSelectionModel *sm = selectionModel();
    // A row is dropped only if it is no longer selected as a whole.
    for (int r : gone)
        if (!sm->isRowSelected(r, QModelIndex()))
            picked_.removeAll(r);
    // A range picked at once (Shift+click) comes in its row order.
    for (int r : added)
        if (!picked_.contains(r))
            picked_ << r;
}

// Extends or shortens the search text and goes to the first row whose value begins with it,
// ignoring case. Returns true when the key was used for the search, even if no row matches, and
// false to let it take its normal way.
bool DataGrid::searchKey(QKeyEvent *event)
{
    if (searchColumn_ < 0 || !model_ || (!searchAnyColumn_ && focusedColumn() != searchColumn_))
        return false;
    // Shift and keypad keys still type text; with Ctrl, Alt or others the key is a shortcut and is
    // passed on.
    if (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    QString typed = searchText_;
    if (event->key() == Qt::Key_Backspace) {
        if (typed.isEmpty())
            return false;
        typed.chop(1);
    } else {
        const QString text = event->text();
        if (text.isEmpty() || !text.at(0).isPrint())
            return false;
        // A pause longer than the keyboard input interval starts a new text: "a" and a quick "b"
        // search for "ab", but after the pause only for "b". Backspace is not subject to this and
        // always shortens the current text.
        if (!searchClock_.isValid() || searchClock_.elapsed() > QApplication::keyboardInputInterval())
            typed.clear();
        typed += text;
    }
    searchClock_.start();
    searchText_ = typed;
    if (typed.isEmpty())
        return true;
    for (int r = 0; r < model_->rowCount(); ++r) {
        const QString value = model_->index(r, searchColumn_).data(Qt::EditRole).toString();
        if (value.startsWith(typed, Qt::CaseInsensitive)) {
            // Tells currentChanged() that the move comes from the search; otherwise it would clear
            // searchText_ and each key would start anew.
            searching_ = true;
            setCurrentIndex(model_->index(r, searchColumn_));
            searching_ = false;
            break;
        }
    }
    return true;
}

void DataGrid::setZoomEnabled(bool on)
{
    zoom_ = on;
    // With zoom on, a double click asks for the zoom, so DoubleClicked is no edit trigger then and
    // a click on a selected cell takes its place.
    setEditTriggers(on ? QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                             | QAbstractItemView::SelectedClicked
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
}

void DataGrid::focusColumn(int modelColumn)
{
    if (!model_)
        return;
    // Without a current cell the table's row is used, with -1 raised to 0. In an empty grid row 0
    // then fails the range test below and nothing happens.
    const int row = currentIndex().isValid() ? currentIndex().row() : std::max(0, model_->currentRow());
    if (row < 0 || row >= model_->rowCount() || modelColumn < 0 || modelColumn >= model_->columnCount())
        return;
    setCurrentIndex(model_->index(row, modelColumn));
}

int DataGrid::focusedColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

void DataGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // Focus that returns from a closed popup or arrives during an edit does not count as entering
    // the grid.
    if (event->reason() != Qt::PopupFocusReason && !isPersistentEditorOpen(currentIndex())
        && state() != QAbstractItemView::EditingState)
        Q_EMIT entered();
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (zoom_) {
        const QModelIndex at = indexAt(event->position().toPoint());
        if (at.isValid()) {
            setCurrentIndex(at);
            Q_EMIT zoomRequested(at.column());
        }
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

// Follows a move of the current cell: ends a running search, moves the table to the new row and
// reports a change of column. If the table does not end up on the requested row, the closing
// followTable() brings the grid back to where the table is.
void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Another cell made current by any other way starts a new search.
    if (!searching_)
        searchText_.clear();
    // Column exit and enter run once the row has settled; a move of the
    // focus made by their handlers sends no further pair.
    const bool columnMoved = current.isValid() && (!previous.isValid() || previous.column() != current.column());
    // Sends the signals from its destructor, so they come after the table has moved and on each
    // way out of this function. A move from column 2 to 5 gives columnExited(2), then
    // columnEntered(5); with no previous cell only the entry is sent.
    struct ColumnSignals {
        DataGrid *g; bool moved; int from, to;
        ~ColumnSignals()
        {
            if (!moved || g->columnSignals_)
                return;
            g->columnSignals_ = true;
            if (from >= 0)
                Q_EMIT g->columnExited(from);
            Q_EMIT g->columnEntered(to);
            g->columnSignals_ = false;
        }
    } signalsAfter{this, columnMoved && !syncing_, previous.isValid() ? previous.column() : -1,
                   current.column()};
    if (syncing_ || !model_ || !current.isValid() || !table())
        return;
    // A move within the same row needs nothing from the table.
    if (current.row() == model_->currentRow())
        return;
    Table *t = table();
    const int target = model_->physicalRowAt(current.row());
    // Stops followTable() from answering the currentRowChanged signal while the move is still
    // under way.
    syncing_ = true;
    try {
        t->moveToRow(target);
    } catch (const TableError &e) {
        const QString m = e.message();
        report(&m);
        // After the cancel in report() the move is tried a second time, so a change that was
        // refused does not hold the user on the old row.
        runCancellable([&] { t->moveToRow(target); });
    } catch (const SilentAbort &) {
        report(nullptr);
        runCancellable([&] { t->moveToRow(target); });
    }
    // Must be reset before followTable(), which does nothing while it is set.
    syncing_ = false;
    followTable();
}

// Cancels on the current table, if there is one. An error is shown to the user, while a silent
// abort ends here without a message.
void DataGrid::cancelEdit()
{
    if (Table *t = table()) {
        try {
            t->cancel();
        } catch (const TableError &e) {
            prompter().error(e.message());
        } catch (const SilentAbort &) {
        }
    }
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    // The hook comes before the grid's own keys and can replace them by returning true. It is not
    // asked while a cell is being edited.
    if (keyHook_ && state() != QAbstractItemView::EditingState && keyHook_(event)) {
        event->accept();
        return;
    }
    if (zoom_ && event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        if (currentIndex().isValid())
            Q_EMIT zoomRequested(currentIndex().column());
        event->accept();
        return;
    }
    // Undoes in two stages: an open editor is closed first, so its text cannot be written after
    // the cancel, and then the table's edit is cancelled.
    if (event->key() == Qt::Key_F6 && event->modifiers() == Qt::NoModifier) {
        if (state() == QAbstractItemView::EditingState) {
            // Close the open editor without committing its text.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            if (QWidget *editor = QApplication::focusWidget(); editor && editor != this)
                QCoreApplication::sendEvent(editor, &escape);
        }
        cancelEdit();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace kv
