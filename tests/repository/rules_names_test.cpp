// Names typed into the repository: normalised; duplicates refused with their
// message, the pending change cancelled (the old form name kept) and the edit
// stopped silently; the rest of the table unchanged.
#include "rules_test_support.h"

using namespace kv;
using namespace kvtest;

namespace {

class Names : public RepoTest {
protected:
    void SetUp() override
    {
        add(*dm.t_tabelle, {{"Nome", QStringLiteral("my_table")}});
        add(*dm.t_tabelle, {{"Nome", QStringLiteral("other")}});
        add(*dm.t_campi, {{"nomecampo", QStringLiteral("f1")}});
        add(*dm.t_campi, {{"nomecampo", QStringLiteral("f2")}});
        add(*dm.t_indicitesta, {{"nomekey", QStringLiteral("pk")}});
        add(*dm.t_indicitestanu, {{"nomekey", QStringLiteral("by_name")}});
        add(*dm.t_indicitestanu, {{"nomekey", QStringLiteral("second")}});
        add(*dm.t_indicitesta_all, {{"nomekey", QStringLiteral("copy")}});
        loadProgram("P");
        addView("V");
        addField("a");
        addField("b");
        add(*dm.t_form, {{"nomeform", QStringLiteral("F1")}});
        add(*dm.t_form, {{"nomeform", QStringLiteral("F2")}});
        prompter.clear();
    }
};

struct RefusedCase {
    const char *table;
    const char *column;
    const char *current;   // row to edit, located by this column value
    const char *typed;
    const char *message;   // "" when nothing is shown
    bool rowCancelled;     // else the old name is put back and the row stays in edit
};

} // namespace

TEST_F(Names, RefusedNamesShowTheirMessageAndLeaveTheTableAsItWas)
{
    const RefusedCase cases[] = {
        {"t_tabelle", "Nome", "other", "my table", "Table name my_table already exists!", true},
        {"t_campi", "nomecampo", "f2", "f1", "Field name f1 already exists!", true},
        {"t_select", "con_nome", "b", "a", "Field alias a already exists!", true},
        {"t_indicitestanu", "nomekey", "second", "pk", "Index name pk already exists in unique indexes!", true},
        {"t_indicitestanu", "nomekey", "second", "by name", "Index name by_name already exists in not unique indexes!", true},
        {"t_indicitesta", "nomekey", "pk", "by-name", "Index name by_name already exists in not unique indexes!", true},
        {"t_indicitesta_all", "nomekey", "copy", "pk", "Index name pk already exists in unique indexes!", true},
        {"t_form", "nomeform", "F2", "F1", "Form name F1 already exists!", false},
        {"t_form", "nomeform", "F2", "", "Insert a valid name for the form!", false},
    };
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.typed);
        Table &t = dm.tableRef(QString::fromLatin1(c.table));
        const QString col = QString::fromLatin1(c.column);
        ASSERT_TRUE(locate(t, c.column, QString::fromLatin1(c.current)));
        const QStringList before = allOf(t, c.column);
        prompter.clear();
        t.edit();
        t.setValue(QStringLiteral("Layer"), 5);   // a pending change of the row
        bool silent = false;
        try {
            t.setText(col, QString::fromLatin1(c.typed));
        } catch (const SilentAbort &) {
            silent = true;
        }
        EXPECT_TRUE(silent);
        ASSERT_EQ(prompter.log.size(), 1u);
        EXPECT_EQ(prompter.log[0].kind, QStringLiteral("inform"));
        EXPECT_EQ(prompter.lastText(), QString::fromLatin1(c.message));
        EXPECT_EQ(t.text(col), QString::fromLatin1(c.current));
        if (c.rowCancelled) {
            EXPECT_EQ(t.state(), EditState::Browse);
            EXPECT_TRUE(t.isNull(QStringLiteral("Layer")));
        } else {
            EXPECT_EQ(t.state(), EditState::Edit);
            t.cancel();
        }
        EXPECT_EQ(allOf(t, c.column), before);
    }
}

TEST_F(Names, AcceptedNamesAreNormalised)
{
    const struct { const char *table; const char *column; const char *typed; const char *stored; } cases[] = {
        {"t_tabelle", "Nome", "new table", "new_table"},
        {"t_tabelle", "Nome_fisico", "phys-name", "phys_name"},
        {"t_campi", "nomecampo", "f 3", "f_3"},
        {"t_campi", "dbname", "db.name", "db_name"},
        {"t_select", "con_nome", "c-1", "c_1"},
        {"t_indicitesta", "nomekey", "pk 2", "pk_2"},
        {"t_form", "nomeform", "main form", "main_form"},
        {"t_task", "nome", "view 2", "view_2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        Table &t = dm.tableRef(QString::fromLatin1(c.table));
        t.last();
        t.edit();
        t.setText(QString::fromLatin1(c.column), QString::fromLatin1(c.typed));
        EXPECT_EQ(t.text(QString::fromLatin1(c.column)), QString::fromLatin1(c.stored));
        t.post();
        EXPECT_EQ(t.text(QString::fromLatin1(c.column)), QString::fromLatin1(c.stored));
    }
    EXPECT_TRUE(prompter.log.empty());
}

TEST_F(Names, SameOrEmptyNameChangesNothingAndShowsNothing)
{
    ASSERT_TRUE(locate(*dm.t_tabelle, "Nome", QStringLiteral("other")));
    dm.t_tabelle->edit();
    dm.t_tabelle->setText(QStringLiteral("Nome"), QStringLiteral("other"));
    dm.t_tabelle->setText(QStringLiteral("Nome"), QString());
    EXPECT_EQ(dm.t_tabelle->text(QStringLiteral("Nome")), QStringLiteral("other"));
    EXPECT_EQ(dm.t_tabelle->state(), EditState::Edit);
    dm.t_tabelle->post();
    EXPECT_TRUE(prompter.log.empty());
}

TEST_F(Names, DuplicatesAreCheckedWithinTheOwnerOnlyAndCaseSensitively)
{
    // A field of another table may share a name.
    ASSERT_TRUE(locate(*dm.t_tabelle, "Nome", QStringLiteral("my_table")));
    add(*dm.t_campi, {});
    dm.t_campi->edit();
    dm.t_campi->setText(QStringLiteral("nomecampo"), QStringLiteral("f1"));
    dm.t_campi->post();
    EXPECT_EQ(column(*dm.t_campi, "nomecampo"), list({"f1"}));
    // Case differs: accepted.
    ASSERT_TRUE(locate(*dm.t_tabelle, "Nome", QStringLiteral("other")));
    dm.t_tabelle->edit();
    dm.t_tabelle->setText(QStringLiteral("Nome"), QStringLiteral("My_Table"));
    dm.t_tabelle->post();
    EXPECT_EQ(allOf(*dm.t_tabelle, "Nome"), list({"my_table", "My_Table"}));
    EXPECT_TRUE(prompter.log.empty());
    // Renaming a row back to its stored name within one edit is no duplicate.
    dm.t_tabelle->edit();
    dm.t_tabelle->setText(QStringLiteral("Nome"), QStringLiteral("x"));
    dm.t_tabelle->setText(QStringLiteral("Nome"), QStringLiteral("My_Table"));
    dm.t_tabelle->post();
    EXPECT_TRUE(prompter.log.empty());
}

TEST_F(Names, ChangeRulesSpecialColumnsAndDirection)
{
    // An empty physical name takes the new name; a set one stays.
    add(*dm.t_tabelle, {});
    dm.t_tabelle->edit();
    dm.t_tabelle->setText(QStringLiteral("Nome"), QStringLiteral("abc"));
    EXPECT_EQ(dm.t_tabelle->text(QStringLiteral("Nome_fisico")), QStringLiteral("abc"));
    dm.t_tabelle->setText(QStringLiteral("Nome"), QStringLiteral("abd"));
    EXPECT_EQ(dm.t_tabelle->text(QStringLiteral("Nome_fisico")), QStringLiteral("abc"));
    dm.t_tabelle->post();
    add(*dm.t_campi, {});
    dm.t_campi->edit();
    dm.t_campi->setText(QStringLiteral("nomecampo"), QStringLiteral("code"));
    EXPECT_EQ(dm.t_campi->text(QStringLiteral("dbname")), QStringLiteral("code"));
    dm.t_campi->post();

    // Control names are set by code only.
    add(*dm.t_controlliform, {{"nomecontrollo", QStringLiteral("btn")}});
    dm.t_controlliform->edit();
    dm.t_controlliform->setText(QStringLiteral("nomecontrollo"), QStringLiteral("typed"));
    EXPECT_EQ(dm.t_controlliform->text(QStringLiteral("nomecontrollo")), QStringLiteral("btn"));
    dm.t_controlliform->cancel();

    // Segment direction: one upper-case letter.
    add(*dm.t_indici, {});
    dm.t_indici->edit();
    dm.t_indici->setText(QStringLiteral("direzione"), QStringLiteral("desc"));
    EXPECT_EQ(dm.t_indici->text(QStringLiteral("direzione")), QStringLiteral("D"));
    dm.t_indici->post();

    // The expression dialog's check runs after the returned text changes.
    int checks = 0;
    dm.expressionReturnChanged = [&checks] { ++checks; };
    add(*dm.t_espressioni, {{"return", QStringLiteral("1")}});
    EXPECT_EQ(checks, 1);
}
