// The servers and databases script: writer, parser and reader.
#include "repository/app/repo_scripts_common.h"

#include "platform/text.h"
#include "repository/tables/dm_form.h"

namespace kv {

using namespace repo_script;

// Writes the calls in the tables' active order. The argument positions are the contract with
// parseServersScript, which reads them back by index, so a reordered or inserted argument has to
// change in both. Rows with an empty name are left out and so do not come back on the next import.
QStringList serversScriptLines(const Tdm_form &dm)
{
    QStringList out = {L("<?php"), L("// ==============  SERVERS ================")};
    const Table &s = *dm.t_servers;
    for (int r : s.allRowsInOrder()) {
        const RowReader v{s, r};
        if (v.text("nomeserver").isEmpty())
            continue;
        out << QLatin1String("q7def::server(") + q(v.text("nomeserver")) + QLatin1String(", ")
                   + q(v.text("tiposerver")) + QLatin1String(", ") + q(v.text("nomefisico"))
                   + QLatin1String(", ") + q(v.text("utente")) + QLatin1String(", ") + q(v.text("password"))
                   + QLatin1String(", ") + QString::number(v.num("chunksize")) + QLatin1String(");");
    }
    out << L("// ==============  DATABASES ================");
    const Table &d = *dm.t_databases;
    for (int r : d.allRowsInOrder()) {
        const RowReader v{d, r};
        if (v.text("nomedb").isEmpty())
            continue;
        // Three values of asp become a quoted letter; anything else, empty included, becomes a
        // bare false. "Schema" is written as "S" and read back as "Schema", while false is read
        // back as "False".
        const QString asp = v.text("asp");
        QString kind = L("false");
        if (asp == QLatin1String("Column"))
            kind = L("\"C\"");
        else if (asp == QLatin1String("Schema"))
            kind = L("\"S\"");
        else if (asp == QLatin1String("Database"))
            kind = L("\"D\"");
        out << QLatin1String("q7def::db(") + q(v.text("nomedb")) + QLatin1String(", ") + q(v.text("server"))
                   + QLatin1String(", ") + q(v.text("nomefisicodb")) + QLatin1String(", ") + q(v.text("owner"))
                   + QLatin1String(", ") + kind + QLatin1String(", ") + phpBool(v.flag("check_esist_tab"))
                   + QLatin1String(");");
    }
    out << L("?>");
    return out;
}

ServersRows parseServersScript(const QString &text, const QString &file)
{
    ServersRows out;
    const ScriptIndex ix(text);
    KeyCheck servers(ix, file, "server");
    // The two false flags make the call name match in any case and leave commented-out calls
    // unread.
    forEachCall(ix, "q7def::server", false, false, [&](int i, const QStringList &a) {
        // A missing or blank sixth argument counts as 0. Any other text must convert, and
        // atStatement gives a failed conversion the file, line and statement of this call.
        const QString chunkText = a.size() > 5 ? trimBlanks(a.at(5)) : QString();
        const qint64 chunk = chunkText.isEmpty()
            ? 0 : atStatement(ix, i, file, [&] { return scriptInt64(chunkText); });
        const QString name = argAt(a, 0);
        // A missing name reads as an empty string, so a second nameless server is refused as a
        // duplicate too.
        servers.add(name, i);
        out.servers.push_back(RowOf(L("t_servers"))
                                  .set("nomeserver", name)
                                  .set("tiposerver", argAt(a, 1))
                                  .set("nomefisico", argAt(a, 2))
                                  .set("utente", argAt(a, 3))
                                  .set("password", argAt(a, 4))
                                  .set("chunksize", chunk)
                                  .take());
    });
    KeyCheck dbs(ix, file, "database");
    forEachCall(ix, "q7def::db", false, false, [&](int i, const QStringList &a) {
        // Lower-casing lets "S" and "s" both give "Schema". A plain true is taken as "Column", and
        // a missing or unknown value stays "False".
        const QString k = argAt(a, 4).toLower();
        QString kind = L("False");
        if (k == QLatin1String("true") || k == QLatin1String("c"))
            kind = L("Column");
        else if (k == QLatin1String("s"))
            kind = L("Schema");
        else if (k == QLatin1String("d"))
            kind = L("Database");
        const QString name = argAt(a, 0);
        dbs.add(name, i);
        out.databases.push_back(RowOf(L("t_databases"))
                                    .set("nomedb", name)
                                    .set("server", argAt(a, 1))
                                    .set("nomefisicodb", argAt(a, 2))
                                    .set("owner", argAt(a, 3))
                                    .set("asp", kind)
                                    .set("check_esist_tab", a.size() > 5 && scriptTruth(a.at(5)))
                                    .take());
    });
    return out;
}

void RepositoryScripts::db_export() { writeScript(RepoUnit::Servers, serversScriptLines(dm)); }

ScriptSource RepositoryScripts::db_import()
{
    LoadingGuard guard(dm, LoadFlag::Bulk);
    // The empty cache name goes with the false cache arguments below: this unit is read from its
    // script only.
    const Chosen c = choose(RepoUnit::Servers, QString());
    const ReadScript s = readIfExists(c.path, c.exists);
    // Parsing finishes before a row is replaced, so a ScriptError here leaves both tables
    // untouched.
    const ServersRows rows = parseServersScript(s.text, c.path);
    // Both tables go in one call, so when one refuses its rows the other gets its old rows back as
    // well.
    replaceTableRows({{dm.t_servers, &rows.servers}, {dm.t_databases, &rows.databases}});
    if (c.exists)
        setCaption(sideCaption("Servers and dbs repository", c.isPrivate, false));
    // Reached only after a complete read; an exception above leaves the flag as it was.
    dm.servers_modified = false;
    return sourceOf(c.exists, c.isPrivate, false);
}

} // namespace kv
