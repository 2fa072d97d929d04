/*
 * Turns tables found in a live database into repository definitions. devinfoQuery collects the
 * request keys from t_databases and t_servers, loadAnswer checks a reply and loads it into a table
 * made by makeTableList or makeColumnList, proposeModels fills in the models, and
 * insertRetrievedTable writes the chosen columns to t_tabelle, t_campi and t_modelli. The column
 * names given in the two make functions tie the steps together, since loadAnswer demands them from
 * the reply and proposeModels reads them. No state is kept here between calls.
 */
#include "repository/app/table_retrieval.h"

#include "platform/table.h"
#include "repository/tables/dm_form.h"

#include <QSet>
#include <QXmlStreamReader>

namespace kv {

namespace {

QString L(const char *s) { return QString::fromLatin1(s); }

} // namespace

QList<QPair<QString, QString>> devinfoQuery(const Tdm_form &dm, const QString &nomedb, const QString *tabname)
{
    const Table &db = *dm.t_databases;
    const Table &srv = *dm.t_servers;
    // Gives the first row of that name in the active order, or -1 when there is none.
    const int dbRow = [&] {
        for (int r : db.allRowsInOrder())
            if (db.rowValue(r, db.col(L("nomedb"))).toString() == nomedb)
                return r;
        return -1;
    }();
    // An empty name is refused even if a database row with an empty name exists.
    if (nomedb.isEmpty() || dbRow < 0)
        throw RetrievalError(L("No database ") + nomedb);
    const QString server = db.rowValue(dbRow, db.col(L("server"))).toString();
    int srvRow = -1;
    for (int r : srv.allRowsInOrder())
        if (srvRow < 0 && srv.rowValue(r, srv.col(L("nomeserver"))).toString() == server)
            srvRow = r;
    if (srvRow < 0)
        throw RetrievalError(L("No server ") + server + L(" for database ") + nomedb);
    // s reads the server row and d the database row; both rely on the row numbers checked above.
    auto s = [&](const char *c) { return srv.rowValue(srvRow, srv.col(L(c))).toString(); };
    auto d = [&](const char *c) { return db.rowValue(dbRow, db.col(L(c))).toString(); };
    QList<QPair<QString, QString>> q;
    // The pointer, not the text, selects the request: null asks for the table list, while a
    // pointer to an empty string still asks for one table.
    q.append({tabname ? L("tabinfo") : L("dbinfo"), L("1")});
    q.append({L("engine"), s("tiposerver")});
    q.append({L("server"), s("nomefisico")});
    q.append({L("owner"), d("owner")});
    q.append({L("dbname"), d("nomefisicodb")});
    q.append({L("uid"), s("utente")});
    q.append({L("pswd"), s("password")});
    if (tabname)
        q.append({L("tabname"), *tabname});
    return q;
}

// The tests run in order and a later match replaces an earlier one; matching is case-sensitive.
// "varchar" with size "20" gives "_alpha" and then "_alpha_20", whereas "char" with size "8" and
// default "00000000" ends as "_date" without a suffix. A type that matches nothing gives an empty
// model, and insertRetrievedTable leaves such a column out.
QString proposeModel(const QString &type, const QString &size, const QString &def)
{
    QString m;
    if (type.contains(L("char")))
        m = L("_alpha");
    if (type.contains(L("char")) && size == L("8") && def == L("00000000"))
        m = L("_date");
    if (type.contains(L("int")))
        m = L("_integer");
    if (type.contains(L("float")) || type.contains(L("double")))
        m = L("_float");
    if (type.contains(L("date")))
        m = L("_date");
    if (type.contains(L("text")))
        m = L("_memo");
    if (!size.isEmpty() && m == L("_alpha"))
        m += L("_") + size;
    return m;
}

// loadAnswer requires each of these columns in the reply, tabindex and selection included.
std::unique_ptr<Table> makeTableList(QObject *parent)
{
    return std::make_unique<Table>(
        L("tabgetdef_list"), QVector<ColumnDef>{intCol(L("tabindex")), textCol(L("tabname"), 100), textCol(L("selection"), 1)},
        parent);
}

// datamodel is the one column the reply may lack, because proposeModels fills it after loading.
std::unique_ptr<Table> makeColumnList(QObject *parent)
{
    return std::make_unique<Table>(
        L("tabgetdef_columns"),
        QVector<ColumnDef>{intCol(L("fieldindex")), textCol(L("fieldname"), 100), textCol(L("fieldtype"), 30),
                           textCol(L("fieldsize"), 10), textCol(L("fielddefault"), 30), textCol(L("selection"), 1),
                           textCol(L("datamodel"), 30)},
        parent);
}

// Reads the packet twice: a first pass collects the field names and stops at ROWDATA, then the
// table's own loader parses it from the start. An XML error behind that point is therefore left to
// the loader.
void loadAnswer(Table &t, const QByteArray &packet)
{
    QSet<QString> fields;
    QXmlStreamReader xml(packet);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("FIELD"))
                fields.insert(xml.attributes().value(QLatin1String("attrname")).toString());
            else if (xml.name() == QLatin1String("ROWDATA"))
                break;
        }
    }
    if (xml.hasError())
        throw RetrievalError(L("The answer is not a data packet: ") + xml.errorString());
    // Names are compared with exact case. This check has to come before loadFromXml, so that a
    // refused packet does not touch the table.
    for (int c = 0; c < t.columnCount(); ++c) {
        const QString name = t.column(c).name;
        if (name != QLatin1String("datamodel") && !fields.contains(name))
            throw RetrievalError(L("The answer has no column ") + name);
    }
    t.loadFromXml(packet);
}

// Moves the table's cursor through the rows, overwriting the models already there, and leaves it
// on the first row.
void proposeModels(Table &columns)
{
    for (columns.first(); !columns.eof(); columns.next()) {
        columns.edit();
        columns.setValue(L("datamodel"), proposeModel(columns.text(L("fieldtype")), columns.text(L("fieldsize")),
                                                      columns.text(L("fielddefault"))));
        columns.post();
    }
    columns.first();
}

namespace {

// A value exactly as long as the column passes: with width 30, 30 characters are accepted and 31
// refused.
void requireWidth(const Table &t, const char *column, const QString &value, const QString &what)
{
    const int width = t.column(t.col(L(column))).width;
    if (value.size() > width)
        throw RetrievalError(what + L(" ") + value + L(" is longer than %1 characters").arg(width));
}

} // namespace

// Works in two phases: the first only checks and collects the fields and missing models, the
// second inserts. New checks belong in the first phase, where throwing needs no undo.
int insertRetrievedTable(Tdm_form &dm, const QString &name, const QString &database,
                         const QList<RetrievedColumn> &columns)
{
    Table &tables = *dm.t_tabelle;
    Table &fields = *dm.t_campi;
    Table &models = *dm.t_modelli;
    const QString nome = Tdm_form::formatName(name);
    if (nome.isEmpty())
        throw RetrievalError(L("Choose a table first"));
    requireWidth(tables, "Nome", nome, L("Table name"));
    requireWidth(tables, "Nome_fisico", name, L("Table name"));
    for (int r : tables.allRowsInOrder())
        if (tables.rowValue(r, tables.col(L("Nome"))).toString() == nome)
            throw RetrievalError(L("Table name ") + nome + L(" already exists!"));
    QSet<QString> seenFields;
    QStringList newModels;
    struct Field {
        QString nomecampo, dbname, picture;
    };
    QList<Field> taken;
    for (const RetrievedColumn &c : columns) {
        // Skipped before the checks, so a column left out may have an overlong or repeated name.
        if (c.model.isEmpty())
            continue;
        const Field f{Tdm_form::formatName(c.fieldname), c.fieldname, Tdm_form::formatName(c.model)};
        requireWidth(fields, "nomecampo", f.nomecampo, L("Field name"));
        requireWidth(fields, "dbname", f.dbname, L("Field name"));
        requireWidth(fields, "picture", f.picture, L("Model"));
        if (f.nomecampo.isEmpty())
            throw RetrievalError(L("A column has no name"));
        // Compared after formatName, so two different physical names that format to the same name
        // clash here.
        if (seenFields.contains(f.nomecampo))
            throw RetrievalError(L("Field name ") + f.nomecampo + L(" already exists!"));
        seenFields.insert(f.nomecampo);
        // Lists a missing model once, however many columns use it; a null lookup means that
        // t_modelli has no such row.
        if (!newModels.contains(f.picture)
            && models.lookup({L("idmodello")}, {f.picture}, L("idmodello")).isNull())
            newModels << f.picture;
        taken << f;
    }

    // Stays 0 until the table row is posted, which tells the catch block whether there is a table
    // to remove.
    int id = 0;
    try {
        tables.append();
        tables.setValue(L("Nome"), nome);
        tables.setValue(L("Nome_fisico"), name);
        tables.setValue(L("database"), database);
        tables.post();
        id = tables.asInt(L("Id"));
        int added = 0;
        for (const QString &m : std::as_const(newModels)) {
            models.append();
            models.setValue(L("idmodello"), m);
            models.post();
            ++added;
        }
        int n = 0;
        for (const Field &f : std::as_const(taken)) {
            fields.append();
            // Numbers only the columns taken: if the second of three has no model, the others get
            // 1 and 2.
            fields.setValue(L("id_campo"), ++n);
            fields.setValue(L("nomecampo"), f.nomecampo);
            fields.setValue(L("dbname"), f.dbname);
            fields.setValue(L("picture"), f.picture);
            fields.post();
        }
    } catch (...) {
        // Take back what was inserted, then let the error pass.
        fields.cancel();
        models.cancel();
        tables.cancel();
        // These models were absent before the call, so only rows added here are deleted; locate
        // skips those not yet inserted.
        for (const QString &m : std::as_const(newModels))
            if (models.locate({L("idmodello")}, {m}))
                models.deleteRecord();
        if (id != 0 && tables.locate({L("Id")}, {id})) {
            // Deletes until t_campi shows no rows, so it depends on t_campi showing only the
            // fields of the table just located. Without the locate above it could remove other
            // rows.
            while (!fields.isEmpty()) {
                fields.first();
                fields.deleteRecord();
            }
            tables.deleteRecord();
        }
        throw;
    }
    return id;
}

} // namespace kv
