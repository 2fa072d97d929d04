// Typing into an editor or a grid over a table that takes no changes (a
// program not held, the forms while the designer is open) changes nothing
// and shows the table's own refusal once, instead of a key silently lost.
#pragma once

#include <QString>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace kv {

class Table;

// Installs the guard on an editor (line edit, memo) or a grid; it lives as
// long as the editor.
void guardReadOnly(QWidget *editor, Table *table);
// A line edit bound to a column of the table's current row, guarded.
QLineEdit *boundEdit(Table *table, const QString &column, QWidget *parent, const QString &objectName);
// True for a key that would change an editor's text: a printable
// character, Backspace, Delete, cut and paste.
bool isEditKey(const QKeyEvent &key);

} // namespace kv
