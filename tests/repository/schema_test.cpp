// The repository's table declarations against a reviewed list written by hand
// (tests/fixtures/schema.txt), and the behaviour the declarations give the
// created tables: entry widths, unique keys, new-row defaults.
#include "repository/tables/schema.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <map>

using namespace kv;

namespace {

// The printed form keeps the type of a default visible: a number 10 gives 10, a text 10 gives "10"
// in quotes, and a boolean gives true or false. A default declared with the wrong type therefore
// differs from the expected list even when its value looks right.
QString valueText(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.typeId() == QMetaType::QString)
        return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    return v.toString();
}

// The lines come out in a fixed order: table, order, keys, link, readonly, filtered, then the
// columns in declared order. The test compares them by position, so a block in schema.txt has to
// follow the same order, and a change of wording here has to be made there too.
QStringList dumpTable(const TableSchema &t)
{
    QStringList out;
    // The call to arg with several strings fills the places in one pass, so a percent sign inside
    // a value is not taken for another place. An empty source or cache file prints as a dash, an
    // empty storage name as "not preset".
    out << QStringLiteral("table %1 scope=%2 ds=%3 storage=%4 cache=%5")
               .arg(t.name, scopeName(t.scope),
                    t.dataSource.isEmpty() ? QStringLiteral("-") : t.dataSource,
                    t.storageName.isEmpty() ? QStringLiteral("not preset") : t.storageName,
                    t.cacheFile.isEmpty() ? QStringLiteral("-") : t.cacheFile);
    // This line is written even for a table without an order, as a dash. The key, link and flag
    // lines below appear only when there is something to say, so their absence is itself part of
    // what is compared.
    out << QStringLiteral("order ") + (t.order.isEmpty() ? QStringLiteral("-") : t.order.join(';'));
    for (const QStringList &k : t.uniqueKeys)
        out << QStringLiteral("key ") + k.join(';');
    if (t.link)
        out << QStringLiteral("link %1:%2->%3")
                   .arg(t.link->master, t.link->masterColumns.join(';'),
                        t.link->detailColumns.join(';'));
    if (t.readOnly)
        out << QStringLiteral("readonly");
    if (t.filtered)
        out << QStringLiteral("filtered");
    for (const ColumnSchema &c : t.columns) {
        QString line = QStringLiteral("col ") + c.name + QLatin1Char(' ') + columnKindName(c.kind);
        // A column without a positive width prints no number at all, and an entry width it might
        // have is then left out too. A text column of width 40 and entry width 30 prints 40/30,
        // and with no entry width 40/40. A column of another kind with width 8 prints just 8
        // unless an entry width is given.
        if (c.width > 0) {
            // A text column shows both numbers: the width and the entry
            // width typing stops at (the width itself unless one is given).
            line += QLatin1Char(' ') + QString::number(c.width);
            if (c.kind == ColumnKind::Text)
                line += QLatin1Char('/') + QString::number(c.entryWidth > 0 ? c.entryWidth : c.width);
            else if (c.entryWidth > 0)
                line += QLatin1Char('/') + QString::number(c.entryWidth);
        }
        // Only an invalid variant means "no default". A default of 0, false or empty text is a
        // valid variant and gets printed.
        if (c.defaultValue.isValid())
            line += QStringLiteral(" default=") + valueText(c.defaultValue);
        if (c.required)
            line += QStringLiteral(" required");
        if (c.kind == ColumnKind::Lookup)
            line += QStringLiteral(" lookup=%1.%2->%3").arg(c.lookupTable, c.lookupKey, c.lookupResult);
        out << line;
    }
    return out;
}

// table name -> its block of lines, in file order
std::vector<std::pair<QString, QStringList>> readExpected()
{
    QFile f(QStringLiteral(KV_FIXTURES "/schema.txt"));
    // A failed open is only recorded here, because a fatal assertion cannot be used in a function
    // that returns a value. Reading then yields no blocks, and the size check in the calling test
    // stops it.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << "missing fixture schema.txt";
    std::vector<std::pair<QString, QStringList>> blocks;
    const QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // The file is split at LF, so a checkout with CR LF line ends would leave a CR on each
        // line and make every comparison fail.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QStringLiteral("table "))) {
            const QString name = line.section(QLatin1Char(' '), 1, 1);
            blocks.push_back({name, {}});
        }
        // Without a block there is nothing to add the line to, and calling back() on an empty
        // vector is undefined. The stray line is reported and the rest of the file still gets
        // read.
        if (blocks.empty()) {
            ADD_FAILURE() << "line before the first table: " << line.toStdString();
            continue;
        }
        blocks.back().second << line;
    }
    return blocks;
}

} // namespace

// Tables are matched by position and not by name, so a new table goes at the same place in the
// schema and in schema.txt. One table inserted in only one of them would shift all that follow.
TEST(Schema, MatchesTheReviewedListTableByTable)
{
    const auto expected = readExpected();
    const auto &schema = repositorySchema();
    // Both sizes are fatal checks because the loop below indexes the expected blocks with the
    // schema's index. Adding a table means changing the two numbers along with the counts per
    // scope.
    ASSERT_EQ(schema.size(), 41u);
    ASSERT_EQ(expected.size(), 41u);
    for (size_t i = 0; i < schema.size(); ++i) {
        SCOPED_TRACE(schema[i].name.toStdString());
        EXPECT_EQ(schema[i].name, expected[i].first) << "table order differs at " << i;
        const QStringList got = dumpTable(schema[i]);
        const QStringList &want = expected[i].second;
        const int n = std::max(got.size(), want.size());
        for (int j = 0; j < n; ++j) {
            const QString g = j < got.size() ? got[j] : QStringLiteral("<none>");
            const QString w = j < want.size() ? want[j] : QStringLiteral("<none>");
            EXPECT_EQ(g.toStdString(), w.toStdString()) << "line " << j;
            if (g != w)
                break;   // one report per table is enough to find the slip
        }
    }
}

TEST(Schema, ScopesCountAndLayerColumn)
{
    // The four counts add up to the 41 tables of the schema: 13 + 16 + 2 + 10. A table moved to
    // another scope changes two of them.
    EXPECT_EQ(tablesOfScope(TableScope::Application).size(), 13);
    EXPECT_EQ(tablesOfScope(TableScope::PerProgram).size(), 16);
    EXPECT_EQ(tablesOfScope(TableScope::Lookup).size(), 2);
    EXPECT_EQ(tablesOfScope(TableScope::Scratch).size(), 10);
    for (const TableSchema &t : repositorySchema()) {
        SCOPED_TRACE(t.name.toStdString());
        const bool lookup = t.scope == TableScope::Lookup;
        // The comparison works both ways: outside the lookup scope the last column must be Layer,
        // and in a lookup table it must not be. A column appended after Layer breaks the first
        // half.
        EXPECT_EQ(t.columns.last().name == QStringLiteral("Layer"), !lookup);
        if (!lookup) {
            EXPECT_EQ(t.columns.last().kind, ColumnKind::SmallInt);
        }
        // Every named column of a key, an order or a link exists.
        QStringList named = t.order;
        // Names from the order, the keys and the detail side of the link are collected and looked
        // up together at the end of the loop. The master side belongs to another table, so it is
        // checked against that table's schema.
        for (const QStringList &k : t.uniqueKeys)
            named += k;
        if (t.link) {
            named += t.link->detailColumns;
            const TableSchema *m = findTableSchema(t.link->master);
            // This has to be fatal, since the next loop reads through the pointer. It also catches
            // a link that names a table the schema does not have.
            ASSERT_NE(m, nullptr);
            for (const QString &c : t.link->masterColumns)
                EXPECT_GE(m->columnIndex(c), 0) << c.toStdString();
            EXPECT_EQ(t.link->masterColumns.size(), t.link->detailColumns.size());
        }
        for (const QString &c : named)
            EXPECT_GE(t.columnIndex(c), 0) << c.toStdString();
    }
}

TEST(Schema, ProgramNameIsNeverCutInPerProgramTables)
{
    for (const QString &name : tablesOfScope(TableScope::PerProgram)) {
        const TableSchema *t = findTableSchema(name);
        // The program's own table holds the name in nome, while the other tables of this scope
        // repeat it in prg. All of them need the same width of 100, or a long name would no longer
        // match between a program and its rows.
        const ColumnSchema *prg = t->column(name == QStringLiteral("t_programmi") ? QStringLiteral("nome")
                                                                                  : QStringLiteral("prg"));
        ASSERT_NE(prg, nullptr) << name.toStdString();
        EXPECT_EQ(prg->width, 100) << name.toStdString();
        // An entry width of 0 means that none is given and the full width applies, so 0 and 100
        // both let 100 characters through.
        EXPECT_TRUE(prg->entryWidth == 0 || prg->entryWidth == 100) << name.toStdString();
    }
    EXPECT_EQ(findTableSchema(QStringLiteral("no_such_table")), nullptr);
}

// ---- the created tables -------------------------------------------------------

#include "rules_test_support.h"

#include <QTemporaryDir>

namespace {

// The base class builds a new data module for each test, so rows, flags and current positions do
// not carry over from one test to the next.
class CreatedTables : public kvtest::RepoTest {};

} // namespace

TEST_F(CreatedTables, EveryTableIsCreatedOpenAndEmptyButTheLookupLists)
{
    // Each created table is then held against its own declaration, which the first tests compare
    // with the written list. Together they tie the running tables to schema.txt.
    ASSERT_EQ(dm.tables().size(), 41u);
    for (Table *t : dm.tables()) {
        SCOPED_TRACE(t->name().toStdString());
        EXPECT_TRUE(t->isActive());
        EXPECT_EQ(dm.table(t->name()), t);
        const TableSchema &s = dm.schemaOf(*t);
        EXPECT_EQ(t->columnCount(), s.columns.size());
        EXPECT_EQ(t->order(), s.order);
        EXPECT_EQ(t->uniqueKeys(), s.uniqueKeys);
        EXPECT_EQ(t->isReadOnly(), s.readOnly);
        EXPECT_EQ(t->isFiltered(), s.filtered);
        if (s.link) {
            EXPECT_EQ(t->master(), dm.table(s.link->master));
            EXPECT_EQ(t->detailColumns(), s.link->detailColumns);
            EXPECT_TRUE(t->linkActive());
        } else {
            EXPECT_EQ(t->master(), nullptr);
        }
        if (!s.dataSource.isEmpty()) {
            EXPECT_EQ(dm.tableOfDataSource(s.dataSource), t);
        }
        // The two lookup tables are left out because they are filled when they are created; their
        // contents are compared after the loop.
        if (s.scope != TableScope::Lookup) {
            EXPECT_EQ(t->totalRowCount(), 0);
        }
    }
    EXPECT_EQ(kvtest::column(*dm.tab_ope, "operazione"), Tdm_form::operationKinds());
    EXPECT_EQ(Tdm_form::operationKinds().size(), 14);
    EXPECT_EQ(kvtest::column(*dm.tab_tipi_file, "tipo"), kvtest::list({"Main", "Link", "View"}));
    EXPECT_EQ(dm.dataSourceName(QStringLiteral("tab_tipi_file")), QStringLiteral("ds_tipi_file"));
    EXPECT_EQ(dm.dataSourceName(QStringLiteral("t_ope_x_copia")), QString());
    // Some tables, such as t_ope_x_copia above, have an empty source name. Searching for an empty
    // name must give null and not the first table without a source.
    EXPECT_EQ(dm.tableOfDataSource(QString()), nullptr);
    EXPECT_EQ(dm.table(QStringLiteral("nope")), nullptr);
    // The two ways to reach a table differ on an unknown name: table returns null, tableRef
    // throws.
    EXPECT_THROW(dm.tableRef(QStringLiteral("nope")), TableError);
    EXPECT_EQ(dm.cacheFileName(QStringLiteral("t_task")), QStringLiteral("view.cds"));
}

TEST_F(CreatedTables, CreateTablesAgainEmptiesEverythingAndResetsTheFlags)
{
    loadProgram();
    kvtest::add(*dm.t_servers, {{"nomeserver", QStringLiteral("s")}});
    dm.attiva_disattiva_models(false);
    // The flag has to be set at this point, or the later check that nothing is modified would pass
    // without proving a reset.
    EXPECT_TRUE(dm.servers_modified);
    dm.current_menu_parent = QStringLiteral("m");
    dm.createTables();
    EXPECT_EQ(dm.t_servers->totalRowCount(), 0);
    EXPECT_EQ(dm.t_programmi->totalRowCount(), 0);
    EXPECT_FALSE(dm.anyModified());
    EXPECT_TRUE(dm.current_menu_parent.isEmpty());
    EXPECT_FALSE(dm.t_modelli->isReadOnly());
    // The lookup list is built anew as well: 14 rows, neither 0 from the emptying nor 28 from
    // filling it twice.
    EXPECT_EQ(dm.tab_ope->recordCount(), 14);
}

TEST_F(CreatedTables, WorkingFilesAreWrittenUnderTheirStorageNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The trailing slash is needed because the paths checked below are made by plain joining of
    // folder and name.
    const QString temp = dir.path() + QLatin1Char('/');
    try {
        dm.createTables(temp, QStringLiteral("proj"), QStringLiteral("dev"));
    } catch (const TableError &e) {
        // Only an error saying that something is "not available" skips the test. Any other
        // TableError is thrown again and fails it.
        if (QString::fromUtf8(e.what()).contains(QStringLiteral("not available")))
            GTEST_SKIP() << e.what();
        throw;
    }
    EXPECT_TRUE(QFile::exists(temp + QStringLiteral("proj_dev_tables.cds")));
    EXPECT_TRUE(QFile::exists(temp + QStringLiteral("proj_dev_programslist.cds")));
    EXPECT_TRUE(QFile::exists(temp + QStringLiteral("proj_dev_tmp_sql_formulas.cds")));
    EXPECT_EQ(dm.storageFileName(QStringLiteral("tmp_exp"), temp, QStringLiteral("proj"), QStringLiteral("dev")),
              QString());
    // The count keeps the loop from passing on nothing: 38 of the 41 tables have a storage name,
    // and three, tmp_exp among them, get no file.
    int files = 0;
    for (const TableSchema &s : repositorySchema())
        if (!s.storageName.isEmpty()) {
            ++files;
            EXPECT_TRUE(QFile::exists(dm.storageFileName(s.name, temp, QStringLiteral("proj"), QStringLiteral("dev"))))
                << s.name.toStdString();
        }
    EXPECT_EQ(files, 38);
}

TEST_F(CreatedTables, EntryWidthCutsTypedValuesButNotLoadedOnes)
{
    const QString label40 = QString(40, QLatin1Char('x'));
    kvtest::add(*dm.t_menu, {{"id", QStringLiteral("m1")}, {"label", label40}, {"posizione", 1}});
    EXPECT_EQ(dm.t_menu->text(QStringLiteral("label")), QString(30, QLatin1Char('x')));

    // The same label loaded by a reader keeps all 40.
    Table &menu = *dm.t_menu;
    // appendRows takes values by column position and not by name: id, a null, the position 2, then
    // the label. It bypasses the entry width that setValue applied above, where 40 characters
    // became 30.
    menu.appendRows({{QStringLiteral("m2"), QVariant(), 2, label40}});
    ASSERT_TRUE(kvtest::locate(menu, "id", QStringLiteral("m2")));
    EXPECT_EQ(menu.text(QStringLiteral("label")), label40);

    // A selection program name is cut to the column's width.
    kvtest::add(*dm.t_modelli, {{"idmodello", QStringLiteral("m")}, {"nomeprgscelta", QString(60, QLatin1Char('p'))}});
    EXPECT_EQ(dm.t_modelli->text(QStringLiteral("nomeprgscelta")).size(), 50);

    // A program name of 100 characters survives in every per-program table.
    const QString longName = QString(100, QLatin1Char('n'));
    // The rows added from here on never set prg. They take it from the program that is current, so
    // the program must be loaded first, and the view before the rows that hang below it.
    loadProgram(longName.toLatin1().constData());
    kvtest::add(*dm.t_report, {{"alias", QStringLiteral("r")}});
    kvtest::add(*dm.t_reportfield, {{"alias", QStringLiteral("f")}});
    kvtest::add(*dm.t_input_output, {{"nome", QStringLiteral("io")}});
    addView("V");
    kvtest::add(*dm.t_usa_file, {{"tabella", QStringLiteral("t")}});
    kvtest::add(*dm.t_union, {{"campo", QStringLiteral("c")}});
    for (Table *t : {dm.t_reportfield, dm.t_input_output, dm.t_union}) {
        // recordCount sees only rows that match the current master. If the name were cut in the
        // detail row, the row would drop out of view and the count would be 0.
        EXPECT_EQ(t->recordCount(), 1) << t->name().toStdString();
        EXPECT_EQ(t->text(QStringLiteral("prg")), longName) << t->name().toStdString();
    }
}

TEST_F(CreatedTables, ALabelLoadedFromTheWorkingFileKeepsItsWidth)
{
    Table &menu = *dm.t_menu;
    const QString label40 = QString(40, QLatin1Char('x'));
    menu.appendRows({{QStringLiteral("m1"), QVariant(), 1, label40}});
    QByteArray saved;
    try {
        saved = menu.saveToBinary();
    } catch (const TableError &e) {
        if (QString::fromUtf8(e.what()).contains(QStringLiteral("not available")))
            GTEST_SKIP() << e.what();
        throw;
    }
    // Emptying the table first makes sure that the label read below comes from the saved bytes and
    // not from the row added above.
    menu.emptyTable();
    menu.loadFromBinary(saved);
    menu.first();
    EXPECT_EQ(menu.text(QStringLiteral("label")), label40);
}

TEST_F(CreatedTables, UniqueKeysRefuseADuplicateViewNameAndFieldAlias)
{
    loadProgram();
    addView("V");
    addView("W");
    dm.t_task->append();
    dm.t_task->setValue(QStringLiteral("nome"), QStringLiteral("V"));
    EXPECT_THROW(dm.t_task->post(), TableError);
    // The refused row is still being edited after post has thrown. Cancel gives it up, and the
    // list below shows that only V and W remain.
    dm.t_task->cancel();
    EXPECT_EQ(kvtest::column(*dm.t_task, "nome"), kvtest::list({"V", "W"}));

    // Adding W made it the current view. A new field belongs to the current view, so V has to be
    // found again before the alias is added.
    ASSERT_TRUE(kvtest::locate(*dm.t_task, "nome", QStringLiteral("V")));
    addField("a");
    dm.t_select->append();
    dm.t_select->setValue(QStringLiteral("con_nome"), QStringLiteral("a"));
    EXPECT_THROW(dm.t_select->post(), TableError);
    dm.t_select->cancel();
    // The same alias in another view is fine.
    ASSERT_TRUE(kvtest::locate(*dm.t_task, "nome", QStringLiteral("W")));
    addField("a");
    EXPECT_EQ(dm.t_select->recordCount(), 1);
}

TEST_F(CreatedTables, NewRowDefaults)
{
    kvtest::add(*dm.t_databases, {{"nomedb", QStringLiteral("d")}});
    EXPECT_TRUE(dm.t_databases->asBool(QStringLiteral("check_esist_tab")));
    kvtest::add(*dm.t_servers, {{"nomeserver", QStringLiteral("s")}});
    EXPECT_EQ(dm.t_servers->value(QStringLiteral("chunksize")).toLongLong(), 0);
    // The check above would also pass for a null, which converts to 0, so this one shows that a
    // real 0 was stored.
    EXPECT_FALSE(dm.t_servers->isNull(QStringLiteral("chunksize")));
    kvtest::add(*dm.t_tabelle, {{"Nome", QStringLiteral("T")}});
    kvtest::add(*dm.t_indicitesta, {{"nomekey", QStringLiteral("pk")}});
    kvtest::add(*dm.t_indici, {{"segmento", QStringLiteral("f")}});
    EXPECT_EQ(dm.t_indici->text(QStringLiteral("direzione")), QStringLiteral("A"));

    loadProgram();
    addView("V");
    EXPECT_EQ(dm.t_task->asInt(QStringLiteral("righevis")), 10);
    EXPECT_EQ(dm.t_task->text(QStringLiteral("modo")), QStringLiteral("Read"));
    EXPECT_EQ(dm.t_task->text(QStringLiteral("tipo")), QStringLiteral("Online"));
    // No value is given at all, so everything read below comes from the declared defaults.
    kvtest::add(*dm.t_form, {});
    EXPECT_EQ(dm.t_form->asInt(QStringLiteral("top")), 100);
    EXPECT_EQ(dm.t_form->asInt(QStringLiteral("left")), 300);
    EXPECT_EQ(dm.t_form->asInt(QStringLiteral("altezza")), 400);
    EXPECT_EQ(dm.t_form->asInt(QStringLiteral("larghezza")), 400);
    EXPECT_EQ(dm.t_form->text(QStringLiteral("vertalign")), QStringLiteral("Top"));
    EXPECT_EQ(dm.t_form->text(QStringLiteral("orizzalign")), QStringLiteral("Center"));
    kvtest::add(*dm.t_input_output, {{"nome", QStringLiteral("io")}});
    EXPECT_EQ(dm.t_input_output->text(QStringLiteral("tipo")), QStringLiteral("File"));
    EXPECT_EQ(dm.t_input_output->text(QStringLiteral("direction")), QStringLiteral("Output"));
    kvtest::add(*dm.t_report, {{"alias", QStringLiteral("r")}});
    EXPECT_EQ(dm.t_report->text(QStringLiteral("tipo")), QStringLiteral("XML"));
    addAction("A");
    addStatement("x");
    for (const char *e : {"exp1", "exp2", "exp3"})
        EXPECT_EQ(dm.t_operazioni->value(QString::fromLatin1(e)), QVariant(0)) << e;
    // The kind looked up in tab_ope.
    EXPECT_EQ(dm.t_operazioni->text(QStringLiteral("operazione_look")), QStringLiteral("Remark"));
    // Calculated columns read null until their functions are installed.
    EXPECT_TRUE(dm.t_operazioni->isNull(QStringLiteral("q7ref_wide")));
    // The function is installed after the row was posted, and the row shows the new value at once:
    // for q7ref "x" it reads "wide:x". It gets the table and the row number to read from.
    dm.setCalculation(QStringLiteral("t_operazioni"), QStringLiteral("q7ref_wide"),
                      [](const Table &t, int row) { return QVariant(QStringLiteral("wide:") + t.rowValue(row, t.col(QStringLiteral("q7ref"))).toString()); });
    EXPECT_EQ(dm.t_operazioni->text(QStringLiteral("q7ref_wide")), QStringLiteral("wide:x"));
    // q7ref is a stored column, and a function is accepted only for a calculated one.
    EXPECT_THROW(dm.setCalculation(QStringLiteral("t_operazioni"), QStringLiteral("q7ref"), {}), TableError);
}
