#include "checker/unused_expressions.h"

#include "checker/reference_tests.h"
#include "checker/table_read.h"
#include "repository/program/operations.h"
#include "repository/tables/dm_form.h"

#include <QRegularExpression>

namespace kv {

namespace {

const QLatin1String kListed("Unused expression:");

// Marks the numbers a table's columns use.
class Gather {
public:
    Gather(const Table &t, QSet<int> &used) : t(t), used(used) {}

    // Integer columns equal to n.
    void ints(std::initializer_list<const char *> columns, int row)
    {
        for (const char *c : columns) {
            const QVariant v = t.rowValue(row, t.col(QString::fromLatin1(c)));
            if (v.isValid())
                used.insert(v.toInt());
        }
    }
    // Text columns equal to "[q7exp_<n>]".
    void refs(std::initializer_list<const char *> columns, int row)
    {
        for (const char *c : columns)
            ref(t.rowValue(row, t.col(QString::fromLatin1(c))).toString());
    }
    void ref(const QString &v)
    {
        static const QLatin1String head("[q7exp_");
        if (v.startsWith(head) && v.endsWith(QLatin1Char(']')))
            decimal(v.mid(head.size(), v.size() - head.size() - 1));
    }
    // Text columns equal to the decimal text of n.
    void texts(std::initializer_list<const char *> columns, int row)
    {
        for (const char *c : columns)
            decimal(t.rowValue(row, t.col(QString::fromLatin1(c))).toString());
    }
    void decimal(const QString &v)
    {
        int n = 0;
        if (canonicalInt(v, n))
            used.insert(n);
    }
    // Every n for which the text contains the pattern's text with n in
    // its group 1.
    void contains(const QRegularExpression &pattern, const QString &text)
    {
        for (const auto &m : pattern.globalMatch(text))
            decimal(m.captured(1));
    }

    const Table &t;
    QSet<int> &used;
};

QString text(const Table &t, int row, const char *column)
{
    return t.rowValue(row, t.col(QString::fromLatin1(column))).toString();
}

QRegularExpression pattern(const char *re) { return QRegularExpression(QString::fromLatin1(re)); }

} // namespace

QSet<int> usedExpressionNumbers(const Tdm_form &dm)
{
    static const QRegularExpression refInside = pattern("q7exp_(-?\\d+)\\]");
    static const QRegularExpression fullRefInside = pattern("\\[q7exp_(-?\\d+)\\]");
    static const QRegularExpression callInside = pattern("_exp_(-?\\d+)\\(\\)");
    static const QRegularExpression shortCallInside = pattern("exp_(-?\\d+)\\(\\)");
    static const QRegularExpression betweenColons = pattern("::(-?\\d+)(?=::)");
    static const QRegularExpression selfCall = pattern("q7exp\\((-?\\d+)\\)");
    static const QRegularExpression lineBreak = pattern("\\r\\n|\\n|\\r");
    QSet<int> used;

    {   // 1 and 9: operations
        Gather g(*dm.t_operazioni, used);
        const QString callProgram = QStringLiteral("Call program"), goTo = QStringLiteral("Go to");
        for (int r : g.t.allRowsInOrder()) {
            g.ints({"exp2", "exp4", "exp5", "exp6", "exp7", "exp8"}, r);
            const QString kind = text(g.t, r, "operazione");
            const QString q7ref = text(g.t, r, "q7ref");
            if (kind == callProgram || kind == goTo) {
                g.ref(q7ref);
                // The URL of a Go to is an expression in exp1.
                if (kind == goTo && text(g.t, r, "tipologia") == QLatin1String(ops::kGotoUrl))
                    g.ints({"exp1"}, r);
            } else {
                g.ints({"exp1"}, r);
            }
            const QString callparam = text(g.t, r, "callparam");
            g.contains(fullRefInside, callparam);
            g.contains(shortCallInside, callparam);
            g.contains(betweenColons, q7ref);
        }
    }
    {   // 2: views
        Gather g(*dm.t_task, used);
        for (int r : g.t.allRowsInOrder())
            g.ints({"righevisexp", "customwhereexp"}, r);
    }
    {   // 3: view tables
        Gather g(*dm.t_usa_file, used);
        for (int r : g.t.allRowsInOrder()) {
            g.refs({"chiave"}, r);
            g.ints({"dbname_exp", "tablename_exp"}, r);
        }
    }
    {   // 4: I/O resources
        Gather g(*dm.t_input_output, used);
        for (int r : g.t.allRowsInOrder())
            g.ints({"outputfile"}, r);
    }
    {   // 5: view fields, with the lines of an SQL formula
        Gather g(*dm.t_select, used);
        for (int r : g.t.allRowsInOrder()) {
            g.ints({"init", "rangemin", "rangemax", "not", "like"}, r);
            if (text(g.t, r, "tipo") == QLatin1String("SQL"))
                for (const QString &line : text(g.t, r, "sql").split(lineBreak))
                    g.decimal(line);
        }
    }
    {   // 6: joins
        Gather g(*dm.t_union, used);
        for (int r : g.t.allRowsInOrder())
            g.ints({"rangemin", "rangemax", "not", "like"}, r);
    }
    {   // 7: forms
        Gather g(*dm.t_form, used);
        for (int r : g.t.allRowsInOrder()) {
            g.ints({"visibile", "dicitura_exp", "url", "top_exp", "left_exp", "altezza_exp", "larghezza_exp",
                    "timer_refresh", "barra_titolo", "barra_stato"}, r);
            g.refs({"css_finestra", "css_title", "css_title_no", "css_body", "css_status_bar", "css_doc",
                    "css_close", "css_open", "css_exit", "css_resize"}, r);
        }
    }
    {   // 8: controls
        Gather g(*dm.t_controlliform, used);
        for (int r : g.t.allRowsInOrder()) {
            g.ints({"visibile", "abilitato", "exp1", "exp2", "NavigationBlockVisible", "SelectVisible",
                    "SelectEnable", "DetailVisible", "DetailEnable", "InsertVisible", "InsertEnable",
                    "DeleteVisible", "DeleteEnable", "PostVisible", "PostEnable", "UndoVisible", "UndoEnable",
                    "submitonchange", "TooltipExp"}, r);
            g.texts({"extra1", "extra2", "extra3"}, r);
            g.refs({"extra1", "extra2", "extra3", "SelectConfirmMessage", "DetailConfirmMessage",
                    "InsertConfirmMessage", "DeleteConfirmMessage", "PostConfirmMessage", "UndoConfirmMessage",
                    "caption", "vocecss", "css1", "css2", "css3", "css4", "css5", "css6", "css7", "css8",
                    "css9", "css10", "css11", "css12", "css13", "css14", "css15", "maschera",
                    "scelte_possibili"}, r);
            const QString parentInfo = text(g.t, r, "parent_info");
            g.contains(refInside, parentInfo);
            g.contains(callInside, parentInfo);
        }
    }
    {   // 10: the expressions' own texts
        Gather g(*dm.t_espressioni, used);
        for (int r : g.t.allRowsInOrder()) {
            g.contains(selfCall, text(g.t, r, "expr"));
            g.contains(selfCall, text(g.t, r, "return"));
        }
    }
    return used;
}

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
        if (!l.startsWith(kListed))
            continue;
        const auto m = number.match(l.mid(kListed.size()));
        bool ok = false;
        const int n = m.captured(1).toInt(&ok);
        if (m.hasMatch() && ok)
            out.push_back(n);
    }
    return out;
}

} // namespace kv
