// Names typed into the repository: normalised before they are stored, and,
// for the names that must be unique in their scope, refused with a message
// when another row already has them.
#include "platform/prompter.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/rules_common.h"

namespace kv {

namespace {

using rules::rowsLikeCurrent;

QString S(const char *s) { return QString::fromLatin1(s); }

// Stores the normalised text.
void normaliseOnly(Table &t, const QString &column)
{
    t.columnHooks(column).setText = [](Table &tt, int c, const QString &text) {
        tt.setValue(c, Tdm_form::formatName(text));
    };
}

bool nameUsed(const Table &t, const std::vector<int> &rows, const QString &column, const QString &name)
{
    const int c = t.col(column);
    for (int r : rows)
        if (t.rowValue(r, c).toString() == name)
            return true;
    return false;
}

// Rows of `other` whose columns equal the current row of `t` on the same columns.
std::vector<int> rowsOfSameOwner(const Table &t, const Table &other, const QStringList &columns)
{
    QVariantList vals;
    for (const QString &c : columns)
        vals << t.value(c);
    std::vector<int> rows = rules::rowsMatching(other, columns, vals);
    if (&t == &other) {
        const int self = rules::editedRow(t);
        rows.erase(std::remove(rows.begin(), rows.end(), self), rows.end());
    }
    return rows;
}

// Refuses a name: the message, then the row's pending change is cancelled and
// the edit stops silently.
[[noreturn]] void refuse(Table &t, const QString &message, bool cancelRow)
{
    prompter().inform(message);
    if (cancelRow && t.isEditing())
        t.cancel();
    throw SilentAbort{};
}

// A unique name: `scope` are the columns that delimit the rows compared.
void uniqueName(Table &t, const QString &column, const QStringList &scope, const QString &what)
{
    t.columnHooks(column).setText = [scope, what, column](Table &tt, int c, const QString &text) {
        const QString name = Tdm_form::formatName(text);
        if (name.isEmpty() || name == tt.text(column))
            return;
        if (nameUsed(tt, rowsLikeCurrent(tt, scope), column, name))
            refuse(tt, what + S(" ") + name + S(" already exists!"), true);
        tt.setValue(c, name);
    };
}

// Index names are unique among both kinds of index of a table.
void indexName(Table &t, Tdm_form &dm)
{
    Table *unique = dm.t_indicitesta;
    Table *notUnique = dm.t_indicitestanu;
    t.columnHooks(S("nomekey")).setText = [unique, notUnique](Table &tt, int c, const QString &text) {
        const QString name = Tdm_form::formatName(text);
        if (name.isEmpty() || name == tt.text(S("nomekey")))
            return;
        const QStringList owner{S("id_tabella")};
        if (nameUsed(*unique, rowsOfSameOwner(tt, *unique, owner), S("nomekey"), name))
            refuse(tt, S("Index name ") + name + S(" already exists in unique indexes!"), true);
        if (nameUsed(*notUnique, rowsOfSameOwner(tt, *notUnique, owner), S("nomekey"), name))
            refuse(tt, S("Index name ") + name + S(" already exists in not unique indexes!"), true);
        tt.setValue(c, name);
    };
}

void formName(Table &t)
{
    t.columnHooks(S("nomeform")).setText = [](Table &tt, int c, const QString &text) {
        const QString name = Tdm_form::formatName(text);
        if (name.isEmpty()) {
            // The old name stays.
            refuse(tt, S("Insert a valid name for the form!"), false);
        }
        if (name == tt.text(S("nomeform")))
            return;
        if (nameUsed(tt, rowsLikeCurrent(tt, {S("prg")}), S("nomeform"), name))
            refuse(tt, S("Form name ") + name + S(" already exists!"), false);
        tt.setValue(c, name);
    };
}

} // namespace

void installNameRules(Tdm_form &dm)
{
    uniqueName(*dm.t_tabelle, S("Nome"), {}, S("Table name"));
    uniqueName(*dm.t_campi, S("nomecampo"), {S("id_tabella")}, S("Field name"));
    uniqueName(*dm.t_select, S("con_nome"), {S("prg"), S("idtask")}, S("Field alias"));
    indexName(*dm.t_indicitesta, dm);
    indexName(*dm.t_indicitestanu, dm);
    indexName(*dm.t_indicitesta_all, dm);
    formName(*dm.t_form);

    normaliseOnly(*dm.t_tabelle, S("Nome_fisico"));
    normaliseOnly(*dm.t_campi, S("dbname"));
    normaliseOnly(*dm.t_modelli, S("idmodello"));
    normaliseOnly(*dm.t_variabili_app, S("alias"));
    normaliseOnly(*dm.t_servers, S("nomeserver"));
    normaliseOnly(*dm.t_databases, S("nomedb"));
    normaliseOnly(*dm.t_parametri, S("nome"));
    normaliseOnly(*dm.t_input_output, S("nome"));
    normaliseOnly(*dm.t_report, S("alias"));
    normaliseOnly(*dm.t_reportfield, S("alias"));
    // Renamed through the rename cascades, which add their change hooks.
    normaliseOnly(*dm.t_task, S("nome"));
    normaliseOnly(*dm.t_usa_file, S("con_nome"));
    normaliseOnly(*dm.t_azioni, S("azione"));
    normaliseOnly(*dm.t_variabili_prg, S("alias"));

    // Control names are given by code only: typed text is discarded.
    dm.t_controlliform->columnHooks(S("nomecontrollo")).setText = [](Table &, int, const QString &) {};

    // Segment direction: one upper-case letter.
    for (Table *t : {dm.t_indici, dm.t_indicinu})
        t->columnHooks(S("direzione")).setText = [](Table &tt, int c, const QString &text) {
            tt.setValue(c, text.left(1).toUpper());
        };

    // After a name changes, an empty physical name takes it.
    rules::addChange(*dm.t_tabelle, S("Nome"), [](Table &t, int) {
        if (t.text(S("Nome_fisico")).isEmpty())
            t.setValue(S("Nome_fisico"), t.value(S("Nome")));
    });
    rules::addChange(*dm.t_campi, S("nomecampo"), [](Table &t, int) {
        if (t.text(S("dbname")).isEmpty())
            t.setValue(S("dbname"), t.value(S("nomecampo")));
    });
    Tdm_form *d = &dm;
    rules::addChange(*dm.t_espressioni, S("return"), [d](Table &, int) {
        if (d->expressionReturnChanged)
            d->expressionReturnChanged();
    });
}

} // namespace kv
