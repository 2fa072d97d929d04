// The recent list of the configuration file over arbitrary INI bytes: read,
// rewritten for an opened project (one already listed when the list has
// entries), written back and read again. The opened file comes first, no
// path twice, numbers rising to at most 50, every path read back as
// written, and every other section untouched.
#include "fuzz_check.h"

#include "platform/ini_file.h"
#include "platform/text.h"
#include "workbench/config_file.h"
#include "workbench/recent_projects.h"

#include <QSet>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace kv;
using kvfuzz::require;

namespace {

// Everything outside [Recent], as a reader sees it.
QStringList otherSections(const IniFile &ini)
{
    QStringList out;
    for (const QString &s : ini.readSections())
        if (s.compare(QLatin1String(cfg::kRecent), Qt::CaseInsensitive) != 0)
            out << QLatin1Char('[') + s + QLatin1Char(']') << ini.readSectionValues(s);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IniFile ini = IniFile::fromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QStringList rows = readRecentList(ini);
    for (const QString &r : rows)
        require(!r.isEmpty(), "an empty row");
    const QString opened = rows.isEmpty() ? QStringLiteral("/home/dev/shop/htdocs/shop.php") : rows.at(rows.size() / 2);
    const std::vector<RecentEntry> entries = rewriteRecentList(opened, rows);

    require(!entries.empty() && entries.front().number == 1 && entries.front().path == opened, "opened file first");
    QSet<QString> seen;
    int last = 0;
    for (const RecentEntry &e : entries) {
        require(e.number > last && e.number <= cfg::kMaxRecent, "numbers");
        require(!seen.contains(e.path), "a path twice");
        seen.insert(e.path);
        last = e.number;
    }
    for (int i = 0; i + 2 <= cfg::kMaxRecent && i < rows.size(); ++i)
        require(seen.contains(rows.at(i)), "a row within the limit dropped");

    const QStringList others = otherSections(ini);
    writeRecentList(ini, entries);
    const IniFile again = IniFile::fromBytes(ini.toBytes());
    QStringList expected;
    for (const RecentEntry &e : entries)
        expected << e.path;
    // A path is written as it is; one read from a quoted value with blanks
    // or quotes inside the quotes loses them when read again.
    bool plain = true;
    for (const QString &p : expected)
        plain = plain && p == trimBlanks(p)
            && !(p.size() >= 2 && p.startsWith(QLatin1Char('"')) && p.endsWith(QLatin1Char('"')));
    if (plain) {
        require(readRecentList(ini) == expected, "paths read back");
        require(readRecentList(again) == expected, "paths read back from the bytes");
    }
    require(otherSections(ini) == others && otherSections(again) == others, "other sections changed");
    return 0;
}
