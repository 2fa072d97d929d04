// The list of recent projects kept in section [Recent] of the configuration
// file: keys app1 to app50, each the full path of a project's main file. The
// rewrite rule is a plain function so that its cases are tested without a
// window or a file.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kv {

class IniFile;

struct RecentEntry {
    int number;     // n of the key "app" + n
    QString path;
};

// The keys written when the project of `opened` is opened while the recent
// list shows `rows` (in their order): app1 is the opened file; the row at
// position i (from 0) becomes app(i + 2) unless its path was written
// already or i + 2 passes 50. A skipped row leaves its number unused, so the
// numbers may have gaps. Paths are compared whole and case-sensitively.
std::vector<RecentEntry> rewriteRecentList(const QString &opened, const QStringList &rows);

// The non-empty paths of app1 to app50, in number order.
QStringList readRecentList(const IniFile &ini);

// Deletes app1 to app50 of [Recent] and writes `entries` in one batch.
void writeRecentList(IniFile &ini, const std::vector<RecentEntry> &entries);

// The file a recent entry names: a relative path is taken from exeDir (the
// program's folder), cleaned; an absolute path is only cleaned.
QString resolveRecentPath(const QString &path, const QString &exeDir);

// When no project of the recent list exists (a first run: the list is
// empty or holds only the new configuration file's sample line; relative
// entries are taken from exeDir) and mainScript is an existing file, makes
// it app1, the other entries after it (the sample project offered on a
// first run). True when written.
bool seedRecentList(IniFile &ini, const QString &mainScript, const QString &exeDir = QString());

// The caption of a recent row: the file name of path up to its first ".".
QString recentProjectCaption(const QString &path);

} // namespace kv
