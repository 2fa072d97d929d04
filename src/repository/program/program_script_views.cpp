// View functions of the program definition script.
#include "repository/program/program_script_views.h"

#include "platform/text.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <map>

namespace kv::progscript {

namespace {

using T = ProgramTable;

// For program `p` and number 12 this gives `p_exp_12()`. The reader turns such calls back into
// numbers with callNumber.
QString expCall(const QString &p, int n) { return p + QStringLiteral("_exp_") + QString::number(n) + QStringLiteral("()"); }
// The quoted expression call of a number, or null for 0.
QString quotedExp(const QString &p, int n) { return n == 0 ? QStringLiteral("null") : u'"' + expCall(p, n) + u'"'; }

// Shared by both directions: the writer puts it after a `match` line and the reader looks for it
// at the start of the trailing note. With another spelling, existing notes would be passed over
// and the field given to the last used view.
const QString kFromNote = QStringLiteral("//from:");

// Column positions by table, the first letter of a member telling the table. Each is resolved by
// name on construction, so a column missing from the schema throws before any row is read or
// written.
struct Cols {
    // t_task
    int tId = programColumn(T::Task, "id"), tName = programColumn(T::Task, "nome"),
        tRows = programColumn(T::Task, "righevis"), tRowsExp = programColumn(T::Task, "righevisexp"),
        tWhere = programColumn(T::Task, "customwhereexp");
    // t_usa_file
    int uPrg = programColumn(T::UsaFile, "prg"), uTask = programColumn(T::UsaFile, "idtask"),
        uRow = programColumn(T::UsaFile, "idriga"), uKind = programColumn(T::UsaFile, "tipo"),
        uAlias = programColumn(T::UsaFile, "con_nome"), uTable = programColumn(T::UsaFile, "tabella"),
        uKey = programColumn(T::UsaFile, "chiave"), uKeyExp = programColumn(T::UsaFile, "chiave_exp"),
        uDb = programColumn(T::UsaFile, "dbname_exp"), uTab = programColumn(T::UsaFile, "tablename_exp");
    // t_union
    int jPrg = programColumn(T::Union, "prg"), jTask = programColumn(T::Union, "idtask"),
        jRow = programColumn(T::Union, "idrigatab"), jId = programColumn(T::Union, "idcampo"),
        jField = programColumn(T::Union, "campo"), jMin = programColumn(T::Union, "rangemin"),
        jMax = programColumn(T::Union, "rangemax"), jNot = programColumn(T::Union, "not"),
        jLike = programColumn(T::Union, "like"), jInit = programColumn(T::Union, "init");
    // t_select
    int sPrg = programColumn(T::Select, "prg"), sTask = programColumn(T::Select, "idtask"),
        sId = programColumn(T::Select, "idcampo"), sType = programColumn(T::Select, "tipo"),
        sAlias = programColumn(T::Select, "con_nome"), sTable = programColumn(T::Select, "tabella"),
        sField = programColumn(T::Select, "campo"), sInit = programColumn(T::Select, "init"),
        sMin = programColumn(T::Select, "rangemin"), sMax = programColumn(T::Select, "rangemax"),
        sNot = programColumn(T::Select, "not"), sLike = programColumn(T::Select, "like"),
        sSql = programColumn(T::Select, "sql");
    // t_aggreg
    int aPrg = programColumn(T::Aggreg, "prg"), aTask = programColumn(T::Aggreg, "idtask"),
        aOp = programColumn(T::Aggreg, "operatore"), aField = programColumn(T::Aggreg, "campo_view"),
        aView = programColumn(T::Aggreg, "result_view"), aVar = programColumn(T::Aggreg, "result_var");
    // t_variabili_prg
    int vPrg = programColumn(T::Variabili, "prg"), vAlias = programColumn(T::Variabili, "alias"),
        vPic = programColumn(T::Variabili, "picture");
};

// Made on first use and not at program start, so it does not depend on the order in which the
// static objects of other source files are set up.
const Cols &cols()
{
    static const Cols c;
    return c;
}

using Group = std::vector<const QVariantList *>;

// Rows of a detail table grouped by view id, in the order given.
QHash<int, Group> byView(const Rows &rows, int taskCol)
{
    // The groups point into `rows`, so they hold only as long as that vector is not changed. The
    // writer gets its rows as const and keeps to this.
    QHash<int, Group> g;
    for (const QVariantList &r : rows)
        g[rowInt(r, taskCol)].push_back(&r);
    return g;
}

} // namespace

// --- writing ------------------------------------------------------------------

void appendViewFunctions(QStringList &out, const ProgramRows &rows, const WriteNames &names)
{
    // Writes one function per named view, in id order: page rows, tables with their joins, fields,
    // custom where, aggregates. The reader numbers tables, joins and fields by the order of their
    // lines, so the sorting below carries data and is not just for looks.
    const Cols &c = cols();
    const QString &P = names.program;
    // The view-models program gets no variables function and no `righe_vis` line, and its names
    // carry the prefixes `ap` and `np`.
    const bool vm = P == viewModelsProgram();
    const QString vars = programVarsView();

    // The variables are written as a view of their own with a single row. Sorting by alias keeps
    // the output the same whatever the order of the rows.
    if (!vm && !rows[T::Variabili].empty()) {
        out << QString()
            << QStringLiteral("function ") + viewDefName(P, vars) + QStringLiteral("($task_") + vars + QStringLiteral(") {")
            << QStringLiteral("\t$task_") + vars + QStringLiteral("->righe_vis = 1;");
        for (const QVariantList *r : sortedRows(rows[T::Variabili], [&](const QVariantList &x) { return orderKey(rowText(x, c.vAlias)); }))
            out << QStringLiteral("\t$task_") + vars + QStringLiteral("->definisci(") + quote(rowText(*r, c.vAlias))
                       + QStringLiteral(", ") + quote(rowText(*r, c.vPic)) + QStringLiteral(");");
        out << QStringLiteral("\t\t}");
    }

    // Grouped once here, so that each view looks its details up by id instead of scanning the
    // whole tables.
    QHash<int, Group> tables = byView(rows[T::UsaFile], c.uTask);
    QHash<int, Group> joins = byView(rows[T::Union], c.jTask);
    QHash<int, Group> fields = byView(rows[T::Select], c.sTask);
    QHash<int, Group> aggs = byView(rows[T::Aggreg], c.aTask);

    for (const QVariantList *task : sortedRows(rows[T::Task], [&](const QVariantList &x) { return rowInt(x, c.tId); })) {
        const QString V = rowText(*task, c.tName);
        // The name forms the function name and the `$task_` variable, so a view without one is
        // left out together with its details.
        if (V.isEmpty())
            continue;
        const int id = rowInt(*task, c.tId);
        const QString obj = QStringLiteral("\t$task_") + V + QStringLiteral("->");
        // PHP concatenations put before a quoted name, as in `$_q7viewalias."A"`. For other
        // programs both are null strings and add nothing. stripViewModelPrefixes removes exactly
        // these spellings, so a change here needs one there.
        const QString ap = vm ? QStringLiteral("$_q7viewalias.") : QString();
        const QString np = vm ? QStringLiteral("$task_") + V + QStringLiteral("->nome.\"_\".") : QString();
        // The four range arguments, in the order minimum, maximum, not, like. With the numbers 3,
        // 0, 0, 0 of program `p` they become `"p_exp_3()",null,null,null`. The reader's `ranges`
        // takes them in the same order.
        auto ranges = [&](const QVariantList &r, int mn, int mx, int nt, int lk) -> QString {
            return quotedExp(P, rowInt(r, mn)) + u',' + quotedExp(P, rowInt(r, mx)) + u','
                 + quotedExp(P, rowInt(r, nt)) + u',' + quotedExp(P, rowInt(r, lk));
        };

        out << QString()
            << QStringLiteral("function ") + viewDefName(P, V) + QStringLiteral("($task_") + V
                   + QStringLiteral(", $_q7viewalias = \"\") {");
        if (!vm) {
            // An expression number of 1 or more wins over the fixed row count. With 5 the line
            // assigns `p_exp_5()`, without the quotes that range arguments have.
            const int rowsExp = rowInt(*task, c.tRowsExp);
            out << obj + QStringLiteral("righe_vis = ")
                       + (rowsExp >= 1 ? expCall(P, rowsExp) : QString::number(rowInt(*task, c.tRows)))
                       + u';';
        }
        out << QString();

        // Table rows by idriga; their joins in table order.
        Group tabs = tables.value(id);
        // The sort is stable, so rows with the same idriga stay in table order.
        std::stable_sort(tabs.begin(), tabs.end(), [&](auto *a, auto *b) { return rowInt(*a, c.uRow) < rowInt(*b, c.uRow); });
        Group viewJoins = joins.value(id);
        std::stable_sort(viewJoins.begin(), viewJoins.end(), [&](auto *a, auto *b) { return rowInt(*a, c.jRow) < rowInt(*b, c.jRow); });
        // Filled from the sorted list, so each table row finds its joins in the order in which
        // they are to be numbered again on reading.
        QHash<int, Group> joinsOf;
        for (const QVariantList *j : viewJoins)
            joinsOf[rowInt(*j, c.jRow)].push_back(j);
        // Tells further down whether a field comes from a used view. When an alias occurs more
        // than once, its first row by idriga decides.
        QHash<QString, QString> kindOfAlias;
        QString lastUsedAlias;
        for (const QVariantList *t : tabs) {
            const QString kind = rowText(*t, c.uKind);
            const QString alias = rowText(*t, c.uAlias);
            if (!kindOfAlias.contains(alias))
                kindOfAlias.insert(alias, kind);
            // Ends up as the alias of the last View row, which is also what the reader assumes for
            // a `match` line without a note.
            if (kind == QLatin1String("View"))
                lastUsedAlias = alias;
        }
        for (const QVariantList *t : tabs) {
            const QString kind = rowText(*t, c.uKind);
            const QString alias = rowText(*t, c.uAlias);
            const Group js = joinsOf.value(rowInt(*t, c.uRow));
            // For alias ORD and field ID the first argument is the name ORD_ID_join_. It is
            // derived, and the reader skips it, taking alias and field from the second and third
            // arguments.
            auto joinLine = [&](const QVariantList &j, bool commented) -> QString {
                const QString field = rowText(j, c.jField);
                QString line = (commented ? QStringLiteral("\t//$task_") + V + QStringLiteral("->") : obj)
                             + QStringLiteral("unisci(") + np + quote(alias + u'_' + field + QStringLiteral("_join_"))
                             + u',' + ap + quote(alias) + u',' + quote(field) + u','
                             + ranges(j, c.jMin, c.jMax, c.jNot, c.jLike);
                // Only the commented form has this eighth argument. The reader expects 8 arguments
                // on commented joins and 7 on live ones.
                if (commented)
                    line += u',' + quotedExp(P, rowInt(j, c.jInit));
                return line + QStringLiteral(");");
            };
            if (kind == QLatin1String("Main") || kind == QLatin1String("Link")) {
                // Main and Link rows take the same five arguments and differ in the verb. Join
                // lines follow for Link rows only.
                const bool link = kind == QLatin1String("Link");
                out << obj + (link ? QStringLiteral("usa_file_link(") : QStringLiteral("usa_file("))
                           + quote(rowText(*t, c.uTable)) + u',' + ap + quote(alias) + u','
                           + prepara_expression(rowText(*t, c.uKey), P, true) + u','
                           + prepara_expression_num(rowInt(*t, c.uDb), P) + u','
                           + prepara_expression_num(rowInt(*t, c.uTab), P) + QStringLiteral(");");
                if (link) {
                    out << QString();
                    for (const QVariantList *j : js)
                        out << joinLine(*j, false);
                }
            } else if (kind == QLatin1String("View")) {
                out << obj + QStringLiteral("usa_view(") + quote(rowText(*t, c.uTable)) + u','
                           + quote(alias) + u',' + quote(rowText(*t, c.uKey)) + QStringLiteral(");");
                // The values given to the used view: kept for the tool only.
                for (const QVariantList *j : js)
                    out << joinLine(*j, true);
            }
        }
        out << QString();

        // Fields by idcampo.
        Group fs = fields.value(id);
        std::stable_sort(fs.begin(), fs.end(), [&](auto *a, auto *b) { return rowInt(*a, c.sId) < rowInt(*b, c.sId); });
        for (const QVariantList *f : fs) {
            const QString type = rowText(*f, c.sType);
            const QString alias = rowText(*f, c.sAlias);
            const QString rg = ranges(*f, c.sMin, c.sMax, c.sNot, c.sLike);
            if (type == QLatin1String("Select")) {
                const QString table = rowText(*f, c.sTable);
                // The row type is "Select" either way; the kind of the table alias picks the verb.
                // For a used view, field TOTAL of view ORDERS is named ORDERS_TOTAL, and the
                // reader takes the view name off again.
                if (kindOfAlias.value(table) == QLatin1String("View")) {
                    QString line = obj + QStringLiteral("match(") + np + quote(alias) + u',' + ap
                                 + quote(V + u'_' + rowText(*f, c.sField)) + u',' + rg + QStringLiteral(");");
                    // The line itself does not say which used view it means. A note is needed only
                    // when this is not the last one, the reader's default.
                    if (table != lastUsedAlias)
                        line += u' ' + kFromNote + commentQuote(table, true);
                    out << line;
                } else {
                    out << obj + QStringLiteral("usa(") + np + quote(alias) + u',' + ap + quote(table) + u','
                               + quote(rowText(*f, c.sField)) + u',' + rg + QStringLiteral(");");
                }
            } else if (type == QLatin1String("Calculated")) {
                out << obj + QStringLiteral("calcola(") + quote(alias) + u',' + quote(rowText(*f, c.sField)) + u','
                           + quotedExp(P, rowInt(*f, c.sInit)) + u',' + rg + QStringLiteral(");");
            } else if (type == QLatin1String("SQL")) {
                const QString sql = rowText(*f, c.sSql);
                QString formula;
                if (sql.isEmpty()) {
                    formula = quotedExp(P, rowInt(*f, c.sInit));
                } else {
                    formula = QStringLiteral("[\"CONCAT\"");
                    for (const QString &line : splitLines(sql)) {
                        // An empty line would otherwise be read as the number 0 and come out as a
                        // call of expression 0.
                        if (line.isEmpty())
                            continue;
                        if (line.startsWith(kFieldRefMark))
                            formula += QStringLiteral(",[") + quote(line.mid(1)) + u']';
                        else
                            formula += u',' + expCall(P, trimBlanks(line).toInt());
                    }
                    formula += u']';
                }
                out << obj + QStringLiteral("sql_formula(") + quote(alias) + u',' + quote(rowText(*f, c.sField)) + u','
                           + formula + u',' + rg + QStringLiteral(");");
            } else if (type == QLatin1String("Parameter")) {
                // No runtime form: kept for the tool only.
                out << QStringLiteral("\t//$task_") + V + QStringLiteral("->param(") + quote(alias) + QStringLiteral(");");
            }
        }

        // Zero, which is also what a null reads as, means that the view has no custom where.
        const int where = rowInt(*task, c.tWhere);
        if (where >= 1)
            out << obj + QStringLiteral("custom_where(\"") + expCall(P, where) + QStringLiteral("\");");

        Group ag = aggs.value(id);
        // Ordered by operator and then by field. Rows equal in both keep their table order, since
        // the sort is stable.
        std::stable_sort(ag.begin(), ag.end(), [&](auto *a, auto *b) {
            const QByteArray ka = orderKey(rowText(*a, c.aOp)), kb = orderKey(rowText(*b, c.aOp));
            if (ka != kb)
                return ka < kb;
            return orderKey(rowText(*a, c.aField)) < orderKey(rowText(*b, c.aField));
        });
        for (const QVariantList *a : ag)
            out << obj + QStringLiteral("aggregate(") + quote(rowText(*a, c.aOp)) + QStringLiteral(", ")
                       + quote(rowText(*a, c.aField)) + QStringLiteral(", ") + quote(rowText(*a, c.aView))
                       + QStringLiteral(", ") + quote(rowText(*a, c.aVar)) + QStringLiteral(");");
        out << QStringLiteral("}");
    }
}

// --- reading ------------------------------------------------------------------

namespace {

// Compares the whole verb, so `usa` does not match `usa_file`. Case is ignored, as PHP does for
// method names.
bool verbIs(QStringView verb, const char *name) { return verb.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0; }

// The value of an assignment statement "$task_V->righe_vis = <value>;".
QString assignedValue(const ScriptIndex &ix, int s)
{
    const ScriptStatement &st = ix.statements()[size_t(s)];
    // Cuts off the statement's head, then one `=` and one closing `;`: a rest of ` = 10;` gives
    // `10`. The blanks go first, because both tests look only at the outermost character.
    QStringView t = ix.statementText(s).mid(st.head.size());
    t = trimmedBlanks(t);
    if (t.startsWith(u'='))
        t = t.mid(1);
    if (t.endsWith(u';'))
        t.chop(1);
    return trimBlanks(t.toString());
}

// The note after a statement on its line: the text up to the line end.
QString trailingNote(const ScriptIndex &ix, int s)
{
    // The note lies outside the statement, so it is taken from the full text, from the statement's
    // end up to CR, LF or the end of the text. The result is empty when nothing follows.
    const ScriptStatement &st = ix.statements()[size_t(s)];
    const QString &t = ix.text();
    qsizetype b = st.offset + st.length, e = b;
    while (e < t.size() && t[e] != u'\r' && t[e] != u'\n')
        ++e;
    return trimBlanks(t.mid(b, e - b));
}

} // namespace

void readViewFunctions(const PrfIndex &prf, ProgramRows &rows)
{
    // Needs the t_task and t_report rows of the declaration script already in `rows`. It completes
    // the t_task rows in place and appends to the variable, table, join, field and aggregate rows.
    // Each view's statements are gone through three times: for page rows and where, for tables,
    // then for all that refers to tables. A fault throws midway, leaving in `rows` what was read
    // so far.
    const Cols &c = cols();
    const ScriptIndex &ix = prf.script();
    const QString &file = prf.file();
    const QString &P = prf.program();
    const QString vars = programVarsView();
    const auto &stmts = ix.statements();

    // Statements of objects that are not declared.
    {
        // Names are trimmed and lower-cased before they are compared with those of the index. The
        // variables view has no row in t_task, so it is added by hand; without that its statements
        // would be rejected as belonging to an unknown view.
        QSet<QString> declared;
        declared.insert(vars.toLower());
        for (const QVariantList &t : rows[T::Task])
            declared.insert(trimBlanks(rowText(t, c.tName)).toLower());
        for (const QString &o : prf.taskObjects())
            if (!declared.contains(o))
                throw prf.errorAt(prf.firstTaskStatement(o), QStringLiteral("Statement of an unknown view"));
        static const int rAlias = programColumn(T::Report, "alias");
        QSet<QString> protocols;
        for (const QVariantList &r : rows[T::Report])
            protocols.insert(trimBlanks(rowText(r, rAlias)).toLower());
        for (const QString &o : prf.protocolObjects())
            if (!protocols.contains(o))
                throw prf.errorAt(prf.firstProtocolStatement(o), QStringLiteral("Statement of an unknown protocol"));
    }

    // Program variables.
    {
        QSet<QString> seen;
        for (int s : prf.taskStatements(vars)) {
            // Also passes over the `righe_vis` line that the writer puts at the top of this
            // function; it holds no variable.
            if (stmts[size_t(s)].commented || !verbIs(prf.verbView(s), "definisci"))
                continue;
            const StatementArgs a(ix, file, s, 1);
            const QString alias = a.text(0);
            // Aliases are compared with case, so two that differ only in case are both accepted.
            if (seen.contains(alias))
                throw a.error(QStringLiteral("Program variable %1 is defined twice").arg(alias));
            seen.insert(alias);
            RowBuilder b(T::Variabili);
            b.text(c.vPrg, P).text(c.vAlias, alias).text(c.vPic, a.text(1));
            rows[T::Variabili].push_back(b.take());
        }
    }

    // The reference stays valid although rows are added inside the loop: they go to other tables,
    // each a vector of its own, and t_task does not grow here.
    for (QVariantList &task : rows[T::Task]) {
        const QString V = trimBlanks(rowText(task, c.tName));
        const int id = rowInt(task, c.tId);
        const std::vector<int> &list = prf.taskStatements(V);

        // Page rows and custom where.
        bool rowsDone = false, whereDone = false;
        // The first live `righe_vis` and the first live `custom_where` count; later ones are
        // ignored.
        for (int s : list) {
            if (stmts[size_t(s)].commented)
                continue;
            const QStringView verb = prf.verbView(s);
            if (!rowsDone && verbIs(verb, "righe_vis")) {
                rowsDone = true;
                const QString value = assignedValue(ix, s);
                // Only the column that fits the value is set: `p_exp_5()` puts 5 in the expression
                // column, a plain `10` puts 10 in the row count. The other column keeps what it
                // had.
                if (value.contains(QLatin1String("_exp_"), Qt::CaseInsensitive)) {
                    const auto n = callNumber(value, P);
                    if (!n)
                        throw prf.errorAt(s, QStringLiteral("'%1' is not an expression of program %2").arg(value, P));
                    task[c.tRowsExp] = *n;
                } else {
                    try {
                        task[c.tRows] = phpInt(value);
                    } catch (const ScriptError &e) {
                        // phpInt gets just the value and cannot know where it stands, so its
                        // message is thrown again with this statement attached.
                        throw prf.errorAt(s, e.message());
                    }
                }
            } else if (!whereDone && verbIs(verb, "custom_where")) {
                whereDone = true;
                const StatementArgs a(ix, file, s, 1);
                task[c.tWhere] = expressionArgument(a, 0, P);
            }
        }

        // Table rows in the order of their lines, numbered from 1.
        struct TableRow {
            QString alias;
            int idriga;
            size_t row;    // index in rows[UsaFile]
            // Joins read so far for this table; the next join takes its number from here.
            int joins = 0;
        };
        std::vector<TableRow> tabs;
        // After the loop these hold the last `usa_view` of the whole function. A `match` line uses
        // them even if it stands above that call.
        QString usedView, usedAlias;
        int idriga = 0;
        for (int s : list) {
            if (stmts[size_t(s)].commented)
                continue;
            const QStringView verb = prf.verbView(s);
            const bool main = verbIs(verb, "usa_file"), link = verbIs(verb, "usa_file_link");
            const bool view = verbIs(verb, "usa_view");
            if (!main && !link && !view)
                continue;
            RowBuilder b(T::UsaFile);
            // One count runs over all three kinds: a main table, a link and a used view get 1, 2
            // and 3. Joins refer to this number, so all tables have to be read before the first
            // join.
            b.text(c.uPrg, P).integer(c.uTask, id).integer(c.uRow, ++idriga);
            QString alias;
            if (view) {
                const StatementArgs a(ix, file, s, 3);
                alias = a.text(1);
                b.text(c.uKind, QStringLiteral("View")).text(c.uTable, a.text(0)).text(c.uAlias, alias)
                    .text(c.uKey, a.text(2));
                usedView = a.text(0);
                usedAlias = alias;
            } else {
                const StatementArgs a(ix, file, s, 5);
                alias = a.text(1);
                const QString keyRaw = a.raw(2);
                // The key is either a call of one of the program's expressions, stored as a
                // reference to its number, or text that is kept as given. The raw argument is
                // needed to recognise the call.
                const auto keyExp = callNumber(keyRaw, P);
                b.text(c.uKind, main ? QStringLiteral("Main") : QStringLiteral("Link"))
                    .text(c.uTable, a.text(0)).text(c.uAlias, alias)
                    .text(c.uKey, keyExp ? expressionRef(*keyExp) : a.text(2)).integer(c.uKeyExp, 0)
                    .integer(c.uDb, expressionArgument(a, 3, P)).integer(c.uTab, expressionArgument(a, 4, P));
            }
            tabs.push_back({alias, idriga, rows[T::UsaFile].size()});
            rows[T::UsaFile].push_back(b.take());
        }

        // Fields, joins and aggregates in the order of their lines.
        int idcampo = 0;
        QSet<QString> aliases;
        for (int s : list) {
            const bool commented = stmts[size_t(s)].commented;
            const QStringView verb = prf.verbView(s);
            const bool join = verbIs(verb, "unisci"), param = verbIs(verb, "param");
            // Comments are normally skipped, but joins to used views and parameters are written as
            // comments and have to be read back.
            if (commented && !join && !param)
                continue;
            // `first` is the index of the minimum: 2 for `match`, which has no table argument, and
            // 3 for the others.
            auto ranges = [&](RowBuilder &b, const StatementArgs &a, int first, int mn, int mx, int nt, int lk) {
                b.integer(mn, expressionArgument(a, first, P)).integer(mx, expressionArgument(a, first + 1, P))
                    .integer(nt, expressionArgument(a, first + 2, P)).integer(lk, expressionArgument(a, first + 3, P));
            };
            // Starts the row that all field kinds share. An alias may occur once per view whatever
            // the kind, and is checked before a number is used up. The caller fills in the rest
            // and appends the row.
            auto field = [&](const StatementArgs &a, const QString &alias, const char *type) {
                if (aliases.contains(alias))
                    throw a.error(QStringLiteral("Field alias %1 is used twice in view %2").arg(alias, V));
                aliases.insert(alias);
                RowBuilder b(T::Select);
                b.text(c.sPrg, P).integer(c.sTask, id).integer(c.sId, ++idcampo)
                    .text(c.sType, QString::fromLatin1(type)).text(c.sAlias, alias);
                return b;
            };
            if (join) {
                const StatementArgs a(ix, file, s, commented ? 8 : 7);
                const QString alias = a.text(1);
                // A join without a table alias is dropped without an error and uses up no number.
                if (alias.isEmpty())
                    continue;
                // The first table with this alias gets the join. The pointer stays good because
                // `tabs` is complete by now and no longer grows.
                TableRow *owner = nullptr;
                for (TableRow &t : tabs)
                    if (t.alias == alias) {
                        owner = &t;
                        break;
                    }
                if (!owner)
                    throw a.error(QStringLiteral("The join names no table %1 of view %2").arg(alias, V));
                RowBuilder b(T::Union);
                // Joins are numbered from 1 within their table: two on table row 2 and one on row
                // 3 become (2,1), (2,2) and (3,1).
                b.text(c.jPrg, P).integer(c.jTask, id).integer(c.jRow, owner->idriga)
                    .integer(c.jId, ++owner->joins).text(c.jField, a.text(2));
                ranges(b, a, 3, c.jMin, c.jMax, c.jNot, c.jLike);
                // Live joins have no such argument, and the column stays null for them.
                if (commented)
                    b.integer(c.jInit, expressionArgument(a, 7, P));
                rows[T::Union].push_back(b.take());
            } else if (verbIs(verb, "usa")) {
                const StatementArgs a(ix, file, s, 7);
                RowBuilder b = field(a, a.text(0), "Select");
                b.text(c.sTable, a.text(1)).text(c.sField, a.text(2));
                ranges(b, a, 3, c.sMin, c.sMax, c.sNot, c.sLike);
                rows[T::Select].push_back(b.take());
            } else if (verbIs(verb, "match")) {
                const StatementArgs a(ix, file, s, 6);
                RowBuilder b = field(a, a.text(0), "Select");
                QString name = a.text(1);
                // Undoes the writer's naming: ORDERS_TOTAL in view ORDERS becomes TOTAL. A name
                // without that prefix may carry the used view's name instead, and then that is
                // taken out.
                if (name.startsWith(V + u'_'))
                    name = name.mid(V.size() + 1);
                else if (!usedView.isEmpty())
                    name.remove(usedView + u'_');
                // The last used view applies unless the note after the statement names another
                // alias.
                QString table = usedAlias;
                const QString note = trailingNote(ix, s);
                if (note.startsWith(kFromNote))
                    table = commentUnquote(QStringView(note).mid(kFromNote.size()));
                b.text(c.sTable, table).text(c.sField, name);
                ranges(b, a, 2, c.sMin, c.sMax, c.sNot, c.sLike);
                rows[T::Select].push_back(b.take());
            } else if (verbIs(verb, "calcola")) {
                const StatementArgs a(ix, file, s, 7);
                RowBuilder b = field(a, a.text(0), "Calculated");
                b.text(c.sField, a.text(1)).integer(c.sInit, expressionArgument(a, 2, P));
                ranges(b, a, 3, c.sMin, c.sMax, c.sNot, c.sLike);
                rows[T::Select].push_back(b.take());
            } else if (verbIs(verb, "sql_formula")) {
                const StatementArgs a(ix, file, s, 7);
                RowBuilder b = field(a, a.text(0), "SQL");
                b.text(c.sField, a.text(1));
                const QString formula = a.raw(2);
                if (formula.startsWith(u'[')) {
                    const int close = matchingBracket(formula, 0);
                    // Takes what lies between the brackets: for `[A,B]` the closing one is at 4,
                    // so 3 characters from position 1 give `A,B`. When no closing bracket is
                    // found, all the rest is taken.
                    const QStringList items = splitArguments(QStringView(formula).mid(1, (close < 0 ? formula.size() : close) - 1));
                    QString sql;
                    // Starts at 1 because item 0 is the function name, which the writer puts back
                    // itself.
                    for (int i = 1; i < items.size(); ++i) {
                        const QString &item = items[i];
                        if (item.startsWith(u'[')) {
                            const int ic = matchingBracket(item, 0);
                            sql += QString(kFieldRefMark) + unquote(QStringView(item).mid(1, (ic < 0 ? item.size() : ic) - 1));
                        } else {
                            // Outside brackets only calls of this program's expressions are
                            // accepted. Each is kept as its bare number, which the writer turns
                            // into a call again.
                            const auto n = callNumber(item, P);
                            if (!n)
                                throw a.error(QStringLiteral("'%1' is not an expression of program %2").arg(item, P));
                            sql += QString::number(*n);
                        }
                        sql += QStringLiteral("\r\n");
                    }
                    // For an array `init` holds the number of items after the function name, not
                    // an expression: two parts give 2. The lower bound covers an empty list. With
                    // no parts the SQL text is empty and the 0 is written back as `null`.
                    b.text(c.sSql, sql).integer(c.sInit, int(std::max<qsizetype>(0, items.size() - 1)));
                } else {
                    b.integer(c.sInit, expressionArgument(a, 2, P));
                }
                ranges(b, a, 3, c.sMin, c.sMax, c.sNot, c.sLike);
                rows[T::Select].push_back(b.take());
            } else if (param) {
                const StatementArgs a(ix, file, s, 1);
                RowBuilder b = field(a, a.text(0), "Parameter");
                rows[T::Select].push_back(b.take());
            } else if (verbIs(verb, "aggregate")) {
                const StatementArgs a(ix, file, s, 4);
                // Uses up a field number without storing it, so the numbers of later fields depend
                // on this line.
                ++idcampo;
                RowBuilder b(T::Aggreg);
                b.text(c.aPrg, P).integer(c.aTask, id).text(c.aOp, a.text(0)).text(c.aField, a.text(1))
                    .text(c.aView, a.text(2)).text(c.aVar, a.text(3));
                rows[T::Aggreg].push_back(b.take());
            }
        }
    }
}

// Takes out the prefixes that appendViewFunctions adds for the view-models program, so that
// `$_q7viewalias."A"` becomes `"A"`. The expressions are compiled once and kept.
QString stripViewModelPrefixes(const QString &text)
{
    // The lookbehind leaves a `$` after a backslash alone, since PHP takes that as a plain
    // character in a double-quoted string.
    static const QRegularExpression alias(QStringLiteral("(?<!\\\\)\\$_q7viewalias\\."));
    // The part after `$task_` may be any view name: letters, digits, underscore and characters
    // from 0x80 up, as PHP allows them in variable names.
    static const QRegularExpression name(
        QStringLiteral("(?<!\\\\)\\$task_[A-Za-z0-9_\\x{80}-\\x{FFFF}]+->nome\\.\"_\"\\."));
    QString t = text;
    t.remove(alias);
    t.remove(name);
    return t;
}

} // namespace kv::progscript
