// Numbers and defaults of new rows.
#include "rules_test_support.h"

using namespace kv;
using namespace kvtest;

namespace {
class Numbering : public RepoTest {};
} // namespace

TEST_F(Numbering, ExpressionsTakeTheSmallestFreeNumber)
{
    loadProgram();
    {
        LoadingGuard loading(dm, LoadFlag::Program);
        for (int n : {1, 2, 4})
            add(*dm.t_espressioni, {{"idexp", n}, {"return", QStringLiteral("x")}});
    }
    add(*dm.t_espressioni, {{"return", QStringLiteral("third")}});
    EXPECT_EQ(dm.t_espressioni->asInt(QStringLiteral("idexp")), 3);
    EXPECT_EQ(dm.next_idexp, 3);
    add(*dm.t_espressioni, {{"return", QStringLiteral("fifth")}});
    EXPECT_EQ(dm.t_espressioni->asInt(QStringLiteral("idexp")), 5);
    EXPECT_EQ(column(*dm.t_espressioni, "idexp"), list({"1", "2", "3", "4", "5"}));

    // A deleted number is handed out again.
    ASSERT_TRUE(locate(*dm.t_espressioni, "idexp", 2));
    dm.t_espressioni->deleteRecord();
    add(*dm.t_espressioni, {{"return", QStringLiteral("again")}});
    EXPECT_EQ(dm.t_espressioni->asInt(QStringLiteral("idexp")), 2);

    // Another program starts from 1.
    loadProgram("Q");
    add(*dm.t_espressioni, {{"return", QStringLiteral("q")}});
    EXPECT_EQ(dm.t_espressioni->asInt(QStringLiteral("idexp")), 1);

    // A number given with the row is kept.
    dm.t_espressioni->insertRecord({QVariant(), 7});
    EXPECT_EQ(column(*dm.t_espressioni, "idexp"), list({"1", "7"}));
}

TEST_F(Numbering, ViewTablesAreNumberedPerView)
{
    loadProgram();
    addView("V1");
    addView("V2");
    EXPECT_EQ(column(*dm.t_task, "id"), list({"1", "2"}));
    EXPECT_EQ(dm.last_view_id, 2);
    add(*dm.t_usa_file, {{"tabella", QStringLiteral("t")}});
    ASSERT_TRUE(locate(*dm.t_task, "nome", QStringLiteral("V1")));
    add(*dm.t_usa_file, {{"tabella", QStringLiteral("a")}});
    add(*dm.t_usa_file, {{"tabella", QStringLiteral("b")}});
    EXPECT_EQ(column(*dm.t_usa_file, "idriga"), list({"1", "2"}));
    EXPECT_EQ(column(*dm.t_usa_file, "tipo"), list({"Main", "Link"}));
    EXPECT_EQ(column(*dm.t_usa_file, "idtask"), list({"1", "1"}));

    // Join conditions of the current table row.
    add(*dm.t_union, {{"campo", QStringLiteral("c1")}});
    add(*dm.t_union, {{"campo", QStringLiteral("c2")}});
    EXPECT_EQ(column(*dm.t_union, "idcampo"), list({"1", "2"}));
    EXPECT_EQ(column(*dm.t_union, "idrigatab"), list({"2", "2"}));

    // While a program loads, the reader gives numbers and kinds.
    {
        LoadingGuard loading(dm, LoadFlag::Program);
        add(*dm.t_usa_file, {{"idriga", 9}, {"tipo", QStringLiteral("View")}});
    }
    EXPECT_EQ(column(*dm.t_usa_file, "idriga"), list({"1", "2", "9"}));
    EXPECT_EQ(column(*dm.t_usa_file, "tipo"), list({"Main", "Link", "View"}));
}

TEST_F(Numbering, ViewIdsNeverRepeatOneInUse)
{
    loadProgram();
    {
        LoadingGuard loading(dm, LoadFlag::Program);
        add(*dm.t_task, {{"id", 5}, {"nome", QStringLiteral("loaded")}});
    }
    dm.last_view_id = 0;   // a reader that did not set it
    addView("V");
    EXPECT_EQ(dm.t_task->asInt(QStringLiteral("id")), 6);
    dm.last_view_id = 20;
    addView("W");
    EXPECT_EQ(dm.t_task->asInt(QStringLiteral("id")), 21);
}

TEST_F(Numbering, TableDefinitionsFieldsIndexesAndSegments)
{
    add(*dm.t_tabelle, {{"Nome", QStringLiteral("A")}});
    add(*dm.t_tabelle, {{"Nome", QStringLiteral("B")}});
    EXPECT_EQ(column(*dm.t_tabelle, "Id"), list({"1", "2"}));
    add(*dm.t_campi, {{"nomecampo", QStringLiteral("f1")}});
    add(*dm.t_campi, {{"nomecampo", QStringLiteral("f2")}});
    EXPECT_EQ(column(*dm.t_campi, "id_campo"), list({"1", "2"}));
    EXPECT_EQ(column(*dm.t_campi, "id_tabella"), list({"2", "2"}));
    add(*dm.t_indicitesta, {{"nomekey", QStringLiteral("u1")}});
    add(*dm.t_indicitestanu, {{"nomekey", QStringLiteral("n1")}});
    add(*dm.t_indicitestanu, {{"nomekey", QStringLiteral("n2")}});
    EXPECT_EQ(column(*dm.t_indicitestanu, "id_indice"), list({"1", "2"}));
    add(*dm.t_indicinu, {{"segmento", QStringLiteral("f1")}});
    add(*dm.t_indicinu, {{"segmento", QStringLiteral("f2")}});
    EXPECT_EQ(column(*dm.t_indicinu, "id_segmento"), list({"1", "2"}));
    EXPECT_EQ(column(*dm.t_indicinu, "id_indice"), list({"2", "2"}));

    // After a field in the middle is deleted the next one does not repeat a number.
    ASSERT_TRUE(locate(*dm.t_campi, "nomecampo", QStringLiteral("f1")));
    dm.t_campi->deleteRecord();
    add(*dm.t_campi, {{"nomecampo", QStringLiteral("f3")}});
    EXPECT_EQ(column(*dm.t_campi, "id_campo"), list({"2", "3"}));

    // bulk_loading keeps given numbers and gives none.
    {
        LoadingGuard bulk(dm, LoadFlag::Bulk);
        add(*dm.t_tabelle, {{"Id", 10}, {"Nome", QStringLiteral("C")}});
        add(*dm.t_campi, {{"id_campo", 7}, {"nomecampo", QStringLiteral("g")}});
        EXPECT_EQ(dm.t_campi->asInt(QStringLiteral("id_tabella")), 10);
        EXPECT_EQ(dm.t_campi->asInt(QStringLiteral("id_campo")), 7);
    }
    EXPECT_EQ(column(*dm.t_tabelle, "Id"), list({"1", "2", "10"}));
}

TEST_F(Numbering, FormsGetAFreeDefaultNameUnlessLoading)
{
    loadProgram("P");
    add(*dm.t_form, {});
    add(*dm.t_form, {});
    EXPECT_EQ(allOf(*dm.t_form, "nomeform"), list({"P_1", "P_2"}));
    EXPECT_FALSE(dm.t_form->asBool(QStringLiteral("menu")));
    EXPECT_TRUE(dm.t_form->asBool(QStringLiteral("tmpselez")));
    ASSERT_TRUE(locate(*dm.t_form, "nomeform", QStringLiteral("P_1")));
    dm.t_form->deleteRecord();
    add(*dm.t_form, {});   // 1 form left: P_2 is taken, so P_3
    EXPECT_EQ(dm.t_form->text(QStringLiteral("nomeform")), QStringLiteral("P_3"));
    {
        LoadingGuard loading(dm, LoadFlag::Program);
        add(*dm.t_form, {{"nomeform", QStringLiteral("loaded")}});
        EXPECT_TRUE(dm.t_form->isNull(QStringLiteral("tmpselez")));
    }
}

TEST_F(Numbering, ProtocolLinesMenuItemsAndCallParameters)
{
    loadProgram();
    add(*dm.t_report, {{"alias", QStringLiteral("r1")}});
    add(*dm.t_reportfield, {{"alias", QStringLiteral("a")}});
    add(*dm.t_reportfield, {{"alias", QStringLiteral("b")}});
    add(*dm.t_report, {{"alias", QStringLiteral("r2")}});
    add(*dm.t_reportfield, {{"alias", QStringLiteral("c")}});
    EXPECT_EQ(column(*dm.t_reportfield, "id"), list({"1"}));
    ASSERT_TRUE(locate(*dm.t_report, "alias", QStringLiteral("r1")));
    EXPECT_EQ(column(*dm.t_reportfield, "id"), list({"1", "2"}));

    dm.current_menu_parent = QStringLiteral("root");
    add(*dm.t_menu, {{"id", QStringLiteral("m1")}});
    EXPECT_EQ(dm.t_menu->text(QStringLiteral("id_padre")), QStringLiteral("root"));

    dm.tmp_callparams->append();
    EXPECT_EQ(dm.tmp_callparams->asInt(QStringLiteral("ID")), 1);
    EXPECT_EQ(dm.tmp_callparams->text(QStringLiteral("Name")), QStringLiteral("(Anonymous parameter)"));
    EXPECT_EQ(dm.tmp_callparams->text(QStringLiteral("Model")), QStringLiteral("(Unknown)"));
    dm.tmp_callparams->post();
    add(*dm.tmp_callparams, {});
    EXPECT_EQ(column(*dm.tmp_callparams, "ID"), list({"1", "2"}));
}

TEST_F(Numbering, FormatNameAndDate)
{
    const struct { const char *in; const char *out; } cases[] = {
        {"a b-c", "a_b_c"}, {"", ""}, {"Name_9", "Name_9"}, {" x ", "_x_"}, {"a.b/c\\d", "a_b_c_d"},
        {"\xe8t\xe0", "_t_"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Tdm_form::formatName(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    EXPECT_EQ(Tdm_form::formatName(QString(QChar(0x20AC))), QStringLiteral("_"));
    EXPECT_EQ(Tdm_form::datetoq7date(QDate(2024, 3, 7)), QStringLiteral("20240307"));
}
