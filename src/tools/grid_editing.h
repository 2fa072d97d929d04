// Ends the in-place editing of a grid from outside: the open editor's text
// is handed to the model and the editor closed, as leaving the cell would.
#pragma once

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>

namespace kv {

inline void endGridEditing(QAbstractItemView *grid)
{
    QWidget *editor = QApplication::focusWidget();
    if (!editor || editor == grid || !grid->isAncestorOf(editor))
        return;
    QAbstractItemDelegate *d = grid->itemDelegateForIndex(grid->currentIndex());
    if (!d)
        return;
    Q_EMIT d->commitData(editor);
    Q_EMIT d->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

class Table;
// Ends the grid's editing, then posts the pending change of t; a refusal is
// shown and the change cancelled, a silent one just cancelled.
void postGridEdit(QAbstractItemView *grid, Table &t);

} // namespace kv

#include <QStyledItemDelegate>

namespace kv {

// Draws a zero (an expression number left unset) as an empty cell.
class ZeroAsEmptyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        if (value.isValid() && value.toString() == QLatin1String("0"))
            return {};
        return QStyledItemDelegate::displayText(value, locale);
    }
};

} // namespace kv
