// The errors of the platform share one base: a caller catches kv::Error and
// gets the message as text and as UTF-8 what(), whatever the kind.
#include <gtest/gtest.h>

#include "platform/console_process.h"
#include "platform/error.h"
#include "platform/file_util.h"
#include "platform/table.h"

#include <functional>

using namespace kv;

TEST(Error, EveryKindIsCaughtAsErrorWithItsMessage)
{
    const QString text = QStringLiteral("caf") + QChar(0xE9) + QLatin1Char(' ') + QChar(0xA7) + QChar(0x20AC);
    const struct {
        const char *what;
        std::function<void()> raise;
    } cases[] = {
        {"table", [&] { throw TableError(text); }},
        {"file", [&] { throw FileError(text); }},
        {"process", [&] { throw ProcessError(text); }},
        {"table from UTF-8 bytes", [&] { throw TableError(text.toStdString()); }},
        {"file from a literal", [] { throw FileError("caf\xC3\xA9 \xC2\xA7\xE2\x82\xAC"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.raise();
            ADD_FAILURE() << "nothing thrown";
        } catch (const Error &e) {
            EXPECT_EQ(e.message(), text);
            EXPECT_EQ(e.text(), text);
            EXPECT_STREQ(e.what(), text.toUtf8().constData());
        }
    }
    // The kinds stay apart.
    EXPECT_THROW(
        try { throw FileError("x"); } catch (const TableError &) {},
        FileError);
}
