// The application conversion utility: shown modally when the main script
// declares an older definition format; runs the runtime's kvconv.php on the
// main script with php and shows its output lines as they arrive.
#pragma once

#include "checker/php_runner.h"
#include "repository/app/app_scripts.h"

#include <QDialog>
#include <QString>

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kv {

class ConsoleProcess;
struct ProcessResult;

class Tf_conversioni : public QDialog, public ConversionRunner {
    Q_OBJECT
public:
    // exeDir: the executable's folder (kvconv.php beside it); toolVersion:
    // the tool's definition format version.
    Tf_conversioni(const QString &exeDir, const QString &toolVersion, QWidget *parent = nullptr);
    ~Tf_conversioni() override;

    // The interpreter (tests put a stand-in's folder first); default php
    // beside the executable, else on the PATH.
    void setInterpreter(const QString &php) { runner.setInterpreter(php); }

    // Fills the fields and shows the dialog modally. True when a conversion
    // was started.
    bool convert(const QString &mainScript, const QString &oldVersion) override;
    // Fills the fields without showing (convert does this first).
    void prepare(const QString &mainScript, const QString &oldVersion);

    QLineEdit *old_version() const { return ed_old; }
    QLineEdit *new_version() const { return ed_new; }
    QPushButton *bt_converti() const { return bt_convert; }
    QPlainTextEdit *log() const { return memo; }
    bool running() const;

    // "Convert Application".
    void converti();

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void finished(const ProcessResult &result);
    void updateButton();
    bool refuseClose();

    QString exe;
    QString tool;
    QString script;
    QLineEdit *ed_old;
    QLineEdit *ed_new;
    QPushButton *bt_convert;
    QPlainTextEdit *memo;
    PhpRunner runner;
    std::unique_ptr<ConsoleProcess> process;
    bool ranOnce = false;
};

inline const QString kProceedConversion = QStringLiteral("Proceed with application conversion?");
inline const QString kConversionRunning =
    QStringLiteral("The application conversion is still running: wait for it to end.");

} // namespace kv
