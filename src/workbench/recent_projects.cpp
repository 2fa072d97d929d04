#include "workbench/recent_projects.h"

#include "workbench/config_file.h"

#include "platform/ini_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace kv {

namespace {
QString recentKey(int n) { return QStringLiteral("app%1").arg(n); }
} // namespace

std::vector<RecentEntry> rewriteRecentList(const QString &opened, const QStringList &rows)
{
    std::vector<RecentEntry> out;
    out.push_back({1, opened});
    // Every path written so far. A whole-path comparison: a path that merely
    // contains another one (or is part of it) is a different project.
    QSet<QString> written{opened};
    for (int i = 0; i < rows.size(); ++i) {
        const QString &path = rows.at(i);
        if (written.contains(path) || i + 2 > cfg::kMaxRecent)
            continue;
        out.push_back({i + 2, path});
        written.insert(path);
    }
    return out;
}

QStringList readRecentList(const IniFile &ini)
{
    QStringList out;
    for (int n = 1; n <= cfg::kMaxRecent; ++n) {
        const QString path = ini.readString(QString::fromLatin1(cfg::kRecent), recentKey(n));
        if (!path.isEmpty())
            out << path;
    }
    return out;
}

void writeRecentList(IniFile &ini, const std::vector<RecentEntry> &entries)
{
    const QString section = QString::fromLatin1(cfg::kRecent);
    IniFile::Batch batch(ini);
    for (int n = 1; n <= cfg::kMaxRecent; ++n)
        ini.deleteKey(section, recentKey(n));
    for (const RecentEntry &e : entries)
        ini.writeString(section, recentKey(e.number), e.path);
    batch.commit();
}

QString resolveRecentPath(const QString &path, const QString &exeDir)
{
    if (path.isEmpty())
        return path;
    if (QDir::isAbsolutePath(path) || exeDir.isEmpty())
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return QDir::cleanPath(QDir(exeDir).absoluteFilePath(path));
}

bool seedRecentList(IniFile &ini, const QString &mainScript, const QString &exeDir)
{
    if (mainScript.isEmpty() || !QFileInfo(mainScript).isFile())
        return false;
    // A new configuration file lists a sample path of its own that is not
    // on this machine: the list counts as empty while none of its projects
    // exists. The entries stay, after the sample project.
    const QStringList rows = readRecentList(ini);
    for (const QString &path : rows)
        if (QFileInfo(resolveRecentPath(path, exeDir)).isFile())
            return false;
    writeRecentList(ini, rewriteRecentList(QFileInfo(mainScript).absoluteFilePath(), rows));
    return true;
}

QString recentProjectCaption(const QString &path)
{
    // Both separators: the list may come from another system.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(cut + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

} // namespace kv
