// The conversion utility offscreen with the real php and a stand-in
// kvconv.php: versions and the button, lines while the run goes on, the
// main script as one argument whatever it holds, the end logged, Cancel,
// missing php or script, and closing refused during a run.
#include "tools/conversion_dialog.h"
#include "tools/dialog_test_support.h"

#include "platform/console_process.h"
#include "platform/prompter.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kv;

namespace {

// The folder given to the dialog, which looks there for kvconv.php.
const QString kFixture = QStringLiteral(KV_FIXTURES "/conversion");

// Gives each test an empty main script in its own folder and a prompter that answers without a
// message box. The behaviour of the php script is set through KV_CONV_ variables, which the child
// process inherits.
class ConversionDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test needs its own check
        // for php.
        if (phpExecutable().isEmpty())
            GTEST_SKIP() << "no php";
        // The defaults are exit code 0 and three lines with 100 ms pauses; a test that needs
        // others sets them before converti, since a process gets its environment when it starts.
        qputenv("KV_CONV_EXIT", "0");
        qputenv("KV_CONV_LINES", "3");
        qputenv("KV_CONV_PAUSE_MS", "100");
        script = dir.filePath(QStringLiteral("app.php"));
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The variables belong to the whole test process and would otherwise reach later tests.
    void TearDown() override
    {
        qunsetenv("KV_CONV_EXIT");
        qunsetenv("KV_CONV_LINES");
        qunsetenv("KV_CONV_PAUSE_MS");
    }
    QStringList lines(const Tf_conversioni &d) const
    {
        // Empty parts are skipped, so a line break at the end of the log does not count as a line.
        return d.log()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // qWaitFor keeps the event loop going, which lets output and the end of the process reach the
    // dialog while it waits.
    void waitForEnd(Tf_conversioni &d) { ASSERT_TRUE(QTest::qWaitFor([&] { return !d.running(); }, 20000)); }

    QTemporaryDir dir;
    QString script;
    ScriptedPrompter prompts;
    PrompterScope scope{prompts};
};

TEST_F(ConversionDialog, ShowsBothVersionsAndOffersTheButtonOnlyWhenTheyDiffer)
{
    Tf_conversioni d(kFixture, QStringLiteral("3.0"));
    // The constructor takes the new version, prepare the script and the old one; the button
    // depends on comparing the two.
    d.prepare(script, QStringLiteral("2.5"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Application conversion utility"));
    EXPECT_EQ(d.old_version()->text(), QStringLiteral("2.5"));
    EXPECT_EQ(d.new_version()->text(), QStringLiteral("3.0"));
    EXPECT_TRUE(d.old_version()->isReadOnly());
    EXPECT_TRUE(d.bt_converti()->isEnabled());
    d.show();
    kvtest::screenshot(d, QStringLiteral("conversion_dialog"));
    // Preparing the same dialog again has to switch the button off, not only leave it as it was.
    d.prepare(script, QStringLiteral("3.0"));
    EXPECT_FALSE(d.bt_converti()->isEnabled());
}

TEST_F(ConversionDialog, LinesArriveWhileItRunsAndTheEndIsLogged)
{
    qputenv("KV_CONV_EXIT", "3");
    // Longer pauses leave time to see "step 1" while the process is still running.
    qputenv("KV_CONV_PAUSE_MS", "300");
    Tf_conversioni d(kFixture, QStringLiteral("3.0"));
    d.prepare(script, QStringLiteral("2.5"));
    d.log()->setPlainText(QStringLiteral("old text"));
    d.converti();
    EXPECT_EQ(prompts.texts(), QStringList{kProceedConversion});
    EXPECT_FALSE(d.log()->toPlainText().contains(QStringLiteral("old text")));
    // converti returns while the conversion goes on, so the checks from here to waitForEnd look at
    // a live run.
    ASSERT_TRUE(d.running());
    EXPECT_FALSE(d.bt_converti()->isEnabled()) << "no second run while one goes on";
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.log()->toPlainText().contains(QStringLiteral("step 1")); }, 10000));
    EXPECT_TRUE(d.running()) << "the first lines are shown before the end";

    // Closing during the run is refused with a message.
    QCloseEvent close;
    // sendEvent delivers at once, so the event can be asked right afterwards whether the dialog
    // accepted it.
    QApplication::sendEvent(&d, &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_EQ(prompts.lastText(), kConversionRunning);

    waitForEnd(d);
    const QStringList got = lines(d);
    // Two argument lines, three steps, "conversion done" and the exit code line make 7.
    ASSERT_EQ(got.size(), 7) << got.join(u'|').toStdString();
    EXPECT_TRUE(got.at(0).startsWith(QStringLiteral("arg 0: ")));
    EXPECT_TRUE(got.at(0).endsWith(QStringLiteral("/kvconv.php")));
    EXPECT_EQ(got.at(1), QStringLiteral("arg 1: ") + script);
    EXPECT_EQ(got.mid(2, 3), (QStringList{QStringLiteral("converting step 1"), QStringLiteral("converting step 2"),
                                          QStringLiteral("converting step 3")}));
    EXPECT_EQ(got.at(5), QStringLiteral("conversion done"));
    // The 3 is the one put into KV_CONV_EXIT above, and this line comes after all output of the
    // script.
    EXPECT_EQ(got.at(6), QStringLiteral("Conversion ended with exit code 3"));
    EXPECT_TRUE(d.bt_converti()->isEnabled());

    // A second press runs again on an emptied log.
    qputenv("KV_CONV_PAUSE_MS", "1");
    d.converti();
    waitForEnd(d);
    // Still 7 and not 14, as the first run's lines were removed.
    EXPECT_EQ(lines(d).size(), 7);
}

TEST_F(ConversionDialog, AMainScriptWithShellCharactersArrivesAsOneArgument)
{
    // In a shell this name would split at the blanks and run both touch commands, leaving the
    // files x and y.php behind.
    const QString odd = dir.filePath(QStringLiteral("my app \"q\" $(touch x) ; touch y.php"));
    QFile(odd).open(QIODevice::WriteOnly);
    Tf_conversioni d(kFixture, QStringLiteral("3.0"));
    d.prepare(odd, QStringLiteral("2.5"));
    d.converti();
    waitForEnd(d);
    const QStringList got = lines(d);
    ASSERT_GE(got.size(), 2);
    EXPECT_EQ(got.at(1), QStringLiteral("arg 1: ") + odd);
    EXPECT_FALSE(got.at(2).startsWith(QStringLiteral("arg 2"))) << "one argument only";
    // The folders in which such a command could have left its files: the script's, the current one
    // and that of kvconv.php.
    for (const QString &folder : {dir.path(), QDir::currentPath(), kFixture}) {
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/x")));
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/y.php")));
    }
}

TEST_F(ConversionDialog, CancelRunsNothingAndMissingProgramsAreLogged)
{
    Tf_conversioni d(kFixture, QStringLiteral("3.0"));
    d.prepare(script, QStringLiteral("2.5"));
    d.log()->setPlainText(QStringLiteral("kept"));
    // Answers the question of converti. The log is emptied only once the run is confirmed, so
    // "kept" must still be there.
    prompts.answers.push_back(Answer::Cancel);
    d.converti();
    EXPECT_FALSE(d.running());
    EXPECT_EQ(d.log()->toPlainText(), QStringLiteral("kept"));

    // This folder holds app.php but no kvconv.php, so the run ends before php is needed.
    Tf_conversioni noScript(dir.path(), QStringLiteral("3.0"));
    noScript.prepare(script, QStringLiteral("2.5"));
    noScript.converti();
    EXPECT_TRUE(noScript.log()->toPlainText().startsWith(QStringLiteral("Conversion not started: no conversion script ")));
    EXPECT_TRUE(noScript.log()->toPlainText().contains(QStringLiteral("kvconv.php")));

    Tf_conversioni noPhp(kFixture, QStringLiteral("3.0"));
    noPhp.setInterpreter(dir.filePath(QStringLiteral("no-such-php")));
    noPhp.prepare(script, QStringLiteral("2.5"));
    noPhp.converti();
    // The interpreter path names no file. The test waits for the end first, because a failed start
    // may be reported only after converti has returned.
    waitForEnd(noPhp);
    EXPECT_TRUE(noPhp.log()->toPlainText().startsWith(QStringLiteral("Conversion not started: ")))
        << noPhp.log()->toPlainText().toStdString();

    Tf_conversioni empty(kFixture, QStringLiteral("3.0"));
    // With no interpreter at all the message is in the log as soon as converti returns, so nothing
    // is waited for.
    empty.setInterpreter(QString());
    empty.prepare(script, QStringLiteral("2.5"));
    empty.converti();
    EXPECT_EQ(empty.log()->toPlainText(),
              QStringLiteral("Conversion not started: ") + PhpRunner::missingInterpreterText());
}

} // namespace
