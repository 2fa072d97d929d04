// A small loaded program for the choosers: parameters, two views with
// Select, Calculated and SQL fields (one whose table alias has no view-table
// row, one without alias), program and session variables, expressions, one
// table definition and its models; and a documentation folder with two
// groups, a page without the entry, one in a sub-folder and one with a
// navigation part. Shared by the repository and the tools tests.
#pragma once

#include "platform/table.h"
#include "repository/seams/chooser.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/repository_setup.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

namespace kvtest {

using Cells = std::vector<std::pair<const char *, QVariant>>;

// Adds the row through append and post, one cell after another in the order listed, unlike
// bulkPut, which hands over a finished row.
inline void put(kv::Table &t, const Cells &cells)
{
    t.append();
    for (const auto &[c, v] : cells)
        t.setValueRaw(QString::fromLatin1(c), v);
    t.post();
}

// Appends a row in one bulk step: no rule runs (an empty alias stays empty).
inline void bulkPut(kv::Table &t, const Cells &cells)
{
    // A bulk row goes by position, not by name: one value for each stored column, in column order.
    QVariantList row;
    for (int c = 0; c < t.columnCount(); ++c) {
        // A slot for a calculated column would shift every later value by one column.
        if (t.column(c).isCalculated())
            continue;
        // A column without a matching cell gets an invalid QVariant, and if a name is listed twice
        // the last value wins. A cell whose name matches no column is dropped without a message.
        QVariant v;
        for (const auto &[name, value] : cells)
            if (t.column(c).name == QString::fromLatin1(name))
                v = value;
        row << v;
    }
    t.appendRows({row});
}

inline QString q(const char *s) { return QString::fromLatin1(s); }

struct SelectorRepository {
    std::unique_ptr<kv::Tdm_form> repo = kv::makeRepository();
    // Refers to the object that repo owns, so it must stay declared after repo: members are
    // initialised in declaration order.
    kv::Tdm_form &dm = *repo;

    SelectorRepository()
    {
        dm.createTables();
        // Both guards live until the constructor returns, so all the rows below are added under
        // both load flags.
        kv::LoadingGuard bulk(dm, kv::LoadFlag::Bulk);
        kv::LoadingGuard program(dm, kv::LoadFlag::Program);
        put(*dm.t_programmi, {{"nome", q("ordini")}});
        const QVariant P = q("ordini");
        put(*dm.t_parametri, {{"prg", P}, {"id", 1}, {"nome", q("p_cliente")}, {"modello", q("_alpha_40")}});
        put(*dm.t_parametri, {{"prg", P}, {"id", 2}, {"nome", q("p_anno")}, {"modello", q("_num_4")}});
        put(*dm.t_task, {{"prg", P}, {"id", 1}, {"nome", q("clienti")}});
        put(*dm.t_task, {{"prg", P}, {"id", 2}, {"nome", q("righe")}});
        dm.t_task->first();
        put(*dm.t_usa_file, {{"prg", P}, {"idtask", 1}, {"idriga", 1}, {"con_nome", q("cli")}, {"tabella", q("clienti_tab")}});
        put(*dm.t_usa_file, {{"prg", P}, {"idtask", 2}, {"idriga", 1}, {"con_nome", q("rig")}, {"tabella", q("righe_tab")}});
        // Uses bulkPut rather than put because field 5 of task 1 must keep its empty alias.
        auto field = [&](int task, int id, const char *type, const char *alias, const char *table, const char *campo) {
            bulkPut(*dm.t_select, {{"prg", P}, {"idtask", task}, {"idcampo", id}, {"tipo", q(type)},
                               {"con_nome", q(alias)}, {"tabella", q(table)}, {"campo", q(campo)}});
        };
        {
            // The rows below belong to two tasks while only one task can be current, so the links
            // of both tables are lifted until the closing brace.
            kv::LinkLift lift(*dm.t_select);
            kv::LinkLift liftTables(*dm.t_usa_file);
            // This field can be followed to its model: alias cli is the view row for clienti_tab,
            // which is table 1, whose column cod has picture _alpha_10.
            field(1, 1, "Select", "codice", "cli", "cod");
            field(1, 2, "Calculated", "totale", "", "");
            field(1, 3, "SQL", "descr_sql", "", "");
            field(1, 4, "Select", "orfano", "nessuno", "x");
            field(1, 5, "Select", "", "cli", "nota");
            field(2, 1, "Select", "riga", "rig", "num");
        }
        put(*dm.t_variabili_prg, {{"prg", P}, {"alias", q("v_conta")}, {"picture", q("_num_4")}});
        put(*dm.t_variabili_prg, {{"prg", P}, {"alias", q("v_nome")}, {"picture", q("_alpha_40")}});
        // One session variable has an empty type and the other a model, so both cases can be
        // tested.
        put(*dm.t_variabili_app, {{"alias", q("lingua")}, {"tipo", q("")}});
        put(*dm.t_variabili_app, {{"alias", q("utente")}, {"tipo", q("_alpha_40")}});
        // The ids are 1 and 3, so an expression's id differs from its row position after the
        // first. Expression 1 has only a return value and no code.
        put(*dm.t_espressioni, {{"prg", P}, {"idexp", 1}, {"expr", q("")}, {"return", q("true")}});
        put(*dm.t_espressioni, {{"prg", P}, {"idexp", 3}, {"expr", q("$a = 1;")}, {"return", q("$a")}});
        put(*dm.t_tabelle, {{"Id", 1}, {"Nome", q("clienti_tab")}});
        put(*dm.t_tabelle, {{"Id", 2}, {"Nome", q("righe_tab")}});
        dm.t_tabelle->first();
        {
            // The second field belongs to table 2 while table 1 is current, hence the lifted link.
            kv::LinkLift lift(*dm.t_campi);
            put(*dm.t_campi, {{"id_tabella", 1}, {"id_campo", 1}, {"nomecampo", q("cod")}, {"picture", q("_alpha_10")}});
            // _num_9 has no row among the models added below, so this field names a model without
            // a definition.
            put(*dm.t_campi, {{"id_tabella", 2}, {"id_campo", 1}, {"nomecampo", q("num")}, {"picture", q("_num_9")}});
        }
        put(*dm.t_modelli, {{"idmodello", q("_alpha_10")}, {"tipo_dato", q("Alpha")}, {"maschera", q("C10")}});
        put(*dm.t_modelli, {{"idmodello", q("_alpha_40")}, {"tipo_dato", q("Alpha")}, {"maschera", q("C40")}});
        put(*dm.t_modelli, {{"idmodello", q("_num_4")}, {"tipo_dato", q("Number")}, {"maschera", q("4")}});
        dm.t_select->first();
        dm.t_usa_file->first();
    }
};

// A Selector request: the four kinds, the view filter and the value.
inline kv::FieldChoiceRequest request(bool session, bool params, bool prgVars, bool fields,
                                      const QString &filter = QString(),
                                      const QString &value = QString())
{
    // The aggregate begins with the value and ends with the filter, while the arguments begin with
    // the four kinds. Those are all bool, so two in the wrong order would still compile.
    return kv::FieldChoiceRequest{value, session, params, prgVars, fields, filter};
}

// The current rows and states of the tables a chooser reads.
struct Positions {
    // Parallel lists: entry i of each one describes the i-th table named in the constructor.
    std::vector<int> rows;
    std::vector<bool> filtered, linked;
    explicit Positions(const kv::Tdm_form &dm)
    {
        for (kv::Table *t : {dm.t_task, dm.t_select, dm.t_usa_file, dm.t_union, dm.t_tabelle,
                         dm.t_campi, dm.t_variabili_prg, dm.t_modelli, dm.t_parametri}) {
            rows.push_back(t->currentPhysicalRow());
            filtered.push_back(t->isFiltered());
            linked.push_back(t->linkActive());
        }
    }
    // Two snapshots are equal only if every listed table has the same current row, filter state
    // and link state in both.
    bool operator==(const Positions &) const = default;
};

inline void writeText(const QString &path, const QByteArray &bytes)
{
    // Takes everything before the last slash, so "a/b/c.html" creates "a/b"; a folder that already
    // exists is no error.
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

inline QByteArray docPage(const char *group, const char *name, const char *extra = "")
{
    // Starting with a QByteArray makes each + join text; two plain char pointers could not be
    // added.
    return QByteArray("<html><head><title>") + name + "</title></head><body><p>(" + group
         + ")</p><h3>" + name + "</h3><p>Use " + name + " here.</p>" + extra + "</body></html>";
}

// The runtime script's folder: root + "kelvo.php" with root + "htdocs/doc/".
inline QString writeDocumentation(const QString &root)
{
    // root comes without a trailing slash, since the slash is added here.
    const QString doc = root + q("/htdocs/doc/");
    writeText(root + q("/kelvo.php"), "<?php ?>");
    writeText(doc + q("q7app_tables.html"), docPage("app", "q7app_tables"));
    writeText(doc + q("q7app_root.html"), docPage("app", "q7app_root",
                                                  "<center><a href=\"index.html\">Index</a></center>"));
    writeText(doc + q("q7str_pad.html"), docPage("string", "q7str_pad", "<p>pads with blanks</p>"));
    // Has a heading but neither a title nor the "(group)" paragraph that docPage writes.
    writeText(doc + q("q7readme.html"), "<html><body><h3>No entry here</h3></body></html>");
    writeText(doc + q("sub/q7str_sub.html"), docPage("string", "q7str_sub"));
    writeText(doc + q("kvdoc.css"), "h3 { color: #204080; }");
    // Returns the path of the script, not of the documentation folder, which lies below the same
    // root.
    return root + q("/kelvo.php");
}

} // namespace kvtest
