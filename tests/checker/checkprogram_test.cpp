// The command-line check over a copy of the demo project: clean programs,
// a program with a syntax error, and a program that does not exist.
#include "platform/file_util.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Runs the built checkprogram executable as a separate process and judges it by its exit code and
// by the text file it writes. Each test works on its own copy of the demo project in a temporary
// folder, so it may damage a program file there. checkprogram() starts the tool, waits for it and
// gathers the results in a ToolRun, which the tests compare. The expected codes are 0 for clean
// programs, 1 for errors found, and 2 when a program does not load or arguments are missing.
struct ToolRun {
    int code = -1;
    QString out;
    QString err;
};

ToolRun checkprogram(const QStringList &args, const QString &outFile)
{
    QProcess p;
    p.start(QStringLiteral(KV_BUILD_DIR "/tests/checkprogram"), args);
    ToolRun r;
    // A tool that does not start or runs past 60 seconds leaves code at -1, which equals none of
    // the expected codes.
    if (!p.waitForFinished(60000))
        return r;
    r.code = p.exitCode();
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    QFile f(outFile);
    if (f.open(QIODevice::ReadOnly))
        r.out = QString::fromUtf8(f.readAll());
    return r;
}

class CheckProgramTool : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString home, main, out;
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo(QStringLiteral(KV_BUILD_DIR "/tests/checkprogram")).isExecutable());
        home = tmp.path() + QStringLiteral("/demo/");
        kv::copyFolder(QStringLiteral(KV_FIXTURES "/../../demo"), home);
        main = home + QStringLiteral("htdocs/demo.php");
        out = tmp.path() + QStringLiteral("/out.txt");
    }
};

} // namespace

TEST_F(CheckProgramTool, CleanProgramsExitZeroWithTheWindowsText)
{
    const ToolRun r = checkprogram({main, "dev", out, "customers", "orders"}, out);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "Check program \"customers\" result\n\n   Program is OK.\n\n"
                     "Check program \"orders\" result\n\n   Program is OK.\n");
}

TEST_F(CheckProgramTool, ErrorsExitOneAndAProgramThatDoesNotLoadTwo)
{
    const QString prf = home + QStringLiteral("prgs/orders.prf");
    QByteArray bytes = kv::readFileBytes(prf);
    const QByteArray good = "return ('The total could not be computed');";
    ASSERT_TRUE(bytes.contains(good));
    bytes.replace(good, "return ('The total could not be computed' .);");
    kv::writeFileAtomic(prf, bytes);

    ToolRun r = checkprogram({main, "dev", out, "customers", "orders"}, out);
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith("Check program \"orders\" result\n\n   ATTENTION! One error found:\n\n"
                               "Expression 2: syntax error in expression\n"))
        << r.out.toStdString();

    // The run before left its report here; without the removal the check that no file exists would
    // fail.
    QFile::remove(out);
    r = checkprogram({main, "dev", out, "nothing"}, out);
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(QFileInfo::exists(out));
    r = checkprogram({main, "dev"}, out);
    EXPECT_EQ(r.code, 2);
}
