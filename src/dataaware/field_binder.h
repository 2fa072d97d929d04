// Ties one editor widget (QLineEdit, QCheckBox, QComboBox, QPlainTextEdit) to
// one column of a table's current row. The editor shows the value whenever
// the current row or its values change; typing puts the table into edit state
// and the typed text is stored through Table::setText (so the column's hooks
// run) when the editor is left, Enter is pressed, a choice is made, or the
// row is posted. A refused value shows its message through the prompter and
// the pending change of the row is cancelled.
#pragma once

#include "platform/table.h"

#include <QObject>
#include <QPointer>
#include <QWidget>   // QPointer<QWidget> needs the complete type

class QLineEdit;
class QCheckBox;
class QComboBox;
class QPlainTextEdit;

namespace kv {

class FieldBinder : public QObject {
    Q_OBJECT
public:
    // The binder is owned by the editor unless another parent is given.
    FieldBinder(Table *table, const QString &column, QWidget *editor, QObject *parent = nullptr);
    ~FieldBinder() override;

    Table *table() const { return table_; }
    const QString &column() const { return column_; }
    QWidget *editor() const { return editor_; }
    bool hasPendingText() const { return pending_; }

    // The editor only shows the value and never takes typing, whatever the
    // table's read-only state.
    void setDisplayOnly(bool on);

    // Shows the current value (drops nothing: a pending text is kept).
    void refresh();
    // Stores a pending typed text; false when it was refused.
    bool commit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<Table> table_;
    QString column_;
    QPointer<QWidget> editor_;
    QLineEdit *line_ = nullptr;
    QCheckBox *check_ = nullptr;
    QComboBox *combo_ = nullptr;
    QPlainTextEdit *plain_ = nullptr;
    bool pending_ = false;
    bool updating_ = false;
    bool displayOnly_ = false;
    int writerId_ = -1;

    QString editorText() const;
    // A key typed into a text editor: the row enters edit, the text stays.
    void typed();
    bool beginEdit();
    bool store(const QString &text);
    void refused(const QString *message);
    void show(bool force);
};

} // namespace kv
