/*
 * Builds the lists a field chooser offers and turns a chosen entry into script text or into the
 * arguments of a data-type lookup. selectorItems gathers rows from the repository tables into
 * SelectorItem values, whose source or view fieldItemView later picks for both the result text and
 * the preselection. The info functions pair fixed option lists with functions that take a position
 * in them, so the order of those lists is part of the contract. Tables are read through Rows,
 * which addresses rows by number; copyExpressions is the one function here that writes to a table.
 */
#include "repository/choosers/selector_items.h"

#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "repository/text/script_text.h"

#include <QHash>

namespace kv {

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

// Reads the stored rows of a table in its order, without moving it.
struct Rows {
    // Held by reference, so the table must outlive this object. The row numbers are taken once at
    // construction, and rows added later are not seen.
    const Table &t;
    std::vector<int> rows;
    explicit Rows(const Table &table) : t(table), rows(table.allRowsInOrder()) {}
    QString text(int row, const char *column) const
    {
        return t.rowValue(row, t.col(S(column))).toString();
    }
    int number(int row, const char *column) const
    {
        return t.rowValue(row, t.col(S(column))).toInt();
    }
};

// The first row whose column holds value; -1 when none.
int findRow(const Rows &r, const char *column, const QString &value)
{
    // The column is resolved once, before the loop. With duplicate values the first row in table
    // order wins.
    const int c = r.t.col(S(column));
    for (int row : r.rows)
        if (r.t.rowValue(row, c).toString() == value)
            return row;
    return -1;
}

// id -> nome of the loaded program's views.
QHash<int, QString> viewNames(const Tdm_form &dm, const QString &program)
{
    // If two rows of the program share an id, the later name replaces the earlier one.
    QHash<int, QString> out;
    const Rows tasks(*dm.t_task);
    for (int row : tasks.rows)
        if (tasks.text(row, "prg") == program)
            out.insert(tasks.number(row, "id"), tasks.text(row, "nome"));
    return out;
}

// Works in two passes: it first maps each (view id, alias) pair to a table name, then walks the
// select rows and resolves each one through that map, which avoids a scan of the table rows for
// every field.
void viewFieldItems(const Tdm_form &dm, const QString &filter, std::vector<SelectorItem> &out)
{
    const QString program = loadedProgramName(dm);
    const QHash<int, QString> views = viewNames(dm, program);
    const Rows select(*dm.t_select);
    // (view, table alias) -> table of the view's first table row with that alias.
    QHash<QPair<int, QString>, QString> tableOf;
    const Rows tables(*dm.t_usa_file);
    for (int t : tables.rows) {
        const QPair<int, QString> key{tables.number(t, "idtask"), tables.text(t, "con_nome")};
        // The contains test keeps the first row for a key; insert alone would let a later row
        // replace it.
        if (tables.text(t, "prg") == program && !tableOf.contains(key))
            tableOf.insert(key, tables.text(t, "tabella"));
    }
    for (int row : select.rows) {
        if (select.text(row, "prg") != program)
            continue;
        const int task = select.number(row, "idtask");
        // An id without a view gives an empty name, so such a row fails a non-empty filter but is
        // still listed when there is no filter.
        const QString view = views.value(task);
        const QString alias = select.text(row, "con_nome");
        // The filter decides which test applies. Without one, rows with an empty alias are
        // skipped; with one, rows of other views are skipped and an empty alias is kept.
        if (filter.isEmpty() ? alias.isEmpty() : view != filter)
            continue;
        // The view is stored at once, because kind and source stay empty when no table is found
        // below and fieldItemView then falls back to it.
        SelectorItem item{alias, QString(), QString(), view};
        const QString type = select.text(row, "tipo");
        if (type == S("Calculated")) {
            item.kind = S("[Formula]");
            item.source = view;
        } else if (type == S("SQL")) {
            item.kind = S("[SQL]");
            item.source = view;
        } else {
            // The tabella value of a select row is matched against con_nome of the table rows, so
            // it acts as an alias here, and the real table name comes from the map.
            const auto table = tableOf.constFind({task, select.text(row, "tabella")});
            if (table != tableOf.constEnd()) {
                item.kind = *table;
                item.source = view;
            }
        }
        out.push_back(item);
    }
}

using Options = std::vector<std::pair<QString, QString>>;

// Choices count from 1, so choice 1 reads items[0]. Choice 0, a negative one or one past the end
// gives an empty key.
QString keyOf(const Options &items, int choice)
{
    return choice >= 1 && choice <= int(items.size()) ? items[std::size_t(choice - 1)].second
                                                       : QString();
}

} // namespace

QString loadedProgramName(const Tdm_form &dm)
{
    const Rows programs(*dm.t_programmi);
    return programs.rows.empty() ? QString() : programs.text(programs.rows.front(), "nome");
}

std::vector<SelectorItem> selectorItems(const Tdm_form &dm, const FieldChoiceRequest &request)
{
    std::vector<SelectorItem> out;
    // Empty groups are dropped before the separator is considered. Two parameters, no view fields
    // and one program variable give four lines: two items, "---" and one item.
    auto group = [&out](const std::vector<SelectorItem> &items) {
        if (items.empty())
            return;
        if (!out.empty())
            out.push_back(SelectorItem{SelectorItem::separatorCaption(), {}, {}, {}});
        out.insert(out.end(), items.begin(), items.end());
    };
    if (request.parameters) {
        std::vector<SelectorItem> items;
        // The id goes into source, so the result text of a parameter carries its id in the place
        // where a view field carries its view.
        const Rows r(*dm.t_parametri);
        for (int row : r.rows)
            items.push_back({r.text(row, "nome"), S("Parameter"), r.text(row, "id"), {}});
        group(items);
    }
    if (request.viewFields) {
        std::vector<SelectorItem> items;
        viewFieldItems(dm, request.viewFilter, items);
        group(items);
    }
    if (request.programVars) {
        std::vector<SelectorItem> items;
        // All these items share one fixed source name, which stands where a view field has its
        // view, so fieldItemResult needs no special case.
        const Rows r(*dm.t_variabili_prg);
        for (int row : r.rows)
            items.push_back({r.text(row, "alias"), S("Program Variable"), programVarsView(), {}});
        group(items);
    }
    if (request.sessionVars) {
        std::vector<SelectorItem> items;
        const Rows r(*dm.t_variabili_app);
        for (int row : r.rows)
            items.push_back({r.text(row, "alias"), S("Session Variable"), sessionView(), {}});
        group(items);
    }
    return out;
}

SelectorPreselection selectorPreselection(const QString &value, const QString &lastView,
                                          const QString &lastField)
{
    if (value.isEmpty())
        return {lastView, lastField};
    // The first character is dropped without being checked. For 0x7F, "orders", 0x81, "total" the
    // separator is at index 7, so mid(1, 6) gives "orders" and the rest gives "total".
    const qsizetype sep = value.indexOf(QChar(0x81));
    if (sep < 0)
        return {value.mid(1), QString()};
    return {value.mid(1, sep - 1), value.mid(sep + 1).trimmed().left(80)};
}

int preselectedItem(const std::vector<SelectorItem> &items, const SelectorPreselection &p)
{
    // Views are compared through fieldItemView, so a field listed without sub-items can still be
    // found by its own view. The first of several equal items is returned.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!items[i].separator() && items[i].caption == p.field && fieldItemView(items[i]) == p.view)
            return int(i);
    return -1;
}

QString fieldItemView(const SelectorItem &item)
{
    if (item.separator())
        return {};
    return item.source.isEmpty() ? item.view : item.source;
}

QString fieldItemResult(const SelectorItem &item)
{
    if (item.separator())
        return {};
    return fieldRef(fieldItemView(item), item.caption);
}

const std::vector<std::pair<QString, QString>> &viewInfoOptions()
{
    // Built on the first call and kept, so the returned reference stays valid. viewInfoResult uses
    // positions counted from 0, unlike the application lists, where 0 means no choice.
    static const Options o{
        {S("Viewmod"), S("mod")},
        {S("Mode"), S("status")},
        {S("Number of requested records"), S("reqrows")},
        {S("Number of returned records"), S("retrows")},
        {S("Initial Offset"), S("start")},
        {S("Ending Offset"), S("end")},
        {S("Total number of filtered row in main"), S("total")},
        {S("Current row in recordset"), S("select")},
        {S("Contains a record"), S("rec")},
    };
    return o;
}

QString viewInfoResult(int option, const QString &view)
{
    const Options &o = viewInfoOptions();
    // Option 2 with view "orders" gives q7view_reqrows("orders"). An option out of range still
    // gives a call, with nothing after the underscore.
    const QString key = option >= 0 && option < int(o.size()) ? o[std::size_t(option)].second
                                                              : QString();
    return S("q7view_") + key + S("(\"") + view + S("\")");
}

const std::vector<std::pair<QString, QString>> &applicationInfoItems()
{
    static const Options o{
        {S("Application name"), S("name")},     {S("Application title"), S("title")},
        {S("Application alias"), S("alias")},   {S("Session id"), S("sid")},
        {S("Logged user"), S("user")},          {S("Validation level"), S("validate")},
        {S("Session timeout"), S("timeout")},   {S("Failed login page"), S("nologin")},
        {S("Developer"), S("developer")},       {S("Runlevel"), S("runlevel")},
        {S("Css file"), S("css")},              {S("Start program"), S("startprg")},
        {S("Request program"), S("reqprg")},    {S("Running programs array"), S("prg")},
        {S("Active menu"), S("menu")},          {S("Execution time"), S("exetime")},
        {S("Control on submit"), S("submit")},
    };
    return o;
}

const std::vector<std::pair<QString, QString>> &filesystemInfoItems()
{
    // The position of the second entry is tied to the test for 2 in applicationInfoResult, which
    // returns before its empty key is read. Moving entries means changing that number too.
    static const Options o{
        {S("Application data"), S("dir_data")},
        {S("Kelvo Runtime"), QString()},
        {S("Application root"), S("dir_home")},
        {S("Application web root"), S("dir_htdocs")},
        {S("Application objects"), S("dir_prgs")},
        {S("Developer"), S("dir_cvsprgs")},
        {S("Temporary"), S("dir_tmp")},
        {S("Css"), S("dir_css")},
        {S("Report Models"), S("dir_templates")},
        {S("User Report Models"), S("dir_usertemplates")},
        {S("Images"), S("dir_img")},
        {S("User Home"), S("dir_user")},
        {S("Uploads"), S("dir_uploads")},
    };
    return o;
}

const std::vector<std::pair<QString, QString>> &repositoryInfoItems()
{
    static const Options o{
        {S("Menus"), S("menus")},         {S("Models"), S("models")},
        {S("Servers"), S("servers")},     {S("Databases"), S("databases")},
        {S("Tables"), S("tables")},
    };
    return o;
}

QString applicationInfoResult(int application, int filesystem, int repository)
{
    // Later groups overwrite key. Choices 1, 3, 0 first set "name", then "dir_home", and give
    // q7app_dir_home(). With three zeros the key stays empty and the result is q7app_().
    QString key = keyOf(applicationInfoItems(), application);
    if (filesystem >= 1) {
        // Returns at once, so a repository choice made together with this one has no effect.
        if (filesystem == 2)
            return S("q7rnt_root()");
        key = keyOf(filesystemInfoItems(), filesystem);
    }
    if (repository >= 1)
        key = keyOf(repositoryInfoItems(), repository);
    return S("q7app_") + key + S("()");
}

QString expressionResult(int idexp) { return S("q7exp(%1)").arg(idexp); }

// The parenthesis is left open, so the result is the start of a call and the arguments are still
// to be added.
QString functionResult(const QString &name) { return name + QLatin1Char('('); }

bool zoomQuery(const Tdm_form &dm, const SelectorItem &item, DatatypeQuery &out)
{
    if (item.separator())
        return false;
    // Preset for a view field, whose kind holds its table. The three branches for parameters and
    // variables replace the whole query, while the last one changes the field alone.
    out = DatatypeQuery{QString(), item.kind, item.caption};
    if (item.kind == S("Parameter")) {
        const Rows r(*dm.t_parametri);
        // A row that no longer exists leaves the model empty, and the function still returns true.
        // The variable branches do the same.
        const int row = findRow(r, "nome", item.caption);
        out = {row >= 0 ? r.text(row, "modello") : QString(), QString(), item.caption};
    } else if (item.kind == S("Session Variable")) {
        const Rows r(*dm.t_variabili_app);
        const int row = findRow(r, "alias", item.caption);
        out = {row >= 0 ? r.text(row, "tipo") : QString(), sessionView(), item.caption};
    } else if (item.kind == S("Program Variable")) {
        const Rows r(*dm.t_variabili_prg);
        const int row = findRow(r, "alias", item.caption);
        out = {row >= 0 ? r.text(row, "picture") : QString(), programVarsView(), item.caption};
    } else {
        // A view field: its table is the first sub-item, its field the campo
        // of the view's row with this alias.
        const QString program = loadedProgramName(dm);
        const QHash<int, QString> views = viewNames(dm, program);
        const Rows select(*dm.t_select);
        // Clears the caption set above, so an alias without a matching row gives an empty field
        // instead of passing the alias off as a column name.
        out.field.clear();
        for (int row : select.rows) {
            // The item knows its view by name and not by id, so each row's view id is translated
            // before the comparison. The first match ends the search.
            if (select.text(row, "prg") == program && select.text(row, "con_nome") == item.caption
                && views.value(select.number(row, "idtask")) == item.view) {
                out.field = select.text(row, "campo");
                break;
            }
        }
    }
    return true;
}

void copyExpressions(Tdm_form &dm)
{
    const Table &from = *dm.t_espressioni;
    Table &to = *dm.tmp_exp;
    std::vector<int> map;
    // Holds one entry per target column, calculated ones included, so that the same index c serves
    // both the map and the target. Columns are paired by name, so their order may differ between
    // the tables.
    for (int c = 0; c < to.columnCount(); ++c)
        map.push_back(to.column(c).isCalculated() ? -1 : from.columnIndex(to.column(c).name));
    std::vector<QVariantList> rows;
    for (int row : from.allRowsInOrder()) {
        QVariantList values;
        for (int c = 0; c < to.columnCount(); ++c) {
            if (to.column(c).isCalculated())
                continue;
            // Calculated columns are left out of the list, but a column the source lacks gets a
            // null value, so the values after it stay in their places. Targets id, a calculated
            // column and a missing one give two values: the id and a null.
            values << (map[std::size_t(c)] >= 0 ? from.rowValue(row, map[std::size_t(c)]) : QVariant());
        }
        rows.push_back(values);
    }
    to.replaceRows(to.prepareRows(rows));
}

} // namespace kv
