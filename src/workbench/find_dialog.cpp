/*
 * Filters a bound table while text is typed and gives the table its earlier filter back when the
 * text is emptied, another table is bound or the dialog is destroyed. bindTo() sets the table and
 * column, typed() installs the filter and restore() undoes it.
 */
#include "workbench/find_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace kv {

namespace {
constexpr int kFindTextLength = 20;
}

Tf_find::Tf_find(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_find"));
    setWindowTitle(QStringLiteral("f_find"));
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("e_find"));
    text_->setMaxLength(kFindTextLength);
    mode_ = new QComboBox(this);
    mode_->setObjectName(QStringLiteral("cb_mode"));
    mode_->addItems({QStringLiteral("First position"), QStringLiteral("Any position")});
    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("cb_kind"));
    kind_->addItems({QStringLiteral("Find"), QStringLiteral("Filter")});
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Find text"), text_);
    form->addRow(QStringLiteral("Find mode"), mode_);
    form->addRow(QStringLiteral("Find or Filter"), kind_);
    connect(text_, &QLineEdit::textChanged, this, &Tf_find::typed);
}

Tf_find::~Tf_find() { restore(); }

void Tf_find::bindTo(Table *table, const QString &field)
{
    // Must come before table_ changes, since restore() works on the table bound until now.
    restore();
    table_ = table;
    column_ = table ? table->columnIndex(field) : -1;
    mode_->setCurrentIndex(0);
    kind_->setCurrentIndex(0);
    // Keeps clear() from reaching typed() during binding.
    const QSignalBlocker quiet(text_);
    text_->clear();
    text_->setEnabled(table_ && column_ >= 0);
}

void Tf_find::typed(const QString &text)
{
    if (!table_ || column_ < 0)
        return;
    if (text.isEmpty()) {
        restore();
        return;
    }
    // Saved once per search. After "a" the table holds this dialog's own filter, so saving again
    // at "ab" would lose the earlier one.
    if (!saved_) {
        saved_ = true;
        wasFiltered_ = table_->isFiltered();
        previous_ = table_->filterPredicate();
    }
    if (table_->isEditing())
        table_->post();
    const int column = column_;
    // An earlier filter counts only if it was switched on; rows must then pass both tests.
    const Table::RowPredicate before = wasFiltered_ ? previous_ : Table::RowPredicate();
    table_->setFilter([text, column, before](const Table &t, int row) {
        if (before && !before(t, row))
            return false;
        return t.rowValue(row, column).toString().contains(text, Qt::CaseInsensitive);
    });
    table_->setFiltered(true);
}

void Tf_find::restore()
{
    if (!saved_ || !table_) {
        saved_ = false;
        return;
    }
    saved_ = false;
    if (table_->isEditing())
        table_->post();
    // The predicate goes back even if it was switched off, and its on/off state is set separately.
    table_->setFilter(previous_);
    table_->setFiltered(wasFiltered_);
    previous_ = {};
}

} // namespace kv
