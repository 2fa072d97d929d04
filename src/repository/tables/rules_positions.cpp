// Contiguous positions 1..N of the statements of an action (t_operazioni.id)
// and of the fields of a view (t_select.idcampo). A new row is posted with the
// placeholder -1 and then moved to its target: the rows at and after the
// target move up by one from the highest down, so two rows never share a
// position, not even for a moment. A delete closes the gap from the lowest up.
#include "repository/tables/dm_form.h"
#include "repository/tables/rules_common.h"

#include <algorithm>

namespace kv {

namespace {

using rules::addHook;

QString S(const char *s) { return QString::fromLatin1(s); }

struct PositionRule {
    Tdm_form *dm;
    QString column;
    int *target;          // operation_move_pos / select_move_pos
    QString *postMode;    // operation_post_mode / select_post_mode
    const bool *numberingOff;  // bulk_loading for statements, nullptr for view fields
    bool statements;

    bool off() const { return numberingOff && *numberingOff; }
};

// Rows of the range with their positions, sorted by position.
std::vector<std::pair<qint64, int>> positions(const Table &t, const QString &column)
{
    std::vector<std::pair<qint64, int>> out;
    const int c = t.col(column);
    for (int r : rules::rowsInRange(t))
        out.push_back({t.rowValue(r, c).toLongLong(), r});
    std::sort(out.begin(), out.end());
    return out;
}

void install(Table &t, PositionRule r)
{
    auto rule = std::make_shared<PositionRule>(r);

    // 1. The target position of the row about to be inserted.
    addHook(t.hooks().beforeInsert, [rule](Table &tt) {
        if (rule->off())
            return;
        if (rule->dm->insert_requested)
            *rule->target = tt.isEmpty() ? 1 : tt.asInt(rule->column);
        else
            *rule->target = int(rules::rowsInRange(tt).size()) + 1;
        rule->dm->insert_requested = false;
    });
    // 2. The placeholder, which sorts before every real position.
    addHook(t.hooks().onNewRecord, [rule](Table &tt) {
        if (rule->off())
            return;
        tt.setValueRaw(rule->column, -1);
    });
    // 3. Whether the row being posted is a new one.
    addHook(t.hooks().beforePost, [rule](Table &tt) {
        *rule->postMode = tt.state() == EditState::Insert ? S("I") : QString();
    });
    // 4. The new row moves from -1 to its target.
    addHook(t.hooks().afterPost, [rule](Table &tt) {
        const bool wasNew = *rule->postMode == S("I");
        rule->postMode->clear();
        const int p = *rule->target;
        if (!wasNew || p == 0)
            return;
        *rule->target = 0;
        if (tt.asInt(rule->column) != -1 || tt.isNull(rule->column))
            return;   // a position given with the row is kept
        const int newRow = tt.currentPhysicalRow();
        RefreshSuspend quiet(tt);
        rules::UndoList undo;
        auto rows = positions(tt, rule->column);
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            if (it->second == newRow || it->first < p)
                continue;
            rules::gotoRow(tt, it->second);
            undo.setAndPost(tt, rule->column, int(it->first + 1));
        }
        rules::gotoRow(tt, newRow);
        undo.setAndPost(tt, rule->column, p);
        undo.commit();
    });
    addHook(t.hooks().afterCancel, [rule](Table &) {
        *rule->target = 0;
        rule->postMode->clear();
    });

    // 5. The position being deleted (-1 for the last row).
    addHook(t.hooks().beforeDelete, [rule](Table &tt) {
        const int pos = tt.asInt(rule->column);
        *rule->target = pos == int(rules::rowsInRange(tt).size()) ? -1 : pos;
        if (rule->statements && !rule->dm->program_loading && rule->dm->eliminasubitemtree
            && tt.text(S("operazione")) == S("Execute action")) {
            const QString ref = tt.text(S("q7ref"));
            rule->dm->eliminasubitemtree(ref.section(QLatin1Char(':'), 0, 0));
        }
    });
    // 6. The rows after it move down by one; the row now at the deleted
    // position becomes current.
    addHook(t.hooks().afterDelete, [rule](Table &tt) {
        const int p = *rule->target;
        *rule->target = 0;
        rule->dm->program_modified = true;
        if (p == -1 || p == 0)
            return;
        RefreshSuspend quiet(tt);
        rules::UndoList undo;
        int atDeleted = -1;
        for (const auto &[pos, row] : positions(tt, rule->column)) {
            if (pos <= p)
                continue;
            rules::gotoRow(tt, row);
            undo.setAndPost(tt, rule->column, int(pos - 1));
            if (pos - 1 == p)
                atDeleted = row;
        }
        undo.commit();
        if (atDeleted >= 0)
            rules::gotoRow(tt, atDeleted);
    });
}

} // namespace

void installPositionRules(Tdm_form &dm)
{
    install(*dm.t_operazioni, {&dm, S("id"), &dm.operation_move_pos, &dm.operation_post_mode,
                               &dm.bulk_loading, true});
    install(*dm.t_select, {&dm, S("idcampo"), &dm.select_move_pos, &dm.select_post_mode,
                           nullptr, false});

    // A view field posted without alias gets the one the workbench proposes.
    Tdm_form *d = &dm;
    auto busy = std::make_shared<bool>(false);
    addHook(dm.t_select->hooks().afterPost, [d, busy](Table &t) {
        if (*busy || !t.text(S("con_nome")).isEmpty() || !d->determina_alias_select)
            return;
        const QString alias = d->determina_alias_select(t.text(S("campo")));
        if (alias.isEmpty())
            return;
        *busy = true;
        try {
            t.edit();
            t.setValue(S("con_nome"), alias);
            t.post();
        } catch (...) {
            *busy = false;
            if (t.isEditing())
                t.cancel();
            throw;
        }
        *busy = false;
    });
}

} // namespace kv
