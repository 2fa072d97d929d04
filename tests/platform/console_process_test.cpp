/*
 * Starts real child processes and checks the ProcessResult that comes back: status, exit code,
 * decoded lines and error text. Most children are PHP one-liners given with -r, which runPhp()
 * sets up and runs to the end, so these tests need php on the PATH. The asynchronous test uses
 * start() with two callbacks and an event loop instead of run(). Others write small shell scripts
 * into a temporary folder and therefore need a Unix shell.
 */
#include <gtest/gtest.h>

#include "platform/console_process.h"
#include "platform/text.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace kv;

namespace {

// Empty when the PATH has no php; two of the tests assert on that before they go on.
QString php()
{
    return QStandardPaths::findExecutable("php");
}

// The input is a pointer so that null can mean "no input set", which is not the same as an empty
// input: setInput() is then not called at all.
ProcessResult runPhp(const QString &code, const QStringList &extra = {},
                     const QByteArray *input = nullptr, int timeoutMs = 30000)
{
    ConsoleProcess p;
    p.setProgram(php());
    p.setArguments(QStringList{"-r", code} + extra);
    p.setTimeout(timeoutMs);
    if (input)
        p.setInput(*input);
    return p.run();
}

} // namespace

TEST(ConsoleProcess, CapturesMergedOutputLinesAndExitCode)
{
    ASSERT_FALSE(php().isEmpty());
    // The doubled backslashes leave the escapes for PHP to read. The output has a line ending in
    // LF, one in CRLF and one with no ending, and all three must come back bare.
    const ProcessResult ok = runPhp("echo \"one\\ntwo\\r\\nthree\";");
    EXPECT_EQ(ok.status, ProcessResult::Status::Finished);
    EXPECT_TRUE(ok.ok());
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.lines, QStringList({"one", "two", "three"}));
    EXPECT_TRUE(ok.errorMessage().isEmpty());
    EXPECT_NO_THROW(ok.throwIfFailed());

    // STDERR is flushed before anything goes to standard output, which fixes the order of the
    // merged lines as "err", "out".
    const ProcessResult bad = runPhp("fwrite(STDERR, \"err\\n\"); fflush(STDERR); echo \"out\\n\"; exit(3);");
    EXPECT_EQ(bad.status, ProcessResult::Status::Finished);
    EXPECT_TRUE(bad.started());
    // Finished only says that the process ended by itself; ok() also wants exit code 0.
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.exitCode, 3);
    EXPECT_EQ(bad.lines, QStringList({"err", "out"}));
    EXPECT_TRUE(bad.errorMessage().contains("exit code 3")) << bad.errorMessage().toStdString();
    EXPECT_THROW(bad.throwIfFailed(), ProcessError);

    // No output gives an empty list, not a list with one empty line.
    EXPECT_EQ(runPhp("").lines, QStringList());
}

TEST(ConsoleProcess, OutputAndInputAreSingleByteCodePage)
{
    // These bytes are not valid UTF-8, so decoding the output as UTF-8 would lose them.
    const ProcessResult out = runPhp("echo \"\\xA7\\x81\\x80\\n\";");
    EXPECT_EQ(out.lines, QStringList({decodeAnsi("\xA7\x81\x80")}));

    const QByteArray input = "abc\xA7\r\nline2";
    // stream_get_contents() reads up to the end of the input, so the child's input must be closed
    // once the bytes are written, or the run would only end at its time limit.
    const ProcessResult echo = runPhp("echo strtoupper(stream_get_contents(STDIN));", {}, &input);
    EXPECT_EQ(echo.lines, QStringList({decodeAnsi("ABC\xA7"), "LINE2"}));

    // Without input the child sees end of file at once instead of hanging.
    const ProcessResult none = runPhp("echo strlen(stream_get_contents(STDIN));");
    EXPECT_EQ(none.lines, QStringList({"0"}));
}

TEST(ConsoleProcess, ArgumentsReachTheProgramVerbatim)
{
    const QStringList args = {"a b", "c\"d", "$HOME", ";rm -rf x", "`id`", "", "e\\f"};
    // The "--" ends PHP's own options, and array_slice() drops $argv[0]. JSON keeps the word
    // borders visible, so the empty argument shows up as "".
    const ProcessResult r = runPhp("echo json_encode(array_slice($argv, 1));", QStringList{"--"} + args);
    ASSERT_TRUE(r.ok()) << r.errorMessage().toStdString();
    EXPECT_EQ(r.output(), QString(R"(["a b","c\"d","$HOME",";rm -rf x","`id`","","e\\f"])"));
}

TEST(ConsoleProcess, WorkingDirectory)
{
    QTemporaryDir dir;
    ConsoleProcess p;
    p.setProgram(php());
    p.setArguments({"-r", "echo getcwd();"});
    p.setWorkingDirectory(dir.path());
    const ProcessResult r = p.run();
    // getcwd() gives the path with links resolved, and the temporary folder may lie behind a link,
    // hence canonicalPath().
    EXPECT_EQ(r.output(), QDir(dir.path()).canonicalPath());

    // The same object runs a second time with only the folder changed. A missing working folder
    // counts as a failed start, and the message names it.
    p.setWorkingDirectory(dir.filePath("missing"));
    const ProcessResult bad = p.run();
    EXPECT_EQ(bad.status, ProcessResult::Status::FailedToStart);
    EXPECT_TRUE(bad.errorMessage().contains("missing")) << bad.errorMessage().toStdString();
}

TEST(ConsoleProcess, StartFailureIsNotAnExitCode)
{
    QTemporaryDir dir;
    const QString notExecutable = dir.filePath("plain.txt");
    QFile f(notExecutable);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("echo hi\n");
    f.close();
    // Three ways to fail: no such file, a file without execute permission, and an empty program
    // name.
    for (const QString &program : {dir.filePath("no-such-program"), notExecutable, QString()}) {
        const ProcessResult r = runProcess(program, {"x"});
        EXPECT_EQ(r.status, ProcessResult::Status::FailedToStart) << program.toStdString();
        EXPECT_FALSE(r.started());
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.errorMessage().startsWith("Cannot start")) << r.errorMessage().toStdString();
        EXPECT_THROW(r.throwIfFailed(), ProcessError);
    }
}

TEST(ConsoleProcess, TimeLimitStopsTheProcess)
{
    // The limit is 300 ms against a sleep of 20 s. The flush sends "begun" out before the stop,
    // and what was read until then stays in the result.
    const ProcessResult r = runPhp("echo \"begun\\n\"; flush(); sleep(20);", {}, nullptr, 300);
    EXPECT_EQ(r.status, ProcessResult::Status::TimedOut);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.lines, QStringList({"begun"}));
    EXPECT_TRUE(r.errorMessage().contains("did not end in time"));
}

TEST(ConsoleProcess, AsynchronousRunDeliversLinesThenTheEnd)
{
    ConsoleProcess p;
    p.setProgram(php());
    p.setArguments({"-r", "for ($i = 1; $i <= 3; $i++) { echo \"line $i\\n\"; flush(); usleep(20000); } exit(1);"});
    QStringList seen;
    QStringList order;
    ProcessResult end;
    QEventLoop loop;
    // Both callbacks write to the same list, which proves that the end comes after the last line.
    p.setOnLine([&](const QString &l) { seen << l; order << "line"; });
    p.setOnFinished([&](const ProcessResult &r) {
        end = r;
        order << "end";
        loop.quit();
    });
    // The callbacks are set before the start so that no line is missed. start() returns while the
    // child still runs, and the finished callback is what ends the loop below.
    p.start();
    EXPECT_TRUE(p.isRunning());
    loop.exec();
    EXPECT_FALSE(p.isRunning());
    EXPECT_EQ(seen, QStringList({"line 1", "line 2", "line 3"}));
    EXPECT_EQ(order, QStringList({"line", "line", "line", "end"}));
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(end.status, ProcessResult::Status::Finished);
}

TEST(ConsoleProcess, RunBatchPassesEachArgumentAsOneWord)
{
    QTemporaryDir dir;
    const QString script = dir.filePath("check-in.bat");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script is shell code in spite of its .bat name, and has neither a #! line nor execute
    // permission, so it must be handed to a shell. $# prints the number of arguments, here 4.
    f.write("echo \"n=$#\"\nfor a in \"$@\"; do echo \"[$a]\"; done\npwd\nexit 2\n");
    f.close();
    const ProcessResult r = runBatch(script, {"mario", "/home/p/prgs/", "a b; echo injected", "$(id)"}, dir.path());
    EXPECT_EQ(r.status, ProcessResult::Status::Finished);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.lines, QStringList({"n=4", "[mario]", "[/home/p/prgs/]", "[a b; echo injected]", "[$(id)]",
                                    QDir(dir.path()).canonicalPath()}));

    const ProcessResult ok = runBatch(dir.filePath("missing.bat"), {});
    EXPECT_TRUE(ok.started());   // the shell starts and reports the missing script
    EXPECT_FALSE(ok.ok());
}

TEST(ConsoleProcess, PhpBesideTheExecutableComesFirst)
{
    // No php beside the test programs: the one on the PATH.
    if (!QFile::exists(QDir(QCoreApplication::applicationDirPath()).filePath("php"))) {
        EXPECT_EQ(phpExecutable(), php());
    }

    QTemporaryDir exeDir;
    EXPECT_EQ(phpExecutableIn(exeDir.path()), php());
    const QString beside = exeDir.filePath("php");
    QFile f(beside);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\necho local php\n");
    f.close();
    // Not executable yet: not taken.
    EXPECT_EQ(phpExecutableIn(exeDir.path()), php());
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The same folder gave the php of the PATH a moment ago, so the choice is made anew at each
    // call.
    EXPECT_EQ(phpExecutableIn(exeDir.path()), QFileInfo(beside).absoluteFilePath());
    EXPECT_EQ(runProcess(phpExecutableIn(exeDir.path()), {}).lines, QStringList({"local php"}));
}

TEST(ConsoleProcess, ByteArgumentsReachTheProgramAsTheyAre)
{
    ASSERT_FALSE(php().isEmpty());
    ConsoleProcess p;
    p.setProgram(php());
    // The length is 3 + 1 + 1 + 1 + 4 + 1 = 11 bytes: "prg", A7, "_", A7, "var " and 7F.
    const QByteArray word = QByteArray("prg\xA7_\xA7var \x7F", 11);
    p.setByteArguments({"-r", "echo bin2hex($argv[1]), ' ', $argv[2];", word, "$(touch x) \"q\""});
    const ProcessResult r = p.run();
    ASSERT_TRUE(r.ok()) << r.errorMessage().toStdString();
    // bin2hex() and toHex() both write lower case, so the texts can be compared directly. A7 sent
    // as UTF-8 would show as c2a7.
    EXPECT_EQ(r.output(), QString::fromLatin1(word.toHex()) + " $(touch x) \"q\"");
    // Index 2 is the word after "-r" and the code; the result keeps the arguments as decoded text.
    EXPECT_EQ(r.arguments.value(2), decodeAnsi(word));
}
