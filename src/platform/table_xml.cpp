// Whole-table XML data packets:
//   <?xml version="1.0" standalone="yes"?>
//   <DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname=".." fieldtype=".." .../>
//   </FIELDS><PARAMS/></METADATA><ROWDATA><ROW a=".." .../></ROWDATA></DATAPACKET>
// Text is written as bytes of the single-byte code page. The reader is a
// small hand parser over the bytes: packets without an encoding declaration
// are single-byte, encoding="UTF-8" (or a UTF-8 byte order mark) is UTF-8.
// An absent attribute is null. Any error leaves the table as it was.
#include "platform/table_files.h"
#include "platform/table_impl.h"
#include "platform/text.h"

#include <QHash>

#include <algorithm>

namespace kv {

using namespace tabledetail;

namespace {

// Escapes a value for use inside a double-quoted attribute. Control characters become decimal
// references, so a CR LF in a memo is written as "&#13;&#10;". This is needed because attrValue()
// turns literal tabs and line ends into blanks and would lose the line structure on reload.
// Characters from 0x80 up pass through unchanged and are left to the final encodeAnsi().
void appendEscaped(QString &out, const QString &v)
{
    const QChar *p = v.constData();
    const qsizetype n = v.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        switch (c) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default:
            if (c < 0x20) {
                out += QLatin1String("&#") + QString::number(int(c)) + QLatin1Char(';');
            } else {
                out += p[i];
            }
        }
    }
}

// Memo columns are announced as "bin.hex", yet saveToXml() writes their content as plain escaped
// text. readField() accepts whatever fieldtype is given for a text or memo column, so the pair
// stays consistent. The integer and boolean names are checked on load and must stay within what
// readField() accepts.
const char *fieldTypeName(ColumnType t)
{
    switch (t) {
    case ColumnType::Text: return "string";
    case ColumnType::Memo: return "bin.hex";
    case ColumnType::Int16: return "i2";
    case ColumnType::Int32: return "i4";
    case ColumnType::Int64: return "i8";
    case ColumnType::Bool: return "boolean";
    }
    return "string";
}

// --- reader -----------------------------------------------------------------------

enum class Kind { Text, Int, Bool };

// Links one FIELD of the packet to a table column. Fields may come in another order than the
// columns, so column holds the table's index while the position in fields_ is the packet's.
struct PacketField {
    QString name;
    // Kept in the packet's own encoding, so readRow() can look up attribute names byte for byte
    // without decoding them in every row.
    QByteArray rawName;   // as it appears in ROW attributes
    QString type;
    int column = -1;
    Kind kind = Kind::Text;
};

// What the reader needs of the table.
struct TableShape {
    // All members are references, so the table's data must outlive this object and must not change
    // while a packet is being read.
    const QString &name;
    const QVector<ColumnDef> &cols;
    const QHash<QString, int> &colIndex;
    const std::vector<ColumnType> &types;
};

// A single-pass cursor parser: p_ moves forward through data_, and each parsing method starts
// where the one before it stopped. The object keeps the field list and its flags after read(), so
// use a fresh reader for each packet. Both constructor arguments are held by reference and must
// outlive it.
class XmlPacketReader {
public:
    XmlPacketReader(const TableShape &d, const QByteArray &data) : d_(d), data_(data) {}

    // Fills rows; throws TableError.
    void read(RowStore &rows, int &rowCount);

private:
    const TableShape &d_;
    const QByteArray &data_;
    const char *p_ = nullptr;
    const char *end_ = nullptr;
    bool utf8_ = false;
    std::vector<PacketField> fields_;
    // Maps a raw attribute name to its position in fields_, not to a table column.
    QHash<QByteArray, int> byRawName_;
    bool fieldsDone_ = false;

    struct Attr {
        // The pointers lead straight into data_ and are not null-terminated, so each goes with its
        // length. The value is still raw: references and encoding are resolved later by
        // attrValue().
        const char *name;
        int nameLen;
        const char *value;
        int valueLen;
    };
    // Holds the attributes of the latest start tag only. startTag() clears it, so readField() and
    // readRow() must run before any child element is parsed.
    std::vector<Attr> attrs_;

    // For broken syntax: the message carries the byte offset of p_, which is why callers leave p_
    // near the trouble when they fail. Before read() has set p_ the offset is given as 0.
    [[noreturn]] void fail(const QString &what) const
    {
        const qsizetype off = p_ ? qsizetype(p_ - data_.constData()) : 0;
        throw TableError(QStringLiteral("XML packet for table %1 is not valid (at byte %2): %3")
                             .arg(d_.name).arg(off).arg(what));
    }
    // For a packet that parses but does not match the table's columns or value types. A byte
    // offset would not help there, so the message names the field or row instead.
    [[noreturn]] void failTable(const QString &what) const
    {
        throw TableError(QStringLiteral("XML packet does not fit table %1: %2").arg(d_.name, what));
    }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool isNameChar(unsigned char c)
    {
        // Every byte from 0x80 up counts as a name character. Column names with accented letters
        // are thus accepted as attribute names in both encodings, without decoding.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-' || c == '.' || c == ':' || c >= 0x80;
    }
    void skipSpace()
    {
        while (p_ < end_ && isSpace(*p_))
            ++p_;
    }
    bool startsWith(const char *s) const
    {
        // The remaining length is compared first, so memcmp never reads past end_ when the packet
        // stops in the middle of a token.
        const std::size_t n = std::strlen(s);
        return std::size_t(end_ - p_) >= n && std::memcmp(p_, s, n) == 0;
    }
    // The first s at or after p_, or end_. Both ends of the needle come
    // from the one array s points into.
    const char *find(const char *s) const { return std::search(p_, end_, s, s + std::strlen(s)); }
    // Leaves p_ just behind s. If s is missing p_ has not moved, so the reported offset is where
    // the search began rather than the end of the data.
    void skipPast(const char *s, const char *what)
    {
        const char *q = find(s);
        if (q == end_)
            fail(QStringLiteral("unterminated %1").arg(QLatin1String(what)));
        p_ = q + std::strlen(s);
    }
    void detectEncoding();
    // Skips comments, processing instructions, doctype and blank text up to the next tag.
    void skipMisc(bool allowText);
    // Parses "<name attrs...>" or "<name .../>" at p_ (p_ on '<').
    QByteArray startTag(bool &selfClosing);
    void endTag(const QByteArray &name);
    QString decode(const char *s, int n) const;
    QString attrValue(const Attr &a, TextInterner *interner = nullptr) const;
    mutable std::vector<TextInterner> interners_;
    void readField();
    void readRow(RowStore &rows, int row);
    void skipElement(const QByteArray &name, bool selfClosing, int depth);
};

// Runs once, before any tag is parsed, because utf8_ decides how names and values are decoded from
// then on. Without a mark or a declared encoding it stays false, which is the form saveToXml()
// writes.
void XmlPacketReader::detectEncoding()
{
    if (std::size_t(end_ - p_) >= 3 && uchar(p_[0]) == 0xEF && uchar(p_[1]) == 0xBB && uchar(p_[2]) == 0xBF) {
        utf8_ = true;
        p_ += 3;
    } else if (std::size_t(end_ - p_) >= 2
               && ((uchar(p_[0]) == 0xFF && uchar(p_[1]) == 0xFE) || (uchar(p_[0]) == 0xFE && uchar(p_[1]) == 0xFF))) {
        fail(QStringLiteral("UTF-16 packets are not supported"));
    }
    skipSpace();
    if (!startsWith("<?xml"))
        return;
    const char *declEnd = find("?>");
    if (declEnd == end_)
        fail(QStringLiteral("unterminated XML declaration"));
    // Searching a copy of the declaration alone keeps the word "encoding" from being found
    // somewhere in the data behind it.
    const QByteArray decl(p_, int(declEnd - p_));
    const int e = decl.indexOf("encoding");
    if (e >= 0) {
        // 8 is the length of "encoding". For encoding="UTF-8" q starts on the '=', the loop moves
        // it to the quote, and enc becomes the lower-cased text between the quotes, "utf-8".
        int q = e + 8;
        while (q < decl.size() && (isSpace(decl[q]) || decl[q] == '='))
            ++q;
        if (q < decl.size() && (decl[q] == '"' || decl[q] == '\'')) {
            const char quote = decl[q];
            const int close = decl.indexOf(quote, q + 1);
            if (close < 0)
                fail(QStringLiteral("bad encoding declaration"));
            const QByteArray enc = decl.mid(q + 1, close - q - 1).toLower();
            if (enc == "utf-8" || enc == "utf8")
                utf8_ = true;
            else if (enc.startsWith("utf-16") || enc.startsWith("ucs"))
                fail(QStringLiteral("encoding %1 is not supported").arg(QString::fromLatin1(enc)));
            else
                utf8_ = false;   // windows-1252, iso-8859-1 and the like: single-byte
        }
    }
    p_ = declEnd + 2;
}

// On return p_ is either at end_ or on a '<' that opens a start or end tag, so callers test for
// the end first and then for "</". With allowText, stray text and CDATA are passed over and
// dropped; without it, as outside the root element, they are errors.
void XmlPacketReader::skipMisc(bool allowText)
{
    for (;;) {
        skipSpace();
        if (p_ >= end_)
            return;
        // The longer openings must be tested before the plain "<!" branch. That branch ends at the
        // first '>', which may well stand inside a comment or a CDATA section.
        if (startsWith("<!--")) {
            // Stepping over the opening first keeps its own dashes from being taken as part of the
            // closing "-->", as would happen with "<!-->".
            p_ += 4;
            skipPast("-->", "comment");
        } else if (startsWith("<?")) {
            skipPast("?>", "processing instruction");
        } else if (startsWith("<![CDATA[")) {
            if (!allowText)
                fail(QStringLiteral("unexpected character data"));
            skipPast("]]>", "CDATA section");
        } else if (startsWith("<!")) {
            // Doctype: no internal subset is read.
            const char *q = std::find(p_, end_, '>');
            if (q == end_)
                fail(QStringLiteral("unterminated declaration"));
            // An internal subset holds declarations with '>' of their own, so the first '>' would
            // not be the end of the doctype. A '[' before it is therefore refused.
            if (std::find(p_, q, '[') != q)
                fail(QStringLiteral("document type definitions are not supported"));
            p_ = q + 1;
        } else if (*p_ == '<') {
            return;
        } else {
            if (!allowText)
                fail(QStringLiteral("unexpected text"));
            const char *q = std::find(p_, end_, '<');
            p_ = q;
        }
    }
}

// Fills attrs_ with undecoded views and returns the element name as a copy, so the name stays
// valid while children are parsed. p_ ends up just behind the '>'. Called on an end tag it fails,
// since '/' is no name character.
QByteArray XmlPacketReader::startTag(bool &selfClosing)
{
    ++p_;   // '<'
    const char *n0 = p_;
    while (p_ < end_ && isNameChar(uchar(*p_)))
        ++p_;
    if (p_ == n0)
        fail(QStringLiteral("element name expected"));
    QByteArray name(n0, int(p_ - n0));
    attrs_.clear();
    for (;;) {
        // Remembers where the blanks began. If skipSpace() did not move and the tag does not end
        // here, two attributes touch, as in a="1"b="2", and that is refused.
        const char *before = p_;
        skipSpace();
        if (p_ >= end_)
            fail(QStringLiteral("unterminated tag <%1>").arg(QString::fromLatin1(name)));
        if (*p_ == '>') {
            ++p_;
            selfClosing = false;
            return name;
        }
        if (*p_ == '/') {
            ++p_;
            if (p_ >= end_ || *p_ != '>')
                fail(QStringLiteral("'>' expected after '/'"));
            ++p_;
            selfClosing = true;
            return name;
        }
        if (p_ == before)
            fail(QStringLiteral("blank expected between attributes"));
        const char *a0 = p_;
        while (p_ < end_ && isNameChar(uchar(*p_)))
            ++p_;
        if (p_ == a0)
            fail(QStringLiteral("attribute name expected"));
        const int alen = int(p_ - a0);
        skipSpace();
        if (p_ >= end_ || *p_ != '=')
            fail(QStringLiteral("'=' expected"));
        ++p_;
        skipSpace();
        if (p_ >= end_ || (*p_ != '"' && *p_ != '\''))
            fail(QStringLiteral("quoted attribute value expected"));
        const char quote = *p_++;
        const char *v0 = p_;
        const char *v1 = std::find(p_, end_, quote);
        if (v1 == end_)
            fail(QStringLiteral("unterminated attribute value"));
        // A '<' here most often means a closing quote was lost and the value has run into the next
        // tag. A '>' inside a value is allowed.
        if (std::find(v0, v1, '<') != v1)
            fail(QStringLiteral("'<' in attribute value"));
        // Names are compared as raw bytes against all earlier ones of the tag, so a row can never
        // set the same field twice.
        for (const Attr &x : attrs_)
            if (x.nameLen == alen && std::memcmp(x.name, a0, std::size_t(alen)) == 0)
                fail(QStringLiteral("repeated attribute %1").arg(QString::fromLatin1(a0, alen)));
        attrs_.push_back(Attr{a0, alen, v0, int(v1 - v0)});
        p_ = v1 + 1;
    }
}

// Reads the whole name before comparing, so </ROWS> does not pass as the end of ROW. The name must
// equal the one startTag() returned, which enforces proper nesting.
void XmlPacketReader::endTag(const QByteArray &name)
{
    // p_ on "</"
    p_ += 2;
    const char *n0 = p_;
    while (p_ < end_ && isNameChar(uchar(*p_)))
        ++p_;
    if (QByteArray::fromRawData(n0, int(p_ - n0)) != name)
        fail(QStringLiteral("</%1> expected").arg(QString::fromLatin1(name)));
    skipSpace();
    if (p_ >= end_ || *p_ != '>')
        fail(QStringLiteral("'>' expected"));
    ++p_;
}

QString XmlPacketReader::decode(const char *s, int n) const
{
    // fromUtf8 does not fail on malformed bytes but puts replacement characters in their place. In
    // the single-byte case each byte gives exactly one character, so the result has length n from
    // the start.
    if (utf8_)
        return QString::fromUtf8(s, n);
    QString r(n, Qt::Uninitialized);
    QChar *o = r.data();
    const QChar *tab = ansiCharTable();
    for (int i = 0; i < n; ++i)
        o[i] = tab[uchar(s[i])];
    return r;
}

// Turns a raw value into text. A value without references, tabs or line ends takes the short way,
// through the interner if one is given. Others are pieced together from runs and never reach the
// interner.
QString XmlPacketReader::attrValue(const Attr &a, TextInterner *interner) const
{
    const char *s = a.value;
    const int n = a.valueLen;
    // Plain values (most) decode in one go.
    bool plain = true;
    for (int i = 0; i < n && plain; ++i)
        plain = s[i] != '&' && s[i] != '\t' && s[i] != '\r' && s[i] != '\n';
    if (plain) {
        if (!interner)
            return decode(s, n);
        if (!utf8_)
            return interner->ansi(s, n);
        return interner->raw(s, n, [](const char *b, qsizetype len) { return QString::fromUtf8(b, len); });
    }
    QString out;
    out.reserve(n);
    // Start of the plain bytes not yet copied. For "a&amp;b" the '&' at 1 flushes "a" and adds
    // '&', the ';' at 5 sets run to 6, and the last decode adds "b". The special bytes are all
    // ASCII, so a run never splits a multi-byte UTF-8 character.
    int run = 0;
    for (int i = 0; i < n; ++i) {
        const char c = s[i];
        if (c != '&' && c != '\t' && c != '\r' && c != '\n')
            continue;
        out += decode(s + run, i - run);
        if (c == '\r' || c == '\n' || c == '\t') {
            // Literal line ends and tabs in an attribute read as one blank each
            // (CR LF as one), as XML prescribes; escaped ones are kept.
            if (c == '\r' && i + 1 < n && s[i + 1] == '\n')
                ++i;
            out += QLatin1Char(' ');
            run = i + 1;
            continue;
        }
        const char *semi = static_cast<const char *>(std::memchr(s + i, ';', std::size_t(n - i)));
        // Limits a reference to 11 characters between '&' and ';'. That leaves room for the
        // longest plain code point, "#1114111", while a bare '&' followed by a distant ';' is
        // caught here.
        if (!semi || semi - (s + i) > 12)
            fail(QStringLiteral("bad character reference"));
        const QByteArray ref(s + i + 1, int(semi - (s + i) - 1));
        if (ref == "lt")
            out += QLatin1Char('<');
        else if (ref == "gt")
            out += QLatin1Char('>');
        else if (ref == "amp")
            out += QLatin1Char('&');
        else if (ref == "quot")
            out += QLatin1Char('"');
        else if (ref == "apos")
            out += QLatin1Char('\'');
        else if (ref.startsWith('#')) {
            bool ok = false;
            const uint code = (ref.size() > 1 && (ref[1] == 'x' || ref[1] == 'X')) ? ref.mid(2).toUInt(&ok, 16)
                                                                                   : ref.mid(1).toUInt(&ok, 10);
            // Surrogate numbers are not characters on their own, and nothing exists above
            // 0x10FFFF. For "&#x20AC;" the digits after the 'x' are read in base 16 and give
            // 0x20AC.
            if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                fail(QStringLiteral("bad character reference &%1;").arg(QString::fromLatin1(ref)));
            const char32_t cp = code;
            // Code points above 0xFFFF become two UTF-16 units here, so one reference can add two
            // QChars.
            out += QString::fromUcs4(&cp, 1);
        } else {
            fail(QStringLiteral("unknown entity &%1;").arg(QString::fromLatin1(ref.left(20))));
        }
        i = int(semi - s);
        run = i + 1;
    }
    out += decode(s + run, n - run);
    return out;
}

// Works on the attributes of the FIELD tag just parsed. Only attrname and fieldtype matter; WIDTH,
// SUBTYPE and the rest are ignored because the table's own definition decides. Table columns
// missing from the packet are no error.
void XmlPacketReader::readField()
{
    PacketField f;
    QString width;
    for (const Attr &a : attrs_) {
        const QByteArray an = QByteArray::fromRawData(a.name, a.nameLen);
        if (an == "attrname")
            f.name = attrValue(a);
        else if (an == "fieldtype")
            f.type = attrValue(a).toLower();
    }
    if (f.name.isEmpty())
        fail(QStringLiteral("FIELD without attrname"));
    if (f.type.isEmpty())
        fail(QStringLiteral("field %1 has no fieldtype").arg(f.name));
    for (const PacketField &g : fields_)
        if (g.name == f.name)
            fail(QStringLiteral("field %1 is listed twice").arg(f.name));
    const int c = d_.colIndex.value(f.name, -1);
    // The test for c < 0 must come first, as it guards the index into cols. Calculated columns are
    // refused, matching saveToXml(), which leaves them out.
    if (c < 0 || d_.cols[c].isCalculated())
        failTable(QStringLiteral("field %1 of the packet is not a column of the table").arg(f.name));
    f.column = c;
    const ColumnType ct = d_.types[std::size_t(c)];
    static const QStringList intTypes = {QStringLiteral("i1"), QStringLiteral("i2"), QStringLiteral("i4"),
                                         QStringLiteral("i8"), QStringLiteral("ui1"), QStringLiteral("ui2"),
                                         QStringLiteral("ui4"), QStringLiteral("ui8")};
    switch (ct) {
    case ColumnType::Text:
    case ColumnType::Memo:
        f.kind = Kind::Text;
        break;
    case ColumnType::Int16:
    case ColumnType::Int32:
    case ColumnType::Int64:
        // Any integer type is accepted for any integer column, whatever its width. An "i8" field
        // may feed an Int16 column, because readRow() checks each value against the column type.
        if (!intTypes.contains(f.type))
            failTable(QStringLiteral("field %1 has type %2 in the packet but is an integer column").arg(f.name, f.type));
        f.kind = Kind::Int;
        break;
    case ColumnType::Bool:
        if (f.type != QLatin1String("boolean"))
            failTable(QStringLiteral("field %1 has type %2 in the packet but is a boolean column").arg(f.name, f.type));
        f.kind = Kind::Bool;
        break;
    }
    f.rawName = utf8_ ? f.name.toUtf8() : kv::encodeAnsi(f.name);
    // The size before push_back is the index f is about to get, so these two lines must keep their
    // order.
    byRawName_.insert(f.rawName, int(fields_.size()));
    fields_.push_back(std::move(f));
}

// Stores the attributes of the ROW tag just parsed as the given row. Cells without an attribute
// are left as resize() made them, which is how they come out null. A ROW with no attributes still
// counts as a row.
void XmlPacketReader::readRow(RowStore &rows, int row)
{
    rows.resize(row + 1);
    for (const Attr &a : attrs_) {
        const auto it = byRawName_.constFind(QByteArray::fromRawData(a.name, a.nameLen));
        if (it == byRawName_.constEnd())
            continue;   // RowState and other bookkeeping attributes
        const PacketField &f = fields_[std::size_t(*it)];
        const int c = f.column;
        switch (f.kind) {
        case Kind::Text: {
            // The whole text, whatever the column's width (only typing is cut).
            const QString v = attrValue(a, &interners_[std::size_t(c)]);
            // UTF-8 packets and numeric references can bring in characters the code page does not
            // have, so text goes through toAnsiRepertoire() before it is stored.
            rows.putText(row, c, toAnsiRepertoire(v));
            break;
        }
        case Kind::Int: {
            // Numbers are parsed from the raw bytes, without resolving references. Surrounding
            // blanks are dropped, so a value of blanks only is also null.
            const QByteArray raw = QByteArray::fromRawData(a.value, a.valueLen).trimmed();
            if (raw.isEmpty())
                break;   // an empty number reads as null
            bool ok = false;
            const qlonglong v = raw.toLongLong(&ok);
            QVariant nv;
            // normalizeValue() serves only as the test whether v suits the column type; nv is not
            // used further, and v itself is stored.
            if (!ok || !normalizeValue(d_.types[std::size_t(c)], QVariant(v), 0, nv))
                failTable(QStringLiteral("row %1: \"%2\" is not a valid value for integer field %3")
                              .arg(row + 1).arg(decode(a.value, std::min(a.valueLen, 40)), f.name));
            rows.putNum(row, c, v);
            break;
        }
        case Kind::Bool: {
            // Lower-casing lets the "TRUE" and "FALSE" written by saveToXml() match, along with
            // other spellings and 1 or 0.
            const QByteArray raw = QByteArray::fromRawData(a.value, a.valueLen).trimmed().toLower();
            if (raw.isEmpty())
                break;
            if (raw == "true" || raw == "1")
                rows.putNum(row, c, 1);
            else if (raw == "false" || raw == "0")
                rows.putNum(row, c, 0);
            else
                failTable(QStringLiteral("row %1: \"%2\" is not a valid value for boolean field %3")
                              .arg(row + 1).arg(decode(a.value, std::min(a.valueLen, 40)), f.name));
            break;
        }
        }
    }
}

// Consumes the rest of an element whose start tag has been read, including its end tag. It is also
// called after FIELD and ROW have been evaluated, so both <ROW/> and <ROW></ROW> work. Children
// are checked for nesting but their content is dropped.
void XmlPacketReader::skipElement(const QByteArray &name, bool selfClosing, int depth)
{
    if (selfClosing)
        return;
    // Bounds the recursion, so a deeply nested packet ends in an error and not in a stack
    // overflow. The callers pass the real level, counting DATAPACKET as 1.
    if (depth > 64)
        fail(QStringLiteral("elements nested too deep"));
    for (;;) {
        skipMisc(true);
        if (p_ >= end_)
            fail(QStringLiteral("</%1> missing").arg(QString::fromLatin1(name)));
        if (startsWith("</")) {
            endTag(name);
            return;
        }
        bool sc = false;
        const QByteArray child = startTag(sc);
        skipElement(child, sc, depth + 1);
    }
}

// Expects rows already set up with the column types and no rows. On an exception rows and rowCount
// may hold part of the packet, so the caller must discard them.
void XmlPacketReader::read(RowStore &rows, int &rowCount)
{
    p_ = data_.constData();
    end_ = p_ + data_.size();
    rowCount = 0;
    interners_.resize(std::size_t(d_.cols.size()));
    detectEncoding();
    skipMisc(false);
    if (p_ >= end_)
        fail(QStringLiteral("no DATAPACKET element"));
    bool sc = false;
    const QByteArray root = startTag(sc);
    if (root != "DATAPACKET")
        fail(QStringLiteral("root element is <%1>, not <DATAPACKET>").arg(QString::fromLatin1(root.left(40))));
    bool sawMeta = false;
    if (!sc) {
        for (;;) {
            skipMisc(true);
            if (p_ >= end_)
                fail(QStringLiteral("</DATAPACKET> missing"));
            if (startsWith("</")) {
                endTag(root);
                break;
            }
            const QByteArray part = startTag(sc);
            // A self-closing <METADATA/> goes to the skipping branch and does not count as seen,
            // so such a packet is refused later.
            if (part == "METADATA" && !sc) {
                if (sawMeta)
                    fail(QStringLiteral("METADATA given twice"));
                sawMeta = true;
                for (;;) {
                    skipMisc(true);
                    if (p_ >= end_)
                        fail(QStringLiteral("</METADATA> missing"));
                    if (startsWith("</")) {
                        endTag(part);
                        break;
                    }
                    bool fsc = false;
                    const QByteArray m = startTag(fsc);
                    if (m != "FIELDS" || fsc) {
                        skipElement(m, fsc, 3);
                        // An empty <FIELDS/> is a valid list of no fields; PARAMS and unknown
                        // elements are just skipped.
                        if (m == "FIELDS")
                            fieldsDone_ = true;
                        continue;
                    }
                    if (fieldsDone_)
                        fail(QStringLiteral("FIELDS given twice"));
                    for (;;) {
                        skipMisc(true);
                        if (p_ >= end_)
                            fail(QStringLiteral("</FIELDS> missing"));
                        if (startsWith("</")) {
                            endTag(m);
                            break;
                        }
                        bool esc = false;
                        const QByteArray fe = startTag(esc);
                        if (fe == "FIELD")
                            readField();
                        // Must follow readField(), since parsing children overwrites attrs_.
                        skipElement(fe, esc, 4);
                    }
                    fieldsDone_ = true;
                }
            } else if (part == "ROWDATA" && !sc) {
                // The rows can only be matched through the names collected from FIELDS, so the
                // order of the two parts is fixed.
                if (!sawMeta)
                    fail(QStringLiteral("ROWDATA before METADATA"));
                for (;;) {
                    skipMisc(true);
                    if (p_ >= end_)
                        fail(QStringLiteral("</ROWDATA> missing"));
                    if (startsWith("</")) {
                        endTag(part);
                        break;
                    }
                    bool rsc = false;
                    const QByteArray r = startTag(rsc);
                    if (r == "ROW") {
                        if (rowCount == std::numeric_limits<int>::max())
                            fail(QStringLiteral("too many rows"));
                        // rowCount is the index of the row being filled and is raised only after
                        // it succeeded. It runs on across ROWDATA elements, so a second one
                        // appends its rows.
                        readRow(rows, rowCount);
                        ++rowCount;
                    }
                    skipElement(r, rsc, 3);
                }
            } else {
                skipElement(part, sc, 2);
            }
        }
    }
    skipMisc(false);
    if (p_ < end_)
        fail(QStringLiteral("content after </DATAPACKET>"));
    // Also catches a self-closing <DATAPACKET/>, for which the loop above never runs.
    if (!sawMeta)
        fail(QStringLiteral("no METADATA"));
}

} // namespace

// Builds the packet as UTF-16 text and encodes it in one step at the end. The declaration names no
// encoding, which is what makes the reader take the bytes as single-byte.
QByteArray Table::saveToXml() const
{
    QString out;
    out.reserve(256 + d->st.liveCount * 16 * std::max(1, d->st.ncols));
    out += QLatin1String("<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
    // The stored columns only. Header and rows both follow this selection, so no row carries an
    // attribute without a FIELD.
    std::vector<int> cs;
    for (int c = 0; c < d->st.ncols; ++c) {
        const ColumnDef &cd = d->cols[c];
        if (cd.isCalculated())
            continue;
        cs.push_back(c);
        out += QLatin1String("<FIELD attrname=\"");
        appendEscaped(out, cd.name);
        out += QLatin1String("\" fieldtype=\"") + QLatin1String(fieldTypeName(cd.type)) + QLatin1Char('"');
        if (cd.type == ColumnType::Text && cd.width > 0)
            out += QLatin1String(" WIDTH=\"") + QString::number(cd.width) + QLatin1Char('"');
        if (cd.type == ColumnType::Memo)
            out += QLatin1String(" SUBTYPE=\"Text\"");
        out += QLatin1String("/>");
    }
    out += QLatin1String("</FIELDS><PARAMS/></METADATA><ROWDATA>");
    const RowStore &st = d->st;
    // Rows are written in the order of the index, and a reload numbers them from 0 in that order.
    st.index.forRange(0, st.index.size(), [&](int s) {
        out += QLatin1String("<ROW");
        for (int c : cs) {
            // Null is expressed by leaving the attribute out. A text that is empty but not null is
            // still written, as name="".
            if (st.isNull(s, c))
                continue;
            out += QLatin1Char(' ');
            out += d->cols[c].name;
            out += QLatin1String("=\"");
            const ColStore &col = st.col[std::size_t(c)];
            switch (col.type) {
            case ColumnType::Text:
            case ColumnType::Memo:
                appendEscaped(out, col.text[std::size_t(s)]);
                break;
            case ColumnType::Bool:
                out += col.num[std::size_t(s)] ? QLatin1String("TRUE") : QLatin1String("FALSE");
                break;
            default:
                out += QString::number(col.num[std::size_t(s)]);
                break;
            }
            out += QLatin1Char('"');
        }
        out += QLatin1String("/>");
        return true;
    });
    out += QLatin1String("</ROWDATA></DATAPACKET>\r\n");
    return kv::encodeAnsi(out);
}

// Parses into a local store and touches the table only in replaceAll(), which is reached when the
// whole packet has been read without an error. Keep it the last step.
void Table::loadFromXml(const QByteArray &data)
{
    RowStore rows;
    rows.init(d->types, 0);
    int count = 0;
    const TableShape shape{d->name, d->cols, d->colIndex, d->types};
    XmlPacketReader(shape, data).read(rows, count);
    d->replaceAll(std::move(rows), count);
}

void Table::saveToXmlFile(const QString &path) const { tablefiles::writeAtomic(path, saveToXml(), d->name); }

void Table::loadFromXmlFile(const QString &path)
{
    // Stays outside the try block, so the path is put in front of parse errors only and not of
    // errors raised while reading the file.
    const QByteArray data = tablefiles::readAll(path, d->name);
    try {
        loadFromXml(data);
    } catch (const TableError &e) {
        throw TableError(path + QStringLiteral(": ") + e.message());
    }
}

} // namespace kv
