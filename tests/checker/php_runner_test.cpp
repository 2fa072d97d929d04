// The four argv lists of the PHP runs, run through a stand-in interpreter
// that prints its arguments one per line, and a start that does not block.
#include "checker_fixture.h"

#include "checker/php_runner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

using namespace kv;
using namespace kvtest;

namespace {

class PhpRunnerTest : public CheckerFixture {
protected:
    QString echoArgs() { return script(L("echoargs"), "for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"); }
};

} // namespace

TEST_F(PhpRunnerTest, ArgumentListsReachTheInterpreterVerbatim)
{
    const QString odd = L("$(touch x) 'q' \"d\" ") + kSection;
    struct Case {
        const char *what;
        QList<QByteArray> args;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"all expressions", PhpRunner::allExpressionsArguments(L("/opt/kv studio/"), L("/tmp/t 1/")),
         {"-c", "/opt/kv studio", "-l", "/tmp/t 1/check_exps.tmp"}},
        {"one expression", PhpRunner::oneExpressionArguments(L("/tmp/t/")), {"-l", "/tmp/t/check_exp.tmp"}},
        {"conversion", PhpRunner::conversionArguments(L("/opt/kv/"), L("/home/p/"), L("shop")),
         {"/opt/kv/kvconv.php", "/home/p/htdocs/shop.php"}},
        {"cross reference",
         PhpRunner::crossReferenceArguments(L("/rt/kelvo.php"), L("/home/p/htdocs/shop.php"), odd, odd,
                                            {odd, L("prg") + kSection + L("_") + kSection + L("var"), L("a b")}),
         // The developer is a name of the file system (UTF-8), the kind and
         // the names are words of the scripts (the code page).
         {"/rt/kelvo.php", "inspect", "/home/p/htdocs/shop.php", decodeAnsi(QFile::encodeName(odd)), odd, odd,
          L("prg") + kSection + L("_") + kSection + L("var"), "a b"}},
    };
    PhpRunner runner(echoArgs());
    for (const Case &c : cases) {
        const ProcessResult r = runner.run(c.args);
        ASSERT_TRUE(r.ok()) << c.what << r.errorMessage().toStdString();
        EXPECT_EQ(r.lines, c.expected) << c.what;
    }
    // The section sign travels as the one byte of the code page.
    const QList<QByteArray> xref = cases.back().args;
    EXPECT_EQ(xref.at(6), QByteArray("prg\xA7_\xA7var"));
    EXPECT_FALSE(QFileInfo::exists(L("x")));
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + L("/x")));
}

TEST_F(PhpRunnerTest, StartDoesNotBlockAndReportsTheEnd)
{
    PhpRunner runner(script(L("slow"), "echo one\nsleep 0.3\necho two >&2\nexit 3\n"));
    QStringList lines;
    ProcessResult end;
    bool finished = false;
    QElapsedTimer clock;
    clock.start();
    auto p = runner.start({}, [&](const QString &l) { lines << l; },
                          [&](const ProcessResult &r) { end = r; finished = true; });
    EXPECT_LT(clock.elapsed(), 250);
    EXPECT_FALSE(finished);
    QEventLoop loop;
    while (!finished && clock.elapsed() < 5000)
        loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(finished);
    EXPECT_EQ(lines, QStringList({"one", "two"}));
    EXPECT_EQ(end.status, ProcessResult::Status::Finished);
    EXPECT_EQ(end.exitCode, 3);

    // Without an interpreter the end comes at once, naming what is missing.
    PhpRunner none{QString()};
    finished = false;
    auto q = none.start({"-l", "x"}, {}, [&](const ProcessResult &r) { end = r; finished = true; });
    EXPECT_TRUE(finished);
    EXPECT_EQ(end.status, ProcessResult::Status::FailedToStart);
    EXPECT_EQ(end.errorText, PhpRunner::missingInterpreterText());
}

TEST_F(PhpRunnerTest, TimeLimitKills)
{
    PhpRunner runner(script(L("hang"), "exec sleep 20\n"));
    runner.setTimeLimit(200);
    QElapsedTimer clock;
    clock.start();
    const ProcessResult r = runner.run({});
    EXPECT_EQ(r.status, ProcessResult::Status::TimedOut);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(PhpRunner().timeLimit(), PhpRunner::kDefaultTimeLimitMs);
}
