// The conversion utility shown modally as the open shows it, with the
// message-box prompter: the confirmation is a real message box answered OK,
// the stand-in conversion runs, and the dialog closes once it has ended.
#include "workbench/message_box_prompter.h"

#include "tools/conversion_dialog.h"

#include "platform/console_process.h"
#include "platform/prompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kv;

TEST(ConversionRoundTrip, TheQuestionIsAnsweredInARealMessageBox)
{
    if (phpExecutable().isEmpty())
        GTEST_SKIP() << "no php";
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("app.php"));
    MessageBoxPrompter boxes;
    // Installed after boxes and therefore destroyed before it, so the scope does not outlive the
    // prompter it refers to.
    PrompterScope scope(boxes);
    Tf_conversioni d(QStringLiteral(KV_FIXTURES "/conversion"), QStringLiteral("3.0"));
    qputenv("KV_CONV_PAUSE_MS", "1");

    // Also serves as the state of the poll: empty means the button has not been pressed, "pending"
    // means the press is queued, and other text is the question that was answered.
    QString asked;
    bool closedAtEnd = false;
    QTimer poll;
    poll.setInterval(10);
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ++ticks;
        QWidget *top = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible()) {
            asked = box->text();
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
            return;
        }
        if (top == &d && d.isVisible()) {
            if (asked.isEmpty()) {
                // The click is queued so that this handler returns before the confirmation opens.
                // A direct click would keep the handler waiting inside the box that the next poll
                // has to answer.
                QTimer::singleShot(0, d.bt_converti(), [&] { d.bt_converti()->click(); });
                asked = QStringLiteral("pending");
            } else if (asked != QStringLiteral("pending") && !d.running()
                       && d.log()->toPlainText().contains(QStringLiteral("exit code"))) {
                closedAtEnd = true;
                d.reject();
            }
        }
        // After about 15 seconds (1500 ticks of 10 ms) the topmost dialog is closed, so a stalled
        // run can end in failed checks.
        if (ticks > 1500) {
            poll.stop();
            QWidget *w = QApplication::activeModalWidget();
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->done(0);
        }
    });
    poll.start();
    // True is expected although the poll closes the dialog with reject(), so the result does not
    // follow the dialog's own code.
    EXPECT_TRUE(d.convert(script, QStringLiteral("2.5")));
    poll.stop();
    qunsetenv("KV_CONV_PAUSE_MS");
    EXPECT_EQ(asked, kProceedConversion);
    EXPECT_TRUE(closedAtEnd);
    EXPECT_TRUE(d.log()->toPlainText().endsWith(QStringLiteral("Conversion ended with exit code 0")))
        << d.log()->toPlainText().toStdString();
}
