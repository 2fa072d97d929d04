// The data-models script: the built-in models, writer, parser and reader with
// its cache.
#include "repository/app/repo_scripts_common.h"

#include "repository/tables/dm_form.h"

namespace kv {

using namespace repo_script;

namespace {

QString modelLetterOfType(const QString &type)
{
    // "Time" is written as "O", which modelTypeOfLetter turns back into "Time"; its first letter
    // "T" would come back as a bare "T".
    if (type == QLatin1String("Time"))
        return L("O");
    return type.left(1);
}

QString modelTypeOfLetter(const QString &letter)
{
    if (letter == QLatin1String("A")) return L("Alpha");
    if (letter == QLatin1String("O")) return L("Time");
    if (letter == QLatin1String("N")) return L("Number");
    if (letter == QLatin1String("D")) return L("Date");
    if (letter == QLatin1String("L")) return L("Logical");
    if (letter == QLatin1String("S")) return L("Structured");
    return letter;
}

} // namespace

// Built once, on the first call, and shared by reference after that. parseModelsScript adds those
// that a script does not define.
const std::vector<ModelDef> &builtinModels()
{
    static const std::vector<ModelDef> defs = {
        {L("_q7alpha"), L("Alpha"), L("C50"), QString()},
        {L("_q7date"), L("Date"), L("-"), QString()},
        {L("_q7time"), L("Time"), L(":"), QString()},
        {L("_q7logical"), L("Logical"), QString(), QString()},
        {L("_q7text"), L("Alpha"), L("C10000000"), QString()},
        {L("_q7sid"), L("Alpha"), L("C32"), QString()},
        {L("_q7structure"), L("Structured"), QString(), QString()},
        {L("_q7number"), L("Number"), L("8"), QString()},
    };
    return defs;
}

QStringList modelsScriptLines(const Tdm_form &dm)
{
    QStringList out = {L("<?php")};
    const Table &t = *dm.t_modelli;
    // Built-in models in the table are written like the others. The next parse then finds their
    // ids in the script and does not add them a second time.
    for (int r : t.allRowsInOrder()) {
        const RowReader v{t, r};
        if (v.text("idmodello").isEmpty())
            continue;
        out << QLatin1String("q7def::model(") + q(v.text("idmodello")) + QLatin1String(", ")
                   + q(modelLetterOfType(v.text("tipo_dato"))) + QLatin1String(", ") + q(v.text("maschera"))
                   + QLatin1String(", ") + q(v.text("nomeprgscelta")) + QLatin1String(");");
    }
    out << L("?>");
    return out;
}

Rows parseModelsScript(const QString &text, const QString &file)
{
    Rows out;
    const ScriptIndex ix(text);
    KeyCheck ids(ix, file, "data model");
    forEachCall(ix, "q7def::model", true, false, [&](int i, const QStringList &a) {
        if (a.size() != 4 || !allQuoted(a, 0, 4))
            return;
        const QString id = unquote(a.at(0));
        if (id.isEmpty())
            return;
        ids.add(id, i);
        out.push_back(RowOf(L("t_modelli"))
                          .set("idmodello", id)
                          .set("tipo_dato", modelTypeOfLetter(unquote(a.at(1))))
                          .set("maschera", unquote(a.at(2)))
                          .set("nomeprgscelta", unquote(a.at(3)))
                          .take());
    });
    // The script's own definition of a built-in id wins. A script that defines just "_q7date"
    // gives that row and then the seven other built-in models; an empty text gives all eight.
    for (const ModelDef &m : builtinModels()) {
        if (ids.contains(m.id))
            continue;
        out.push_back(RowOf(L("t_modelli"))
                          .set("idmodello", m.id)
                          .set("tipo_dato", m.dataType)
                          .set("maschera", m.mask)
                          .set("nomeprgscelta", m.selectionProgram)
                          .take());
    }
    return out;
}

// One list for loading and saving, so that both use the same table and cache file name.
QList<CacheTable> RepositoryScripts::modelsCache() const
{
    return {{dm.t_modelli, dm.cacheFileName(dm.t_modelli->name())}};
}

void RepositoryScripts::models_export()
{
    // The script goes first: if writing it throws, no cache is saved. The cache is put on the
    // private side (true) because writeScript writes there.
    writeScript(RepoUnit::Models, modelsScriptLines(dm));
    sc.saveRepositoryCache(scriptName(RepoUnit::Models), QStringLiteral("models"), modelsCache(), true);
}

ScriptSource RepositoryScripts::models_import()
{
    LoadingGuard guard(dm, LoadFlag::Bulk);
    const Chosen c = choose(RepoUnit::Models, QStringLiteral("models"));
    // A valid cache fills the table without parsing the script. If loading it throws, the error is
    // dropped and control goes on to read the script below, whose rows replace whatever the table
    // holds.
    if (c.exists && c.cacheValid) {
        try {
            sc.loadRepositoryCache(modelsCache(), c.isPrivate);
            dm.t_modelli->first();
            setCaption(sideCaption("Data-models repository", c.isPrivate, true));
            return sourceOf(true, c.isPrivate, true);
        } catch (const std::exception &) {
        }
    }
    const ReadScript s = readIfExists(c.path, c.exists);
    // Runs even without a script: the empty text then leaves the built-in models in the table.
    const Rows rows = parseModelsScript(s.text, c.path);
    replaceTableRows({{dm.t_modelli, &rows}});
    dm.models_modified = false;
    if (c.exists) {
        // The rows are already in the table, so a cache that cannot be saved does not fail the
        // import. The digest belongs to the very bytes that were parsed, not to a second read of
        // the file.
        try {
            sc.saveRepositoryCache(scriptName(RepoUnit::Models), QStringLiteral("models"), modelsCache(),
                                   c.isPrivate, s.digest);
        } catch (const std::exception &) {
        }
    }
    setCaption(sideCaption("Data-models repository", c.exists && c.isPrivate, false));
    return sourceOf(c.exists, c.isPrivate, false);
}

} // namespace kv
