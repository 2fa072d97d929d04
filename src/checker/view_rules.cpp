// The views: per view its own row, then each table row followed by its
// joins, then its fields, then its aggregations.
#include "checker/rule_steps.h"

#include "checker/rule_support.h"
#include "platform/text.h"
#include "repository/tables/dm_form.h"

#include <QSet>

namespace kv {

namespace {

// The placeholder for the view's name in the message texts. Each Placeholders list below starts
// with it, so a message may use it anywhere.
const QString kView = QStringLiteral("<view>");

// Handed to each applyRules call here as its css test. It answers false for every text, which fits
// because the rules below are only of the Action and Expression kinds.
const auto noCss = [](const QString &) { return false; };

// One pass over all views. The constructor groups the child tables by view once, so that view()
// can look up its rows instead of scanning each table again; view() then calls joins(), fields()
// and aggregations(), and all of them append to the one list out. The order of the findings is
// therefore the order of the walk. It holds references to the CheckRun and its dm, so both must
// outlive the walk.
struct ViewWalk {
    const CheckRun &run;
    const Tdm_form &dm;
    QSet<QString> models;   // view-model names in lower case
    // Row numbers grouped by parent key. A key without rows yields an empty vector from value(),
    // so a view without tables, fields or aggregations simply skips that loop.
    QHash<QString, std::vector<int>> tablesOf, joinsOf, fieldsOf, aggregationsOf;
    Findings out;

    explicit ViewWalk(const CheckRun &run) : run(run), dm(run.dm)
    {
        // Names are stored in lower case because the lookup in view() lowers the table name as
        // well; both sides must keep doing so, or a name that differs only in case would be
        // reported.
        for (const QString &m : run.viewModels)
            models.insert(m.toLower());
        tablesOf = rowsByKey(*dm.t_usa_file, {"idtask"});
        // Joins hang on a table row within a view, so they need both columns as key; joins()
        // rebuilds it with a bar between the parts.
        joinsOf = rowsByKey(*dm.t_union, {"idtask", "idrigatab"});
        fieldsOf = rowsByKey(*dm.t_select, {"idtask"});
        aggregationsOf = rowsByKey(*dm.t_aggreg, {"idtask"});
    }

    // Checks one row of t_task and everything below it. The target text grows on the way down,
    // from "view X" to "view X table 3" to "view X table 3 join F", so that each finding says
    // where it belongs.
    void view(int row)
    {
        const Table &task = *dm.t_task;
        const QString id = ColumnRead(task, "id").text(row);
        const QString name = ColumnRead(task, "nome").text(row);
        const QString target = QStringLiteral("view ") + name;
        applyRules(task, row,
                   {{"recordprefix", RuleTest::Action, false, "The record prefix action does not exist in view <view>"},
                    {"recordsufix", RuleTest::Action, false, "The record suffix action does not exist in view <view>"}},
                   run, noCss, {{kView, name}}, target, out);

        const Table &ut = *dm.t_usa_file;
        const ColumnRead tipo(ut, "tipo"), alias(ut, "con_nome"), tabella(ut, "tabella"), chiave(ut, "chiave"),
            idriga(ut, "idriga");
        const std::vector<int> tables = tablesOf.value(id);
        // Counts Main and View rows together, since either one can be the single leading table.
        // Main, Link, Link ends at 1 and passes; Main followed by View reaches 2 and is reported
        // at the View row.
        int mainCount = 0;
        for (int t : tables) {
            const QString kind = tipo.text(t), table = tabella.text(t);
            const Placeholders v{{kView, name}, {QStringLiteral("<con_nome>"), alias.text(t)},
                                 {QStringLiteral("<tabella>"), table}};
            const QString tableTarget = target + QStringLiteral(" table ") + idriga.text(t);
            // Captures v and tableTarget by reference. Both are made anew for each table row, so
            // the lambda must not outlive the loop body.
            const auto add = [&](const char *m) { out.push_back({fillMessage(m, v), tableTarget}); };
            // Only these two kinds name a database table. For the kind View the same column names
            // a view model, so the table and index checks are left out and the model list is asked
            // instead.
            const bool mainOrLink = isOneOf(kind, {"Main", "Link"});
            if (!isOneOf(kind, {"Main", "Link", "View"}))
                add("Unknown level in view \"<view>\" for table \"<con_nome>\"");
            if (isOneOf(kind, {"Main", "View"}))
                ++mainCount;
            if (mainCount > 1)
                add("Only one Main/View table is allowed in view \"<view>\"");
            if (mainOrLink && run.refs.errtabella(table))
                add("Table \"<tabella>\" in view \"<view>\" does not exist");
            // An empty key chooses no index (the editors and the scripts
            // leave it empty for reading in the table's own order).
            const QString key = chiave.text(t);
            if (mainOrLink && !key.isEmpty() && run.refs.errchiave(table, key))
                add("Index does not exist for table \"<tabella>\" in view \"<view>\"");
            if (kind == QLatin1String("View") && !models.contains(table.toLower()))
                add("View <tabella> does not exist in view <view>");
            applyRules(ut, t,
                       {{"dbname_exp", RuleTest::Expression, false,
                         "View: <view>. Dbname expression not found on table <tabella>"},
                        {"tablename_exp", RuleTest::Expression, false,
                         "View: <view>. Tablename expression not found on table <tabella>"}},
                       run, noCss, v, tableTarget, out);
            // Called inside the table loop, so the findings of a table's joins follow that table's
            // own findings directly.
            joins(id, idriga.text(t), table, name, tableTarget);
        }
        // Gets the table rows already looked up, because a Select field names its table by the
        // alias given there.
        fields(id, name, target, tables);
        aggregations(id, name, target);
    }

    // Checks the joins of one table row. The field is looked up in the table of the parent row,
    // and the four range columns are checked as expressions.
    void joins(const QString &viewId, const QString &tableRow, const QString &table, const QString &name,
               const QString &tableTarget)
    {
        const Table &un = *dm.t_union;
        const ColumnRead campo(un, "campo");
        // The key must have the form used for joinsOf: view 12 with table row 3 is looked up as
        // "12|3".
        for (int j : joinsOf.value(viewId + QLatin1Char('|') + tableRow)) {
            const QString field = campo.text(j);
            const Placeholders v{{kView, name}, {QStringLiteral("<tabella>"), table}, {QStringLiteral("<campo>"), field}};
            const QString target = tableTarget + QStringLiteral(" join ") + field;
            if (run.refs.errcampo(table, field))
                out.push_back({fillMessage("Field <campo> does not exist in Join <tabella> - view:<view>", v), target});
            applyRules(un, j,
                       {{"rangemin", RuleTest::Expression, false,
                         "RangeMin Expression <value> not found in Join <tabella> - view:<view>"},
                        {"rangemax", RuleTest::Expression, false,
                         "RangeMax Expression <value> not found in Join <tabella> - view:<view>"},
                        {"not", RuleTest::Expression, false,
                         "RangeNot Expression <value> not found in Join <tabella> - view:<view>"},
                        {"like", RuleTest::Expression, false,
                         "RangeLike Expression <value> not found in Join <tabella> - view:<view>"}},
                       run, noCss, v, target, out);
        }
    }

    // Checks the fields of a view by kind: Select against the view's tables, Calculated against
    // its definition expression, SQL against its formula text or, without one, its definition
    // expression. The range columns are checked whatever the kind is.
    void fields(const QString &viewId, const QString &name, const QString &viewTarget, const std::vector<int> &tables)
    {
        const Table &ut = *dm.t_usa_file;
        const ColumnRead tAlias(ut, "con_nome"), tTipo(ut, "tipo"), tTabella(ut, "tabella");
        const Table &sel = *dm.t_select;
        const ColumnRead idcampo(sel, "idcampo"), tipo(sel, "tipo"), alias(sel, "con_nome"), tabella(sel, "tabella"),
            campo(sel, "campo"), init(sel, "init"), sql(sel, "sql");
        const std::vector<int> rows = fieldsOf.value(viewId);
        // All aliases are gathered before any row is checked, so an SQL formula may refer to a
        // field that stands further down in the view.
        QSet<QString> aliases;
        for (int f : rows)
            aliases.insert(alias.text(f));

        for (int f : rows) {
            const QString kind = tipo.text(f);
            // Not const, unlike the other lists, because the SQL branch appends <line> and
            // rewrites it for each line of the formula.
            Placeholders v{{kView, name},
                           {QStringLiteral("<idcampo>"), idcampo.text(f)},
                           {QStringLiteral("<con_nome>"), alias.text(f)},
                           {QStringLiteral("<tipo>"), kind},
                           {QStringLiteral("<init>"), init.text(f)}};
            const QString target = viewTarget + QStringLiteral(" field ") + idcampo.text(f);
            // Takes v by reference, so it fills the message with the values v has at the moment of
            // the call. The <line> messages below depend on this.
            const auto add = [&](const char *m) { out.push_back({fillMessage(m, v), target}); };
            if (!isOneOf(kind, {"Select", "Calculated", "SQL"}))
                add("Missing select row type in view \"<view>\", line <idcampo>");
            if (kind == QLatin1String("Select")) {
                // Stays -1 when no table row of the view has the alias the field names. The first
                // match wins if two rows share an alias.
                int tableRow = -1;
                for (int t : tables)
                    if (tAlias.text(t) == tabella.text(f)) {
                        tableRow = t;
                        break;
                    }
                if (tableRow < 0)
                    add("Check table in select: view \"<view>\" row <idcampo>");
                else if (tTipo.text(tableRow) != QLatin1String("View")
                         && run.refs.errcampo(tTabella.text(tableRow), campo.text(f)))
                    add("Check field in select: Row <idcampo> View:<view>");
            }
            const bool calculated = kind == QLatin1String("Calculated");
            if ((calculated || kind == QLatin1String("SQL")) && run.refs.errmodello(campo.text(f)))
                add("Check data model in <tipo> field: view \"<view>\" row <idcampo>");
            const QString definition = init.text(f);
            // "0" counts as no definition, just like an empty text. A Calculated field then gets
            // the "Missing definition" message instead of a failed lookup of expression 0.
            const bool noDefinition = definition.isEmpty() || definition == QLatin1String("0");
            if (calculated) {
                if (noDefinition)
                    add("Missing definition expression for formula \"<con_nome>\" in view \"<view>\" row <idcampo>");
                else if (run.refs.errexp(definition, false))
                    add("Expression <init> not found for definition of formula \"<con_nome>\" in view \"<view>\" row "
                        "<idcampo>");
            } else if (kind == QLatin1String("SQL")) {
                const QString formula = sql.text(f);
                // A formula text takes precedence: init is looked at for an SQL field only when
                // the text is empty, and an empty text with no definition is not reported.
                if (formula.isEmpty()) {
                    if (!noDefinition && run.refs.errexp(definition, true))
                        add("Expression <init> not found in definition of SQL-formula \"<con_nome>\" in view "
                            "\"<view>\" row <idcampo>");
                } else {
                    // Appended last and nothing is added after it, so v.back() is the <line> entry
                    // throughout the loop.
                    v.emplace_back(QStringLiteral("<line>"), QString());
                    for (const QString &line : textLines(formula)) {
                        if (line.startsWith(kFieldRefMark)) {
                            // Drops the first character and keeps at most 200 of the rest. The
                            // alias must match exactly, including its case.
                            v.back().second = line.mid(1, 200);
                            if (!aliases.contains(v.back().second))
                                add("Field \"<line>\" not found in definition of SQL-formula \"<con_nome>\" in view "
                                    "\"<view>\" row <idcampo>");
                        } else if (run.refs.errexp(line, true)) {
                            // Set before add(), which reads v; otherwise the message would show
                            // the text of an earlier field reference.
                            v.back().second = line;
                            add("Expression <line> not found in definition of SQL-formula \"<con_nome>\" in view "
                                "\"<view>\" row <idcampo>");
                        }
                    }
                }
            }
            applyRules(sel, f,
                       {{"rangemin", RuleTest::Expression, false,
                         "Range Minimum expression <value> not found for field \"<con_nome>\" in view \"<view>\" row "
                         "<idcampo>"},
                        {"rangemax", RuleTest::Expression, false,
                         "Range Maximum expression <value> not found for field \"<con_nome>\" in view \"<view>\" row "
                         "<idcampo>"},
                        {"not", RuleTest::Expression, false,
                         "Range Not expression <value> not found for field \"<con_nome>\" in view \"<view>\" row "
                         "<idcampo>"},
                        {"like", RuleTest::Expression, false,
                         "Range Like expression <value> not found for field \"<con_nome>\" in view \"<view>\" row "
                         "<idcampo>"}},
                       run, noCss, v, target, out);
        }
    }

    // Checks that each aggregation has a known function, works on an alias among this view's
    // fields and puts its result in a program variable. The three checks are independent, so one
    // row can give three findings.
    void aggregations(const QString &viewId, const QString &name, const QString &viewTarget)
    {
        const Table &ag = *dm.t_aggreg;
        const ColumnRead op(ag, "operatore"), field(ag, "campo_view"), result(ag, "result_var");
        QSet<QString> aliases;
        const ColumnRead alias(*dm.t_select, "con_nome");
        // Uses the same grouping as fields(). A view without fields leaves the set empty, and then
        // each of its aggregations is reported for its field.
        for (int f : fieldsOf.value(viewId))
            aliases.insert(alias.text(f));
        for (int a : aggregationsOf.value(viewId)) {
            const Placeholders v{{kView, name},
                                 {QStringLiteral("<operatore>"), op.text(a)},
                                 {QStringLiteral("<campo_view>"), field.text(a)},
                                 {QStringLiteral("<result_var>"), result.text(a)}};
            const QString target = viewTarget + QStringLiteral(" aggregation ") + op.text(a) + QLatin1Char(' ')
                                   + field.text(a);
            const auto add = [&](const char *m) { out.push_back({fillMessage(m, v), target}); };
            if (!isOneOf(op.text(a), {"SUM", "MAX", "MIN", "AVG"}))
                add("Incorrect aggregate function: <operatore> - View:<view>");
            if (!aliases.contains(field.text(a)))
                add("Aggregate function: Field <campo_view> does not exists. View:<view>");
            if (!run.refs.hasProgramVariable(result.text(a)))
                add("Aggregate function: Result var <result_var> does not exists. View:<view>");
        }
    }
};

} // namespace

// Walks the rows of t_task in table order with one ViewWalk, so the indexes are built once for all
// views.
Findings check_view(const CheckRun &run)
{
    ViewWalk walk(run);
    for (int r : run.dm.t_task->allRowsInOrder())
        walk.view(r);
    // out is a member of walk and not a local variable, so it would be copied without the explicit
    // move.
    return std::move(walk.out);
}

} // namespace kv
