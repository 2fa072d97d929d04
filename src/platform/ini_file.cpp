// INI file with profile-function semantics over a list of raw lines.
#include "platform/ini_file.h"

#include "platform/file_util.h"
#include "platform/text.h"

#include <QFile>
#include <QFileInfo>
#include <QStringView>

#include <algorithm>
#include <limits>

namespace kv {

namespace {

// A UTF-8 byte order mark as the code page decodes it.
const QString kBom = QString(QChar(0xEF)) + QChar(0xBB) + QChar(0xBF);

// Blanks outside the quotes go first, then a single pair of quotes, so blanks inside the quotes
// survive: `" a "` gives a with a blank on either side. The size check keeps a lone quote
// character from counting as both ends of a pair.
QString unquoted(const QString &rawValue)
{
    QString v = trimBlanks(rawValue);
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    return v;
}

// A CR LF pair becomes two blanks, since each character is replaced on its own.
QString oneLine(const QString &s)
{
    if (!s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('\n')))
        return s;
    QString out = s;
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

// The sign is taken before the base prefix, so "-$10" is read as -16. Text with nothing after the
// sign or prefix is refused, and out is set only when the result is true.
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
        // digitValue also knows the digits of other scripts, so the ASCII test keeps those out.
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
        // Checking after each digit keeps v within 32 bits before the next multiplication, so the
        // 64-bit sum cannot overflow however long the text is.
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
    // Decimal and signed hexadecimal numbers must fit a signed int: "2147483648" passes the loop
    // but is refused here, while "-$80000000" gives the lowest int.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

// Sorts one line into section header, key or other; blank lines, comments and lines without "="
// stay Other and are kept only for their text. first must be true just for the first line of the
// file, the one place where a byte order mark is skipped.
IniFile::Line IniFile::parsedLine(QString raw, QByteArray eol, bool first)
{
    Line p;
    p.text = std::move(raw);
    p.eol = std::move(eol);
    const QString &whole = p.text;
    // The mark stays in the text so that saving writes it back. If it were not skipped for
    // parsing, a header on the first line would not be seen to begin with "[".
    const qsizetype skip = first && whole.startsWith(kBom) ? kBom.size() : 0;
    const QStringView text = QStringView(whole).mid(skip);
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
        // A header without its "]" takes the rest of the line as its name.
        if (close < 0)
            close = text.size();
        p.kind = Kind::Section;
        p.name = trimBlanks(text.mid(i + 1, close - i - 1).toString());
        return p;
    }
    const qsizetype eq = text.indexOf(QLatin1Char('='), i);
    if (eq < 0)
        return p;
    p.kind = Kind::Key;
    p.name = trimBlanks(text.mid(i, eq - i).toString());
    // valuePos counts from the start of the whole text, mark included, as readString cuts the
    // value from there. In "  a = 5" the "=" is at 4, so valuePos is 5 and the value is still
    // untrimmed.
    p.valuePos = eq + 1 + skip;
    return p;
}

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
    // Emptying the contents first means that each early return below leaves a valid empty file
    // with its one headerless block.
    build({});
    m_loadError.clear();
    m_readFailed = false;
    m_modified = false;
    if (m_path.isEmpty())
        return;
    QFile f(m_path);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly) || QFileInfo(m_path).isDir()) {
        // This flag makes flush refuse to save, so the empty contents cannot replace a file that
        // exists but was not read. A missing file leaves it false and can be created.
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

// CR LF, a lone CR and a lone LF each end a line, and the line keeps the break it had, so toBytes
// can put it back unchanged.
void IniFile::parse(const QByteArray &bytes)
{
    std::vector<Line> lines;
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n')
            continue;
        QString text = decodeAnsi(bytes.mid(start, i - start));
        QByteArray eol;
        if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n') {
            eol = QByteArrayLiteral("\r\n");
            ++i;
        } else {
            eol = QByteArray(1, c);
        }
        lines.push_back(parsedLine(std::move(text), std::move(eol), lines.empty()));
        start = i + 1;
    }
    // A last line without a break is kept with an empty eol; when the data ends in a break, no
    // extra empty line is made.
    if (start < n)
        lines.push_back(parsedLine(decodeAnsi(bytes.mid(start)), QByteArray(), lines.empty()));
    build(std::move(lines));
}

// Cuts the parsed lines into blocks at each header and indexes them.
void IniFile::build(std::vector<Line> &&lines)
{
    m_blocks.assign(1, Block());
    for (Line &line : lines) {
        if (line.kind == Kind::Section) {
            m_blocks.emplace_back();
            m_blocks.back().folded = line.name.toCaseFolded();
        }
        m_blocks.back().lines.push_back(std::move(line));
    }
    for (size_t b = 1; b < m_blocks.size(); ++b)
        indexKeys(m_blocks[b]);
    indexSections();
}

// Parses every line again and builds the index anew, for a write whose
// line declares something other than what it was written as.
void IniFile::reindex()
{
    std::vector<Line> lines;
    for (Block &b : m_blocks)
        for (Line &l : b.lines)
            lines.push_back(parsedLine(std::move(l.text), std::move(l.eol), lines.empty()));
    build(std::move(lines));
}

// When a section name repeats, the first block wins, and look-ups go to that block alone. The
// table holds positions in m_blocks, so it must be rebuilt whenever blocks are removed.
void IniFile::indexSections()
{
    m_sections.clear();
    for (size_t b = 1; b < m_blocks.size(); ++b)
        if (!m_sections.contains(m_blocks[b].folded))
            m_sections.insert(m_blocks[b].folded, int(b));
}

// As with sections, the first line of a repeated key is the one that counts. The values are
// positions in block.lines and go stale when lines before them are removed.
void IniFile::indexKeys(Block &block)
{
    block.keys.clear();
    for (size_t i = 1; i < block.lines.size(); ++i) {
        const Line &l = block.lines[i];
        if (l.kind != Kind::Key)
            continue;
        const QString folded = l.name.toCaseFolded();
        if (!block.keys.contains(folded))
            block.keys.insert(folded, int(i));
    }
}

bool IniFile::empty() const
{
    for (const Block &b : m_blocks)
        if (!b.lines.empty())
            return false;
    return true;
}

QByteArray IniFile::toBytes() const
{
    QByteArray out;
    for (const Block &b : m_blocks) {
        for (const Line &l : b.lines) {
            out += encodeAnsi(l.text);
            out += l.eol;
        }
    }
    return out;
}

int IniFile::findSection(const QString &section) const
{
    return m_sections.value(section.toCaseFolded(), -1);
}

// block must be a valid index, so callers test the result of findSection first.
int IniFile::findKey(int block, const QString &key) const
{
    return m_blocks[size_t(block)].keys.value(key.toCaseFolded(), -1);
}

// New lines take the break of the first line that has one, so an LF file stays LF; a file without
// breaks gets CR LF.
QByteArray IniFile::defaultEol() const
{
    for (const Block &b : m_blocks)
        for (const Line &l : b.lines)
            if (!l.eol.isEmpty())
                return l.eol;
    return QByteArrayLiteral("\r\n");
}

QString IniFile::readString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    const int b = findSection(section);
    if (b < 0)
        return defaultValue;
    const int k = findKey(b, key);
    if (k < 0)
        return defaultValue;
    const Line &l = m_blocks[size_t(b)].lines[size_t(k)];
    return unquoted(l.text.mid(l.valuePos));
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    int v = 0;
    // A missing key reads as an empty string, which parseInt refuses, so missing, empty and
    // malformed values all end in defaultValue.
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
    const int b = findSection(section);
    return b >= 0 && findKey(b, key) >= 0;
}

QStringList IniFile::readSection(const QString &section) const
{
    QStringList keys;
    const int b = findSection(section);
    if (b < 0)
        return keys;
    const Block &block = m_blocks[size_t(b)];
    for (size_t i = 1; i < block.lines.size(); ++i) {
        const Line &l = block.lines[i];
        // Comparing with the index drops later repeats of a key, so the list names exactly the
        // lines that readString would read.
        if (l.kind == Kind::Key && block.keys.value(l.name.toCaseFolded(), -1) == int(i))
            keys << l.name;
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
    for (size_t b = 1; b < m_blocks.size(); ++b)
        if (m_sections.value(m_blocks[b].folded, -1) == int(b))
            names << m_blocks[b].lines.front().name;
    return names;
}

// Replaces the value of an existing key, adds the key to an existing section, or appends a new
// section, in that order of preference. The index is updated to match before changed() may save.
void IniFile::writeString(const QString &sectionIn, const QString &keyIn, const QString &valueIn)
{
    const QString section = oneLine(sectionIn);
    const QString key = oneLine(keyIn);
    const QString value = oneLine(valueIn);
    const QByteArray eol = defaultEol();
    const int b = findSection(section);
    if (b >= 0) {
        Block &block = m_blocks[size_t(b)];
        const int k = findKey(b, key);
        if (k >= 0) {
            Line &line = block.lines[size_t(k)];
            const QString text = line.name + QLatin1Char('=') + value;
            // Writing the same text again neither marks the file modified nor saves it.
            if (text == line.text)
                return;
            // The key keeps its name, so the index stays as it is.
            line.text = text;
            // The line is rebuilt without any indentation or blanks around "=", so the value now
            // begins right after the name and the "=".
            line.valuePos = line.name.size() + 1;
            changed();
            return;
        }
        // After the last line of the section that is not blank, so the blank
        // lines that part it from the next section stay where they are.
        size_t at = block.lines.size() - 1;
        while (at > 0 && trimBlanks(block.lines[at].text).isEmpty())
            --at;
        // The section may end in the file's last line without a break; the new key would otherwise
        // run on in that same line.
        if (block.lines[at].eol.isEmpty())
            block.lines[at].eol = eol;
        // The line is parsed as it will be read back, so the index follows what it really
        // declares: a key "a=b" is indexed as "a".
        Line added = parsedLine(key + QLatin1Char('=') + value, eol, false);
        const Kind kind = added.kind;
        const QString folded = added.name.toCaseFolded();
        block.lines.insert(block.lines.begin() + qsizetype(at) + 1, std::move(added));
        // Only blank lines follow it, so no other key line moves.
        if (kind == Kind::Key && !block.keys.contains(folded))
            block.keys.insert(folded, int(at) + 1);
        else if (kind == Kind::Section)
            reindex();
        changed();
        return;
    }
    // Taken before anything is added, as it decides whether the new header is the first line of
    // the file.
    const bool first = empty();
    if (!first) {
        // Only the first block can be empty, and then the file is.
        std::vector<Line> &last = m_blocks.back().lines;
        if (last.back().eol.isEmpty())
            last.back().eol = eol;
        // One blank line parts the new section from the text before it, unless the file already
        // ends in a blank line.
        if (!trimBlanks(last.back().text).isEmpty())
            last.push_back(parsedLine(QString(), eol, false));
    }
    Block added;
    added.lines.push_back(parsedLine(QLatin1Char('[') + section + QLatin1Char(']'), eol, first));
    added.lines.push_back(parsedLine(key + QLatin1Char('=') + value, eol, false));
    added.folded = added.lines.front().name.toCaseFolded();
    // A key that begins with "[" makes the second line a header too, which needs a block of its
    // own; reindex makes it.
    const bool splits = added.lines.back().kind == Kind::Section;
    indexKeys(added);
    m_blocks.push_back(std::move(added));
    // The header's parsed name can differ from the one looked up, for example "a]b" gives "a", so
    // it may match an earlier section, which then stays the one found.
    if (!m_sections.contains(m_blocks.back().folded))
        m_sections.insert(m_blocks.back().folded, int(m_blocks.size()) - 1);
    if (splits)
        reindex();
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
    // Every section of that name goes, in one pass over the sections.
    if (findSection(section) < 0)
        return;
    const QString folded = section.toCaseFolded();
    // Repeats have to go as well, or the next block of that name would become the section that
    // reads find. The search starts after block 0, which has no name.
    m_blocks.erase(std::remove_if(m_blocks.begin() + 1, m_blocks.end(),
                                  [&](const Block &b) { return b.folded == folded; }),
                   m_blocks.end());
    // The lines before the first header stay, so the first line of the
    // file is still the one that was read past a byte order mark.
    indexSections();
    changed();
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    const int b = findSection(section);
    if (b < 0 || findKey(b, key) < 0)
        return;
    // Every line of that key in the section goes, in one pass over it.
    Block &block = m_blocks[size_t(b)];
    const QString folded = key.toCaseFolded();
    block.lines.erase(std::remove_if(block.lines.begin() + 1, block.lines.end(),
                                     [&](const Line &l) {
                                         return l.kind == Kind::Key && l.name.toCaseFolded() == folded;
                                     }),
                      block.lines.end());
    indexKeys(block);
    changed();
}

// When the save throws, the change stays in memory and the file stays marked modified, so a later
// flush tries again.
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
    // Reached only when the write did not throw, so a failed save keeps the changes pending.
    m_modified = false;
}

// A nested batch finds auto-flush already off and remembers that, so its end saves nothing and the
// outermost one does the saving. The IniFile must outlive the batch, which keeps a pointer to it.
IniFile::Batch::Batch(IniFile &ini)
    : m_ini(&ini), m_was(ini.autoFlush())
{
    ini.setAutoFlush(false);
}

// Does nothing after commit. The error is caught here because an exception leaving a destructor
// would end the program.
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
    // Cleared before the save, so the destructor does not save a second time when flush throws.
    // The pointer is gone afterwards, so commit may be called only once.
    m_ini = nullptr;
    ini->setAutoFlush(m_was);
    if (m_was)
        ini->flush();
}

} // namespace kv
