/*
 * Finds the expressions that nothing in the repository refers to and turns them into report lines,
 * from which the numbers can be read back. usedExpressionNumbers walks the tables and collects in
 * one set every number found in a place that can hold an expression; unusedExpressionLines then
 * reports the expressions whose number is not in it. A column left out of that walk makes its
 * expressions look unused, and the deletion works from the listed lines, so a new column that
 * holds expressions must be added here.
 */
#include "checker/unused_expressions.h"

#include "checker/reference_tests.h"
#include "checker/table_read.h"
#include "repository/program/operations.h"
#include "repository/tables/dm_form.h"

#include <QRegularExpression>

namespace kv {

namespace {

// Must stay the beginning of the lines unusedExpressionLines writes, otherwise listedUnusedNumbers
// finds nothing in them.
const QLatin1String kListed("Unused expression:");

// Column positions of a table, found once.
using Cols = std::vector<int>;

// Marks the numbers a table's columns use.
class Gather {
public:
    Gather(const Table &t, QSet<int> &used) : t(t), used(used) {}

    Cols cols(std::initializer_list<const char *> names) const
    {
        Cols out;
        for (const char *n : names)
            out.push_back(t.col(QString::fromLatin1(n)));
        return out;
    }
    QString text(int row, int column) const { return t.rowValue(row, column).toString(); }

    // Integer columns equal to n.
    void ints(const Cols &columns, int row)
    {
        for (const int c : columns) {
            const QVariant v = t.rowValue(row, c);
            // A null would convert to 0 and mark expression 0 as used.
            if (v.isValid())
                used.insert(v.toInt());
        }
    }
    // Text columns equal to "[q7exp_<n>]".
    void refs(const Cols &columns, int row)
    {
        for (const int c : columns)
            ref(text(row, c));
    }
    void ref(const QString &v)
    {
        static const QLatin1String head("[q7exp_");
        // For "[q7exp_12]" the size is 10 and the head 7, so two characters are taken from
        // position 7, giving "12". The reference must fill the whole value; references inside
        // longer text are left to contains.
        if (v.startsWith(head) && v.endsWith(QLatin1Char(']')))
            decimal(v.mid(head.size(), v.size() - head.size() - 1));
    }
    // Text columns equal to the decimal text of n.
    void texts(const Cols &columns, int row)
    {
        for (const int c : columns)
            decimal(text(row, c));
    }
    // Texts that are no canonical number are passed over silently, so callers may hand in any
    // column text. "12" marks 12, while "012" and "12 + 1" mark nothing.
    void decimal(const QString &v)
    {
        int n = 0;
        if (canonicalInt(v, n))
            used.insert(n);
    }
    // Every n for which the text contains the pattern's text with n in
    // its group 1; the pattern is only run over a text holding its fixed
    // part.
    void contains(const QRegularExpression &pattern, QLatin1String fixed, const QString &text)
    {
        if (!text.contains(fixed))
            return;
        for (const auto &m : pattern.globalMatch(text))
            decimal(m.captured(1));
    }

    const Table &t;
    QSet<int> &used;
};

QRegularExpression pattern(const char *re) { return QRegularExpression(QString::fromLatin1(re)); }

} // namespace

QSet<int> usedExpressionNumbers(const Tdm_form &dm)
{
    static const QRegularExpression refInside = pattern("q7exp_(-?\\d+)\\]");
    static const QRegularExpression fullRefInside = pattern("\\[q7exp_(-?\\d+)\\]");
    static const QRegularExpression callInside = pattern("_exp_(-?\\d+)\\(\\)");
    static const QRegularExpression shortCallInside = pattern("exp_(-?\\d+)\\(\\)");
    // The closing colons are only looked at, not consumed, so they can open the next number:
    // "::12::15::" gives both 12 and 15.
    static const QRegularExpression betweenColons = pattern("::(-?\\d+)(?=::)");
    static const QRegularExpression selfCall = pattern("q7exp\\((-?\\d+)\\)");
    static const QRegularExpression lineBreak = pattern("\\r\\n|\\n|\\r");
    QSet<int> used;

    {   // 1 and 9: operations
        Gather g(*dm.t_operazioni, used);
        const QString callProgram = QStringLiteral("Call program"), goTo = QStringLiteral("Go to");
        const Cols ints = g.cols({"exp2", "exp4", "exp5", "exp6", "exp7", "exp8"}), exp1 = g.cols({"exp1"});
        const int kindCol = g.t.col(QStringLiteral("operazione")), refCol = g.t.col(QStringLiteral("q7ref"));
        const int typeCol = g.t.col(QStringLiteral("tipologia")), paramCol = g.t.col(QStringLiteral("callparam"));
        for (int r : g.t.allRowsInOrder()) {
            g.ints(ints, r);
            const QString kind = g.text(r, kindCol);
            const QString q7ref = g.text(r, refCol);
            // For these two kinds exp1 does not count as a use, except for the URL case below;
            // their target may instead be a whole expression reference in q7ref. For the other
            // kinds exp1 is an ordinary expression column.
            if (kind == callProgram || kind == goTo) {
                g.ref(q7ref);
                // The URL of a Go to is an expression in exp1.
                if (kind == goTo && g.text(r, typeCol) == QLatin1String(ops::kGotoUrl))
                    g.ints(exp1, r);
            } else {
                g.ints(exp1, r);
            }
            const QString callparam = g.text(r, paramCol);
            // Parameters can mix both spellings in one text, so "[q7exp_4]" and "exp_5()" together
            // mark 4 and 5.
            g.contains(fullRefInside, QLatin1String("[q7exp_"), callparam);
            g.contains(shortCallInside, QLatin1String("exp_"), callparam);
            // Runs for every kind of operation, in addition to the whole-value reference read
            // above.
            g.contains(betweenColons, QLatin1String("::"), q7ref);
        }
    }
    {   // 2: views
        Gather g(*dm.t_task, used);
        const Cols ints = g.cols({"righevisexp", "customwhereexp"});
        for (int r : g.t.allRowsInOrder())
            g.ints(ints, r);
    }
    {   // 3: view tables
        Gather g(*dm.t_usa_file, used);
        // The key is text and counts only when it is an expression reference, while the two name
        // columns hold the number itself.
        const Cols refs = g.cols({"chiave"}), ints = g.cols({"dbname_exp", "tablename_exp"});
        for (int r : g.t.allRowsInOrder()) {
            g.refs(refs, r);
            g.ints(ints, r);
        }
    }
    {   // 4: I/O resources
        Gather g(*dm.t_input_output, used);
        const Cols ints = g.cols({"outputfile"});
        for (int r : g.t.allRowsInOrder())
            g.ints(ints, r);
    }
    {   // 5: view fields, with the lines of an SQL formula
        Gather g(*dm.t_select, used);
        const Cols ints = g.cols({"init", "rangemin", "rangemax", "not", "like"});
        const int kindCol = g.t.col(QStringLiteral("tipo")), sqlCol = g.t.col(QStringLiteral("sql"));
        for (int r : g.t.allRowsInOrder()) {
            g.ints(ints, r);
            // Only a line that consists of nothing but the number counts: a line "12" marks 12, a
            // line "a + 12" does not.
            if (g.text(r, kindCol) == QLatin1String("SQL"))
                for (const QString &line : g.text(r, sqlCol).split(lineBreak))
                    g.decimal(line);
        }
    }
    {   // 6: joins
        Gather g(*dm.t_union, used);
        const Cols ints = g.cols({"rangemin", "rangemax", "not", "like"});
        for (int r : g.t.allRowsInOrder())
            g.ints(ints, r);
    }
    {   // 7: forms
        Gather g(*dm.t_form, used);
        const Cols ints = g.cols({"visibile", "dicitura_exp", "url", "top_exp", "left_exp", "altezza_exp",
                                  "larghezza_exp", "timer_refresh", "barra_titolo", "barra_stato"});
        const Cols refs = g.cols({"css_finestra", "css_title", "css_title_no", "css_body", "css_status_bar",
                                  "css_doc", "css_close", "css_open", "css_exit", "css_resize"});
        for (int r : g.t.allRowsInOrder()) {
            g.ints(ints, r);
            g.refs(refs, r);
        }
    }
    {   // 8: controls
        Gather g(*dm.t_controlliform, used);
        const Cols ints = g.cols({"visibile", "abilitato", "exp1", "exp2", "NavigationBlockVisible", "SelectVisible",
                                  "SelectEnable", "DetailVisible", "DetailEnable", "InsertVisible", "InsertEnable",
                                  "DeleteVisible", "DeleteEnable", "PostVisible", "PostEnable", "UndoVisible",
                                  "UndoEnable", "submitonchange", "TooltipExp"});
        // The three extra columns are read twice, here as bare numbers and below as references, so
        // both "12" and "[q7exp_12]" in them mark 12.
        const Cols texts = g.cols({"extra1", "extra2", "extra3"});
        const Cols refs = g.cols({"extra1", "extra2", "extra3", "SelectConfirmMessage", "DetailConfirmMessage",
                                  "InsertConfirmMessage", "DeleteConfirmMessage", "PostConfirmMessage",
                                  "UndoConfirmMessage", "caption", "vocecss", "css1", "css2", "css3", "css4", "css5",
                                  "css6", "css7", "css8", "css9", "css10", "css11", "css12", "css13", "css14",
                                  "css15", "maschera", "scelte_possibili"});
        const int parentCol = g.t.col(QStringLiteral("parent_info"));
        for (int r : g.t.allRowsInOrder()) {
            g.ints(ints, r);
            g.texts(texts, r);
            g.refs(refs, r);
            const QString parentInfo = g.text(r, parentCol);
            // The opening bracket is not required here, so "q7exp_7]" is enough to mark 7. The
            // second pattern adds calls such as "_exp_8()".
            g.contains(refInside, QLatin1String("q7exp_"), parentInfo);
            g.contains(callInside, QLatin1String("_exp_"), parentInfo);
        }
    }
    {   // 10: the expressions' own texts
        Gather g(*dm.t_espressioni, used);
        const int exprCol = g.t.col(QStringLiteral("expr")), returnCol = g.t.col(QStringLiteral("return"));
        for (int r : g.t.allRowsInOrder()) {
            // A mention counts whether or not the mentioning expression is itself used. If 5
            // contains q7exp(6) and nothing uses 5, only 5 is listed; 6 appears in a later run,
            // once 5 is gone.
            g.contains(selfCall, QLatin1String("q7exp("), g.text(r, exprCol));
            g.contains(selfCall, QLatin1String("q7exp("), g.text(r, returnCol));
        }
    }
    return used;
}

// The heading is written with the first unused expression, so the result is empty when all are in
// use. The lines follow the order of the expressions table.
QStringList unusedExpressionLines(const Tdm_form &dm)
{
    const QSet<int> used = usedExpressionNumbers(dm);
    QStringList out;
    const Table &t = *dm.t_espressioni;
    const ColumnRead idexp(t, "idexp");
    for (int r : t.allRowsInOrder()) {
        const int n = idexp.integer(r);
        if (used.contains(n))
            continue;
        if (out.isEmpty())
            out << QString() << QStringLiteral("   Unused expressions:") << QString();
        out << QStringLiteral("Unused expression: %1").arg(n);
    }
    return out;
}

std::vector<int> listedUnusedNumbers(const QStringList &lines)
{
    static const QRegularExpression number(QStringLiteral("^\\s*(-?\\d+)"));
    std::vector<int> out;
    for (const QString &l : lines) {
        // The heading starts with blanks and so is skipped, as are the lines of other findings.
        if (!l.startsWith(kListed))
            continue;
        // From "Unused expression: 12" the part after the prefix is " 12", which gives 12. Text
        // after the digits is ignored.
        const auto m = number.match(l.mid(kListed.size()));
        bool ok = false;
        const int n = m.captured(1).toInt(&ok);
        // toInt fails for a number beyond the range of int, and such a line is left out rather
        // than taken as 0.
        if (m.hasMatch() && ok)
            out.push_back(n);
    }
    return out;
}

} // namespace kv
