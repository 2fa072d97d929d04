/*
 * Answers F5 on the definition grids by asking a dialog slot for a value and writing it into the
 * row being edited. The tests run in a fixed order: the column, a row to write to, the table being
 * held, then the slot, so no dialog opens for a row that cannot take the answer. Server, database
 * and model dialogs answer through the current row of their own table; the others return text.
 */
#include "workbench/tabledef_zooms.h"

#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "workbench/view_zooms.h"

namespace kv {

namespace {
QString S(const char *s) { return QString::fromLatin1(s); }
} // namespace

TableDefZooms::TableDefZooms(Tdm_form &dm, TableDefDialogs dialogs) : dm_(dm), dialogs_(std::move(dialogs)) {}

// Leaves the change pending: nothing is posted here, so the user can still cancel it. A row
// already in edit or insert is written as it is.
bool TableDefZooms::write(Table &t, const QString &column, const QString &value)
{
    if (!t.isEditing())
        t.edit();
    t.setText(column, value);
    return true;
}

bool TableDefZooms::zoomServers(const QString &column)
{
    Table &t = *dm_.t_servers;
    // An empty table still qualifies while a first row is being inserted, since that pending row
    // can take the value.
    if (column != QLatin1String("tiposerver") || (t.isEmpty() && !t.isEditing()))
        return false;
    if (!tableHeld(t) || !dialogs_.engine)
        return false;
    const std::optional<QString> engine = dialogs_.engine();
    return engine && write(t, column, *engine);
}

bool TableDefZooms::zoomDatabases(const QString &column)
{
    return column == QLatin1String("server") && chooseServer();
}

bool TableDefZooms::chooseServer()
{
    Table &t = *dm_.t_databases;
    if ((t.isEmpty() && !t.isEditing()) || !tableHeld(t) || !dialogs_.server)
        return false;
    // OK over an empty server list leaves no current row to copy the name from, so it counts as no
    // choice.
    if (!dialogs_.server() || dm_.t_servers->currentPhysicalRow() < 0)
        return false;
    return write(t, S("server"), dm_.t_servers->text(S("nomeserver")));
}

TablesFocus TableDefZooms::zoomTables(const QString &column)
{
    Table &t = *dm_.t_tabelle;
    if (column == QLatin1String("Id"))
        return TablesFocus::Fields;
    const bool database = column == QLatin1String("database");
    if ((!database && column != QLatin1String("chiaveprimaria")) || (t.isEmpty() && !t.isEditing()))
        return TablesFocus::Stay;
    if (!tableHeld(t))
        return TablesFocus::Stay;
    if (database) {
        if (dialogs_.database && dialogs_.database() && dm_.t_databases->currentPhysicalRow() >= 0)
            write(t, column, dm_.t_databases->text(S("nomedb")));
    } else if (dialogs_.primaryKey) {
        // An empty string is a real answer and is written; only nullopt leaves the column alone.
        if (const std::optional<QString> key = dialogs_.primaryKey(t.text(column)))
            write(t, column, *key);
    }
    return TablesFocus::Stay;
}

TablesFocus TableDefZooms::zoomFields(const QString &column)
{
    Table &t = *dm_.t_campi;
    if (column != QLatin1String("picture"))
        return TablesFocus::Indexes;
    if ((t.isEmpty() && !t.isEditing()) || !tableHeld(t) || !dialogs_.model)
        return TablesFocus::Stay;
    if (dialogs_.model(t.text(column)) && dm_.t_modelli->currentPhysicalRow() >= 0)
        write(t, column, dm_.t_modelli->text(S("idmodello")));
    return TablesFocus::Stay;
}

bool TableDefZooms::chooseSegments(Table &segments)
{
    // A segment belongs to an index: without one there is nothing to fill.
    if (segments.master() && segments.master()->currentPhysicalRow() < 0)
        return false;
    if (!tableHeld(segments) || !dialogs_.fields)
        return false;
    const QStringList fields = dialogs_.fields();
    if (fields.isEmpty())
        return false;
    // One field replaces the current segment, and a row is appended only when there is none to
    // replace.
    if (fields.size() < 2) {
        if (segments.isEmpty() && !segments.isEditing())
            segments.append();
        return write(segments, S("segmento"), fields.front());
    }
    segments.cancel();
    for (const QString &f : fields) {
        segments.append();
        try {
            segments.setText(S("segmento"), f);
            segments.post();
        } catch (...) {
            // Only the segment that failed is dropped. Those posted before it stay, and the error
            // goes on to the caller.
            if (segments.isEditing())
                segments.cancel();
            throw;
        }
    }
    return true;
}

// The cancel comes before the message, so the pending change is already dropped when the user
// reads the refusal. Other exception types pass through.
void runZoomGuarded(Table *table, const std::function<void()> &zoom)
{
    try {
        zoom();
    } catch (const TableError &e) {
        if (table)
            runCancellable([table] { table->cancel(); });
        prompter().error(e.message());
    } catch (const SilentAbort &) {
        if (table)
            runCancellable([table] { table->cancel(); });
    }
}

} // namespace kv
