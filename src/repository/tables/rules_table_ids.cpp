// Table definition numbers: t_tabelle.Id stays 1..N. A changed Id carries the
// table's fields, indexes and segments along; a delete renumbers the tables
// that followed, each through the same change.
#include "platform/text.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/rules_common.h"

#include <algorithm>
#include <vector>

namespace kv {

namespace {

using rules::addHook;

QString S(const char *s) { return QString::fromLatin1(s); }

// Moves every row of child whose id_tabella is `from` to `to`.
void moveChildren(Table &child, int from, int to, rules::UndoList &undo)
{
    if (child.isEditing())
        child.post();
    LinkLift lifted(child);
    rules::FilterOff unfiltered(child);
    RefreshSuspend quiet(child);
    // Every child table is ordered by id_tabella first: one locate finds the
    // first row of the table, its rows follow it. They are moved one by one
    // in that order, each row through its own edit and post.
    const QString col = S("id_tabella");
    if (!child.locate({col}, {from}))
        return;
    const int c = child.col(col);
    std::vector<Table::Bookmark> rows;
    while (!child.eof() && child.value(c).toInt() == from) {
        rows.push_back(child.bookmark());
        child.next();
    }
    for (const Table::Bookmark b : rows) {
        child.gotoBookmark(b);
        undo.setAndPost(child, col, to);
    }
}

} // namespace

void installTableIdRules(Tdm_form &dm)
{
    Tdm_form *d = &dm;

    // A typed Id: a whole number; on an existing row the children move first.
    dm.t_tabelle->columnHooks(S("Id")).setText = [d](Table &t, int c, const QString &text) {
        bool ok = false;
        const QString trimmed = trimBlanks(text);
        const int id = trimmed.toInt(&ok);
        if (!ok)
            rules::fail("'" + text + "' is not a valid whole number for Id");
        const QVariant old = t.value(c);
        if (t.state() == EditState::Insert || !old.isValid()) {
            t.setValue(c, id);
            return;
        }
        if (old.toInt() == id)
            return;
        // Refuse a number another table has before anything moves.
        const bool taken = t.isFiltered()
            ? !rules::rowsMatching(t, {S("Id")}, {id}).empty()
            : t.lookup({S("Id")}, {id}, S("Id")).isValid();
        if (taken)
            rules::fail("Table number " + QString::number(id) + " already exists!");
        rules::FlagSnapshot flags(*d);
        rules::UndoList undo;
        for (Table *child : {d->t_campi, d->t_indicitesta, d->t_indici, d->t_indicitestanu, d->t_indicinu})
            moveChildren(*child, old.toInt(), id, undo);
        t.setValue(c, id);
        undo.commit();
        flags.commit();
    };

    // Before a delete: the fields and both kinds of index go first.
    addHook(dm.t_tabelle->hooks().beforeDelete, [d](Table &t) {
        rules::requireWritable({d->t_campi, d->t_indicitesta, d->t_indici, d->t_indicitestanu,
                                d->t_indicinu});
        d->deleted_table_id = t.asInt(S("Id"));
        rules::deleteRange(*d->t_campi);
        rules::deleteRange(*d->t_indicitesta);
        rules::deleteRange(*d->t_indicitestanu);
    });

    // After the delete the tables that followed take the numbers from the
    // deleted one on.
    addHook(dm.t_tabelle->hooks().afterDelete, [d](Table &t) {
        d->tables_modified = true;
        const int deleted = d->deleted_table_id;
        d->deleted_table_id = 0;
        if (deleted <= 0)
            return;
        std::vector<std::pair<int, int>> after;   // Id, physical row
        const int c = t.col(S("Id"));
        for (int r : t.allRowsInOrder()) {
            const int id = t.rowValue(r, c).toInt();
            if (id > deleted)
                after.push_back({id, r});
        }
        if (after.empty())
            return;
        std::sort(after.begin(), after.end());
        const Table::Bookmark current = t.bookmark();
        RefreshSuspend quiet(t);
        int next = deleted;
        for (const auto &[id, row] : after) {
            rules::gotoRow(t, row);
            t.edit();
            try {
                t.setText(S("Id"), QString::number(next));
                t.post();
            } catch (...) {
                if (t.isEditing())
                    t.cancel();
                throw;
            }
            ++next;
        }
        if (current >= 0)
            t.gotoBookmark(current);
    });
}

} // namespace kv
