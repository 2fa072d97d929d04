/*
 * Builds the repository tables from the declared schema, ties them together and gives the rest of
 * the program access by typed field, by name or by data source. The constructor creates the
 * tables, fills the typed fields, sets the links, installs the rules and then opens everything
 * through createTables, which also returns an existing module to its starting state. The vectors
 * owned and all follow the order of repositorySchema(), so one index serves the schema and the
 * tables alike. Check-out switches work on groups of table names and end in setGroupEditable.
 * LoadingGuard, at the end, raises a load flag for a scope and restores it in an order that
 * matters.
 */
#include "repository/tables/dm_form.h"

#include "platform/table.h"
#include "repository/tables/rules_common.h"

#include <QDir>

namespace kv {

namespace {

// Pairs a table name with the typed field that should point to it, so the constructor can fill the
// fields in one loop.
struct TypedMember {
    const char *name;
    Table *Tdm_form::*member;
};

// A typed field without a row here stays nullptr, and so does one whose name is not in the schema,
// because table() returns nullptr for it. The constructor dereferences fields such as t_menu
// straight after the loop, so those names must exist.
const TypedMember kMembers[] = {
    {"t_applicazione", &Tdm_form::t_applicazione},
    {"t_servers", &Tdm_form::t_servers},
    {"t_databases", &Tdm_form::t_databases},
    {"t_tabelle", &Tdm_form::t_tabelle},
    {"t_campi", &Tdm_form::t_campi},
    {"t_indicitesta", &Tdm_form::t_indicitesta},
    {"t_indici", &Tdm_form::t_indici},
    {"t_indicitestanu", &Tdm_form::t_indicitestanu},
    {"t_indicinu", &Tdm_form::t_indicinu},
    {"t_modelli", &Tdm_form::t_modelli},
    {"t_menu", &Tdm_form::t_menu},
    {"t_variabili_app", &Tdm_form::t_variabili_app},
    {"elenco_prg", &Tdm_form::elenco_prg},
    {"t_programmi", &Tdm_form::t_programmi},
    {"t_task", &Tdm_form::t_task},
    {"t_usa_file", &Tdm_form::t_usa_file},
    {"t_union", &Tdm_form::t_union},
    {"t_select", &Tdm_form::t_select},
    {"t_aggreg", &Tdm_form::t_aggreg},
    {"t_espressioni", &Tdm_form::t_espressioni},
    {"t_azioni", &Tdm_form::t_azioni},
    {"t_operazioni", &Tdm_form::t_operazioni},
    {"t_variabili_prg", &Tdm_form::t_variabili_prg},
    {"t_parametri", &Tdm_form::t_parametri},
    {"t_form", &Tdm_form::t_form},
    {"t_controlliform", &Tdm_form::t_controlliform},
    {"t_input_output", &Tdm_form::t_input_output},
    {"t_report", &Tdm_form::t_report},
    {"t_reportfield", &Tdm_form::t_reportfield},
    {"tab_ope", &Tdm_form::tab_ope},
    {"tab_tipi_file", &Tdm_form::tab_tipi_file},
    {"t_value_list", &Tdm_form::t_value_list},
    {"t_printdef", &Tdm_form::t_printdef},
    {"t_ope_x_copia", &Tdm_form::t_ope_x_copia},
    {"tmp_postab", &Tdm_form::tmp_postab},
    {"tmp_parametri", &Tdm_form::tmp_parametri},
    {"tmp_callparams", &Tdm_form::tmp_callparams},
    {"t_formulas_sql", &Tdm_form::t_formulas_sql},
    {"tmp_exp", &Tdm_form::tmp_exp},
    {"t_indicitesta_all", &Tdm_form::t_indicitesta_all},
    {"t_indici_all", &Tdm_form::t_indici_all},
};

} // namespace

// The steps build on each other: the typed fields need the tables by name, the rules take the
// tables from the typed fields, and createTables at the end fills tab_ope and tab_tipi_file
// through them.
Tdm_form::Tdm_form(QObject *parent) : QObject(parent)
{
    const auto &schema = repositorySchema();
    for (const TableSchema &s : schema) {
        // Pushing to owned and all in step keeps all[i] the table of schema[i]. The link loop
        // below and createTables both rely on that index.
        owned.push_back(createTableFromSchema(s, &calc));
        all.push_back(owned.back().get());
        if (!byName.contains(all.back()->name()))
            byName.insert(all.back()->name(), all.back());
    }
    for (const TypedMember &m : kMembers)
        this->*(m.member) = table(QString::fromLatin1(m.name));
    // Links need a pass of their own: a master is looked up by name, so it has to exist already,
    // wherever the schema declares it.
    for (size_t i = 0; i < schema.size(); ++i)
        if (schema[i].link)
            all[i]->setMasterLink(table(schema[i].link->master), schema[i].link->masterColumns,
                                  schema[i].link->detailColumns);

    // The one lookup column: the operation kind as listed in tab_ope.
    Table *ope = tab_ope;
    // The calculation keeps a pointer to tab_ope, not a copy of its rows, so it reads the list as
    // it is at the time of the call. A statement without a kind gives an invalid value and skips
    // the lookup.
    calc.install(QStringLiteral("t_operazioni"), QStringLiteral("operazione_look"),
                 [ope](const Table &t, int row) -> QVariant {
                     const QVariant kind = t.rowValue(row, t.col(QStringLiteral("operazione")));
                     if (!kind.isValid())
                         return QVariant();
                     return ope->lookup({QStringLiteral("operazione")}, {kind},
                                        QStringLiteral("operazione"));
                 });

    // t_menu is kept filtered; the menu editor sets its own predicate.
    t_menu->setFilter([](const Table &, int) { return true; });

    // Only the default: the member can be assigned another function later. Capturing this is sound
    // because the module cannot be copied.
    determina_alias_select = [this](const QString &campo) { return proposeSelectAlias(campo); };

    // Installed once per module. The hooks live on the table objects, which createTables closes
    // and reopens but does not replace. The order of these calls counts where several rules add to
    // one hook, as addHook runs them in the order they were added.
    installNameRules(*this);
    installNumberingRules(*this);
    installPositionRules(*this);
    installTableIdRules(*this);
    installCascadeRules(*this);
    installParameterRules(*this);
    installFlagRules(*this);

    createTables();
}

Tdm_form::~Tdm_form()
{
    // Details first, so that no link points to a destroyed master.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        it->reset();
}

Table *Tdm_form::table(const QString &name) const
{
    return byName.value(name, nullptr);
}

Table &Tdm_form::tableRef(const QString &name) const
{
    if (Table *t = table(name))
        return *t;
    rules::fail("The repository has no table " + name);
}

const std::vector<Table *> &Tdm_form::tables() const { return all; }

const TableSchema &Tdm_form::schemaOf(const Table &t) const
{
    const TableSchema *s = findTableSchema(t.name());
    if (!s)
        rules::fail("The repository has no table " + t.name());
    return *s;
}

QString Tdm_form::dataSourceName(const QString &name) const
{
    const TableSchema *s = findTableSchema(name);
    return s ? s->dataSource : QString();
}

Table *Tdm_form::tableOfDataSource(const QString &dataSource) const
{
    // Tables without a data source carry an empty one, so an empty argument would otherwise match
    // the first of them.
    if (dataSource.isEmpty())
        return nullptr;
    for (const TableSchema &s : repositorySchema())
        if (s.dataSource == dataSource)
            return table(s.name);
    return nullptr;
}

QString Tdm_form::storageFileName(const QString &name, const QString &tempDir,
                                  const QString &project, const QString &developer) const
{
    const TableSchema *s = findTableSchema(name);
    if (!s || s->storageName.isEmpty())
        return QString();
    // No separator is added after tempDir, so the caller passes it with one: "work/", "demo",
    // "dev1" and a storage name "tab" give "work/demo_dev1_tab.cds".
    return tempDir + project + QLatin1Char('_') + developer + QLatin1Char('_') + s->storageName
        + QStringLiteral(".cds");
}

QString Tdm_form::cacheFileName(const QString &name) const
{
    const TableSchema *s = findTableSchema(name);
    return s ? s->cacheFile : QString();
}

QStringList Tdm_form::operationKinds()
{
    return {QStringLiteral("Call program"), QStringLiteral("Close program"), QStringLiteral("Confirm"),
            QStringLiteral("Execute action"), QStringLiteral("Execute script"), QStringLiteral("Go to"),
            QStringLiteral("I/O"), QStringLiteral("Message"), QStringLiteral("Print"),
            QStringLiteral("Recordset"), QStringLiteral("Remark"), QStringLiteral("Return parameter"),
            QStringLiteral("Set menu"), QStringLiteral("Update")};
}

QStringList Tdm_form::viewTableKinds()
{
    return {QStringLiteral("Main"), QStringLiteral("Link"), QStringLiteral("View")};
}

// The functions plugged in by the workbench are left alone, so they survive the opening of another
// project.
void Tdm_form::resetState()
{
    clearModifiedFlags();
    program_loading = bulk_loading = false;
    next_idexp = deleted_table_id = operation_move_pos = select_move_pos = 0;
    operation_post_mode.clear();
    select_post_mode.clear();
    current_menu_parent.clear();
    last_view_id = 0;
    renamed_action_old.clear();
    insert_requested = false;
}

// Works in three passes: reopen every table writable, fill the two lookup lists, then apply the
// declared filters and read-only states. Applying those states earlier would put them in force
// while the lists are still being filled.
void Tdm_form::createTables()
{
    const auto &schema = repositorySchema();
    for (size_t i = 0; i < schema.size(); ++i) {
        Table *t = all[i];
        // A change still being edited is dropped here, not posted.
        if (t->isEditing())
            t->cancel();
        t->setReadOnly(false);
        t->close();
        t->open();
    }
    // Lookup lists: the rows go in without row events.
    std::vector<QVariantList> rows;
    for (const QString &k : operationKinds())
        rows.push_back({k});
    tab_ope->appendRows(rows);
    rows.clear();
    for (const QString &k : viewTableKinds())
        rows.push_back({k});
    tab_tipi_file->appendRows(rows);
    for (size_t i = 0; i < schema.size(); ++i) {
        all[i]->first();
        if (schema[i].filtered)
            all[i]->setFiltered(true);
        if (schema[i].readOnly)
            all[i]->setReadOnly(true);
    }
    // Comes last so that flags and counters start clean, whatever the steps above did to them.
    resetState();
}

void Tdm_form::createTables(const QString &tempDir, const QString &project, const QString &developer)
{
    createTables();
    if (tempDir.isEmpty())
        return;
    QDir().mkpath(tempDir);
    for (Table *t : all) {
        // The name is empty for a table without a preset storage name, and such a table gets no
        // file.
        const QString file = storageFileName(t->name(), tempDir, project, developer);
        if (!file.isEmpty())
            t->saveToBinaryFile(file);
    }
}

void Tdm_form::setCalculation(const QString &tableName, const QString &column, CalcFunction fn)
{
    const TableSchema *s = findTableSchema(tableName);
    // An unknown table, an unknown column and a stored column all end in the same error, so a
    // calculation can never be put on a column that holds data of its own.
    const ColumnSchema *c = s ? s->column(column) : nullptr;
    if (!c || c->isStored())
        rules::fail("No calculated column " + tableName + "." + column);
    calc.install(tableName, column, std::move(fn));
}

QString Tdm_form::formatName(const QString &name)
{
    QString out = name;
    // Goes by UTF-16 unit and keeps the length: "Città 1" becomes "Citt__1", and a character made
    // of two units becomes two underscores. Different texts can meet in one name, as "a b" and
    // "a-b" do in "a_b", so uniqueness has to be checked on the result. An empty text stays empty.
    for (QChar &ch : out) {
        const char16_t u = ch.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || u == '_';
        if (!keep)
            ch = QLatin1Char('_');
    }
    return out;
}

QString Tdm_form::datetoq7date(const QDate &date)
{
    // Month and day are padded to two digits, so the texts sort as the dates do. An invalid date
    // gives an empty string.
    return date.toString(QStringLiteral("yyyyMMdd"));
}

void Tdm_form::clearModifiedFlags()
{
    // A new flag has to be added here, in anyModified and in flagsOf of rules_common.cpp, or it is
    // missed by the reset, the question or the snapshot.
    menu_modified = application_modified = labels_modified = appvars_modified = false;
    models_modified = servers_modified = tables_modified = program_modified = false;
}

bool Tdm_form::anyModified() const
{
    return menu_modified || application_modified || labels_modified || appvars_modified
        || models_modified || servers_modified || tables_modified || program_modified;
}

// ---- check-out groups ---------------------------------------------------------

QStringList Tdm_form::programGroup()
{
    // Each name must be in the schema, because setGroupEditable resolves it with tableRef, which
    // throws on an unknown one.
    return {QStringLiteral("t_programmi"), QStringLiteral("t_task"), QStringLiteral("t_aggreg"),
            QStringLiteral("t_usa_file"), QStringLiteral("t_select"), QStringLiteral("t_form"),
            QStringLiteral("t_controlliform"), QStringLiteral("t_input_output"),
            QStringLiteral("t_report"), QStringLiteral("t_union"), QStringLiteral("t_variabili_prg"),
            QStringLiteral("t_parametri"), QStringLiteral("t_reportfield"),
            QStringLiteral("t_espressioni"), QStringLiteral("t_azioni"), QStringLiteral("t_operazioni")};
}

QStringList Tdm_form::dbrepGroup()
{
    return {QStringLiteral("t_servers"), QStringLiteral("t_databases")};
}

QStringList Tdm_form::tablesGroup()
{
    return {QStringLiteral("t_tabelle"), QStringLiteral("t_campi"), QStringLiteral("t_indicitesta"),
            QStringLiteral("t_indici"), QStringLiteral("t_indicitestanu"), QStringLiteral("t_indicinu")};
}

void Tdm_form::setGroupEditable(const QStringList &group, bool on, const QString &message)
{
    for (const QString &name : group) {
        Table &t = tableRef(name);
        // When a group is switched off, a half-typed row is cancelled first, so that no open edit
        // remains in a table that no longer takes changes. Switching on leaves an open edit as it
        // is.
        if (!on && t.isEditing())
            t.cancel();
        t.setReadOnlyMessage(message);
        t.setReadOnly(!on);
    }
}

void Tdm_form::attiva_disattiva_prg(bool on)
{
    setGroupEditable(programGroup(), on,
                     QStringLiteral("The program is not checked out: check it out to change it."));
}

void Tdm_form::attiva_disattiva_dbrep(bool on)
{
    setGroupEditable(dbrepGroup(), on,
                     QStringLiteral("Servers and databases are not checked out: check them out to change them."));
}

void Tdm_form::attiva_disattiva_menu(bool on)
{
    setGroupEditable({QStringLiteral("t_menu")}, on,
                     QStringLiteral("The menus are not checked out: check them out to change them."));
}

void Tdm_form::attiva_disattiva_models(bool on)
{
    setGroupEditable({QStringLiteral("t_modelli")}, on,
                     QStringLiteral("The data models are not checked out: check them out to change them."));
}

void Tdm_form::attiva_disattiva_tables(bool on)
{
    setGroupEditable(tablesGroup(), on,
                     QStringLiteral("The tables are not checked out: check them out to change them."));
}

void Tdm_form::attiva_disattiva_appvars(bool on)
{
    setGroupEditable({QStringLiteral("t_variabili_app")}, on,
                     QStringLiteral("The application variables are not checked out: check them out to change them."));
}

// Takes the lowest free number, so gaps are filled: with CODE and CODE2 in use, CODE gives CODE1.
// Upper and lower case count as different. The loop ends because the set of used aliases is
// finite.
QString Tdm_form::proposeSelectAlias(const QString &campo) const
{
    // The aliases of the other fields of the same view.
    const std::vector<int> rows =
        rules::rowsLikeCurrent(*t_select, {QStringLiteral("prg"), QStringLiteral("idtask")});
    const int c = t_select->col(QStringLiteral("con_nome"));
    QSet<QString> used;
    for (int r : rows)
        used.insert(t_select->rowValue(r, c).toString());
    if (!used.contains(campo))
        return campo;
    for (int i = 1;; ++i) {
        const QString candidate = campo + QString::number(i);
        if (!used.contains(candidate))
            return candidate;
    }
}

// ---- load flags ------------------------------------------------------------------

LoadingGuard::LoadingGuard(Tdm_form &dm, LoadFlag which, const std::vector<Table *> &suspend,
                           const std::vector<Table *> &lift)
    : flag(which == LoadFlag::Program ? dm.program_loading : dm.bulk_loading), previous(flag)
{
    // The flag goes up before the tables are touched, so whatever suspending or lifting sets off
    // already sees a load in progress. It is a reference into the module, which must therefore
    // outlive the guard.
    flag = true;
    try {
        for (Table *t : suspend)
            suspended.push_back(std::make_unique<RefreshSuspend>(*t));
        for (Table *t : lift)
            lifted.push_back(std::make_unique<LinkLift>(*t));
    } catch (...) {
        // A destructor does not run for an object whose constructor threw, so the flag has to be
        // put back here. Links return before refreshing resumes, as in the destructor.
        lifted.clear();
        suspended.clear();
        flag = previous;
        throw;
    }
}

LoadingGuard::~LoadingGuard()
{
    // Popping from the back releases the guards in the reverse of the order they were taken. Links
    // come back while refreshing is still held, and the flag drops last, so a refresh released
    // here still counts as part of the load.
    while (!lifted.empty())
        lifted.pop_back();
    while (!suspended.empty())
        suspended.pop_back();
    // The earlier value, not false: when guards are nested, the inner one puts back true and the
    // outer load goes on.
    flag = previous;
}

} // namespace kv
