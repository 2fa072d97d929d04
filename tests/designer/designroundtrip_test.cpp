// The designroundtrip tool: a visit of the designer written as scripts,
// compared with the plain round trip, visited again, and refused for a
// program the developer does not hold.
#include "platform/file_util.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// Runs the designroundtrip and roundtrip tools as separate processes over a temporary copy of a
// fixture project and compares the files they write. A NavProject lays out the copy, runTool
// starts a tool and brings back its exit code and error text, and the helpers between them list,
// read and compare the output. The first test also lays the output of one visit over a fresh copy,
// so that a second visit starts from it. The exit code stays -1 for a run that did not end
// normally.
struct ToolRun {
    int exitCode = -1;
    QString err;
};

ToolRun runTool(const char *tool, const QStringList &args)
{
    ToolRun r;
    QProcess p;
    p.start(QStringLiteral(KV_BUILD_DIR "/tests/") + QLatin1String(tool), args);
    // The wait is limited to two minutes. It also fails when the process could not be started, so
    // a missing tool is reported in the same words.
    if (!p.waitForFinished(120000)) {
        r.err = QStringLiteral("did not finish");
        p.kill();
        // Waits for the killed process to end, since a QProcess must not be destroyed while its
        // process is running.
        p.waitForFinished();
        return r;
    }
    // After a crash exitCode() means nothing, so -1 stands in for it and matches none of the codes
    // the tests expect.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// A file that cannot be opened gives a marker text, which keeps it apart from a file that is there
// but empty.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList filesBelow(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    // The iterator promises no order, and the tests compare whole lists.
    out.sort();
    return out;
}

// Lines of b that a does not hold, and of a that b does not hold, counted
// (the order of the lines is left out: the designer renumbers tab orders,
// which moves whole declarations).
std::pair<QStringList, QStringList> lineDifference(const QByteArray &a, const QByteArray &b)
{
    // Lines of a count up and lines of b count down. A line held three times by a and once by b
    // ends at 2 and is listed twice in onlyA; equal counts end at 0 and are not listed.
    std::map<QByteArray, int> count;
    for (const QByteArray &l : a.split('\n'))
        ++count[l];
    for (const QByteArray &l : b.split('\n'))
        --count[l];
    QStringList onlyA, onlyB;
    for (const auto &[l, n] : count) {
        for (int i = 0; i < n; ++i)
            onlyA << QString::fromLatin1(l).trimmed();
        for (int i = 0; i < -n; ++i)
            onlyB << QString::fromLatin1(l).trimmed();
    }
    // The map was ordered by the untrimmed lines, so indentation could leave the trimmed ones out
    // of order.
    onlyA.sort();
    onlyB.sort();
    return {onlyA, onlyB};
}

struct NavProject {
    QTemporaryDir tmp;
    QString home;
    explicit NavProject(const QString &overlay = QString())
    {
        // The closing slash is needed, as file names are appended to home without one.
        home = tmp.path() + QStringLiteral("/nav/");
        kv::copyFolder(QStringLiteral(KV_FIXTURES "/project_nav"), home);
        for (const char *ext : {".prg", ".prf"})
            QFile::copy(QStringLiteral(KV_FIXTURES "/program_forms/ordini") + QLatin1String(ext),
                        home + QStringLiteral("prgs/dev/ordini") + QLatin1String(ext));
        if (!overlay.isEmpty())
            for (const QString &f : filesBelow(overlay)) {
                // QFile::copy does not overwrite, so without the removal the fixture's file would
                // stay in place.
                QFile::remove(home + f);
                QFile::copy(overlay + "/" + f, home + f);
            }
    }
    QString mainScript() const { return home + QStringLiteral("htdocs/nav.php"); }
};

} // namespace

TEST(DesignRoundtripTool, DiffersFromThePlainRoundTripByTheRecomputedCellsOnly)
{
    NavProject project;
    QTemporaryDir design, plain;
    const ToolRun d = runTool("designroundtrip", {project.mainScript(), "dev", design.path(), "cycle", "ordini"});
    ASSERT_EQ(d.exitCode, 0) << d.err.toStdString();
    const ToolRun p = runTool("roundtrip", {project.mainScript(), "dev", plain.path(), "cycle", "ordini"});
    ASSERT_EQ(p.exitCode, 0) << p.err.toStdString();
    const QStringList written = filesBelow(design.path());
    EXPECT_EQ(written, (QStringList{"prgs/dev/cycle.prf", "prgs/dev/cycle.prg", "prgs/dev/ordini.prf",
                                    "prgs/dev/ordini.prg"}));
    for (const QString &f : written) {
        SCOPED_TRACE(f.toStdString());
        const auto [onlyPlain, onlyDesign] = lineDifference(bytesOf(plain.path() + "/" + f), bytesOf(design.path() + "/" + f));
        // Only the forms file of ordini may differ. The other three must hold the same lines, in
        // whatever order.
        if (f != "prgs/dev/ordini.prf") {
            EXPECT_TRUE(onlyPlain.isEmpty() && onlyDesign.isEmpty()) << onlyDesign.join('\n').toStdString();
            continue;
        }
        // Flowbox frames at 22, 2; the grid cells of col_desc (its last
        // column is the second right edge of the grid).
        EXPECT_EQ(onlyPlain, (QStringList{
                                 "$ctrl_col_desc->info_padre(array(\"01\", \"02\", \"03\", ordini_exp_7(), True, "
                                 "\"a, b\", 0, \"\", \"Total: \\$x\", \"\", \"\", \"\"));",
                                 "$ctrl_fr1->x(0);", "$ctrl_fr1->y(0);", "$ctrl_fr2->x(0);", "$ctrl_fr2->y(0);"}))
            << onlyPlain.join('\n').toStdString();
        // Compared with the plain output, the third cell value of col_desc goes from 03 to 02, and
        // both frames go from 0, 0 to x 2, y 22.
        EXPECT_EQ(onlyDesign, (QStringList{
                                  "$ctrl_col_desc->info_padre(array(\"01\", \"02\", \"02\", ordini_exp_7(), True, "
                                  "\"a, b\", 0, \"\", \"Total: \\$x\", \"\", \"\", \"\"));",
                                  "$ctrl_fr1->x(2);", "$ctrl_fr1->y(22);", "$ctrl_fr2->x(2);", "$ctrl_fr2->y(22);"}))
            << onlyDesign.join('\n').toStdString();
    }

    // A second visit of its own output gives the same bytes.
    NavProject again(design.path());
    QTemporaryDir second;
    const ToolRun d2 = runTool("designroundtrip", {again.mainScript(), "dev", second.path(), "cycle", "ordini"});
    ASSERT_EQ(d2.exitCode, 0) << d2.err.toStdString();
    // Whole bytes are compared here, so the order of the lines counts too: after one visit the
    // renumbering must have settled.
    for (const QString &f : written)
        EXPECT_EQ(bytesOf(second.path() + "/" + f), bytesOf(design.path() + "/" + f)) << f.toStdString();
}

TEST(DesignRoundtripTool, RefusesAProgramTheDeveloperDoesNotHold)
{
    NavProject project;
    QTemporaryDir out;
    // The folder is not created beforehand, so finding it afterwards would mean that the tool had
    // begun to write.
    const QString target = out.path() + "/out";
    // The developer holds ordini but not plain. One refused program stops the whole run, and
    // nothing is written for ordini either.
    const ToolRun r = runTool("designroundtrip", {project.mainScript(), "dev", target, "ordini", "plain"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("does not hold the program plain")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
    // Without an output folder and program names the call itself is wrong, which has its own exit
    // code, 2.
    EXPECT_EQ(runTool("designroundtrip", {project.mainScript(), "dev"}).exitCode, 2);
}
