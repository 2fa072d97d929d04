// The menu script: writer, parser and reader of the menu items.
#include "repository/app/repo_scripts_common.h"

#include "repository/tables/dm_form.h"

namespace kv {

using namespace repo_script;

namespace {

// The four menu kinds differ in their first letter, so one is enough: "Separator" becomes "S".
QString kindLetterOfMenu(const QString &tipo) { return tipo.left(1); }

// Undoes kindLetterOfMenu. A letter outside the four comes back unchanged.
QString menuKindOfLetter(const QString &letter)
{
    if (letter == QLatin1String("M")) return L("Menu");
    if (letter == QLatin1String("U")) return L("Url");
    if (letter == QLatin1String("S")) return L("Separator");
    if (letter == QLatin1String("P")) return L("Program");
    return letter;
}

} // namespace

QStringList menuScriptLines(const Tdm_form &dm)
{
    // Every item, whatever the menu editor's filter shows.
    QStringList out = {L("<?php"), L("// --- Menu items ---")};
    const Table &t = *dm.t_menu;
    for (int r : t.allRowsInOrder()) {
        const RowReader v{t, r};
        // A row without an id gets no line. That leaves no gap, since parseMenuScript numbers
        // positions anew from the order of the lines.
        if (v.text("id").isEmpty())
            continue;
        out << QLatin1String("q7def::menu_item(") + q(v.text("id_padre")) + QLatin1String(", ")
                   + q(kindLetterOfMenu(v.text("tipo"))) + QLatin1String(", ") + q(v.text("id"))
                   + QLatin1String(", ") + q(v.text("label")) + QLatin1String(", ") + q(v.text("valore"))
                   + QLatin1String(", true, true, ") + q(v.text("icona")) + QLatin1String(");");
    }
    out << L("?>");
    return out;
}

Rows parseMenuScript(const QString &text, const QString &file)
{
    Rows out;
    const ScriptIndex ix(text);
    KeyCheck ids(ix, file, "menu item");
    int pos = 0;
    forEachCall(ix, "q7def::menu_item", false, false, [&](int i, const QStringList &a) {
        // Takes the shape that menuScriptLines writes: arguments 0 to 4 and the icon at 7 must be
        // quoted, while 5 and 6, the two literal true values, are neither checked nor stored.
        // Other calls give no row.
        if (a.size() != 8 || !allQuoted(a, 0, 5) || !isQuoted(a.at(7)))
            return;
        const QString id = unquote(a.at(2));
        ids.add(id, i);
        out.push_back(RowOf(L("t_menu"))
                          .set("id", id)
                          .set("id_padre", unquote(a.at(0)))
                          .set("posizione", ++pos)
                          .set("label", unquote(a.at(3)))
                          .set("tipo", menuKindOfLetter(unquote(a.at(1))))
                          .set("valore", unquote(a.at(4)))
                          .set("icona", unquote(a.at(7)))
                          .take());
    });
    return out;
}

void RepositoryScripts::menu_export() { writeScript(RepoUnit::Menus, menuScriptLines(dm)); }

ScriptSource RepositoryScripts::menu_import()
{
    // The empty cache name keeps the cache out of use, so the menu is read from its script.
    // Without a script the text is empty and the table ends up with no rows.
    const Chosen c = choose(RepoUnit::Menus, QString());
    const ReadScript s = readIfExists(c.path, c.exists);
    const Rows rows = parseMenuScript(s.text, c.path);
    replaceTableRows({{dm.t_menu, &rows}});
    if (c.exists)
        setCaption(sideCaption("Menu repository", c.isPrivate, false));
    // Cleared after the fill, so an import that throws before this leaves the flag as it was.
    dm.menu_modified = false;
    return sourceOf(c.exists, c.isPrivate, false);
}

} // namespace kv
