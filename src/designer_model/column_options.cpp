/*
 * Converts the column options and grid options between the strings that are stored and the structs
 * that the dialogs edit. Column options are positional: buildColumnOptions() and
 * readColumnOptions() must agree on the place of each field, and both rely on the same helpers for
 * quoting and expression references. Building does no checking, so columnOptionsFault() has to be
 * asked before a result is stored. Reading is lenient and turns missing pieces into empty or false
 * values.
 */
#include "designer_model/column_options.h"

#include "platform/text.h"
#include "repository/program/form_defs.h"
#include "repository/text/script_text.h"

namespace kv::design {

namespace {

const QLatin1Char kQuote('"');

QString quoted(const QString &s) { return kQuote + s + kQuote; }

// The text without its first and last character (its quotes).
QString inner(const QString &s) { return s.size() >= 2 ? s.mid(1, s.size() - 2) : QString(); }

// The number of an edit that holds exactly an expression reference, else 0.
int referenceNumber(const QString &text)
{
    // The parsed number counts only if writing it back gives the same text. "[q7exp_7] total"
    // therefore stays ordinary text instead of losing its tail, while blanks around a lone
    // reference are tolerated.
    const QString t = text.trimmed();
    const int n = expressionRefNumber(t);
    return n > 0 && t == expressionRef(n) ? n : 0;
}

// One row per text member, so that columnOptionsFault() can check them in a loop through the
// member pointer.
struct TextField {
    const char *label;
    QString ColumnOptions::*member;
    bool typed;   // typed by the developer (commas and double quotes refused)
};

// The row order decides which fault is reported first when several fields are wrong.
const TextField kTextFields[] = {
    {"Title", &ColumnOptions::title, true},
    {"Line CSS class", &ColumnOptions::rowCss, false},
    {"Header CSS class", &ColumnOptions::headerCss, false},
    {"Footer", &ColumnOptions::footer, true},
    {"Footer CSS class", &ColumnOptions::footerCss, false},
    {"Description (tooltip)", &ColumnOptions::tooltip, true},
    {"Header action", &ColumnOptions::headerAction, false},
};

} // namespace

QStringList parentInfoFields(const QString &parentInfo)
{
    QStringList fields = parentInfo.split(kSection);
    for (QString &f : fields)
        f = f.trimmed();
    return fields;
}

QString cellField(int number)
{
    // Padding never shortens: 3 gives "03" and 120 gives "120", each within its quotes.
    return quoted(QString::number(number).rightJustified(2, QLatin1Char('0')));
}

QString columnTextField(const QString &text, const QString &program)
{
    // A reference is written as a bare call without quotes; that is what sets it apart from
    // literal text when read back.
    if (const int n = referenceNumber(text))
        return expressionCall(program, n);
    return quoted(text);
}

QString columnTextFromField(const QString &field, const QString &program)
{
    return decodifica_expression(field, program);
}

QString buildColumnOptions(const ColumnOptions &o, const QString &program)
{
    // Quotes typed into a box are dropped so that they cannot nest inside the added ones. " 3 "
    // becomes "03", and an empty box becomes "00".
    auto cell = [](const QString &box) {
        QString t = box.trimmed();
        t.remove(kQuote);
        return quoted(t.rightJustified(2, QLatin1Char('0')));
    };
    // The position is the only thing that identifies a field, so the order must match the indexes
    // in readColumnOptions(). The seventh field is a constant that reading skips. The header
    // action is always quoted, even if it looks like an expression reference.
    const QStringList fields{
        cell(o.line),
        cell(o.fromColumn),
        cell(o.toColumn),
        columnTextField(o.title, program),
        o.hideSort ? QStringLiteral("True") : QStringLiteral("False"),
        columnTextField(o.rowCss, program),
        QStringLiteral("0"),
        columnTextField(o.headerCss, program),
        columnTextField(o.footer, program),
        columnTextField(o.footerCss, program),
        columnTextField(o.tooltip, program),
        quoted(o.headerAction),
    };
    return fields.join(kSection);
}

ColumnOptions readColumnOptions(const QString &text, const QString &program)
{
    // value(i) gives an empty string past the end of the list, so a short or empty string needs no
    // length check here.
    const QStringList f = parentInfoFields(text);
    auto cell = [&](int i) {
        QString t = f.value(i);
        t.remove(kQuote);
        return t;
    };
    // A missing piece is returned as empty without decoding; an empty text that was really written
    // arrives as two quotes.
    auto textAt = [&](int i) {
        const QString piece = f.value(i);
        return piece.isEmpty() ? QString() : columnTextFromField(piece, program);
    };
    ColumnOptions o;
    o.line = cell(0);
    o.fromColumn = cell(1);
    o.toColumn = cell(2);
    o.title = textAt(3);
    o.hideSort = f.value(4) == QLatin1String("True");
    o.rowCss = textAt(5);
    o.headerCss = textAt(7);
    o.footer = textAt(8);
    o.footerCss = textAt(9);
    o.tooltip = textAt(10);
    o.headerAction = inner(f.value(11));
    return o;
}

QString columnOptionsFault(const ColumnOptions &o, const QString &program)
{
    // A section sign inside a box would split it in two and shift all later fields by one.
    for (const QString *box : {&o.line, &o.fromColumn, &o.toColumn})
        if (box->contains(kSection))
            return QStringLiteral("The column boxes cannot hold the character \"%1\".").arg(kSection);
    for (const TextField &t : kTextFields) {
        const QString &v = o.*t.member;
        const QString label = QLatin1String(t.label);
        if (v.contains(kSection))
            return QStringLiteral("%1 cannot hold the character \"%2\".").arg(label, QString(kSection));
        if (t.typed && (v.contains(QLatin1Char(',')) || v.contains(kQuote)))
            return QStringLiteral("%1 cannot hold a comma or a double quote.").arg(label);
        if (t.typed && v.size() > kColumnTextLength)
            return QStringLiteral("%1 is longer than %2 characters.").arg(label).arg(kColumnTextLength);
    }
    // Measured on the finished string, because quotes, separators and expression calls count too.
    // Empty options already take 43 characters, and three typed texts of 100 each pass the checks
    // above yet exceed 250 together.
    const qsizetype size = buildColumnOptions(o, program).size();
    if (size > kColumnOptionsWidth)
        return QStringLiteral("The column options are %1 characters long: at most %2 can be stored.")
            .arg(size)
            .arg(kColumnOptionsWidth);
    return QString();
}

// ---------------------------------------------------------------- grid options

GridOptions readGridOptions(const QString &value)
{
    GridOptions g;
    if (!forms::gridOptionsOverride(value))
        return g;
    g.override = true;
    const QStringList pieces = value.split(QLatin1Char(','));
    // Bounded by both lengths: "1,0,1" sets the first and third flags and leaves the rest false,
    // and pieces after the eighth are ignored.
    for (int i = 0; i < int(g.flags.size()) && i < pieces.size(); ++i)
        g.flags[size_t(i)] = pieces[i].trimmed() == QLatin1String("1");
    return g;
}

QString buildGridOptions(const GridOptions &g)
{
    // Without the override the flags are not written, so any that were set are lost on the next
    // read.
    if (!g.override)
        return QString::fromLatin1(forms::kGridDefault);
    QStringList flags;
    for (bool f : g.flags)
        flags << (f ? QStringLiteral("1") : QStringLiteral("0"));
    return flags.join(QLatin1Char(','));
}

} // namespace kv::design
