// The check-in comment box: a comment memo and a worksheet code, checked by
// the comment rules (team_rules.h) when "&OK" is pressed; in git mode the
// worksheet is hidden and only a commit message is asked for.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kv {

class Tf_CVSInfo : public QDialog {
    Q_OBJECT
public:
    explicit Tf_CVSInfo(QWidget *parent = nullptr);

    // Shows the box with both fields cleared and the comment focused;
    // true after "&OK" with accepted fields (the comment is then in
    // checkinComment()), false after "&Cancel".
    bool execute(bool gitMode);
    // The check-in comment the accepted fields make.
    const QString &checkinComment() const { return result; }

    QPlainTextEdit *cvs_comment() const { return comment; }
    QLineEdit *cvs_worksheet() const { return worksheet; }
    QLabel *worksheetLabel() const { return worksheetCaption; }
    QPushButton *okButton() const { return ok; }
    QPushButton *cancelButton() const { return cancel; }

private:
    void onOk();

    QPlainTextEdit *comment = nullptr;
    QLineEdit *worksheet = nullptr;
    QLabel *worksheetCaption = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    bool git = false;
    QString result;
};

} // namespace kv
