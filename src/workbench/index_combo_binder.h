// Ties a drop-down list to an integer column of a table's current row: the
// item index is the stored number ("Nothing", "Mandatory", "Mixed" are 0, 1,
// 2). Choosing an item edits the row; a refused value is shown and the
// pending change cancelled.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QComboBox;

namespace kv {

class Table;

class IndexComboBinder : public QObject {
    Q_OBJECT
public:
    // Owned by the combo box.
    IndexComboBinder(Table *table, const QString &column, QComboBox *combo);
    void refresh();

private:
    void chosen(int index);
    QPointer<Table> table;
    QString column;
    QComboBox *combo;
    bool updating = false;
};

} // namespace kv
