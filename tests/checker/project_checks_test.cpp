// Every program of the demo project and of the fixture projects, checked
// by the command-line check as the workbench loads them: clean, but for
// the fault the navigator fixture holds on purpose (an action that runs a
// missing action).
#include "platform/file_util.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

namespace {

struct Project {
    const char *folder;    // beside the fixtures, or the demo
    const char *main;      // main script under htdocs/
    const char *developer;
};

// The programs of a project: every .prg of the shared and the developer's
// folder, once each.
QStringList programsOf(const QString &home, const QString &developer)
{
    QSet<QString> seen;
    QStringList out;
    for (const QString &dir : QStringList{home + QStringLiteral("prgs/"), home + QStringLiteral("prgs/") + developer})
        for (const QString &f : QDir(dir).entryList({QStringLiteral("*.prg")}, QDir::Files, QDir::Name)) {
            const QString name = f.chopped(4);
            if (!seen.contains(name)) {
                seen.insert(name);
                out << name;
            }
        }
    out.sort();
    return out;
}

QString check(const Project &p, const QString &tmp, QStringList *programs)
{
    const QString source = QString::fromLatin1(p.folder) == QLatin1String("demo")
                               ? QStringLiteral(KV_FIXTURES "/../../demo")
                               : QStringLiteral(KV_FIXTURES "/") + QString::fromLatin1(p.folder);
    const QString home = tmp + QLatin1Char('/') + QString::fromLatin1(p.folder) + QLatin1Char('/');
    kv::copyFolder(source, home);
    *programs = programsOf(home, QString::fromLatin1(p.developer));
    const QString out = tmp + QStringLiteral("/out.txt");
    QProcess run;
    run.start(QStringLiteral(KV_BUILD_DIR "/tests/checkprogram"),
              QStringList{home + QStringLiteral("htdocs/") + QString::fromLatin1(p.main), QString::fromLatin1(p.developer),
                          out}
                  + *programs);
    if (!run.waitForFinished(120000))
        return QStringLiteral("did not finish");
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString::fromLocal8Bit(run.readAllStandardError());
}

QString cleanReport(const QStringList &programs, const QString &program = QString(), const QString &finding = QString())
{
    QStringList lines;
    for (const QString &p : programs) {
        lines << QStringLiteral("Check program \"%1\" result").arg(p);
        if (p == program)
            lines << QString() << QStringLiteral("   ATTENTION! One error found:") << QString() << finding;
        else
            lines << QString() << QStringLiteral("   Program is OK.");
        lines << QString();
    }
    return lines.join(QLatin1Char('\n'));
}

TEST(ProjectChecks, DemoAndFixtureProjectsCheckCleanButForTheirPlacedFaults)
{
    QTemporaryDir tmp;
    QStringList programs;
    QString report = check({"demo", "demo.php", "supervisor"}, tmp.path(), &programs);
    EXPECT_EQ(report, cleanReport(programs));
    EXPECT_EQ(programs.size(), 4);
    report = check({"project_small", "small.php", "dev"}, tmp.path(), &programs);
    EXPECT_EQ(report, cleanReport(programs));
    report = check({"project_nav", "nav.php", "dev"}, tmp.path(), &programs);
    EXPECT_EQ(report, cleanReport(programs, QStringLiteral("cycle"),
                                  QStringLiteral("Action: rowpre Line: 1. Action \"missing\" not found")));
    EXPECT_TRUE(programs.contains(QStringLiteral("batchy")));
}

} // namespace
