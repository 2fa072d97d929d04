// INI file with profile-function semantics over a list of raw lines.
#include "platform/ini_file.h"

#include "platform/file_util.h"
#include "platform/text.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <limits>

namespace kv {

namespace {

// A UTF-8 byte order mark as the code page decodes it.
const QString kBom = QString(QChar(0xEF)) + QChar(0xBB) + QChar(0xBF);

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    QString name;   // section name or key, trimmed
    qsizetype valuePos = 0;
};

Parsed parseLine(const QString &raw, bool first)
{
    Parsed p;
    const QString text = first && raw.startsWith(kBom) ? raw.mid(kBom.size()) : raw;
    qsizetype i = 0;
    while (i < text.size() && text.at(i).unicode() <= 0x20)
        ++i;
    if (i == text.size())
        return p;
    const QChar c = text.at(i);
    if (c == QLatin1Char(';'))
        return p;
    if (c == QLatin1Char('[')) {
        qsizetype close = text.indexOf(QLatin1Char(']'), i + 1);
        if (close < 0)
            close = text.size();
        p.kind = Kind::Section;
        p.name = trimBlanks(text.mid(i + 1, close - i - 1));
        return p;
    }
    const qsizetype eq = text.indexOf(QLatin1Char('='), i);
    if (eq < 0)
        return p;
    p.kind = Kind::Key;
    p.name = trimBlanks(text.mid(i, eq - i));
    p.valuePos = eq + 1 + (raw.size() - text.size());
    return p;
}

QString unquoted(const QString &rawValue)
{
    QString v = trimBlanks(rawValue);
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    return v;
}

QString oneLine(const QString &s)
{
    if (!s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('\n')))
        return s;
    QString out = s;
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

bool parseInt(const QString &text, int &out)
{
    QString s = trimBlanks(text);
    if (s.isEmpty())
        return false;
    bool negative = false;
    if (s.at(0) == QLatin1Char('+') || s.at(0) == QLatin1Char('-')) {
        negative = s.at(0) == QLatin1Char('-');
        s = s.mid(1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        base = 16;
        s = s.mid(1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s = s.mid(2);
    }
    if (s.isEmpty())
        return false;
    qint64 v = 0;
    for (QChar c : s) {
        const int d = c.unicode() < 0x80 ? QChar(c).digitValue() : -1;
        int digit = -1;
        if (d >= 0 && d <= 9)
            digit = d;
        else if (base == 16 && c.unicode() < 0x80 && QChar(c).isLetter()) {
            const char l = static_cast<char>(c.toLower().unicode());
            if (l >= 'a' && l <= 'f')
                digit = 10 + (l - 'a');
        }
        if (digit < 0 || digit >= base)
            return false;
        v = v * base + digit;
        if (v > qint64(std::numeric_limits<unsigned int>::max()))
            return false;
    }
    if (base == 16 && !negative) {
        // Hexadecimal covers the whole 32 bits, as "$FFFFFFFF" = -1.
        out = static_cast<int>(static_cast<unsigned int>(v));
        return true;
    }
    if (negative)
        v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
{
    reload();
}

IniFile IniFile::fromBytes(const QByteArray &bytes)
{
    IniFile ini;
    ini.parse(bytes);
    return ini;
}

void IniFile::reload()
{
    invalidate();
    m_lines.clear();
    m_loadError.clear();
    m_readFailed = false;
    m_modified = false;
    if (m_path.isEmpty())
        return;
    QFile f(m_path);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly) || QFileInfo(m_path).isDir()) {
        m_readFailed = true;
        m_loadError = QStringLiteral("Cannot read file \"%1\": %2").arg(m_path, f.errorString());
        return;
    }
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        m_readFailed = true;
        m_loadError = QStringLiteral("Cannot read file \"%1\": %2").arg(m_path, f.errorString());
        return;
    }
    parse(data);
}

void IniFile::parse(const QByteArray &bytes)
{
    invalidate();
    m_lines.clear();
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        Line line;
        line.text = decodeAnsi(bytes.mid(start, i - start));
        if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n') {
            line.eol = QByteArrayLiteral("\r\n");
            ++i;
        } else {
            line.eol = QByteArray(1, c);
        }
        m_lines.push_back(std::move(line));
        start = i + 1;
    }
    if (start < n)
        m_lines.push_back({decodeAnsi(bytes.mid(start)), QByteArray()});
}

QByteArray IniFile::toBytes() const
{
    QByteArray out;
    for (const Line &l : m_lines) {
        out += encodeAnsi(l.text);
        out += l.eol;
    }
    return out;
}

struct IniFile::Index {
    std::vector<Parsed> lines;
    std::vector<int> sectionEnd;                 // per header line: the line after its section
    QHash<QString, int> sections;                // folded name -> first header
    QHash<std::pair<int, QString>, int> keys;    // (header, folded key) -> first key line
};

const IniFile::Index &IniFile::index() const
{
    if (m_index)
        return *m_index;
    auto idx = std::make_shared<Index>();
    const int n = int(m_lines.size());
    idx->lines.reserve(size_t(n));
    idx->sectionEnd.assign(size_t(n), n);
    int header = -1;
    for (int i = 0; i < n; ++i) {
        Parsed p = parseLine(m_lines[size_t(i)].text, i == 0);
        if (p.kind == Kind::Section) {
            if (header >= 0)
                idx->sectionEnd[size_t(header)] = i;
            header = i;
            const QString folded = p.name.toCaseFolded();
            if (!idx->sections.contains(folded))
                idx->sections.insert(folded, i);
        } else if (p.kind == Kind::Key && header >= 0) {
            const std::pair<int, QString> k(header, p.name.toCaseFolded());
            if (!idx->keys.contains(k))
                idx->keys.insert(k, i);
        }
        idx->lines.push_back(std::move(p));
    }
    m_index = idx;
    return *m_index;
}

int IniFile::findSection(const QString &section) const
{
    return index().sections.value(section.toCaseFolded(), -1);
}

int IniFile::sectionEnd(int header) const
{
    return index().sectionEnd[size_t(header)];
}

int IniFile::findKey(int header, const QString &key) const
{
    return index().keys.value(std::pair<int, QString>(header, key.toCaseFolded()), -1);
}

QByteArray IniFile::defaultEol() const
{
    for (const Line &l : m_lines)
        if (!l.eol.isEmpty())
            return l.eol;
    return QByteArrayLiteral("\r\n");
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    const int header = findSection(section);
    if (header < 0)
        return defaultValue;
    const int k = findKey(header, key);
    if (k < 0)
        return defaultValue;
    return unquoted(m_lines[size_t(k)].text.mid(index().lines[size_t(k)].valuePos));
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    int v = 0;
    return parseInt(readString(section, key), v) ? v : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(section) >= 0;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    const int header = findSection(section);
    return header >= 0 && findKey(header, key) >= 0;
}

QStringList IniFile::readSection(const QString &section) const
{
    QStringList keys;
    const int header = findSection(section);
    if (header < 0)
        return keys;
    const Index &idx = index();
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const Parsed &p = idx.lines[size_t(i)];
        if (p.kind == Kind::Key && findKey(header, p.name) == i)
            keys << p.name;
    }
    return keys;
}

QStringList IniFile::readSectionValues(const QString &section) const
{
    QStringList out;
    for (const QString &key : readSection(section))
        out << key + QLatin1Char('=') + readString(section, key);
    return out;
}

QStringList IniFile::readSections() const
{
    QStringList names;
    const Index &idx = index();
    for (size_t i = 0; i < idx.lines.size(); ++i) {
        const Parsed &p = idx.lines[i];
        if (p.kind == Kind::Section && findSection(p.name) == int(i))
            names << p.name;
    }
    return names;
}

void IniFile::writeString(const QString &sectionIn, const QString &keyIn, const QString &valueIn)
{
    const QString section = oneLine(sectionIn);
    const QString key = oneLine(keyIn);
    const QString value = oneLine(valueIn);
    const QByteArray eol = defaultEol();
    int header = findSection(section);
    if (header >= 0) {
        const int k = findKey(header, key);
        if (k >= 0) {
            Line &line = m_lines[size_t(k)];
            const QString text = index().lines[size_t(k)].name + QLatin1Char('=') + value;
            if (text == line.text)
                return;
            line.text = text;
            invalidate();
            changed();
            return;
        }
        // After the last line of the section that is not blank, so the blank
        // lines that part it from the next section stay where they are.
        int at = header;
        const int end = sectionEnd(header);
        for (int i = header + 1; i < end; ++i)
            if (!trimBlanks(m_lines[size_t(i)].text).isEmpty())
                at = i;
        if (m_lines[size_t(at)].eol.isEmpty())
            m_lines[size_t(at)].eol = eol;
        m_lines.insert(m_lines.begin() + at + 1, Line{key + QLatin1Char('=') + value, eol});
        invalidate();
        changed();
        return;
    }
    if (!m_lines.empty()) {
        if (m_lines.back().eol.isEmpty())
            m_lines.back().eol = eol;
        if (!trimBlanks(m_lines.back().text).isEmpty())
            m_lines.push_back(Line{QString(), eol});
    }
    m_lines.push_back(Line{QLatin1Char('[') + section + QLatin1Char(']'), eol});
    m_lines.push_back(Line{key + QLatin1Char('=') + value, eol});
    invalidate();
    changed();
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::eraseSection(const QString &section)
{
    bool any = false;
    for (int header = findSection(section); header >= 0; header = findSection(section)) {
        const int end = sectionEnd(header);
        m_lines.erase(m_lines.begin() + header, m_lines.begin() + end);
        invalidate();
        any = true;
    }
    if (any)
        changed();
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    const int header = findSection(section);
    if (header < 0)
        return;
    bool any = false;
    for (int k = findKey(header, key); k >= 0; k = findKey(header, key)) {
        m_lines.erase(m_lines.begin() + k);
        invalidate();
        any = true;
    }
    if (any)
        changed();
}

void IniFile::changed()
{
    m_modified = true;
    if (m_autoFlush)
        flush();
}

void IniFile::flush()
{
    if (!m_modified || m_path.isEmpty())
        return;
    if (m_readFailed)
        throw FileError(QStringLiteral("The file \"%1\" was not read, so it is not written over (%2)")
                            .arg(m_path, m_loadError));
    writeFileAtomic(m_path, toBytes());
    m_modified = false;
}

IniFile::Batch::Batch(IniFile &ini)
    : m_ini(&ini), m_was(ini.autoFlush())
{
    ini.setAutoFlush(false);
}

IniFile::Batch::~Batch()
{
    if (!m_ini)
        return;
    m_ini->setAutoFlush(m_was);
    if (m_was) {
        try {
            m_ini->flush();
        } catch (const FileError &) {
            // Left modified: the next write or flush() reports it.
        }
    }
}

void IniFile::Batch::commit()
{
    IniFile *ini = m_ini;
    m_ini = nullptr;
    ini->setAutoFlush(m_was);
    if (m_was)
        ini->flush();
}

} // namespace kv
