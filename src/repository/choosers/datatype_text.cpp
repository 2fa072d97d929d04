/*
 * Builds the description of a data type in two steps: fieldModel finds the model when none is
 * given, then decodifica_datatype looks that model up in t_modelli. Both read through find or a
 * local cursor.
 */
#include "repository/choosers/datatype_text.h"

#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "repository/text/script_text.h"

namespace kv {

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

// A column of the first row (whole table, no range or filter) whose columns
// equal the values; null when there is none.
QVariant find(const Table &t, const QStringList &columns, const QVariantList &values,
              const QString &result)
{
    TableCursor c(t);
    // The invalid QVariant means no row; its toString() is empty, which is how fieldModel reports
    // nothing found.
    if (!c.locate(columns, values))
        return {};
    return c.value(result);
}

} // namespace

QString fieldModel(const Tdm_form &dm, const QString &table, const QString &field)
{
    if (table == sessionView())
        return find(*dm.t_variabili_app, {S("alias")}, {field}, S("tipo")).toString();
    if (table == programVarsView())
        return find(*dm.t_variabili_prg, {S("alias")}, {field}, S("picture")).toString();
    // Fields are keyed by table id, not name, so the id comes first; an unknown table stops here
    // rather than searching t_campi with an invalid id.
    const QVariant id = find(*dm.t_tabelle, {S("Nome")}, {table}, S("Id"));
    if (!id.isValid())
        return {};
    return find(*dm.t_campi, {S("id_tabella"), S("nomecampo")}, {id, field}, S("picture")).toString();
}

QString decodifica_datatype(const Tdm_form &dm, const QString &model, const QString &table,
                            const QString &field)
{
    // A given model wins, and table and field are then not looked at.
    const QString m = model.isEmpty() ? fieldModel(dm, table, field) : model;
    if (m.isEmpty())
        return {};
    TableCursor c(*dm.t_modelli);
    if (!c.locate({S("idmodello")}, {m}))
        return m + S(" - unknown model");
    return m + S(" - ") + c.value(S("tipo_dato")).toString() + S("(")
         + c.value(S("maschera")).toString() + S(")");
}

} // namespace kv
