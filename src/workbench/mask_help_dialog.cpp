/*
 * Builds the help texts for display masks and shows them in a dialog, one text at a time. Each
 * data type has a function that supplies its option letters and examples, and memoText lays them
 * out as fixed-width columns. The type name is the key throughout: it selects the text, names the
 * memo widget and picks the one to show. The constructor creates all memos hidden, so setDataType
 * must be called before any help is visible.
 */
#include "workbench/mask_help_dialog.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

namespace {

// For Latin-1 literals only; the euro sign lies outside that set and is built from its code point
// in numberText.
QString S(const char *s) { return QString::fromLatin1(s); }

// Wide enough for the example table: its longest row, the negative euro amount, takes 1 + 10 + 16
// + 16 = 43 characters.
const QString kEquals(44, QLatin1Char('='));
const QString kDashes(44, QLatin1Char('-'));

struct Letter {
    const char *letter, *meaning;
};
// Holds QString, unlike Letter, because the euro examples are put together at run time.
struct Example {
    QString mask, input, output;
};

// Pads but does not cut: "C10" at width 10 gets seven spaces, while a text longer than the width
// stays whole and pushes the following columns right.
QString pad(const QString &s, int width) { return s.leftJustified(width); }

// The frame of a memo: syntax line between "=" lines, the option letters,
// then the examples between "-" lines.
QString memoText(const char *syntax, std::initializer_list<Letter> letters,
                 const QStringList &note, const std::vector<Example> &examples)
{
    // A letter row is one space, the letter padded to 12 and another space, so the meanings line
    // up from column 15.
    QStringList lines{kEquals, S(syntax), kEquals};
    for (const Letter &l : letters)
        lines << S(" ") + pad(S(l.letter), 12) + S(" ") + S(l.meaning);
    if (!note.isEmpty()) {
        lines << QString();
        lines << note;
    }
    // A type without examples gets no heading or dashed lines either.
    if (!examples.empty()) {
        // The heading uses the same widths as the rows below, 10 and 16, so expressions start in
        // column 12 and results in column 28. Change the widths in both places together.
        lines << QString() << S(" Examples:") << kDashes
              << S(" ") + pad(S("Mask"), 10) + pad(S("Expression"), 16) + S("Formatted value")
              << kDashes;
        for (const Example &e : examples)
            lines << S(" ") + pad(e.mask, 10) + pad(e.input, 16) + e.output;
        lines << kDashes;
    }
    return lines.join(QLatin1Char('\n'));
}

// The examples are fixed text, not the result of a formatter, so a change in mask behaviour has to
// be copied here by hand. A number after a letter repeats it: A1N4 takes one non-digit and then
// four digits, as in "a1234".
QString alphaText()
{
    return memoText(" Alpha         (C|A|N|U|L)n)*[R]",
                    {{"C", "any character"},
                     {"A", "any not numerical character"},
                     {"N", "any numerical character (0..9)"},
                     {"U", "any character converted to uppercase"},
                     {"L", "any character converted to lowercase"},
                     {"R", "right align"}},
                    {},
                    {{S("C10"), S("ab-1c,D/EF"), S("ab-1c,D/EF")},
                     {S("U5"), S("Ab1CD"), S("AB1CD")},
                     {S("L5"), S("Ab1CD"), S("ab1cd")},
                     {S("A1N4"), S("a1234"), S("a1234")},
                     {S("A1N4"), S("A1234"), S("A1234")},
                     {S("U1N4"), S("a1234"), S("A1234")},
                     {S("A2N1A2N2"), S("ab1CD23"), S("ab1CD23")}});
}

// The pair 6.2 with -12.34 shows that the sign is dropped when the mask lacks N; 7.2NT keeps it. Z
// blanks a zero, which plain 6.2 prints as 0.00.
QString numberText()
{
    const QString euro = QString(QChar(0x20AC));
    return memoText(" Number        [p]i[.|,][d][N][T][Z][L]",
                    {{"p", "any character used as a prefix"},
                     {"i", "number of integer digits"},
                     {". or ,", "decimal separator"},
                     {"d", "number of decimal digits"},
                     {"N", "accepts negative numbers"},
                     {"T", "shows thousands separator"},
                     {"Z", "shows blank for zero value"},
                     {"L", "left align"}},
                    {S("NOTE: Characters to use as decimals and thousands"),
                     S("separator settable in q7.ini")},
                    {{S("8"), S("12345678"), S("12345678")},
                     {S("6.2"), S("123456.78"), S("123456.78")},
                     {S("6.2"), S("123456"), S("123456.00")},
                     {S("6.2"), S("0"), S("0.00")},
                     {S("6.2"), S("-12.34"), S("12.34")},
                     {S("7.2T"), S("1234567.89"), S("1,234,567.89")},
                     {S("7.2NT"), S("-1234567.89"), S("-1,234,567.89")},
                     {S("6NZ"), S("123456"), S("123456")},
                     {S("6NZ"), S("-123456"), S("-123456")},
                     {S("6NZ"), S("0"), S("(blank)")},
                     {euro + S(" 8.2NT"), S("12345678.12"), euro + S(" 12,345,678.12")},
                     {euro + S(" 8.2NT"), S("-12345678"), euro + S(" -12,345,678.00")}});
}

// The first character of the mask is the separator, and the order of the letters is the order of
// the parts: /YMD turns 20020531 into 2002/05/31. With 2 the year has two digits in the input as
// well, as in 310502.
QString dateText()
{
    return memoText(" Date          s[D][M][Y][2][Z][R]",
                    {{"s", "any character used as separator"},
                     {"D", "days"},
                     {"M", "months"},
                     {"Y", "years"},
                     {"2", "years in 2-digits format"},
                     {"Z", "blank for zero value"},
                     {"R", "right align"}},
                    {},
                    {{S("/YMD"), S("20020531"), S("2002/05/31")},
                     {S("/YMD"), S("0"), S("0000/00/00")},
                     {S("-DMY2"), S("310502"), S("31-05-02")},
                     {S("-DMY2"), S("0"), S("00-00-00")},
                     {S(".DM"), S("3105"), S("31.05")},
                     {S("-DMY2Z"), S("310502"), S("31-05-02")},
                     {S("-DMY2Z"), S("0"), S("(blank)")}});
}

// The input 1015 stands for 10:15 in all the examples, so :MSZ, which leaves out the hours, shows
// the minutes and seconds as 15:00.
QString timeText()
{
    return memoText(" Time          s[H][M][S][Z][R]",
                    {{"s", "separator"},
                     {"H", "hours"},
                     {"M", "minutes"},
                     {"S", "seconds"},
                     {"Z", "blank for zero value"},
                     {"R", "right align"}},
                    {},
                    {{S(":HMS"), S("1015"), S("10:15:00")},
                     {S(":HMS"), S("0"), S("00:00:00")},
                     {S(".HM"), S("1015"), S("10.15")},
                     {S(".HM"), S("0"), S("00.00")},
                     {S(":MSZ"), S("1015"), S("15:00")},
                     {S(":MSZ"), S("0"), S("(blank)")}});
}

// With the note and the examples empty, memoText ends after the option letters.
QString logicalText()
{
    return memoText(" Logical          [FALSE-value|TRUE-value][L]",
                    {{"FALSE-value", "label shown for FALSE value"},
                     {"TRUE-value", "label shown for TRUE value"},
                     {"L", "left align"}},
                    {}, {});
}

} // namespace

const QStringList &maskHelpTypes()
{
    // The order matters: maskHelpText switches on the position in this list, so a type inserted or
    // moved here needs its case numbers changed too. The list is built on the first call and lives
    // until the program ends, which keeps the returned reference valid.
    static const QStringList types{S("Alpha"), S("Number"), S("Date"), S("Time"), S("Structured"),
                                   S("Logical")};
    return types;
}

QString maskHelpText(const QString &dataType)
{
    // The match is exact and case-sensitive: "Date" is found at index 2, while "date" gives -1 and
    // so an empty text.
    switch (maskHelpTypes().indexOf(dataType)) {
    case 0: return alphaText();
    case 1: return numberText();
    case 2: return dateText();
    case 3: return timeText();
    case 4: return S("Structured\n   [No mask options]");
    case 5: return logicalText();
    default: return {};
    }
}

Tf_wizmask::Tf_wizmask(QWidget *parent) : QDialog(parent)
{
    setObjectName(S("f_wizmask"));
    setWindowTitle(S("Mask definition"));
    resize(480, 460);
    auto *v = new QVBoxLayout(this);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const QString &type : maskHelpTypes()) {
        auto *m = new QPlainTextEdit(this);
        // setDataType and memo find the widget by this name, so it must stay equal to the data
        // type.
        m->setObjectName(type);
        m->setReadOnly(true);
        // The columns are aligned with spaces, which works only in a fixed-width font; switching
        // off the wrapping keeps each row on one line.
        m->setFont(fixed);
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
        m->setPlainText(maskHelpText(type));
        m->hide();
        // Hidden widgets take no room in the layout, so the one visible memo gets the height.
        v->addWidget(m, 1);
        // The dialog is the parent and deletes the memos; this list only serves to find them.
        memos.push_back(m);
    }
    v->addStretch(0);
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    b_close = new QPushButton(S("&Close"), this);
    h->addWidget(b_close);
    v->addLayout(h);
    // There is nothing to save or discard, so closing simply accepts the dialog.
    connect(b_close, &QPushButton::clicked, this, &QDialog::accept);
}

void Tf_wizmask::setDataType(const QString &dataType)
{
    // Showing one memo hides the others in the same pass; an unknown type leaves all of them
    // hidden.
    for (QPlainTextEdit *m : memos)
        m->setVisible(m->objectName() == dataType);
}

QPlainTextEdit *Tf_wizmask::memo(const QString &dataType) const
{
    for (QPlainTextEdit *m : memos)
        if (m->objectName() == dataType)
            return m;
    // Callers must expect null for a name outside maskHelpTypes.
    return nullptr;
}

} // namespace kv
