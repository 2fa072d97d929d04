// The data module: the 41 repository tables of one open project with their
// links, keys, orders and rules, the flags of the save units and the load
// flags that the readers switch on while they fill tables.
//
// There is no global instance: the application owns one Tdm_form, and a test
// creates a fresh one.
#pragma once

#include "repository/tables/schema.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kv {

class Table;
class RefreshSuspend;
class LinkLift;

class Tdm_form : public QObject {
    Q_OBJECT
public:
    explicit Tdm_form(QObject *parent = nullptr);
    ~Tdm_form() override;
    Tdm_form(const Tdm_form &) = delete;
    Tdm_form &operator=(const Tdm_form &) = delete;

    // --- tables ------------------------------------------------------------
    Table *table(const QString &name) const;       // nullptr when no such table
    Table &tableRef(const QString &name) const;    // TableError when no such table
    const std::vector<Table *> &tables() const;    // in declaration order
    const TableSchema &schemaOf(const Table &t) const;

    // Data source names ("ds_tabelle"); "" for a table without one.
    QString dataSourceName(const QString &table) const;
    Table *tableOfDataSource(const QString &dataSource) const;
    // Working file of a table: tempDir + project + "_" + developer + "_" +
    // storage name + ".cds"; "" for a table whose storage is not preset.
    QString storageFileName(const QString &table, const QString &tempDir,
                            const QString &project, const QString &developer) const;
    // Cache file name ("tables.cache", "view.cds"); "" when not cached.
    QString cacheFileName(const QString &table) const;

    // Project open: every table is emptied and opened (read-only state and
    // filters as declared), the lookup lists are filled, and the flags and
    // counters are reset. With a temp folder, each table with a preset
    // storage name also gets its working file written empty.
    void createTables();
    void createTables(const QString &tempDir, const QString &project, const QString &developer);

    // Calculated and lookup columns: install the real calculation.
    void setCalculation(const QString &table, const QString &column, CalcFunction fn);
    CalcSlots &calcSlots() { return calc; }

    // --- routines ------------------------------------------------------------
    // Every character other than an ASCII letter, digit or "_" becomes "_".
    static QString formatName(const QString &name);
    // "yyyymmdd".
    static QString datetoq7date(const QDate &date);

    // Check-out groups: editable (on) or read-only (off). A read-only table
    // refuses inserts, edits and deletes with an error naming the unit.
    void attiva_disattiva_prg(bool on);
    void attiva_disattiva_dbrep(bool on);
    void attiva_disattiva_menu(bool on);
    void attiva_disattiva_models(bool on);
    void attiva_disattiva_tables(bool on);
    void attiva_disattiva_appvars(bool on);
    static QStringList programGroup();
    static QStringList dbrepGroup();
    static QStringList tablesGroup();

    // --- modified flags of the save units ------------------------------------
    bool menu_modified = false;
    bool application_modified = false;
    bool labels_modified = false;
    bool appvars_modified = false;
    bool models_modified = false;
    bool servers_modified = false;
    bool tables_modified = false;
    bool program_modified = false;
    void clearModifiedFlags();
    bool anyModified() const;

    // --- load flags (set them through LoadingGuard) ----------------------------
    bool program_loading = false;
    bool bulk_loading = false;

    // --- counters and state of the rules -------------------------------------
    int next_idexp = 0;
    int deleted_table_id = 0;
    int operation_move_pos = 0;
    int select_move_pos = 0;
    QString operation_post_mode;
    QString select_post_mode;
    QString current_menu_parent;
    int last_view_id = 0;
    QString renamed_action_old;
    // Set by the workbench when the user asked to insert before the current
    // row rather than append; the statement and view-field rules reset it.
    bool insert_requested = false;

    // --- what the workbench plugs in -------------------------------------------
    // Alias proposed for a view field posted without one (given its campo);
    // the default proposes campo, else campo + "1", "2", ... free in the view.
    std::function<QString(const QString &campo)> determina_alias_select;
    // Removes the project-tree node of an action called by a deleted
    // "Execute action" statement.
    std::function<void(const QString &action)> eliminasubitemtree;
    // Runs the expression dialog's check after t_espressioni.return changes.
    std::function<void()> expressionReturnChanged;

    // The built-in alias proposal for the current view of t_select.
    QString proposeSelectAlias(const QString &campo) const;

    // --- typed access ------------------------------------------------------------
    Table *t_applicazione = nullptr;
    Table *t_servers = nullptr;
    Table *t_databases = nullptr;
    Table *t_tabelle = nullptr;
    Table *t_campi = nullptr;
    Table *t_indicitesta = nullptr;
    Table *t_indici = nullptr;
    Table *t_indicitestanu = nullptr;
    Table *t_indicinu = nullptr;
    Table *t_modelli = nullptr;
    Table *t_menu = nullptr;
    Table *t_variabili_app = nullptr;
    Table *elenco_prg = nullptr;
    Table *t_programmi = nullptr;
    Table *t_task = nullptr;
    Table *t_usa_file = nullptr;
    Table *t_union = nullptr;
    Table *t_select = nullptr;
    Table *t_aggreg = nullptr;
    Table *t_espressioni = nullptr;
    Table *t_azioni = nullptr;
    Table *t_operazioni = nullptr;
    Table *t_variabili_prg = nullptr;
    Table *t_parametri = nullptr;
    Table *t_form = nullptr;
    Table *t_controlliform = nullptr;
    Table *t_input_output = nullptr;
    Table *t_report = nullptr;
    Table *t_reportfield = nullptr;
    Table *tab_ope = nullptr;
    Table *tab_tipi_file = nullptr;
    Table *t_value_list = nullptr;
    Table *t_printdef = nullptr;
    Table *t_ope_x_copia = nullptr;
    Table *tmp_postab = nullptr;
    Table *tmp_parametri = nullptr;
    Table *tmp_callparams = nullptr;
    Table *t_formulas_sql = nullptr;
    Table *tmp_exp = nullptr;
    Table *t_indicitesta_all = nullptr;
    Table *t_indici_all = nullptr;

    // The fourteen operation kinds and the view table kinds of the lookup lists.
    static QStringList operationKinds();
    static QStringList viewTableKinds();

private:
    void setGroupEditable(const QStringList &group, bool on, const QString &message);
    void resetState();

    CalcSlots calc;
    std::vector<std::unique_ptr<Table>> owned;
    std::vector<Table *> all;
    // The tables by name (the first of a name), for table(): the load and
    // the save of a program look tables up by name hundreds of times.
    QHash<QString, Table *> byName;
};

enum class LoadFlag { Program, Bulk };

// RAII: sets program_loading or bulk_loading for a scope and puts back the
// previous value on exit, also when an error passes; optionally suspends the
// refresh of tables and lifts links for the same scope.
class LoadingGuard {
public:
    LoadingGuard(Tdm_form &dm, LoadFlag flag, const std::vector<Table *> &suspend = {},
                 const std::vector<Table *> &lift = {});
    ~LoadingGuard();
    LoadingGuard(const LoadingGuard &) = delete;
    LoadingGuard &operator=(const LoadingGuard &) = delete;
private:
    bool &flag;
    bool previous;
    std::vector<std::unique_ptr<RefreshSuspend>> suspended;
    std::vector<std::unique_ptr<LinkLift>> lifted;
};

} // namespace kv
