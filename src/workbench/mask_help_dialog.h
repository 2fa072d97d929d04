// "Mask definition": the help on the edit masks of one data type (Alpha,
// Number, Date, Time, Structured, Logical), one read-only fixed-pitch memo
// per type, only the memo of the type asked for visible.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class QPlainTextEdit;
class QPushButton;

namespace kv {

// The six data types in the order of their memos.
const QStringList &maskHelpTypes();
// The help text of a data type, lines joined with "\n"; empty for another type.
QString maskHelpText(const QString &dataType);

class Tf_wizmask : public QDialog {
    Q_OBJECT
public:
    explicit Tf_wizmask(QWidget *parent = nullptr);
    // Shows the memo of dataType only (none for an unknown type).
    void setDataType(const QString &dataType);
    // The memo of a type (nullptr for an unknown type).
    QPlainTextEdit *memo(const QString &dataType) const;

    std::vector<QPlainTextEdit *> memos;
    QPushButton *b_close = nullptr;
};

} // namespace kv
