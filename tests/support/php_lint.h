// The real php -l over a written script, or over script lines written as
// the program writer saves them: empty when php finds no error, else php's
// output.
#pragma once

#include "repository/text/script_text.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace kvtest {

inline QString phpLintFile(const QString &path)
{
    QProcess php;
    php.start(QStringLiteral("php"), {QStringLiteral("-l"), path});
    if (!php.waitForFinished(30000))
        return QStringLiteral("php did not finish");
    return php.exitCode() == 0 ? QString() : QString::fromLocal8Bit(php.readAllStandardOutput());
}

inline QString phpLintLines(const QStringList &lines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lint.prf"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write");
    f.write(kv::scriptBytes(lines));
    f.close();
    return phpLintFile(path);
}

} // namespace kvtest
