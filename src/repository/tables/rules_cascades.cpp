// Cascading deletes: a row's dependent rows go first, each through the delete
// rules of its own table (so statements and view fields keep their positions
// and every table sets its own flag).
#include "repository/tables/dm_form.h"
#include "repository/tables/rules_common.h"

namespace kv {

namespace {

using rules::addHook;
using rules::deleteRange;

QString S(const char *s) { return QString::fromLatin1(s); }

void deleteProgramRows(Tdm_form &dm)
{
    rules::requireWritable({dm.t_task, dm.t_select, dm.t_usa_file, dm.t_union, dm.t_aggreg,
                            dm.t_azioni, dm.t_operazioni, dm.t_form, dm.t_controlliform,
                            dm.t_espressioni});
    deleteRange(*dm.t_task);
    deleteRange(*dm.t_azioni);
    deleteRange(*dm.t_form);
    deleteRange(*dm.t_espressioni);
}

} // namespace

void installCascadeRules(Tdm_form &dm)
{
    Tdm_form *d = &dm;

    addHook(dm.t_programmi->hooks().beforeDelete, [d](Table &) { deleteProgramRows(*d); });
    // A row of the program list stands for the loaded program only when it
    // names it: deleting another program's row leaves the loaded one alone.
    addHook(dm.elenco_prg->hooks().beforeDelete, [d](Table &t) {
        if (d->t_programmi->isEmpty())
            return;
        if (t.text(S("nome")) != d->t_programmi->text(S("nome")))
            return;
        deleteProgramRows(*d);
    });
    addHook(dm.t_task->hooks().beforeDelete, [d](Table &) {
        rules::requireWritable({d->t_select, d->t_usa_file, d->t_union, d->t_aggreg});
        deleteRange(*d->t_select);
        deleteRange(*d->t_usa_file);
        deleteRange(*d->t_aggreg);
    });
    addHook(dm.t_usa_file->hooks().beforeDelete, [d](Table &) { deleteRange(*d->t_union); });
    addHook(dm.t_azioni->hooks().beforeDelete, [d](Table &) { deleteRange(*d->t_operazioni); });
    addHook(dm.t_form->hooks().beforeDelete, [d](Table &) { deleteRange(*d->t_controlliform); });
    addHook(dm.t_indicitesta->hooks().beforeDelete, [d](Table &) {
        deleteRange(*d->t_indici);
        d->tables_modified = true;
    });
    addHook(dm.t_indicitestanu->hooks().beforeDelete, [d](Table &) {
        deleteRange(*d->t_indicinu);
        d->tables_modified = true;
    });
    // A protocol's lines go with it; left behind they would come back under
    // the next protocol given the same name.
    addHook(dm.t_report->hooks().beforeDelete, [d](Table &) { deleteRange(*d->t_reportfield); });
}

} // namespace kv
