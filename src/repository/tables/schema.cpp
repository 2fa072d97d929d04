// The repository tables, declared once. Widths are the created widths; an
// entry width is given where a value set through the table is cut shorter.
// `prg` is text 100 in every per-program table so that no program name is cut.
#include "repository/tables/schema.h"

namespace kv {

namespace {

// ---- column builders --------------------------------------------------------

struct Col {
    // Filled by the constructor and the chained setters below, then copied out as a plain
    // ColumnSchema when a table takes the column.
    ColumnSchema c;
    // Width and entry width stay 0 for the builders that pass none, so 0 stands for "not given"
    // rather than for a column of no characters.
    Col(const QString &name, ColumnKind kind, int width = 0, int entry = 0)
    {
        c.name = name;
        c.kind = kind;
        c.width = width;
        c.entryWidth = entry;
    }
    // Returns the column itself, so def() and req() can be chained in either order inside a column
    // list, as in T("direzione", 1).req().def(s("A")).
    Col &def(const QVariant &v) { c.defaultValue = v; return *this; }
    Col &req() { c.required = true; return *this; }
    operator ColumnSchema() const { return c; }
};

// Names and texts in these builders are read as Latin-1, so a name with characters outside that
// set would come out garbled.
Col T(const char *n, int w, int entry = 0) { return Col(QString::fromLatin1(n), ColumnKind::Text, w, entry); }
Col M(const char *n) { return Col(QString::fromLatin1(n), ColumnKind::Memo); }
Col S(const char *n) { return Col(QString::fromLatin1(n), ColumnKind::SmallInt); }
Col I(const char *n) { return Col(QString::fromLatin1(n), ColumnKind::Int); }
Col L(const char *n) { return Col(QString::fromLatin1(n), ColumnKind::LargeInt); }
Col B(const char *n) { return Col(QString::fromLatin1(n), ColumnKind::Bool); }
// Declares name and width only: the function that computes the value is not part of the
// declaration.
Col C(const char *n, int w) { return Col(QString::fromLatin1(n), ColumnKind::Calculated, w); }
// The last four arguments are all plain strings, so the compiler cannot catch a swapped pair. The
// one lookup column, operazione_look, passes "operazione" for key, result and source alike, so a
// swap would not show there either.
Col K(const char *n, int w, const char *table, const char *key, const char *result, const char *source)
{
    Col col(QString::fromLatin1(n), ColumnKind::Lookup, w);
    col.c.lookupTable = QString::fromLatin1(table);
    col.c.lookupKey = QString::fromLatin1(key);
    col.c.lookupResult = QString::fromLatin1(result);
    col.c.lookupSource = QString::fromLatin1(source);
    return col;
}
// Closes the column list of each table here except the two lookup lists, tab_ope and
// tab_tipi_file.
Col Layer() { return S("Layer"); }
// The width must stay equal to that of nome in programTable(), because per-program tables are
// linked to t_programmi through this pair of columns.
Col Prg() { return T("prg", 100); }

QString s(const char *t) { return QString::fromLatin1(t); }
// "prg;idtask" gives two names and an empty string gives an empty list. Blanks are not trimmed, so
// a space after a semicolon would become part of the column name.
QStringList keys(const char *semicolonList)
{
    return QString::fromLatin1(semicolonList).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// Collects one table declaration through chained calls, each returning the same object, and
// converts to a TableSchema when it is pushed into the schema list.
struct Tab {
    TableSchema t;
    // The prefix test wants "t_" exactly: tab_ope becomes ds_tab_ope and tmp_callparams becomes
    // ds_tmp_callparams, with nothing removed. ds() and noDs() replace this name afterwards.
    Tab(const char *name, TableScope scope)
    {
        t.name = s(name);
        t.scope = scope;
        // ds_ + the table name without its "t_" prefix (t_servers -> ds_servers).
        t.dataSource = QStringLiteral("ds_")
            + (t.name.startsWith(QStringLiteral("t_")) ? t.name.mid(2) : t.name);
    }
    // Appends rather than replaces, so a table can be declared in several steps. The order of the
    // calls fixes the position that columnIndex() reports.
    Tab &cols(std::initializer_list<Col> list)
    {
        for (const Col &c : list)
            t.columns.push_back(c);
        return *this;
    }
    // Each call adds one more unique key, made of all the columns in the list together; order()
    // and link() instead replace what was set before.
    Tab &key(const char *k) { t.uniqueKeys.push_back(keys(k)); return *this; }
    Tab &order(const char *o) { t.order = keys(o); return *this; }
    // Master and detail columns pair up by position: "prg;id" with "prg;idtask" ties prg to prg
    // and id to idtask. Nothing here checks that both lists have the same length or that the
    // columns exist.
    Tab &link(const char *master, const char *mcols, const char *dcols)
    {
        t.link = MasterLinkSchema{s(master), keys(mcols), keys(dcols)};
        return *this;
    }
    Tab &ds(const char *name) { t.dataSource = s(name); return *this; }
    Tab &noDs() { t.dataSource.clear(); return *this; }
    Tab &storage(const char *name) { t.storageName = s(name); return *this; }
    Tab &cache(const char *file) { t.cacheFile = s(file); return *this; }
    Tab &readOnly() { t.readOnly = true; return *this; }
    Tab &filtered() { t.filtered = true; return *this; }
    operator TableSchema() const { return t; }
};

// Short names that keep the declarations below on one line each.
constexpr TableScope App = TableScope::Application;
constexpr TableScope Prog = TableScope::PerProgram;
constexpr TableScope Look = TableScope::Lookup;
constexpr TableScope Scr = TableScope::Scratch;

// t_programmi and the program list elenco_prg share their columns.
Tab programTable(const char *name, const char *storage)
{
    // Built with application scope, which is right for elenco_prg; t_programmi has its scope
    // changed after this call. A column added here appears in both tables.
    Tab t(name, App);
    t.cols({T("nome", 100), T("ref", 100), T("folder", 200), T("modulo", 30), T("tipo", 30),
            T("data_modifica", 40), T("note", 2048), Layer()});
    t.order("nome").storage(storage);
    return t;
}

// Declares each master before its details, and tablesOfScope() hands the names out in this same
// order, so a new detail table belongs after its master.
std::vector<TableSchema> buildSchema()
{
    std::vector<TableSchema> v;

    // ---- application tables ------------------------------------------------

    v.push_back(Tab("t_applicazione", App)
        .cols({T("q7_alias", 80), T("app_version", 50), T("titolo", 200),
               T("pagina_default", 40), T("pagina_loginfailed", 40), T("pagina_prima", 40),
               T("pagina_dopo", 40), T("css", 40), I("timeout"), T("default_menu", 40),
               T("dbs", 50).def(s("db_repository.inc")),
               T("tables", 50).def(s("file_repository.inc")),
               T("models", 50).def(s("mod_repository.inc")),
               T("menus", 50).def(s("menu_repository.inc")),
               I("validate").def(1),
               T("appvars", 50).def(s("var_repository.inc")),
               T("sessiontype", 2), T("path_reporter", 100), T("views", 60), T("startprg", 50),
               T("reqprg", 50), T("appshareroot", 200), T("posmenu", 20), T("ssideincfile", 80),
               T("htmlheadfile", 80), T("htmlcset", 50), B("combo2lookup"), T("ajaxmenu", 10),
               B("split_rep"), T("profiling", 10), T("decimals", 1), T("thousands", 1),
               T("msg_del", 200), T("msg_undo", 200), T("msg_norec", 200), B("doc"), Layer()})
        .storage("application"));

    // The default of chunksize matches the new-row rule, which writes a 64-bit 0 only when the
    // column is still null.
    v.push_back(Tab("t_servers", App)
        .cols({T("nomeserver", 30), T("tiposerver", 30), T("nomefisico", 300), T("utente", 30),
               T("password", 30), L("chunksize").def(0), Layer()})
        .key("nomeserver").order("nomeserver").storage("servers"));

    v.push_back(Tab("t_databases", App)
        .cols({T("nomedb", 30), T("server", 30), T("nomefisicodb", 30), T("owner", 20),
               T("asp", 10), B("check_esist_tab").def(true), Layer()})
        .key("nomedb").order("nomedb").storage("databases"));

    // Id is unique, so the renumbering after a delete must run from the lowest up: with 3 deleted,
    // 4 becomes 3 first, and only then is 4 free for the old 5.
    v.push_back(Tab("t_tabelle", App)
        .cols({I("Id"), T("Nome", 30), T("Nome_fisico", 30), T("database", 30),
               T("chiaveprimaria", 30), I("match"), I("matchlen"), T("folder", 200), Layer()})
        .key("Id").order("Id").storage("tables").cache("tables.cache"));

    // The order must begin with id_tabella. When a table's Id changes, moveChildren() locates the
    // first row with the old number and walks on until the number differs; rows ordered otherwise
    // would be left behind. The same holds for the four index tables below.
    v.push_back(Tab("t_campi", App)
        .cols({I("id_tabella"), I("id_campo"), T("nomecampo", 30), T("dbname", 50), T("tipo", 1),
               T("size", 5), I("match"), I("matchlen"), T("picture", 30), Layer()})
        .order("id_tabella;id_campo").link("t_tabelle", "Id", "id_tabella")
        .storage("fields").cache("fields.cache"));

    v.push_back(Tab("t_indicitesta", App)
        .cols({I("id_tabella"), I("id_indice"), T("nomekey", 30), Layer()})
        .order("id_tabella;id_indice").link("t_tabelle", "Id", "id_tabella")
        .storage("indexh").cache("indexes.cache"));

    // Segments hang on their index head by two columns, so a changed table number has to be
    // written into heads and segments alike. The link is lifted meanwhile, because segments that
    // still carry the old number would drop out of the range of a moved head.
    v.push_back(Tab("t_indici", App)
        .cols({I("id_tabella"), I("id_indice"), I("id_segmento"), T("segmento", 30),
               T("direzione", 1).req().def(s("A")), Layer()})
        .order("id_tabella;id_indice;id_segmento")
        .link("t_indicitesta", "id_tabella;id_indice", "id_tabella;id_indice")
        .storage("indexd").cache("segments.cache"));

    // Same columns as t_indicitesta, but a separate list with its own segments, storage and cache.
    // id_indice is counted per table within this list, so the same number can occur in both.
    v.push_back(Tab("t_indicitestanu", App)
        .cols({I("id_tabella"), I("id_indice"), T("nomekey", 30), Layer()})
        .order("id_tabella;id_indice").link("t_tabelle", "Id", "id_tabella")
        .storage("indexnuh").cache("nuindexes.cache"));

    v.push_back(Tab("t_indicinu", App)
        .cols({I("id_tabella"), I("id_indice"), I("id_segmento"), T("segmento", 30),
               T("direzione", 1).req().def(s("A")), Layer()})
        .order("id_tabella;id_indice;id_segmento")
        .link("t_indicitestanu", "id_tabella;id_indice", "id_tabella;id_indice")
        .storage("indexnud").cache("nusegments.cache"));

    v.push_back(Tab("t_modelli", App)
        .cols({T("idmodello", 30), T("tipo_dato", 20), T("maschera", 255), T("nomeprgscelta", 50),
               Layer()})
        .key("idmodello").order("idmodello").storage("models").cache("models.cache"));

    // Sorted by posizione although id is the key. Values are cut below the created width: id and
    // id_padre both at 40 of 50 characters, so the same text set in both stays equal; changing one
    // entry width alone would break that.
    v.push_back(Tab("t_menu", App)
        .cols({T("id", 50, 40), T("id_padre", 50, 40), I("posizione"), T("label", 100, 30),
               T("tipo", 20), T("valore", 50, 40), T("icona", 240, 200), Layer()})
        .key("id").order("posizione").storage("menu").filtered());

    v.push_back(Tab("t_variabili_app", App)
        .cols({T("alias", 40), T("tipo", 30), T("valore", 200), Layer()})
        .key("alias").order("alias").storage("var_app"));

    // The application-wide program list has its own storage and, unlike t_programmi, no cache
    // file.
    v.push_back(programTable("elenco_prg", "programslist"));

    // ---- per-program tables ------------------------------------------------

    {
        // Taken out of the chain so that the scope can be changed. Left as application scope, the
        // table would be missing from tablesOfScope(PerProgram) and listed among the application
        // tables.
        Tab p = programTable("t_programmi", "programs");
        p.t.scope = Prog;
        p.cache("program.cds");
        v.push_back(p);
    }

    // Two separate unique keys: within a program neither the number nor the name of a view may
    // repeat. The detail tables refer to the number, as idtask.
    v.push_back(Tab("t_task", Prog)
        .cols({Prg(), I("id"), T("nome", 30), I("righevis").def(10), T("modo", 30).def(s("Read")),
               T("tipo", 30).def(s("Online")), I("matchpos"), T("recordprefix", 50).def(s("")),
               T("recordsufix", 50).def(s("")), B("post_auto"), I("righevisexp"),
               B("autoaggregate"), I("customwhereexp"), B("prepared_read"), B("prepared_write"),
               Layer()})
        .key("prg;id").key("prg;nome").order("prg;id").link("t_programmi", "nome", "prg")
        .storage("tasks").cache("view.cds"));

    // The default "Main" is what a row keeps while a program is loading, since the new-row rule
    // then does nothing. Otherwise that rule writes "Main" for the first row of a view and "Link"
    // for the later ones.
    v.push_back(Tab("t_usa_file", Prog)
        .cols({Prg(), I("idtask"), I("idriga"), T("tipo", 10).req().def(s("Main")),
               T("con_nome", 30).def(s("")), T("tabella", 30).def(s("")),
               T("chiave", 30).def(s("")), I("chiave_exp"), I("dbname_exp"), I("tablename_exp"),
               Layer()})
        .key("prg;idtask;idriga").order("prg;idtask;idriga")
        .link("t_task", "prg;id", "prg;idtask").storage("dbtables").cache("tab.cds"));

    // Ordered by exactly the columns of its link. idcampo is numbered one past the highest of the
    // range, but it takes part in neither the order nor a unique key.
    v.push_back(Tab("t_union", Prog)
        .cols({T("prg", 100, 100), I("idtask"), I("idrigatab"), I("idcampo"), T("campo", 30),
               I("rangemin"), I("rangemax"), I("not"), I("like"), I("init"), T("sql", 500),
               Layer()})
        .order("prg;idtask;idrigatab")
        .link("t_usa_file", "prg;idtask;idriga", "prg;idtask;idrigatab")
        .storage("unions").cache("link.cds"));

    // The unique position explains the order of moves in the position rules. Inserting at 2 among
    // 1, 2, 3 posts the new row as -1, then moves 3 to 4, 2 to 3 and -1 to 2; starting from the
    // lowest, 2 would collide with 3.
    v.push_back(Tab("t_select", Prog)
        .cols({Prg(), I("idtask"), I("idcampo"), T("tipo", 30).req().def(s("Select")),
               T("con_nome", 100), T("tabella", 30), T("campo", 50), I("init"), I("rangemin"),
               I("rangemax"), I("not"), I("like"), T("sql", 500), Layer()})
        .key("prg;idtask;idcampo").key("prg;idtask;con_nome").order("prg;idtask;idcampo")
        .link("t_task", "prg;id", "prg;idtask").storage("views").cache("select.cds"));

    v.push_back(Tab("t_aggreg", Prog)
        .cols({Prg(), I("idtask"), T("operatore", 30), T("campo_view", 80), T("result_view", 40),
               T("result_var", 80), Layer()})
        .order("prg;idtask;operatore;campo_view").link("t_task", "prg;id", "prg;idtask")
        .storage("aggreg").cache("aggregation.cds"));

    // Numbers are reused: with 1, 2 and 4 taken, the next new expression gets 3. The unique key
    // relies on that search covering the whole range of the program.
    v.push_back(Tab("t_espressioni", Prog)
        .cols({Prg(), I("idexp"), M("expr"), T("return", 255), C("estesa", 8000), Layer()})
        .key("prg;idexp").order("prg;idexp").link("t_programmi", "nome", "prg")
        .storage("expressions").cache("expression.cds"));

    // Statements refer to an action by its text, not by a number, so azione needs the same width
    // here and in t_operazioni.
    v.push_back(Tab("t_azioni", Prog)
        .cols({Prg(), T("azione", 40), T("fine", 50), I("exp_fine"), I("chunk_size"), Layer()})
        .key("prg;azione").order("prg;azione").link("t_programmi", "nome", "prg")
        .storage("actions").cache("action.cds"));

    // id follows the same placeholder and shifting scheme as t_select.idcampo, here within one
    // action. exp1 to exp3 start at 0, while exp4 to exp8 declare no default, so code reading them
    // must be ready for null.
    v.push_back(Tab("t_operazioni", Prog)
        .cols({Prg(), T("azione", 40), I("id"), T("q7ref", 200), I("deferred"), M("callparam"),
               I("exp1").def(0), I("exp2").def(0), I("exp3").def(0), T("operazione", 30).req(),
               T("tipologia", 40), T("service", 50), I("exp4"), I("exp5"), I("exp6"), I("exp7"),
               I("exp8"), K("operazione_look", 20, "tab_ope", "operazione", "operazione", "operazione"),
               C("q7ref_wide", 100), C("view_calc", 40), C("field_calc", 50), Layer()})
        .key("prg;azione;id").order("prg;azione;id").link("t_azioni", "prg;azione", "prg;azione")
        .storage("operations").cache("operation.cds"));

    v.push_back(Tab("t_variabili_prg", Prog)
        .cols({Prg(), T("alias", 40), T("picture", 30), T("action", 40), Layer()})
        .key("prg;alias").order("prg;alias").link("t_programmi", "nome", "prg")
        .storage("var_prg").cache("prgvar.cds"));

    v.push_back(Tab("t_parametri", Prog)
        .cols({Prg(), I("id"), T("nome", 40), T("modello", 50), Layer()})
        .key("prg;id").order("prg;id").link("t_programmi", "nome", "prg")
        .storage("parameters").cache("parameter.cds"));

    // Unique by name but sorted by posizione. A proposed name is the program name, an underscore
    // and a number, which fits in 150 characters even with a program name of 100. With two forms
    // present the search starts at _3 and goes up while the name is taken.
    v.push_back(Tab("t_form", Prog)
        .cols({Prg(), T("nomeform", 150), I("posizione"), T("parentform", 150), B("menu"),
               I("visibile"), T("dicitura", 100), I("top").def(100), I("left").def(300),
               I("altezza").def(400), I("larghezza").def(400), B("tmpselez"),
               T("css_finestra", 40), T("css_title", 40), T("css_title_no", 40), T("css_body", 40),
               T("css_status_bar", 40), I("url"), T("css_doc", 40), T("css_close", 40),
               T("css_open", 40), T("css_exit", 40), T("css_resize", 40), I("dicitura_exp"),
               T("vertalign", 30).def(s("Top")), T("orizzalign", 30).def(s("Center")),
               I("barra_titolo"), I("barra_stato"), I("top_exp"), I("left_exp"),
               I("altezza_exp"), I("larghezza_exp"), T("closeclick_action", 60),
               T("refresh_action", 40), I("timer_refresh"), T("css_corner", 40), Layer()})
        .key("prg;nomeform").order("prg;posizione").link("t_programmi", "nome", "prg")
        .storage("forms").cache("form.cds"));

    {
        // Kept in a variable because some columns come from loops and a helper, which a single
        // chained list cannot hold. nomeform has the width of the column it is linked to in
        // t_form.
        Tab c("t_controlliform", Prog);
        c.cols({Prg(), T("nomeform", 150), T("nomecontrollo", 40), T("tipo", 20), I("top"),
                I("left"), I("altezza"), I("larghezza"), I("visibile"), I("abilitato"),
                T("caption", 200), T("riferimento", 100), T("azione", 40),
                T("scelte_possibili", 200), T("vocecss", 50), T("maschera", 30), I("taborder"),
                T("parent", 150), T("parent_info", 250), T("extra1", 500), T("extra2", 50),
                I("submitonchange"), B("boolean1")});
        // The numbered columns come in two runs with extra3 between them. Joining the loops would
        // move extra3 and css11 to css15 to other column positions.
        for (int i = 1; i <= 10; ++i)
            c.t.columns.push_back(Col(QStringLiteral("css%1").arg(i), ColumnKind::Text, 50));
        c.cols({T("extra3", 200)});
        for (int i = 11; i <= 15; ++i)
            c.t.columns.push_back(Col(QStringLiteral("css%1").arg(i), ColumnKind::Text, 50));
        c.cols({I("NavigationBlockVisible")});
        // Adds four columns per button: "Insert" gives InsertVisible, InsertEnable, InsertAction
        // and InsertConfirmMessage. It appends to c by reference, so the place of each call sets
        // the column positions.
        auto button = [&c](const char *b, int messageWidth) {
            const QString n = s(b);
            c.t.columns.push_back(Col(n + QStringLiteral("Visible"), ColumnKind::Int));
            c.t.columns.push_back(Col(n + QStringLiteral("Enable"), ColumnKind::Int));
            c.t.columns.push_back(Col(n + QStringLiteral("Action"), ColumnKind::Text, 50));
            c.t.columns.push_back(Col(n + QStringLiteral("ConfirmMessage"), ColumnKind::Text, messageWidth));
        };
        button("Insert", 200);
        button("Post", 200);
        button("Delete", 200);
        button("Undo", 200);
        c.cols({T("Norecordmessage", 200)});
        button("Detail", 100);
        button("Select", 200);
        c.cols({I("exp1"), I("exp2"), T("ZoomAction", 50), I("TooltipExp"), T("Expand", 1),
                T("GridOptions", 20, 50), S("PinCols"), Layer()});
        // The link columns lead the order, so the controls of one form lie together, grouped by
        // parent and sorted by taborder within it.
        c.order("prg;nomeform;parent;parent_info;taborder")
            .link("t_form", "prg;nomeform", "prg;nomeform")
            .storage("controls").cache("control.cds");
        v.push_back(c);
    }

    // Ordered by prg alone, so the declaration sets no sequence among the rows of one program.
    v.push_back(Tab("t_input_output", Prog)
        .cols({T("prg", 100, 100), T("nome", 40), T("tipo", 20).def(s("File")),
               T("direction", 20).def(s("Output")), I("outputfile"), C("decode_exp", 100), Layer()})
        .order("prg").link("t_programmi", "nome", "prg").storage("iofiles").cache("io.cds"));

    v.push_back(Tab("t_report", Prog)
        .cols({Prg(), T("alias", 40), T("tipo", 20).def(s("XML")), Layer()})
        .order("prg;alias").link("t_programmi", "nome", "prg").storage("reports")
        .cache("report.cds"));

    // id is numbered one past the highest of its report, even during bulk loading, because its
    // numbering rule is installed without a switch. alias is cut at 35 characters although the
    // column is created with 50.
    v.push_back(Tab("t_reportfield", Prog)
        .cols({Prg(), T("nomereport", 40), I("id"), T("campo", 100), T("model", 30),
               T("alias", 50, 35), C("shown_field", 100), Layer()})
        .order("prg;nomereport;id").link("t_report", "prg;alias", "prg;nomereport")
        .storage("reportfields").cache("reportfield.cds"));

    // ---- lookup lists ------------------------------------------------------

    v.push_back(Tab("tab_ope", Look).cols({T("operazione", 20)}).storage("tabope"));
    // Without ds() the data source would be ds_tab_tipi_file, since the name does not begin with
    // "t_".
    v.push_back(Tab("tab_tipi_file", Look).cols({T("tipo", 40)}).ds("ds_tipi_file")
                    .storage("tabfile"));

    // ---- scratch tables ----------------------------------------------------

    v.push_back(Tab("t_value_list", Scr)
        .cols({T("chiave", 50), T("valore", 250), Layer()}).order("chiave").storage("valuelist"));

    v.push_back(Tab("t_printdef", Scr)
        .cols({T("id", 50), T("id_padre", 50), T("prg_ref", 100), T("risorsa_ref", 40),
               T("master_fields", 80), T("index_fields", 80), T("temp_xml", 255), Layer()})
        .order("id").storage("printdef"));

    // Repeats the columns of t_operazioni up to service, without its defaults, keys or link, so
    // rows copied from different actions may carry the same id.
    v.push_back(Tab("t_ope_x_copia", Scr)
        .cols({T("prg", 100), T("azione", 40), I("id"), T("q7ref", 200), I("deferred"),
               M("callparam"), I("exp1"), I("exp2"), I("exp3"), T("operazione", 30).req(),
               T("tipologia", 40), T("service", 50), Layer()})
        .noDs().storage("opecopy"));

    // "left+width" is the literal name of one integer column; nothing here evaluates it as a sum.
    v.push_back(Tab("tmp_postab", Scr)
        .cols({T("nomepadre", 100), T("nomecontrollo", 100), I("left"), I("top"), I("width"),
               I("altezza"), I("line"), I("dacol"), I("acol"), I("left+width"), Layer()})
        .storage("tmp_postab"));

    v.push_back(Tab("tmp_parametri", Scr)
        .cols({I("id"), T("tipo", 20), T("testo", 80), Layer()})
        .key("id").order("id").storage("tmp_parameters"));

    // The column is ID in capitals, unlike id in tmp_parametri, and the schema lookups below
    // compare names case-sensitively.
    v.push_back(Tab("tmp_callparams", Scr)
        .cols({I("ID"), T("Name", 50), T("Model", 50), T("Type", 20), I("Exp"), T("Field", 200),
               Layer()})
        .key("ID").order("ID").storage("tmp_callparams"));

    // With ID unique, only one row at a time can hold the placeholder -1 of a new part. The rule
    // after the post replaces it at once with one past the highest of the others, for example 4
    // after 1, 2, 3.
    v.push_back(Tab("t_formulas_sql", Scr)
        .cols({I("ID"), T("Type", 20), I("Exp"), T("Field", 200), Layer()})
        .key("ID").order("ID").storage("tmp_sql_formulas"));

    // The stored columns of t_espressioni without the calculated estesa, marked read-only and
    // given neither a storage name nor a data source.
    v.push_back(Tab("tmp_exp", Scr)
        .cols({Prg(), I("idexp"), M("expr"), T("return", 255), Layer()})
        .key("prg;idexp").order("prg;idexp").link("t_programmi", "nome", "prg")
        .noDs().readOnly());

    // This head list and its segments below name no storage or cache file, but keep their derived
    // data sources.
    v.push_back(Tab("t_indicitesta_all", Scr)
        .cols({I("id_tabella"), I("id_indice"), T("nomekey", 30), B("unique"), Layer()})
        .order("id_tabella;id_indice").link("t_tabelle", "Id", "id_tabella"));

    v.push_back(Tab("t_indici_all", Scr)
        .cols({I("id_tabella"), I("id_indice"), I("id_segmento"), T("segmento", 30),
               T("direzione", 1).req().def(s("A")), Layer()})
        .order("id_tabella;id_indice;id_segmento")
        .link("t_indicitesta_all", "id_tabella;id_indice", "id_tabella;id_indice"));

    return v;
}

} // namespace

// Returns nullptr for an unknown name. The pointer leads into columns itself, so it becomes
// invalid if that list is changed or its schema goes away.
const ColumnSchema *TableSchema::column(const QString &n) const
{
    for (const ColumnSchema &c : columns)
        if (c.name == n)
            return &c;
    return nullptr;
}

// Counts from 0 in declaration order and gives -1 for an unknown name, which a caller must test
// before using it as an index.
int TableSchema::columnIndex(const QString &n) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name == n)
            return i;
    return -1;
}

const std::vector<TableSchema> &repositorySchema()
{
    // Built on the first call and constant afterwards, so references and pointers into it stay
    // valid while the program runs. C++ guarantees a single initialisation even if two threads
    // arrive together.
    static const std::vector<TableSchema> schema = buildSchema();
    return schema;
}

// Compares the exact table name, not the storage name: "t_servers" is found, while "servers" gives
// nullptr.
const TableSchema *findTableSchema(const QString &name)
{
    for (const TableSchema &t : repositorySchema())
        if (t.name == name)
            return &t;
    return nullptr;
}

// Names come in declaration order; the lookup scope, for instance, gives tab_ope and then
// tab_tipi_file.
QStringList tablesOfScope(TableScope scope)
{
    QStringList out;
    for (const TableSchema &t : repositorySchema())
        if (t.scope == scope)
            out << t.name;
    return out;
}

QString scopeName(TableScope scope)
{
    switch (scope) {
    case TableScope::Application: return QStringLiteral("application");
    case TableScope::PerProgram: return QStringLiteral("per program");
    case TableScope::Lookup: return QStringLiteral("lookup");
    case TableScope::Scratch: return QStringLiteral("scratch");
    }
    // Reached only by a value outside the listed scopes. The switch has no default branch, so
    // compilers that check enum switches can report a scope added without a name.
    return QString();
}

QString columnKindName(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Text: return QStringLiteral("text");
    case ColumnKind::Memo: return QStringLiteral("memo");
    case ColumnKind::SmallInt: return QStringLiteral("small");
    case ColumnKind::Int: return QStringLiteral("int");
    case ColumnKind::LargeInt: return QStringLiteral("large");
    case ColumnKind::Bool: return QStringLiteral("bool");
    case ColumnKind::Calculated: return QStringLiteral("calc");
    case ColumnKind::Lookup: return QStringLiteral("lookup");
    }
    return QString();
}

// Hands out the shared holder of a function, creating an empty one on first request. A caller may
// therefore fetch it before anything is installed, but must test the function inside before
// calling it.
std::shared_ptr<CalcFunction> CalcSlots::slot(const QString &table, const QString &column)
{
    // A reference to the map entry, so the holder created below is stored and the next request for
    // the same pair gets the same one.
    auto &p = entries_[{table, column}];
    if (!p)
        p = std::make_shared<CalcFunction>();
    return p;
}

// Assigns into the existing holder instead of replacing it, so whoever fetched the slot earlier
// sees the new function too. A second install for the same column overrides the first.
void CalcSlots::install(const QString &table, const QString &column, CalcFunction fn)
{
    *slot(table, column) = std::move(fn);
}

// Searches without creating an entry, unlike slot(). A slot that was merely requested, or was
// given an empty function, counts as not installed.
bool CalcSlots::installed(const QString &table, const QString &column) const
{
    auto it = entries_.find({table, column});
    return it != entries_.end() && it->second && bool(*it->second);
}

} // namespace kv
