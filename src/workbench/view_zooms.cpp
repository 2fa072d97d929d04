/*
 * Answers a Zoom on a grid cell: the column decides which dialog or chooser call supplies the
 * value, and the answer is written into the current row. Each zoom first drops columns it does not
 * handle, then asks tableHeld, so a refusal message appears just for a column that could be
 * zoomed. Index and field dialogs work on the current row of t_tabelle, which is why the code
 * locates the table before opening them. A single answer leaves the row in edit for the caller to
 * post, while several selected fields are posted row by row. The plain rules at the end depend on
 * their arguments alone.
 */
#include "workbench/view_zooms.h"

#include "platform/file_util.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "platform/text.h"
#include "repository/seams/chooser.h"
#include "repository/seams/project_context.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/rules_common.h"
#include "repository/text/script_text.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace kv {

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

// The columns that hold expression numbers in both the join grid and the fields grid. Zoom, join
// column visibility and the previews all test this list, so a change here reaches all of them.
const QStringList kRangeColumns = {S("rangemin"), S("rangemax"), S("not"), S("like")};

// An expression cell's number: 0 for an empty cell; false (message shown)
// for a text that is no number.
bool cellNumber(const QString &text, int *number)
{
    const QString t = text.trimmed();
    *number = 0;
    if (t.isEmpty())
        return true;
    // The whole text must be a number within int: " 12 " gives 12, while "12a" and "3000000000"
    // both fail with the message and leave 0.
    bool ok = false;
    *number = t.toInt(&ok);
    if (!ok)
        prompter().error(QStringLiteral("'%1' is not an expression number.").arg(t));
    return ok;
}

} // namespace

ViewZooms::ViewZooms(Tdm_form &dm, Chooser &chooser, const ProjectContext &context, ViewZoomDialogs dialogs)
    : dm_(dm), chooser_(chooser), context_(context), dialogs_(std::move(dialogs))
{
}

bool tableHeld(Table &t)
{
    if (!t.isReadOnly())
        return true;
    // The table's own refusal carries the message of the program's state.
    try {
        t.edit();
    } catch (const Error &e) {
        prompter().error(e.text());
    }
    // Reached whether or not edit() threw, so a read-only table is refused either way.
    return false;
}

QString ViewZooms::proposeTableAlias(const QString &name) const
{
    Table &t = *dm_.t_usa_file;
    const std::vector<int> rows = rules::rowsLikeCurrent(t, {S("prg"), S("idtask")});
    const int c = t.col(S("con_nome"));
    QSet<QString> used;
    // The current row is left out, so its own alias does not count as taken when a name is
    // proposed for it again.
    for (int r : rows)
        if (r != t.currentPhysicalRow())
            used.insert(t.rowValue(r, c).toString());
    QString candidate = name;
    // With "orders" and "orders1" in use, "orders" gives "orders2". The number is put after the
    // original name, not after the last candidate, and the comparison is case-sensitive.
    for (int i = 1; used.contains(candidate); ++i)
        candidate = name + QString::number(i);
    return candidate;
}

bool zoomExpressionCell(Chooser &chooser, Table &t, const QString &column)
{
    int n = 0;
    if (!cellNumber(t.text(column), &n))
        return false;
    const int chosen = chooser.call_scelta_exp(n);
    // 0 stands for no choice, so this zoom can replace a number but not clear the cell.
    if (chosen == 0)
        return false;
    // Edit starts after the choice is made; a cancelled selection therefore does not put the row
    // in edit.
    t.edit();
    t.setValue(column, chosen);
    return true;
}

// ---- tables grid ---------------------------------------------------------------

bool ViewZooms::chooseTableOfRow()
{
    Table &t = *dm_.t_usa_file;
    const QString current = t.text(S("tabella"));
    QString chosen;
    if (t.text(S("tipo")) == QLatin1String("View"))
        chosen = dialogs_.viewModel ? dialogs_.viewModel(S("elenco_view"), current) : QString();
    else
        chosen = dialogs_.table ? dialogs_.table(current) : QString();
    if (chosen.isEmpty())
        return false;
    t.edit();
    t.setValue(S("tabella"), chosen);
    // A key already in the row is kept; just an empty one is filled with the chosen table's
    // primary key.
    if (t.text(S("chiave")).isEmpty()) {
        const QString key =
            dm_.t_tabelle->lookup({S("Nome")}, {chosen}, S("chiaveprimaria")).toString();
        t.setValue(S("chiave"), key);
    }
    // An alias already set is kept too: rows of t_select refer to a table row by this alias.
    if (t.text(S("con_nome")).isEmpty())
        t.setValue(S("con_nome"), proposeTableAlias(chosen));
    return true;
}

bool ViewZooms::chooseKey()
{
    Table &t = *dm_.t_usa_file;
    ViewZoomDialogs::IndexRequest request;
    const QString key = t.text(S("chiave"));
    // The column holds either an index name or an expression reference such as "[q7exp_12]". The
    // request carries just one of them, and the prefix decides which.
    if (key.startsWith(QLatin1String("[q7exp_")))
        request.expression = decodifica_expression_num(key, QString());
    else
        request.key = key;
    const QString table = t.text(S("tabella"));
    if (t.text(S("tipo")) == QLatin1String("View")) {
        // The table the view model declares; none leaves the current table.
        const QString views = dm_.t_applicazione->isEmpty() ? QString() : dm_.t_applicazione->text(S("views"));
        // A name that isSafeName refuses is never joined to a folder; the index dialog then opens
        // on the table that is already current.
        if (isSafeName(views)) {
            // The private folder wins over the shared one. Folder and name are joined without a
            // separator, so the folder text has to end with its own.
            QString path = context_.privateDir() + views;
            if (!QFileInfo::exists(path))
                path = context_.sharedDir() + views;
            try {
                // On a View row, tabella names a view and not a table, so the table whose indexes
                // are offered has to be read from the script.
                const QString declared = viewModelTableOf(decodeAnsi(readFileBytes(path)), table);
                if (!declared.isEmpty())
                    dm_.t_tabelle->locate({S("Nome")}, {declared});
            } catch (const FileError &) {
                // No view-model script: the dialog opens on the current table.
            }
        }
    } else {
        request.nonUnique = t.text(S("tipo")) == QLatin1String("Main");
        dm_.t_tabelle->locate({S("Nome")}, {table});
    }
    if (!dialogs_.index)
        return false;
    const ViewZoomDialogs::IndexChoice choice = dialogs_.index(request);
    if (!choice.ok)
        return false;
    const QString expr = choice.expression.trimmed();
    // A filled expression wins over the index: "12" is stored as "[q7exp_12]", the form recognised
    // above on the next zoom. If both are empty, an accepted dialog clears the key.
    const QString value = expr.isEmpty() ? choice.index : QStringLiteral("[q7exp_") + expr + QLatin1Char(']');
    t.edit();
    t.setValue(S("chiave"), value);
    return true;
}

bool ViewZooms::zoomTables(const QString &column)
{
    Table &t = *dm_.t_usa_file;
    if (column == QLatin1String("tabella") || column == QLatin1String("chiave")
        || column == QLatin1String("dbname_exp") || column == QLatin1String("tablename_exp")) {
        if (!tableHeld(t))
            return false;
    } else {
        return false;
    }
    if (column == QLatin1String("tabella"))
        return chooseTableOfRow();
    if (column == QLatin1String("chiave"))
        return chooseKey();
    return zoomExpressionCell(chooser_, t, column);
}

bool ViewZooms::fillFields(Table &t, const std::function<void(const QString &field)> &fillNewRow)
{
    const QStringList fields = dialogs_.fields ? dialogs_.fields() : QStringList();
    if (fields.isEmpty())
        return false;
    // A single field replaces campo in the current row and leaves its other columns alone; the row
    // stays in edit.
    if (fields.size() == 1) {
        t.edit();
        t.setValue(S("campo"), fields.front());
        return true;
    }
    // Several fields: the pending edit gives way to one new row per field.
    t.cancel();
    // Each row is posted before the next is appended, so the new rows are made in the order of
    // selection. fillNewRow has to set every column the caller wants in a row, since nothing else
    // is set here.
    for (const QString &f : fields) {
        t.append();
        fillNewRow(f);
        t.post();
    }
    return true;
}

// ---- join grid ------------------------------------------------------------------

bool ViewZooms::enterJoins()
{
    Table &tables = *dm_.t_usa_file;
    if (tables.text(S("tipo")) == QLatin1String("Main")) {
        prompter().inform(QStringLiteral("Only from Link or View!"));
        return false;
    }
    // Makes the row's table current in t_tabelle, where the field selection of the join grid looks
    // for its fields.
    dm_.t_tabelle->locate({S("Nome")}, {tables.text(S("tabella"))});
    return true;
}

bool ViewZooms::zoomJoins(const QString &column)
{
    Table &t = *dm_.t_union;
    Table &tables = *dm_.t_usa_file;
    const bool expr = kRangeColumns.contains(column) || column == QLatin1String("init");
    if (!expr && column != QLatin1String("campo"))
        return false;
    if (!tableHeld(t))
        return false;
    if (expr)
        return zoomExpressionCell(chooser_, t, column);
    // A View row takes one parameter from the view model's list instead of table fields, so it
    // never makes several rows.
    if (tables.text(S("tipo")) == QLatin1String("View")) {
        const QString chosen =
            dialogs_.viewModel ? dialogs_.viewModel(S("parametri"), tables.text(S("tabella"))) : QString();
        if (chosen.isEmpty())
            return false;
        t.edit();
        t.setValue(S("campo"), chosen);
        return true;
    }
    // Located again although enterJoins did so, because another zoom may have moved t_tabelle
    // since then.
    dm_.t_tabelle->locate({S("Nome")}, {tables.text(S("tabella"))});
    return fillFields(t, [&t](const QString &f) { t.setValue(S("campo"), f); });
}

// ---- fields grid ----------------------------------------------------------------

bool ViewZooms::chooseSelectFields()
{
    Table &t = *dm_.t_select;
    const QString alias = t.text(S("tabella"));
    // The fields row stores the alias of a table row, not the table's name. Program, view and
    // alias together find that row, which gives the kind and the real table.
    const QVariantList viewKey = {dm_.t_task->value(S("prg")), dm_.t_task->value(S("id")), alias};
    const QStringList keyCols = {S("prg"), S("idtask"), S("con_nome")};
    const QString kind = dm_.t_usa_file->lookup(keyCols, viewKey, S("tipo")).toString();
    const QString table = dm_.t_usa_file->lookup(keyCols, viewKey, S("tabella")).toString();
    if (kind == QLatin1String("View")) {
        const QString chosen = dialogs_.viewModel ? dialogs_.viewModel(QString(), table) : QString();
        if (chosen.isEmpty())
            return false;
        t.edit();
        t.setValue(S("campo"), chosen);
        return true;
    }
    // Puts the field dialog on the row's present field; t_campi is searched only once the table
    // has been found.
    if (dm_.t_tabelle->locate({S("Nome")}, {table}))
        dm_.t_campi->locate({S("nomecampo")}, {t.text(S("campo"))});
    // alias was read before the rows are appended; reading tabella inside the function would give
    // the new row's own value.
    return fillFields(t, [&](const QString &f) {
        t.setValue(S("tabella"), alias);
        t.setValue(S("campo"), f);
        t.setValue(S("tipo"), S("Select"));
        t.setValue(S("con_nome"), dm_.proposeSelectAlias(f));
    });
}

bool ViewZooms::zoomFields(const QString &column)
{
    Table &t = *dm_.t_select;
    const QString type = t.text(S("tipo"));
    const bool expr = kRangeColumns.contains(column) || column == QLatin1String("init");
    if (!expr && column != QLatin1String("tabella") && column != QLatin1String("campo"))
        return false;
    if (!tableHeld(t))
        return false;
    if (column == QLatin1String("tabella")) {
        const QString alias = dialogs_.viewTable ? dialogs_.viewTable() : QString();
        if (alias.isEmpty())
            return false;
        t.edit();
        t.setValue(S("tabella"), alias);
        return true;
    }
    if (column == QLatin1String("campo")) {
        // Select rows take their field from a table of the view, while other types take a model.
        // For a model, choosing the current one again counts as nothing written.
        if (type == QLatin1String("Select"))
            return chooseSelectFields();
        const QString current = t.text(S("campo"));
        const QString chosen = chooser_.call_scelta_modello(current);
        if (chosen.isEmpty() || chosen == current)
            return false;
        t.edit();
        t.setValue(S("campo"), chosen);
        return true;
    }
    // From here on the column holds an expression or a formula. Pending edits are posted before
    // the dialog opens, so they stay stored even when the zoom returns false.
    t.post();
    if (column == QLatin1String("init") && type == QLatin1String("SQL"))
        return dialogs_.sqlFormula && dialogs_.sqlFormula();
    // Remembers the row so that a cancelled selection returns to it, provided the bookmark is
    // still valid.
    const Table::Bookmark row = t.bookmark();
    const bool written = zoomExpressionCell(chooser_, t, column);
    if (!written && t.bookmarkValid(row))
        t.gotoBookmark(row);
    return written;
}

// ---- aggregates grid ------------------------------------------------------------

bool ViewZooms::zoomAggregates(const QString &column)
{
    Table &t = *dm_.t_aggreg;
    const bool onField = column == QLatin1String("campo_view");
    if (!onField && column != QLatin1String("result_var"))
        return false;
    if (!tableHeld(t))
        return false;
    FieldChoiceRequest request;
    request.sessionVars = false;
    request.parameters = false;
    request.programVars = !onField;
    request.viewFields = onField;
    // campo_view offers fields of this view alone, so the filter is the view's name; result_var
    // offers program variables and needs no filter.
    if (onField)
        request.viewFilter = dm_.t_task->text(S("nome"));
    request.value = t.text(column);
    const FieldChoice choice = chooser_.call_scelta_campoprg(request);
    if (!choice.ok || choice.itemField.isEmpty())
        return false;
    t.edit();
    t.setValue(column, choice.itemField);
    // A result variable is stored as a pair of field and view, so both columns must change
    // together.
    if (!onField)
        t.setValue(S("result_view"), choice.itemView);
    return true;
}

// ---- plain rules ----------------------------------------------------------------

QString viewModelTableOf(const QString &script, const QString &view)
{
    // The capture is lazy and ends at the first ");", and the dot does not cross a line break, so
    // the call's arguments must stand on one line. For view "orders",
    // task_orders->usa_file("customers", 1); captures "customers", 1 and yields customers.
    const QRegularExpression re(QStringLiteral("task_") + QRegularExpression::escape(view)
                                + QStringLiteral("->usa_file\\((.*?)\\);"));
    const QRegularExpressionMatch m = re.match(script);
    if (!m.hasMatch())
        return {};
    QString first = m.captured(1).section(QLatin1Char(','), 0, 0).trimmed();
    // Quotes are removed only as a matching pair; the size check keeps a lone quote character from
    // being taken for both ends.
    if (first.size() >= 2 && (first.front() == u'"' || first.front() == u'\'') && first.back() == first.front())
        first = first.mid(1, first.size() - 2);
    return first;
}

QString fieldsColumnSkip(const QString &type, const QString &entered, const QString &previous)
{
    // The previous column tells the direction: arriving at "init" from "rangemin" means moving
    // back, and any other origin counts as moving forward.
    if (type == QLatin1String("Select") && entered == QLatin1String("init"))
        return previous == QLatin1String("rangemin") ? S("con_nome") : S("rangemin");
    if ((type == QLatin1String("Calculated") || type == QLatin1String("SQL")) && entered == QLatin1String("tabella"))
        return previous == QLatin1String("campo") ? S("tipo") : S("campo");
    return entered;
}

bool joinColumnVisible(const QString &kind, const QString &column)
{
    if (kRangeColumns.contains(column))
        return kind == QLatin1String("Link");
    if (column == QLatin1String("init"))
        return kind == QLatin1String("View");
    return true;
}

bool joinGridVisible(const QString &kind) { return kind == QLatin1String("Link"); }

int fieldsPreviewExpression(const QString &type, const QString &column, const QString &value)
{
    // Text that is no number converts to 0, so it hides the preview just as an empty cell or a
    // negative number does.
    const int n = value.trimmed().toInt();
    if (n <= 0)
        return 0;
    // On an SQL row "init" holds a formula, so even "5" there is not taken for an expression
    // number.
    if (kRangeColumns.contains(column) || (column == QLatin1String("init") && type != QLatin1String("SQL")))
        return n;
    return 0;
}

int joinsPreviewExpression(const QString &column, const QString &value)
{
    const int n = value.trimmed().toInt();
    if (n > 0 && (kRangeColumns.contains(column) || column == QLatin1String("init")))
        return n;
    return 0;
}

QStringList viewTableKinds() { return {S("Main"), S("Link"), S("View")}; }

QString selectTypeShown(const QString &stored)
{
    return stored == QLatin1String("Calculated") ? S("Formula") : stored;
}

// The inverse of selectTypeShown: "Calculated" is shown as "Formula" and stored as "Calculated"
// again, while other types pass through both unchanged. The two must be changed together.
QString selectTypeStored(const QString &shown)
{
    return shown == QLatin1String("Formula") ? S("Calculated") : shown;
}

} // namespace kv
