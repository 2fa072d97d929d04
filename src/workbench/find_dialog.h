// The find dialog `Tf_find` ("f_find", F7): typing into "Find text" filters
// the bound table to the rows whose field contains the text at any position,
// ignoring letter case; an empty text puts the table's previous filter back.
// The text is compared as plain text, so quotes and other characters match
// themselves. A table without the field cannot be filtered: the edit is
// disabled then.
#pragma once

#include "platform/table.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class QComboBox;
class QLineEdit;

namespace kv {

class Tf_find : public QDialog {
    Q_OBJECT
public:
    explicit Tf_find(QWidget *parent = nullptr);
    ~Tf_find() override;

    // Binds the edit to field of table (the grid entered last and the
    // column last focused in the tables grid); the lists go back to their
    // first entries and the text is emptied.
    void bindTo(Table *table, const QString &field);

    QLineEdit *findText() const { return text_; }
    QComboBox *findMode() const { return mode_; }
    QComboBox *findOrFilter() const { return kind_; }

private:
    void typed(const QString &text);
    void restore();

    QLineEdit *text_ = nullptr;
    QComboBox *mode_ = nullptr, *kind_ = nullptr;
    QPointer<Table> table_;
    int column_ = -1;
    bool saved_ = false;           // the previous filter state is held below
    bool wasFiltered_ = false;
    Table::RowPredicate previous_;
};

} // namespace kv
