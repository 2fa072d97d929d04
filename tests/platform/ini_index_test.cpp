// The INI index kept up to date by each write: after every kind of write,
// also with names that make a line parse as something else, the file reads
// exactly as the same bytes read afresh.
#include <gtest/gtest.h>

#include "platform/ini_file.h"
#include "platform/text.h"

#include <functional>

using namespace kv;

namespace {

// Everything a reader can learn from the file.
QStringList dump(const IniFile &ini)
{
    QStringList out;
    for (const QString &section : ini.readSections()) {
        out << QLatin1Char('[') + section + QLatin1Char(']');
        out << ini.readSectionValues(section);
    }
    // "odd=v" is how the line "[odd=v" reads as a header, once key "[odd" has been written with
    // value "v". "fresh" is what the header for "fresh]x" reads as, its name ending at the first
    // bracket.
    for (const char *s : {"app", "other", "odd=v", "fresh", "new", "none"})
        for (const char *k : {"k", "K", "a", "sp", "", "x", "pre"})
            out << QStringLiteral("%1/%2:%3:%4").arg(QLatin1String(s), QLatin1String(k))
                       .arg(ini.valueExists(QLatin1String(s), QLatin1String(k)))
                       .arg(ini.readString(QLatin1String(s), QLatin1String(k), QStringLiteral("<none>")));
    return out;
}

} // namespace

TEST(IniIndex, EveryWriteReadsAsTheSameBytesReadAfresh)
{
    // Holds the awkward cases together: a byte order mark, a key before any header, CR LF and LF
    // lines, [App] repeated as [app], and a last line with no line end.
    const QByteArray bytes = "\xEF\xBB\xBFpre=0\r\n[App]\r\nk=1\r\nK=2\r\n\r\n[other]\nx = \"q\"\n"
                             "[app]\r\nk=dup\r\n;c\r\n\r\n\r\n[last]\r\nz=1";
    IniFile ini = IniFile::fromBytes(bytes);
    // The steps share one IniFile and build on each other, so their order counts: "fresh" is
    // written after "fresh]x" made it, and "odd=v" is erased after the key "[odd" made it.
    const struct {
        const char *name;
        std::function<void(IniFile &)> write;
    } steps[] = {
        {"existing key", [](IniFile &i) { i.writeString("app", "k", "new"); }},
        {"same value again", [](IniFile &i) { i.writeString("APP", "K", "new"); }},
        {"new key", [](IniFile &i) { i.writeString("APP", "added", "v"); }},
        {"new key in the last section, which has no line end", [](IniFile &i) { i.writeString("last", "y", "2"); }},
        {"key that reads as a header", [](IniFile &i) { i.writeString("other", "[odd", "v"); }},
        {"key with an equals sign", [](IniFile &i) { i.writeString("other", "a=b", "v"); }},
        {"key with blanks", [](IniFile &i) { i.writeString("other", " sp", "v"); }},
        {"key that reads as a comment", [](IniFile &i) { i.writeString("other", ";c", "v"); }},
        {"section name with a bracket", [](IniFile &i) { i.writeString("fresh]x", "k", "v"); }},
        {"into the section that bracket named", [](IniFile &i) { i.writeString("fresh", "k", "again"); }},
        {"delete a key of two spellings", [](IniFile &i) { i.deleteKey("app", "K"); }},
        {"erase a repeated section", [](IniFile &i) { i.eraseSection("App"); }},
        {"the section comes back at the end", [](IniFile &i) { i.writeString("app", "k", "back"); }},
        {"erase the section a key made", [](IniFile &i) { i.eraseSection("odd=v"); }},
        {"empty key", [](IniFile &i) { i.writeString("new", "", "empty key"); }},
        {"erase a missing section", [](IniFile &i) { i.eraseSection("none"); }},
        {"delete a missing key", [](IniFile &i) { i.deleteKey("other", "none"); }},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.write(ini);
        // Parsing the current bytes again gives the reference, so no expected text is needed per
        // step. A failing step may also fail those after it; the first trace names the culprit.
        const IniFile afresh = IniFile::fromBytes(ini.toBytes());
        EXPECT_EQ(dump(ini), dump(afresh));
        EXPECT_EQ(afresh.toBytes(), ini.toBytes());
    }
    // The byte order mark and the lines before the first header stay.
    EXPECT_TRUE(ini.toBytes().startsWith("\xEF\xBB\xBFpre=0\r\n[other]\nx = \"q\"\n"));
}

TEST(IniIndex, WritesIntoAnEmptyFile)
{
    IniFile ini = IniFile::fromBytes(QByteArray());
    ini.writeString("s", "k", "1");
    ini.eraseSection("s");
    EXPECT_EQ(ini.toBytes(), QByteArray());
    // The erase left no bytes at all, so this header must start the file with no blank line before
    // it, and CR LF is used as there is no line end to follow.
    ini.writeString("t", "k", "2");
    ini.writeString("t", "j", "3");
    EXPECT_EQ(ini.toBytes(), QByteArray("[t]\r\nk=2\r\nj=3\r\n"));
    EXPECT_EQ(dump(ini), dump(IniFile::fromBytes(ini.toBytes())));
}
