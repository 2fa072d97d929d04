// The configuration file on a really full file system: a new file from the
// template and a rewrite of the recent list both fail naming the file and
// "No space left on device", and the file on disk keeps every byte.
#include <gtest/gtest.h>

#include "support/full_disk.h"

#include "platform/file_util.h"
#include "platform/ini_file.h"
#include "workbench/config_file.h"
#include "workbench/recent_projects.h"

using namespace kv;
using kvtest::FullDisk;
using kvtest::snapshot;

TEST(FullDiskConfig, TemplateAndRecentListLeaveTheOldFile)
{
    struct Case {
        const char *name;
        long long freeBytes;
        // The write; gives its error text, empty on success.
        QString (*write)(const QString &config);
    };
    const Case cases[] = {
        {"template", 0,
         [](const QString &config) {
             QString error;
             return writeConfigTemplate(config, &error) ? QString() : error;
         }},
        {"recent list", FullDisk::kPage,
         [](const QString &config) {
             IniFile ini(config);
             std::vector<RecentEntry> entries;
             for (int n = 1; n <= 50; ++n)
                 entries.push_back({n, QStringLiteral("/home/dev/projects/p%1/htdocs/p%1.php").arg(n)});
             try {
                 writeRecentList(ini, entries);
             } catch (const FileError &e) {
                 return e.message();
             }
             return QString();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FullDisk disk;
        KV_REQUIRE_FULL_DISK(disk);
        const QString config = disk.path() + QStringLiteral("kvstudio.ini");
        ASSERT_TRUE(writeConfigTemplate(config));
        const auto before = snapshot(disk.path());
        ASSERT_TRUE(disk.leaveFree(c.freeBytes));
        const QString error = c.write(config);
        EXPECT_TRUE(error.contains(config)) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String("No space left on device"))) << error.toStdString();
        EXPECT_EQ(snapshot(disk.path()), before);
    }
}
