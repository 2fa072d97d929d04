// Modified flags: each change of a save unit's tables sets that unit's flag.
// "Edit" is the moment a row enters editing, so a started and then cancelled
// edit counts; an insert counts when the row is started. While a program is
// loading, inserts and edits of forms, controls and expressions set nothing.
#include "repository/tables/dm_form.h"
#include "repository/tables/rules_common.h"

namespace kv {

namespace {

using rules::addHook;

enum Ops : unsigned { Insert = 1, Edit = 2, Delete = 4, All = 7 };

void setOn(Table &t, unsigned ops, bool *flag, const bool *unless = nullptr)
{
    auto set = [flag, unless](Table &) {
        if (!unless || !*unless)
            *flag = true;
    };
    if (ops & Insert)
        addHook(t.hooks().afterInsert, set);
    if (ops & Edit)
        addHook(t.hooks().afterEdit, set);
    if (ops & Delete)
        addHook(t.hooks().afterDelete, set);
}

} // namespace

void installFlagRules(Tdm_form &dm)
{
    setOn(*dm.t_menu, All, &dm.menu_modified);
    setOn(*dm.t_applicazione, Edit, &dm.application_modified);
    setOn(*dm.t_variabili_app, All, &dm.appvars_modified);
    setOn(*dm.t_modelli, All, &dm.models_modified);
    setOn(*dm.t_servers, All, &dm.servers_modified);
    setOn(*dm.t_databases, All, &dm.servers_modified);

    // t_tabelle's delete sets its flag in its own delete rule; the index
    // heads set theirs before their delete (with the segments).
    setOn(*dm.t_tabelle, Insert | Edit, &dm.tables_modified);
    for (Table *t : {dm.t_campi, dm.t_indici, dm.t_indicinu})
        setOn(*t, All, &dm.tables_modified);
    setOn(*dm.t_indicitesta, Insert | Edit, &dm.tables_modified);
    setOn(*dm.t_indicitestanu, Insert | Edit, &dm.tables_modified);

    // Statements and view fields set the flag in their delete rule.
    for (Table *t : {dm.t_operazioni, dm.t_select})
        setOn(*t, Insert | Edit, &dm.program_modified);
    for (Table *t : {dm.t_task, dm.t_usa_file, dm.t_union, dm.t_aggreg, dm.t_azioni,
                     dm.t_variabili_prg, dm.t_parametri, dm.t_input_output, dm.t_report,
                     dm.t_reportfield})
        setOn(*t, All, &dm.program_modified);
    setOn(*dm.t_programmi, Edit, &dm.program_modified);
    setOn(*dm.elenco_prg, Edit, &dm.program_modified);
    for (Table *t : {dm.t_form, dm.t_controlliform, dm.t_espressioni}) {
        setOn(*t, Delete, &dm.program_modified);
        setOn(*t, Insert | Edit, &dm.program_modified, &dm.program_loading);
    }
}

} // namespace kv
