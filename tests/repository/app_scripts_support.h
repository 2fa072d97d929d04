// A project in a temporary folder with a fresh data module and the script
// readers and writers over it, for the application-level script tests.
#pragma once

#include "platform/file_util.h"
#include "platform/table.h"
#include "platform/text.h"
#include "repository/app/app_scripts.h"
#include "repository/tables/dm_form.h"
#include "repository/app/repo_scripts.h"
#include "repository/tables/schema.h"
#include "repository/text/script_cache.h"
#include "repository/text/script_text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace kvtest {

inline QString fixturePath(const QString &rel) { return QStringLiteral(KV_FIXTURES "/") + rel; }

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing " + path.toUtf8() + ">");
    return f.readAll();
}

inline void putFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A project "small" under a temporary folder: home/, home/prgs/ (shared),
// home/prgs/dev/ (private of developer "dev").
struct TestProject {
    QTemporaryDir tmp;
    QString home, shared, priv;
    kv::Tdm_form dm;
    std::unique_ptr<kv::RepositoryScripts> repo;
    std::unique_ptr<kv::AppScripts> app;

    explicit TestProject(const QString &fixture = QString())
    {
        home = tmp.path() + QStringLiteral("/small/");
        if (!fixture.isEmpty())
            kv::copyFolder(fixturePath(fixture), home);
        shared = home + QStringLiteral("prgs/");
        priv = shared + QStringLiteral("dev/");
        QDir().mkpath(shared);
        dm.createTables();
        repo = std::make_unique<kv::RepositoryScripts>(dm, kv::ScriptCaches(shared, priv));
        app = std::make_unique<kv::AppScripts>(dm, *repo);
        app->homeDir = home;
        app->sharedDir = shared;
        app->projectName = QStringLiteral("small");
    }
    QString mainScript() const { return home + QStringLiteral("htdocs/small.php"); }
};

inline QString L1(const char *s) { return QString::fromLatin1(s); }

// The stored columns of every row (all rows, in order) as text, nulls as "".
inline QStringList dumpRows(const kv::Table &t, const QStringList &columns)
{
    QStringList out;
    for (int r : t.allRowsInOrder()) {
        QStringList cells;
        for (const QString &c : columns) {
            const QVariant v = t.rowValue(r, t.col(c));
            cells << (v.isValid() && !v.isNull() ? v.toString() : QString());
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

inline QStringList cols(const char *list) { return QString::fromLatin1(list).split(QLatin1Char(',')); }

// Runs php; returns exit code, fills output.
inline int runPhp(const QStringList &args, QByteArray *out, QByteArray *err = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("php"), QStringList{QStringLiteral("-n")} + args);
    if (!p.waitForFinished(60000))
        return -1;
    if (out)
        *out = p.readAllStandardOutput();
    if (err)
        *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

inline void expectPhpLintOk(const QString &path)
{
    QByteArray out, err;
    const int rc = runPhp({QStringLiteral("-l"), path}, &out, &err);
    EXPECT_EQ(rc, 0) << path.toStdString() << "\n" << out.toStdString() << err.toStdString();
}

// Runs the round-trip tool (tests/roundtrip of the build) with args; returns
// its exit code (-1 when it could not run) and fills err with its error text.
inline int runRoundtripTool(const QStringList &args, QString &err)
{
    const QString exe = QStringLiteral(KV_BUILD_DIR "/tests/roundtrip");
    if (!QFileInfo(exe).isExecutable()) {
        err = QStringLiteral("no ") + exe + QStringLiteral(": build the roundtrip target");
        return -1;
    }
    QProcess proc;
    proc.start(exe, args);
    if (!proc.waitForFinished(120000)) {
        err = QStringLiteral("did not finish: ") + proc.errorString();
        proc.kill();
        proc.waitForFinished();
        return -1;
    }
    err = QString::fromLocal8Bit(proc.readAllStandardError());
    return proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
}

} // namespace kvtest
