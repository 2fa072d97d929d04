// Calculated columns of the repository.
#include "repository/calc_columns.h"

#include "platform/text.h"
#include "repository/script_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace kv::calc {

namespace {

// The non-empty pieces between the separators.
QStringList pieces(const QString &text, QChar sep)
{
    // Empty pieces are dropped, so later ones move up: "a::b" split at ":" gives a and b, and b is
    // then piece 2, not 3.
    return text.split(sep, Qt::SkipEmptyParts);
}

// A piece past the end is a null string, which lets callers test for a missing part with
// isEmpty(). n must be at least 1, since only the upper bound is checked.
QString piece(const QStringList &p, int n)  // n from 1
{
    return n <= p.size() ? p.at(n - 1) : QString();
}

// Removes every occurrence, not just a leading one; s is a copy, so the caller's string stays as
// it was.
QString withoutChar(QString s, QChar c)
{
    s.remove(c);
    return s;
}

// Upper case of ASCII letters only, so every other character keeps its byte.
QString asciiUpper(const QString &s)
{
    QString out = s;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 'a' && u <= 'z')
            c = QChar(u - 'a' + 'A');
    }
    return out;
}

QString asciiLower(const QString &s)
{
    QString out = s;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            c = QChar(u - 'A' + 'a');
    }
    return out;
}

// The backslashes keep the question marks from forming a trigraph; the text is three plain
// question marks.
const QString kUnknown = QStringLiteral("?\?\?");

} // namespace

// Exact comparison, so callers strip the reference mark first; a view still carrying it would come
// back unchanged.
QString shownView(const QString &view)
{
    if (view == programVarsView())
        return QStringLiteral("(LOCAL)");
    if (view == sessionView())
        return QStringLiteral("(SESSION)");
    return view;
}

// Splits ref by the rules of its kind and fills wide, the line to show. view and field stay empty
// for kinds that do not set them.
OperationTexts operationTexts(const QString &kind, const QString &ref, int exp3,
                              const QString &service, const QString &tipologia)
{
    OperationTexts t;
    if (kind == QLatin1String("Recordset")) {
        const QStringList p = pieces(ref, QLatin1Char(':'));
        const QString view = withoutChar(piece(p, 1), kFieldRefMark);
        const QString command = piece(p, 2);
        if (view.isEmpty()) {
            t.wide = kUnknown;
        } else if (command.isEmpty()) {
            t.wide = view + QStringLiteral(" ?\?\?");
        } else {
            t.wide = view + QStringLiteral(" :: ") + command;
            t.view = view;
        }
    } else if (kind == QLatin1String("Update") || kind == QLatin1String("Confirm")) {
        const QStringList p = pieces(ref, kFieldSepMark);
        const QString field = piece(p, 2);
        const QString view = shownView(withoutChar(piece(p, 1), kFieldRefMark));
        t.wide = field.isEmpty() ? kUnknown : view + QStringLiteral(" :: ") + field;
        t.view = view;
        t.field = field;
    } else if (kind == QLatin1String("Return parameter")) {
        const QStringList p = pieces(ref, QLatin1Char(':'));
        t.wide = piece(p, 1).isEmpty()
                     ? kUnknown
                     : QStringLiteral("(") + piece(p, 1) + QStringLiteral(") ") + piece(p, 2);
    } else if (kind == QLatin1String("Execute action")) {
        const QStringList p = pieces(ref, QLatin1Char(':'));
        const QString action = piece(p, 1);
        const QString end = piece(p, 2);
        const QString loopView = trimBlanks(withoutChar(piece(p, 3), kFieldRefMark));
        if (action.isEmpty()) {
            t.wide = kUnknown;
        } else {
            const QString endLower = asciiLower(end);
            t.wide = action;
            if (endLower != QLatin1String("true") && endLower != QLatin1String("false"))
                t.wide += QStringLiteral(" (END [") + end + QStringLiteral("])");
            else if (endLower == QLatin1String("false") && loopView.isEmpty())
                t.wide += QStringLiteral(" (NO END ?\?\?)");
            else if (endLower == QLatin1String("true") && !loopView.isEmpty())
                t.wide += QStringLiteral(" (END TRUE ?\?\?)");
            if (!loopView.isEmpty())
                t.wide += QStringLiteral(" >>> ") + loopView;
        }
        t.view = loopView;
    } else if (kind == QLatin1String("I/O")) {
        const QStringList p = pieces(ref, kIoSepMark);
        const QString resource = piece(p, 2);
        const QString protocol = withoutChar(piece(p, 1), kIoRefMark);
        // Only the shown text is upper-cased; t.view and t.field keep the resource and protocol in
        // their own case.
        t.wide = QStringLiteral("Protocol: [") + asciiUpper(protocol) + QStringLiteral("] on I/O: [")
                 + asciiUpper(resource) + QStringLiteral("] (")
                 + (exp3 != 0 ? QStringLiteral("Line") : QStringLiteral("Definition"))
                 + QStringLiteral(")");
        t.view = resource;
        t.field = protocol;
    } else if (kind == QLatin1String("Print")) {
        const QStringList p = pieces(ref, QLatin1Char(':'));
        t.wide = QStringLiteral("ModelExp: <") + piece(p, 1) + QStringLiteral("> - PdfFileExp: <")
                 + piece(p, 2) + QStringLiteral(">(...)");
    } else if (kind == QLatin1String("Call program")) {
        t.wide = ref.isEmpty() ? kUnknown : ref;
        if (service == QLatin1String("Cached"))
            t.wide += QStringLiteral(" [cached]");
    } else if (kind == QLatin1String("Go to")) {
        if (tipologia == QLatin1String("program"))
            t.wide = ref.isEmpty() ? kUnknown : ref;
        else if (tipologia == QLatin1String("url"))
            t.wide = QStringLiteral("[URL]");
        else
            t.wide = kUnknown;
    } else {
        // A kind not listed above shows its ref unchanged, even when empty.
        t.wide = ref;
    }
    return t;
}

// Makes one pass over the joined text, replacing parameter numbers by the names paramName returns:
// q7par(3) becomes q7par("id") when 3 is named id. Inserted names are not scanned again.
QString expandedExpression(const QString &expr, const QString &ret,
                           const std::function<std::optional<QString>(qint64)> &paramName)
{
    const QString text = trimBlanks(expr) + QStringLiteral("\r\n") + trimBlanks(ret);
    // The lookbehind refuses a longer identifier that ends in q7par, such as xq7par(3).
    static const QRegularExpression re(QStringLiteral("(?<!\\w)q7par\\((\\d+)\\)"));
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        bool ok = false;
        const qint64 n = m.captured(1).toLongLong(&ok);
        // A number too large for qint64 or an empty paramName counts as no name, so an empty
        // function is never called.
        const std::optional<QString> name = ok && paramName ? paramName(n) : std::nullopt;
        // last stays put here, so the untouched call is copied along with the text before the next
        // replacement or with the tail.
        if (!name)
            continue;
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += QStringLiteral("q7par(\"") + *name + QStringLiteral("\")");
        last = m.capturedEnd();
    }
    // A replacement always moves last past 0, so 0 means nothing was replaced.
    if (last == 0)
        return text;
    out += QStringView(text).mid(last);
    return out;
}

// An empty campo gives an empty text; otherwise the " :: " appears even when the field piece is
// missing.
QString protocolShownField(const QString &campo)
{
    if (campo.isEmpty())
        return QString();
    const QStringList p = pieces(campo, kFieldSepMark);
    return shownView(withoutChar(piece(p, 1), kFieldRefMark)) + QStringLiteral(" :: ")
           + trimBlanks(piece(p, 2));
}

QString shortReturnText(const QString &ret)
{
    // The limit lies above the cut, so shortening always saves space: 101 characters become 76,
    // while 71 to 100 stay whole.
    if (ret.size() > 100)
        return ret.left(70) + QStringLiteral(" [...]");
    return ret;
}

} // namespace kv::calc
