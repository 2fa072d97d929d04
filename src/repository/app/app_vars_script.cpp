// The application-variables script: writer, parser and reader.
#include "repository/app/repo_scripts_common.h"

#include "repository/tables/dm_form.h"

namespace kv {

using namespace repo_script;

// Variables are written in table order, one call per row. An empty table gives just the opening
// and closing tags.
QStringList appVarsScriptLines(const Tdm_form &dm)
{
    QStringList out = {L("<?php")};
    const Table &t = *dm.t_variabili_app;
    for (int r : t.allRowsInOrder()) {
        const RowReader v{t, r};
        out << QLatin1String("q7def::appvar(") + q(v.text("alias")) + QLatin1String(", ") + q(v.text("tipo"))
                   + QLatin1String(");");
    }
    out << L("?>");
    return out;
}

Rows parseAppVarsScript(const QString &text, const QString &file)
{
    Rows out;
    const ScriptIndex ix(text);
    KeyCheck aliases(ix, file, "application variable");
    // The aliases are collected while the calls are walked, each with its call index, because the
    // check after the loop needs the full set.
    forEachCall(ix, "q7def::appvar", false, false, [&](int i, const QStringList &a) {
        const QString alias = argAt(a, 0);
        aliases.add(alias, i);
        out.push_back(RowOf(L("t_variabili_app")).set("alias", alias).set("tipo", argAt(a, 1)).take());
    });
    // The variable _area must exist after every load. A script that declares it keeps its own type
    // and position; otherwise a row of type _q7alpha is added at the end, and the next export
    // writes it out.
    if (!aliases.contains(L("_area")))
        out.push_back(RowOf(L("t_variabili_app")).set("alias", L("_area")).set("tipo", L("_q7alpha")).take());
    return out;
}

void RepositoryScripts::appvars_export() { writeScript(RepoUnit::AppVars, appVarsScriptLines(dm)); }

ScriptSource RepositoryScripts::vars_import()
{
    const Chosen c = choose(RepoUnit::AppVars, QString());
    const ReadScript s = readIfExists(c.path, c.exists);
    // Parsing ends before the table is replaced, so an exception from it keeps the old rows. A
    // text without calls still yields the _area row.
    const Rows rows = parseAppVarsScript(s.text, c.path);
    replaceTableRows({{dm.t_variabili_app, &rows}});
    if (c.exists)
        setCaption(QLatin1String("Application variables") + QLatin1String(c.isPrivate ? " from user script"
                                                                                    : " from global script"));
    dm.appvars_modified = false;
    return sourceOf(c.exists, c.isPrivate, false);
}

} // namespace kv
