/*
 * Runs a list dialog against a small project written to a temporary folder, checking that it
 * offers either the declared view models or the fields used by one of them. The tests set the
 * mode, and for fields the model name, before the list is filled, either by showing the dialog
 * modally or by calling carica_lista() directly. One dialog object is reused across modes, so each
 * fill has to replace the earlier rows. A scripted prompter stands in for message boxes and
 * records what was reported.
 */
#include "tools/view_model_list_dialog.h"

#include "repository/choosers/view_models.h"

#include "platform/prompter.h"
#include "repository/seams/project_context.h"
#include "repository/selector_fixture.h"
#include "tools/dialog_test_support.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace kv;
using namespace kvtest;

namespace {

class ViewModelListTest : public ::testing::Test {
protected:
    ScriptedPrompter prompter;
    PrompterScope scope{prompter};
    SelectorRepository f;
    QTemporaryDir dir;
    FixedProjectContext context;
    // Declared after f and context because its constructor takes both. It is built before SetUp()
    // sets the folder paths.
    Tf_scelta_campiview d{f.dm, context};

    void SetUp() override
    {
        context.shared = dir.path() + "/prgs/";
        context.priv = dir.path() + "/prgs/dev/";
        writeText(context.shared + "_q7viewmodels.prg",
                  "<?php\r\nq7def::view(\"clienti_vm\",1);\r\nq7def::view(\"ordini_vm\",1);\r\n?>\r\n");
        // Both lines belong to ordini_vm, so clienti_vm is declared as a model but has no fields
        // to list.
        writeText(context.shared + "view_repository.inc",
                  "$task_ordini_vm->usa($_q7viewalias.\"numero\",1);\r\n"
                  "$task_ordini_vm->calcola(\"totale\",2);\r\n");
    }
};

} // namespace

TEST_F(ViewModelListTest, ListsModelsOrFieldsAndRunsModally)
{
    d.list_mode = kViewModelListMode;
    int result = runModal<Tf_scelta_campiview>(
        d,
        [](Tf_scelta_campiview &x) {
            ASSERT_EQ(x.ListBox1->count(), 2);
            EXPECT_TRUE(x.ListBox1->hasFocus());
            x.ListBox1->setCurrentRow(1);
            screenshot(x, "view_model_list");
            QTest::keyClick(x.ListBox1, Qt::Key_Return);
        },
        [&] { return d.exec(); });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(d.selectedEntry(), "ordini_vm");

    d.list_mode = "campi";
    d.view_model_name = "ordini_vm";
    result = runModal<Tf_scelta_campiview>(
        d,
        [](Tf_scelta_campiview &x) {
            ASSERT_EQ(x.ListBox1->count(), 2);
            EXPECT_EQ(x.ListBox1->item(0)->text(), "numero");
            EXPECT_EQ(x.ListBox1->item(1)->text(), "totale");
            QTest::keyClick(x.ListBox1, Qt::Key_Escape);
        },
        [&] { return d.exec(); });
    EXPECT_EQ(result, QDialog::Rejected);

    // Without a show, as the checker builds it.
    d.view_model_name = "clienti_vm";
    // A model without fields is a success with zero rows and no message, unlike an unreadable
    // file, which returns false.
    EXPECT_TRUE(d.carica_lista());
    EXPECT_EQ(d.ListBox1->count(), 0);
    EXPECT_TRUE(prompter.log.empty());
}

TEST_F(ViewModelListTest, AMissingFileIsNamedAndLeavesTheListEmpty)
{
    {
        LoadingGuard g(f.dm, LoadFlag::Bulk);
        put(*f.dm.t_applicazione, {{"views", q("absent.inc")}});
    }
    d.list_mode = "campi";
    d.view_model_name = "ordini_vm";
    EXPECT_FALSE(d.carica_lista());
    EXPECT_EQ(d.ListBox1->count(), 0);
    // ASSERT rather than EXPECT, since log[0] below needs an entry.
    ASSERT_EQ(prompter.log.size(), 1u);
    EXPECT_EQ(prompter.log[0].kind, "error");
    EXPECT_TRUE(prompter.lastText().contains(context.shared + "absent.inc")) << prompter.lastText().toStdString();
}
