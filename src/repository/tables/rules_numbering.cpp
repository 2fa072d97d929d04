// Numbers and defaults of new rows: each table's new-row rule fills its
// number (one past the highest of the row's owner, so that a gap left by a
// delete never produces a duplicate), and the rows that need more than their
// column defaults get them here. A value given with the row replaces these.
#include "repository/tables/dm_form.h"
#include "repository/tables/rules_common.h"

#include <set>

namespace kv {

namespace {

using rules::addHook;
using rules::highest;
using rules::rowsInRange;

QString S(const char *s) { return QString::fromLatin1(s); }

// column := highest value of the range + 1, unless switched off.
void numberInRange(Table &t, const QString &column, const bool *off)
{
    addHook(t.hooks().onNewRecord, [column, off](Table &tt) {
        if (off && *off)
            return;
        tt.setValueRaw(column, int(highest(tt, rowsInRange(tt), column) + 1));
    });
}

} // namespace

void installNumberingRules(Tdm_form &dm)
{
    Tdm_form *d = &dm;

    numberInRange(*dm.t_tabelle, S("Id"), &dm.bulk_loading);
    numberInRange(*dm.t_campi, S("id_campo"), &dm.bulk_loading);
    numberInRange(*dm.t_indicitesta, S("id_indice"), &dm.bulk_loading);
    numberInRange(*dm.t_indicitestanu, S("id_indice"), &dm.bulk_loading);
    numberInRange(*dm.t_indici, S("id_segmento"), &dm.bulk_loading);
    numberInRange(*dm.t_indicinu, S("id_segmento"), &dm.bulk_loading);
    numberInRange(*dm.t_reportfield, S("id"), nullptr);

    // Views: the next view id of the program (never one already used).
    addHook(dm.t_task->hooks().onNewRecord, [d](Table &t) {
        const int used = int(highest(t, rowsInRange(t), S("id")));
        d->last_view_id = std::max(d->last_view_id, used) + 1;
        t.setValueRaw(S("id"), d->last_view_id);
    });

    // Tables of a view: next row number; the first table is the main one.
    addHook(dm.t_usa_file->hooks().onNewRecord, [d](Table &t) {
        if (d->program_loading)
            return;
        const std::vector<int> rows = rowsInRange(t);
        t.setValueRaw(S("idriga"), int(highest(t, rows, S("idriga")) + 1));
        t.setValueRaw(S("tipo"), rows.empty() ? S("Main") : S("Link"));
    });

    // Join conditions: they belong to the current table row of the view.
    Table *usa = dm.t_usa_file;
    addHook(dm.t_union->hooks().onNewRecord, [usa](Table &t) {
        if (!usa->isEmpty())
            t.setValueRaw(S("idrigatab"), usa->value(S("idriga")));
        t.setValueRaw(S("idcampo"), int(highest(t, rowsInRange(t), S("idcampo")) + 1));
    });

    // Expressions: the smallest number the program does not use yet.
    addHook(dm.t_espressioni->hooks().beforeInsert, [d](Table &t) {
        if (d->program_loading)
            return;
        std::set<qint64> used;
        const int c = t.col(S("idexp"));
        for (int r : rowsInRange(t)) {
            const QVariant v = t.rowValue(r, c);
            if (v.isValid())
                used.insert(v.toLongLong());
        }
        int k = 1;
        while (used.count(k))
            ++k;
        d->next_idexp = k;
    });
    addHook(dm.t_espressioni->hooks().onNewRecord, [d](Table &t) {
        if (d->program_loading)
            return;
        t.setValueRaw(S("idexp"), d->next_idexp);
    });

    // Actual parameters of a call: numbered, anonymous and of unknown model.
    addHook(dm.tmp_callparams->hooks().onNewRecord, [](Table &t) {
        t.setValueRaw(S("ID"), int(highest(t, rowsInRange(t), S("ID")) + 1));
        t.setValueRaw(S("Name"), S("(Anonymous parameter)"));
        t.setValueRaw(S("Model"), S("(Unknown)"));
    });

    // Forms: program name + "_" + the next free number.
    addHook(dm.t_form->hooks().onNewRecord, [d](Table &t) {
        if (d->program_loading)
            return;
        QString program = t.text(S("prg"));
        if (program.isEmpty() && !d->t_programmi->isEmpty())
            program = d->t_programmi->text(S("nome"));
        const std::vector<int> rows = rowsInRange(t);
        const int c = t.col(S("nomeform"));
        std::set<QString> names;
        for (int r : rows)
            names.insert(t.rowValue(r, c).toString());
        int n = int(rows.size()) + 1;
        while (names.count(program + QLatin1Char('_') + QString::number(n)))
            ++n;
        t.setValueRaw(S("nomeform"), QString(program + QLatin1Char('_') + QString::number(n)));
        t.setValueRaw(S("menu"), false);
        t.setValueRaw(S("tmpselez"), true);
    });

    addHook(dm.t_menu->hooks().onNewRecord, [d](Table &t) {
        t.setValueRaw(S("id_padre"), d->current_menu_parent);
    });
    addHook(dm.t_servers->hooks().onNewRecord, [](Table &t) {
        if (t.isNull(S("chunksize")))
            t.setValueRaw(S("chunksize"), qint64(0));
    });
    addHook(dm.t_databases->hooks().onNewRecord, [](Table &t) {
        t.setValueRaw(S("check_esist_tab"), true);
    });
}

} // namespace kv
