/*
 * Opens the field selector over a small repository, acts on it while it is modal, and compares the
 * FieldChoice it returns. The fixture's choose wraps each show and also verifies that the view
 * tables kept their rows and that the view filter was cleared. One dialog object serves several
 * shows within a test, so what carries over (the last choice) and what must be reset (page, value
 * flags, option groups) shows up between calls. Answers from the Fields page are references, while
 * the other pages return ready script text.
 */
#include "tools/selector_dialog.h"

#include "dataaware/data_grid.h"
#include "platform/prompter.h"
#include "repository/selector_fixture.h"
#include "repository/text/script_text.h"
#include "tools/dialog_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

using namespace kv;
using namespace kvtest;

namespace {

// A field reference is this mark, the view name, X81 and the field caption; the expected values
// below are put together the same way.
const QChar X7F(0x7F);
const QChar X81(0x81);


// Joins the three columns of each row. A column without text reads as empty, so a separator
// becomes "---||" and a field listed without table and view becomes "orfano||".
QStringList listed(const Tf_sceltacampiprg &s)
{
    QStringList out;
    for (int i = 0; i < s.ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = s.ListView1->topLevelItem(i);
        out << it->text(0) + "|" + it->text(1) + "|" + it->text(2);
    }
    return out;
}

// A hidden tab still counts in count(), so each index has to be asked for its visibility.
QStringList visiblePages(const Tf_sceltacampiprg &s)
{
    QStringList out;
    for (int i = 0; i < s.PageControl1->count(); ++i)
        if (s.PageControl1->isTabVisible(i))
            out << s.PageControl1->tabText(i);
    return out;
}

// Takes the first row whose caption matches exactly. The ASSERT ends only this helper, so after a
// failed search the caller continues with the row that was selected before.
void selectCaption(Tf_sceltacampiprg &s, const QString &caption)
{
    const auto found = s.ListView1->findItems(caption, Qt::MatchExactly, 0);
    ASSERT_FALSE(found.isEmpty()) << caption.toStdString();
    s.ListView1->setCurrentItem(found.first());
}

QString selectedCaption(const Tf_sceltacampiprg &s)
{
    QTreeWidgetItem *i = s.selectedItem();
    return i ? i->text(0) : QStringLiteral("<none>");
}

class SelectorTest : public ::testing::Test {
protected:
    ScriptedPrompter prompter;
    PrompterScope scope{prompter};
    SelectorRepository f;
    QTemporaryDir dir;
    Tf_sceltacampiprg s{f.dm};

    void SetUp() override
    {
        s.buildFunctionIndex(writeDocumentation(dir.path()));
        // Starting on the last row gives the position check something to catch: a show that walks
        // the views and ends on the first row would differ.
        f.dm.t_task->last();   // the rows of the show are not the first ones
    }

    FieldChoice choose(const FieldChoiceRequest &r, const std::function<void(Tf_sceltacampiprg &)> &act)
    {
        // Taken before the dialog opens and compared after it closes, so a show has to restore the
        // rows it moves, on Cancel as well as on a choice.
        const Positions before(f.dm);
        const FieldChoice c = runModal<Tf_sceltacampiprg>(s, act, [&] { return s.choose(r); });
        EXPECT_TRUE(Positions(f.dm) == before) << "a view table moved";
        // A filter left behind would narrow the list of the next call, so it has to be empty after
        // each one.
        EXPECT_TRUE(s.view_filter.isEmpty());
        return c;
    }
    FieldChoice chooseAll(const std::function<void(Tf_sceltacampiprg &)> &act)
    {
        return choose(request(true, true, true, true), act);
    }
};

} // namespace

// The fourth flag alone lists view fields; the first and third together list program and session
// variables. "---" stands only between groups that are present, so a list with a single group has
// no separator.
TEST_F(SelectorTest, ListAndPagesPerFlagCombination)
{
    const QString pv = programVarsView();
    struct Case {
        FieldChoiceRequest r;
        QStringList list;
        int pages;
    } cases[] = {
        {request(true, true, true, true),
         {"p_cliente|Parameter|1", "p_anno|Parameter|2", "---||", "codice|clienti_tab|clienti",
          "totale|[Formula]|clienti", "descr_sql|[SQL]|clienti", "orfano||", "riga|righe_tab|righe",
          "---||", "v_conta|Program Variable|" + pv, "v_nome|Program Variable|" + pv, "---||",
          "lingua|Session Variable|_q7SESSION", "utente|Session Variable|_q7SESSION"},
         5},
        {request(false, false, false, true, "righe"), {"riga|righe_tab|righe"}, 1},
        // the filter lasts one show: the next call lists every view again
        {request(false, false, false, true),
         {"codice|clienti_tab|clienti", "totale|[Formula]|clienti", "descr_sql|[SQL]|clienti",
          "orfano||", "riga|righe_tab|righe"},
         1},
        {request(true, false, true, false),
         {"v_conta|Program Variable|" + pv, "v_nome|Program Variable|" + pv, "---||",
          "lingua|Session Variable|_q7SESSION", "utente|Session Variable|_q7SESSION"},
         1},
    };
    for (const Case &c : cases) {
        // Leaves the dialog on page 3 before each case. The next show must come back to page 0,
        // which matters most when page 3 is then hidden.
        chooseAll([](Tf_sceltacampiprg &d) { d.PageControl1->setCurrentIndex(3); });   // left on another page
        choose(c.r, [&](Tf_sceltacampiprg &d) {
            EXPECT_EQ(listed(d).join("\n").toStdString(), c.list.join("\n").toStdString());
            EXPECT_EQ(visiblePages(d).size(), c.pages);
            EXPECT_EQ(d.PageControl1->currentIndex(), 0);
            // The previous and zero buttons follow the full selector: they show with all five
            // pages and are hidden in the cases where only "Fields" is left.
            EXPECT_EQ(d.b_previous->isVisibleTo(&d), c.pages == 5);
            EXPECT_EQ(d.b_zero->isVisibleTo(&d), c.pages == 5);
            // nothing preselected: the top item is selected and focused
            EXPECT_EQ(d.selectedItem(), d.ListView1->topLevelItem(0));
            EXPECT_TRUE(d.ListView1->hasFocus());
        });
    }
    // The pages hidden by the last call stay hidden after closing; the next call sets them again.
    EXPECT_EQ(visiblePages(s), QStringList({"Fields"}));
}

TEST_F(SelectorTest, PreselectionSelectAndTheSelectedItem)
{
    const QString pv = programVarsView();
    // The value passed in is a complete reference, and its view and caption decide the preselected
    // row; the test then picks another row to prove that the answer comes from the selection.
    FieldChoice c = choose(request(true, true, true, true, "", X7F + pv + X81 + "v_nome"),
                           [](Tf_sceltacampiprg &d) {
                               EXPECT_EQ(selectedCaption(d), "v_nome");
                               selectCaption(d, "codice");
                               QTest::mouseClick(d.b_select, Qt::LeftButton);
                           });
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.value, X7F + QString("clienti") + X81 + "codice");
    // The literals are split on purpose: "c" is a hex digit, so "\x7fclienti" in one piece would
    // be read as a longer escape. Each mark has to be a single byte in Latin-1.
    EXPECT_EQ(c.value.toLatin1(), QByteArray("\x7f" "clienti" "\x81" "codice"));
    EXPECT_EQ(c.itemField, "codice");
    EXPECT_EQ(c.itemTable, "clienti_tab");
    EXPECT_EQ(c.itemView, "clienti");
    EXPECT_EQ(c.page, SelectorPage::Fields);

    // No value: the last choice is preselected.
    c = choose(request(true, true, true, true), [](Tf_sceltacampiprg &d) {
        EXPECT_EQ(selectedCaption(d), "codice");
        d.reject();
    });
    EXPECT_FALSE(c.ok);
    EXPECT_TRUE(c.value.isEmpty());

    // "---" closes with Cancel.
    c = chooseAll([](Tf_sceltacampiprg &d) {
        // Two parameters come first, so row 2 is the separator, which has no field to return.
        d.ListView1->setCurrentItem(d.ListView1->topLevelItem(2));
        d.selectField();
    });
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.value, "");

    // The field listed without sub-items gives its view's reference.
    c = chooseAll([](Tf_sceltacampiprg &d) {
        selectCaption(d, "orfano");
        d.selectField();
    });
    // The row shows no table or view text, yet the reference must still name "clienti", the view
    // it is listed under.
    EXPECT_EQ(c.value, X7F + QString("clienti") + X81 + "orfano");
    EXPECT_EQ(s.last_view, "clienti");
}

TEST_F(SelectorTest, ValueButtonsAndTheirRefusal)
{
    FieldChoice c = chooseAll([](Tf_sceltacampiprg &d) {
        selectCaption(d, "utente");
        QTest::mouseClick(d.b_previous, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());   // refused
        // Session variables refuse the previous value but accept the zero value. The refusal keeps
        // the dialog open, so both buttons can be tried in one show.
        QTest::mouseClick(d.b_zero, Qt::LeftButton);
    });
    EXPECT_EQ(prompter.texts(), QStringList({"Previous values not permitted on parameters and session variables!"}));
    EXPECT_TRUE(c.ok);
    EXPECT_TRUE(c.zeroValueChosen);
    EXPECT_FALSE(c.previousValueChosen);
    EXPECT_EQ(c.value, X7F + QString("_q7SESSION") + X81 + "utente");

    c = chooseAll([](Tf_sceltacampiprg &d) {
        selectCaption(d, "p_anno");
        d.previousValue();
        EXPECT_TRUE(d.isVisible());
        // After the refusal on a parameter, a program variable is accepted in the same show, with
        // the reference built from the new row.
        selectCaption(d, "v_conta");
        d.previousValue();
    });
    EXPECT_TRUE(c.ok);
    EXPECT_TRUE(c.previousValueChosen);
    EXPECT_FALSE(c.zeroValueChosen);   // cleared by the show
    EXPECT_EQ(c.value, X7F + programVarsView() + X81 + "v_conta");
}

TEST_F(SelectorTest, FindAsksToRestartUntilCancelled)
{
    // One answer for each question: Ok restarts the search at the top, Cancel ends it when the
    // second pass finds nothing either.
    prompter.answers = {Answer::Ok, Answer::Cancel};
    chooseAll([](Tf_sceltacampiprg &d) {
        d.e_trova->setText("v_");
        QTest::mouseClick(d.b_find, Qt::LeftButton);
        EXPECT_EQ(selectedCaption(d), "v_conta");
        d.findField();
        // The search goes on after the current row; starting again from the top would stop at
        // "v_conta" once more.
        EXPECT_EQ(selectedCaption(d), "v_nome");
        d.e_trova->setText("V_");   // case-sensitive: not found
        d.findField();
        // Ok moved the selection to the first row before the second pass, and Cancel leaves it
        // there.
        EXPECT_EQ(selectedCaption(d), "p_cliente");
    });
    EXPECT_EQ(prompter.texts(), QStringList({"No item found. Restart from the beginning?",
                                             "No item found. Restart from the beginning?"}));
}

TEST_F(SelectorTest, ZoomShowsTheDataTypePerKind)
{
    chooseAll([](Tf_sceltacampiprg &d) {
        for (const char *caption : {"p_cliente", "codice", "totale", "riga", "v_conta", "utente", "lingua"}) {
            selectCaption(d, caption);
            d.a_zoom->trigger();
        }
        d.ListView1->setCurrentItem(d.ListView1->topLevelItem(2));   // "---"
        d.a_zoom->trigger();
        selectCaption(d, "codice");
        d.PageControl1->setCurrentIndex(2);
        d.a_zoom->trigger();   // only on "Fields"
    });
    // Nine triggers give five messages: the separator and the page other than "Fields" stay
    // silent, and so do two of the captions. A type that has no model is still shown, as "unknown
    // model".
    EXPECT_EQ(prompter.texts(), QStringList({"_alpha_40 - Alpha(C40)", "_alpha_10 - Alpha(C10)",
                                             "_num_9 - unknown model", "_num_4 - Number(4)",
                                             "_alpha_40 - Alpha(C40)"}));
}

TEST_F(SelectorTest, EveryPageGivesItsResult)
{
    // View info: each option and none.
    for (int option = 0; option <= 9; ++option) {
        const FieldChoice c = chooseAll([option](Tf_sceltacampiprg &d) {
            d.PageControl1->setCurrentIndex(2);
            EXPECT_EQ(d.ds_task->rowCount(), 2);
            EXPECT_EQ(d.ds_task->currentRow(), 1);   // the current view
            // Row 0 is "clienti", the name expected in the result. The list starts on the current
            // view, and moving its row must not move t_task, which the fixture checks after
            // closing.
            d.ds_task->setCurrentCell(0, 0);
            if (option < 9)
                d.viewOptions->button(option + 1)->click();
            else {
                // An exclusive group does not let its checked button be switched off, so
                // exclusivity is lifted while the buttons are cleared and then put back.
                d.viewOptions->setExclusive(false);
                for (QAbstractButton *b : d.viewOptions->buttons())
                    b->setChecked(false);
                d.viewOptions->setExclusive(true);
            }
            QTest::mouseClick(d.b_selectView, Qt::LeftButton);
        });
        const char *keys[] = {"mod", "status", "reqrows", "retrows", "start", "end", "total", "select", "rec", ""};
        // Button ids run from 1 to 9 in the order of the keys. Option 9 stands for no button,
        // which still gives a call, q7view_("clienti"), with the key left empty.
        EXPECT_EQ(c.value, QString("q7view_%1(\"clienti\")").arg(keys[option]));
        EXPECT_EQ(c.page, SelectorPage::ViewInfo);
    }

    // Application info: groups reset on entry, the later group wins, Kelvo Runtime.
    FieldChoice c = chooseAll([](Tf_sceltacampiprg &d) {
        d.PageControl1->setCurrentIndex(3);
        d.appGroup->button(2)->click();
        d.repoGroup->button(5)->click();
        // A click in one group sends the others back to their button with id 0, so one group at a
        // time decides the result.
        EXPECT_EQ(d.appGroup->checkedId(), 0);
        d.selectCurrentPage();   // the pop-up's Select
    });
    EXPECT_EQ(c.value, "q7app_tables()");
    EXPECT_EQ(c.page, SelectorPage::ApplicationInfo);
    c = chooseAll([](Tf_sceltacampiprg &d) {
        d.appGroup->button(3)->click();   // while on "Fields"
        d.PageControl1->setCurrentIndex(3);
        // The click made before the page was opened is lost, because entering the page resets the
        // groups; choices have to be made after the page change.
        EXPECT_EQ(d.appGroup->checkedId(), 0);
        d.fsGroup->button(2)->click();
        QTest::mouseClick(d.b_selectApp, Qt::LeftButton);
    });
    EXPECT_EQ(c.value, "q7rnt_root()");

    // Expressions over the in-memory copy.
    c = chooseAll([](Tf_sceltacampiprg &d) {
        d.PageControl1->setCurrentIndex(4);
        // Row 1 holds expression number 3, so the result q7exp(3) carries the expression's own
        // number and not the row index.
        d.expGrid->setCurrentIndex(d.expGrid->model()->index(1, 0));
        QTest::mouseClick(d.b_selectExp, Qt::LeftButton);
    });
    EXPECT_EQ(c.value, "q7exp(3)");
    EXPECT_EQ(c.page, SelectorPage::Expressions);

    // Functions: "&Select function" only after a function is clicked.
    c = chooseAll([](Tf_sceltacampiprg &d) {
        d.PageControl1->setCurrentIndex(1);
        EXPECT_FALSE(d.b_selectFunction->isEnabled());
        EXPECT_EQ(d.FnxNamesList->count(), 3);
        d.selectCurrentPage();   // nothing on "Functions"
        EXPECT_TRUE(d.isVisible());
        d.FnxGroupsList->setCurrentRow(1);
        // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to
        // the list itself. The group narrows the three names to two.
        QTest::mouseClick(d.FnxGroupsList->viewport(), Qt::LeftButton, {},
                          d.FnxGroupsList->visualItemRect(d.FnxGroupsList->item(1)).center());
        ASSERT_EQ(d.FnxNamesList->count(), 2);
        QListWidgetItem *fn = d.FnxNamesList->item(1);
        d.FnxNamesList->setCurrentItem(fn);
        QTest::mouseClick(d.FnxNamesList->viewport(), Qt::LeftButton, {},
                          d.FnxNamesList->visualItemRect(fn).center());
        EXPECT_TRUE(d.b_selectFunction->isEnabled());
        EXPECT_TRUE(d.PreviewBox->toPlainText().contains("Use q7app_tables here."));
        QTest::mouseClick(d.b_selectFunction, Qt::LeftButton);
    });
    // A function from this page ends with an open bracket for its arguments to follow, unlike
    // "q7app_tables()" from the application page.
    EXPECT_EQ(c.value, "q7app_tables(");
    EXPECT_EQ(c.page, SelectorPage::Functions);
}

TEST_F(SelectorTest, FunctionsPageIndexFindTextAndPage)
{
    EXPECT_EQ(s.FnxGroupsList->count(), 3);
    // The first group has an empty name and holds the functions of the other two: 2 and 1 make the
    // 3 names listed at first.
    EXPECT_EQ(s.FnxGroupsList->item(0)->text(), "");
    EXPECT_EQ(s.FnxGroupsList->currentRow(), 0);
    EXPECT_TRUE(s.PreviewBox->toPlainText().isEmpty());
    chooseAll([](Tf_sceltacampiprg &d) {
        d.PageControl1->setCurrentIndex(1);
        d.FnxGroupsList->setCurrentRow(2);
        QTest::mouseClick(d.FnxGroupsList->viewport(), Qt::LeftButton, {},
                          d.FnxGroupsList->visualItemRect(d.FnxGroupsList->item(2)).center());
        ASSERT_EQ(d.FnxNamesList->count(), 1);   // the sub-folder's page is not read
        EXPECT_EQ(d.FnxNamesList->item(0)->text(), "q7str_pad");
        // The page with a navigation part loses it.
        d.SearchText->setText("root");
        // The group selected before holds only "q7str_pad", so finding "q7app_root" shows that the
        // search covers all groups; the group list goes back to row 0 to match.
        QTest::mouseClick(d.b_findText, Qt::LeftButton);
        EXPECT_EQ(d.FnxGroupsList->currentRow(), 0);
        ASSERT_EQ(d.FnxNamesList->count(), 1);
        QListWidgetItem *fn = d.FnxNamesList->item(0);
        QTest::mouseClick(d.FnxNamesList->viewport(), Qt::LeftButton, {},
                          d.FnxNamesList->visualItemRect(fn).center());
        const QString shown = d.PreviewBox->toPlainText();
        EXPECT_TRUE(shown.contains("Use q7app_root here.")) << shown.toStdString() << "//" << d.PreviewBox->toHtml().toStdString();
        EXPECT_FALSE(shown.contains("Index"));
        screenshot(d, "selector_functions");
        d.SearchText->setText("blanks");   // the page's text
        d.findText();
        // A new search drops the function clicked before: its preview goes and the button is
        // disabled until a name is clicked again.
        EXPECT_FALSE(d.b_selectFunction->isEnabled());
        EXPECT_TRUE(d.PreviewBox->toPlainText().isEmpty());
        ASSERT_EQ(d.FnxNamesList->count(), 1);
        EXPECT_EQ(d.FnxNamesList->item(0)->text(), "q7str_pad");
        d.FnxNamesList->clearSelection();
        d.selectFunction();   // no function: Cancel
    });
}

TEST_F(SelectorTest, EmptyGridsGiveCancelAndNoRuntimeReadsNothing)
{
    SelectorRepository empty;
    {
        // The guard marks the emptying as a bulk load, and its block ends before the dialog is
        // built on the emptied tables.
        LoadingGuard g(empty.dm, LoadFlag::Bulk);
        empty.dm.t_espressioni->emptyTable();
        empty.dm.t_task->emptyTable();
    }
    Tf_sceltacampiprg d(empty.dm);
    d.buildFunctionIndex(QString());
    EXPECT_EQ(d.FnxGroupsList->count(), 1);
    EXPECT_EQ(d.FnxNamesList->count(), 0);
    // View info and expressions take their answer from a grid row. With no row to take, Select has
    // to end as Cancel with an empty value.
    for (int page : {2, 4}) {
        const FieldChoice c = runModal<Tf_sceltacampiprg>(
            d,
            [page](Tf_sceltacampiprg &x) {
                x.PageControl1->setCurrentIndex(page);
                x.selectCurrentPage();
            },
            [&] { return d.choose(request(true, true, true, true)); });
        EXPECT_FALSE(c.ok) << page;
        EXPECT_EQ(c.value, "");
    }
}

// One real modal round trip through keys: Enter selects on "Fields", Esc cancels.
TEST_F(SelectorTest, ModalRoundTripWithKeysAndScreenshots)
{
    FieldChoice c = chooseAll([](Tf_sceltacampiprg &d) {
        d.resize(700, 480);
        const char *names[] = {"selector_fields", "selector_functions_page", "selector_view_info",
                               "selector_application_info", "selector_expressions"};
        // Runs backwards so the loop ends on page 0, "Fields", where the Enter key is sent next.
        // The short wait lets the page paint before it is captured.
        for (int p = 4; p >= 0; --p) {
            d.PageControl1->setCurrentIndex(p);
            QTest::qWait(10);
            screenshot(d, names[p]);
        }
        selectCaption(d, "riga");
        QTest::keyClick(d.ListView1, Qt::Key_Return);
    });
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.value, X7F + QString("righe") + X81 + "riga");
    c = chooseAll([](Tf_sceltacampiprg &d) { QTest::keyClick(d.ListView1, Qt::Key_Escape); });
    EXPECT_FALSE(c.ok);
}
