/*
 * Drives one php run from a modal dialog and keeps the dialog open until that run is over.
 * prepare() fills the fields, converti() checks the conditions and starts the process, and its
 * callbacks add output lines to the log until finished() writes the closing line. running() is the
 * state the rest depends on: it disables the button, stops a second start and makes both ways of
 * closing refuse.
 */
#include "tools/conversion_dialog.h"

#include "platform/console_process.h"
#include "platform/prompter.h"
#include "tools/wait_cursor.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

Tf_conversioni::Tf_conversioni(const QString &exeDir, const QString &toolVersion, QWidget *parent)
    : QDialog(parent), exe(exeDir), tool(toolVersion)
{
    setWindowTitle(QStringLiteral("Application conversion utility"));
    setObjectName(QStringLiteral("f_conversioni"));
    auto *lay = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Application will be updated from version:")));
    ed_old = new QLineEdit;
    ed_old->setReadOnly(true);
    row->addWidget(ed_old);
    row->addWidget(new QLabel(QStringLiteral("to version:")));
    ed_new = new QLineEdit;
    ed_new->setReadOnly(true);
    row->addWidget(ed_new);
    lay->addLayout(row);
    lay->addWidget(new QLabel(QStringLiteral("All application files will be backed up.")));
    lay->addWidget(new QLabel(QStringLiteral("Be sure that nobody is working on the project.")));
    bt_convert = new QPushButton(QStringLiteral("Convert Application"));
    bt_convert->setObjectName(QStringLiteral("bt_converti"));
    lay->addWidget(bt_convert, 0, Qt::AlignLeft);
    memo = new QPlainTextEdit;
    memo->setReadOnly(true);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lay->addWidget(memo, 1);
    resize(620, 420);
    connect(bt_convert, &QPushButton::clicked, this, [this] { converti(); });
    // A conversion may take its time; stopping it half-way would leave the
    // application half converted, so no limit.
    runner.setTimeLimit(-1);
}

Tf_conversioni::~Tf_conversioni() = default;

// The process object is kept after its run ends, so the pointer alone does not tell whether php is
// still working.
bool Tf_conversioni::running() const { return process && process->isRunning(); }

void Tf_conversioni::prepare(const QString &mainScript, const QString &oldVersion)
{
    script = mainScript;
    ed_old->setText(oldVersion);
    ed_new->setText(tool);
    updateButton();
}

bool Tf_conversioni::convert(const QString &mainScript, const QString &oldVersion)
{
    prepare(mainScript, oldVersion);
    exec();
    // Tells that a start was attempted, not that it succeeded: the exit code and any failure
    // appear only in the log.
    return ranOnce;
}

// Versions are compared as plain text, with no notion of older or newer: "1.1" and "1.10" differ,
// so the button is enabled.
void Tf_conversioni::updateButton() { bt_convert->setEnabled(ed_old->text() != ed_new->text() && !running()); }

void Tf_conversioni::converti()
{
    // Repeats the button's condition because this method is public and can be called without a
    // click.
    if (running() || ed_old->text() == ed_new->text())
        return;
    if (prompter().askOkCancel(kProceedConversion) != Answer::Ok)
        return;
    memo->clear();
    const QString kvconv = QDir(exe).filePath(QStringLiteral("kvconv.php"));
    // Both checks come before ranOnce is set, so a missing interpreter or script leaves convert()
    // returning false.
    if (runner.interpreter().isEmpty()) {
        memo->appendPlainText(QStringLiteral("Conversion not started: ") + PhpRunner::missingInterpreterText());
        return;
    }
    if (!QFileInfo(kvconv).isFile()) {
        memo->appendPlainText(QStringLiteral("Conversion not started: no conversion script ") + kvconv);
        return;
    }
    // php receives kvconv.php as the script to run and the application's main script as its
    // argument, both in the file system's encoding.
    const QList<QByteArray> args{QFile::encodeName(kvconv), QFile::encodeName(script)};
    ranOnce = true;
    {
        // The wait cursor covers only the launch; output lines and the result come through the
        // callbacks, which use this dialog and its log.
        WaitCursor busy;
        process = runner.start(
            args, [this](const QString &line) { memo->appendPlainText(line); },
            [this](const ProcessResult &r) { finished(r); });
    }
    // Disables the button while the process runs; finished() works the state out again.
    updateButton();
}

void Tf_conversioni::finished(const ProcessResult &r)
{
    QString end;
    switch (r.status) {
    case ProcessResult::Status::Finished:
        end = QStringLiteral("Conversion ended with exit code %1").arg(r.exitCode);
        break;
    case ProcessResult::Status::Crashed:
        end = QStringLiteral("Conversion stopped: php crashed");
        break;
    case ProcessResult::Status::TimedOut:
        end = QStringLiteral("Conversion stopped: time limit passed");
        break;
    default:
        // The remaining statuses count as a failed start; the specific error text is preferred and
        // the general message stands in when it is empty.
        end = QStringLiteral("Conversion not started: ") + (r.errorText.isEmpty() ? r.errorMessage() : r.errorText);
        break;
    }
    memo->appendPlainText(end);
    updateButton();
}

// Returns true, after telling the user, when the dialog has to stay open.
bool Tf_conversioni::refuseClose()
{
    if (!running())
        return false;
    prompter().inform(kConversionRunning);
    return true;
}

void Tf_conversioni::reject()
{
    // Esc reaches a dialog through reject() without a close event, so the test is needed here as
    // well as in closeEvent().
    if (!refuseClose())
        QDialog::reject();
}

void Tf_conversioni::closeEvent(QCloseEvent *event)
{
    if (refuseClose())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

} // namespace kv
