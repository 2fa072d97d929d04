// Fuzzes the INI reader: arbitrary bytes are parsed, every section and key is
// read, one key is written; the bytes of untouched lines must survive and a
// written value must read back. Then writes chosen by the input's bytes
// (also with names that make a line parse as another kind) keep the index:
// after each the file reads exactly as its bytes read afresh.
#include "platform/ini_file.h"
#include "platform/text.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Everything a reader can learn from the file.
QStringList dump(const kv::IniFile &ini)
{
    QStringList out;
    for (const QString &section : ini.readSections()) {
        out << QLatin1Char('[') + section + QLatin1Char(']');
        out << ini.readSectionValues(section);
        for (const QString &key : ini.readSection(section))
            out << QString::number(ini.valueExists(section, key));
    }
    return out;
}

void writesKeepTheIndex(kv::IniFile &ini, const uint8_t *data, size_t size)
{
    const QStringList sections = ini.readSections() << QStringLiteral("fresh") << QStringLiteral("odd]x");
    const QStringList names = {QStringLiteral("k"), QStringLiteral("[key"), QStringLiteral(";c"),
                               QStringLiteral(" sp "), QStringLiteral("a=b"), QString()};
    for (size_t i = 0; i < 12 && i < size; ++i) {
        const uint8_t b = data[size - 1 - i];
        const QString section = sections.at(b % sections.size());
        QStringList keys = ini.readSection(section) << names;
        const QString key = keys.at((b / 8) % keys.size());
        switch (b % 4) {
        case 0:
        case 1:
            ini.writeString(section, key, QStringLiteral("w%1").arg(i));
            break;
        case 2:
            ini.deleteKey(section, key);
            break;
        default:
            ini.eraseSection(section);
            break;
        }
        const kv::IniFile afresh = kv::IniFile::fromBytes(ini.toBytes());
        check(dump(ini) == dump(afresh));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    kv::IniFile ini = kv::IniFile::fromBytes(bytes);
    // Reading changes nothing, byte for byte.
    check(ini.toBytes() == bytes);

    const QStringList sections = ini.readSections();
    for (const QString &section : sections) {
        check(ini.sectionExists(section));
        ini.readSectionValues(section);
        for (const QString &key : ini.readSection(section)) {
            check(ini.valueExists(section, key));
            ini.readString(section, key);
            ini.readInteger(section, key, 7);
            ini.readBool(section, key, true);
        }
    }

    // Rewrite or add one key of the first section, and add one to a new one.
    const QString section = sections.isEmpty() ? QStringLiteral("fuzz") : sections.first();
    const QStringList keys = ini.readSection(section);
    const QString key = keys.isEmpty() ? QStringLiteral("fuzzkey") : keys.last();
    ini.writeString(section, key, QStringLiteral("v1"));
    check(ini.readString(section, key) == QLatin1String("v1"));
    ini.writeInteger(QStringLiteral("new") + kv::kSection, QStringLiteral("n"), -5);
    check(ini.readInteger(QStringLiteral("NEW") + kv::kSection, QStringLiteral("N"), 0) == -5);

    // What was written parses back to the same values.
    const kv::IniFile again = kv::IniFile::fromBytes(ini.toBytes());
    check(again.readString(section, key) == QLatin1String("v1"));
    check(again.toBytes() == ini.toBytes());

    ini.deleteKey(section, key);
    ini.eraseSection(section);
    check(!ini.sectionExists(section));

    kv::IniFile fresh = kv::IniFile::fromBytes(bytes);
    writesKeepTheIndex(fresh, data, size);
    return 0;
}
