// The data-definition selection dialogs: what Index Selection lists (ids
// offset by the highest unique id, also with gaps), its inputs reset on
// close, Select model's expression reference in and out, the digits-only
// expression edits, Select type's entries and its refusal without a
// selection, the Db engine list, and one real modal round trip each.
#include "workbench/selection_dialogs.h"

#include "project_fixture.h"

#include "workbench/index_selection.h"

#include "dataaware/data_grid.h"
#include "platform/table.h"
#include "repository/rules_test_support.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv;
using namespace kvtest;

namespace {

// Each test fills the repository tables of dm, lets a fill function or a box work on them, and
// reads the result back from tables or from the box's fields. For the index tests, indexes()
// writes the source rows and leaves table 1 current, fillIndexSelection() builds the two _all
// tables from them, and listed() flattens those into one string to compare. Since exec() blocks
// until its box closes, a ModalAnswerer must exist before the call; its callback acts on the open
// box, and the answered count shows that it ran.
class Selections : public RepoTest {
protected:
    void SetUp() override
    {
        // The tables must exist before rows are added. indexes() counts on these two rows being
        // tables 1 and 2.
        dm.createTables();
        for (const char *name : {"T1", "T2"})
            add(*dm.t_tabelle, {{"Nome", QString::fromLatin1(name)}});
    }
    // Table 1 current, with explicit index rows (ids as given).
    void indexes(const std::vector<std::pair<int, const char *>> &unique,
                 const std::vector<std::pair<int, const char *>> &nonUnique)
    {
        // Heads and segments of the unique indexes, then of the non-unique ones. The rows are
        // positional, so their values must follow the column order of the tables. An index "pk"
        // gets the single segment field "pk_f".
        std::vector<QVariantList> h, s, hn, sn;
        for (const auto &[id, name] : unique) {
            h.push_back({1, id, QString::fromLatin1(name)});
            s.push_back({1, id, 1, QString(QString::fromLatin1(name) + "_f"), "A"});
        }
        // Non-unique ids are numbered on their own, so id 1 may stand in both lists; the fill has
        // to resolve that clash.
        for (const auto &[id, name] : nonUnique) {
            hn.push_back({1, id, QString::fromLatin1(name)});
            sn.push_back({1, id, 1, QString(QString::fromLatin1(name) + "_f"), "D"});
        }
        // Another table's indexes, which are never listed.
        h.push_back({2, 1, "other"});
        // It reuses index id 1, so a listing that matched segments by index id alone would show
        // other_f under table 1.
        s.push_back({2, 1, 1, "other_f", "A"});
        dm.t_indicitesta->appendRows(h);
        dm.t_indici->appendRows(s);
        dm.t_indicitestanu->appendRows(hn);
        dm.t_indicinu->appendRows(sn);
        // Done last because fillIndexSelection() is given no table id and works for the current
        // table.
        ASSERT_TRUE(dm.t_tabelle->locate({"Id"}, {1}));
    }
    // "id:name:unique" of the listed heads and "id:field" of all listed segments.
    QString listed()
    {
        // Heads come first, then segments, parted by blanks: one unique index pk with id 1 gives
        // "1:pk:u 1:pk_f". allRowsInOrder() also yields the segments of heads that are not
        // current.
        QStringList out;
        const Table &h = *dm.t_indicitesta_all;
        for (int r : h.allRowsInOrder())
            out << h.rowValue(r, h.col("id_indice")).toString() + ":" + h.rowValue(r, h.col("nomekey")).toString() +
                       ":" + (h.rowValue(r, h.col("unique")).toBool() ? "u" : "n");
        const Table &s = *dm.t_indici_all;
        for (int r : s.allRowsInOrder())
            out << s.rowValue(r, s.col("id_indice")).toString() + ":" + s.rowValue(r, s.col("segmento")).toString();
        return out.join(QLatin1Char(' '));
    }
    // Enter must have closed the box; a box left open would hang the test.
    static void pressEnter(QWidget *on, QWidget *box)
    {
        QTest::keyClick(on, Qt::Key_Return);
        if (box->isVisible()) {
            ADD_FAILURE() << "Enter left " << box->windowTitle().toStdString() << " open";
            // The cast is unchecked, so box must be a QDialog. reject() ends its exec() and lets
            // the test run on to a failure.
            static_cast<QDialog *>(box)->reject();
        }
    }
    static void shot(QWidget *w, const char *name)
    {
        const QString dir = QStringLiteral(KV_BUILD_DIR "/screenshots");
        QDir().mkpath(dir);
        EXPECT_TRUE(w->grab().save(dir + "/" + name + ".png"));
    }
};

TEST_F(Selections, IndexListOffsetsNonUniqueIdsByTheHighestUniqueId)
{
    // The highest unique id is 2, so nu moves from 1 to 1 + 2 = 3, and its segment moves with it.
    indexes({{1, "pk"}, {2, "uk"}}, {{1, "nu"}});
    fillIndexSelection(dm, true);
    EXPECT_EQ(listed(), "1:pk:u 2:uk:u 3:nu:n 1:pk_f 2:uk_f 3:nu_f");
    // A second fill replaces the first one's rows: nu and nu_f are gone without a clear in
    // between.
    fillIndexSelection(dm, false);
    EXPECT_EQ(listed(), "1:pk:u 2:uk:u 1:pk_f 2:uk_f");
}

TEST_F(Selections, IndexListWithGappedIdsSharesNoId)
{
    // Unique 1 was deleted; a count offset (1) would give the first
    // non-unique head the unique one's id 2 and its segments.
    indexes({{2, "uk"}}, {{1, "nu1"}, {2, "nu2"}});
    // The highest unique id is 2, so 1 and 2 become 3 and 4; the free id 1 is not used again.
    fillIndexSelection(dm, true);
    EXPECT_EQ(listed(), "2:uk:u 3:nu1:n 4:nu2:n 2:uk_f 3:nu1_f 4:nu2_f");
    clearIndexSelection(dm);
    EXPECT_FALSE(dm.t_indicitesta_all->isActive());
    EXPECT_FALSE(dm.t_indici_all->isActive());
}

TEST_F(Selections, ExpressionEditsTakeDigitsOnly)
{
    // Empty text passes, so an edit can be left blank; blanks, signs and decimal points do not.
    for (const char *ok : {"", "1", "120"})
        EXPECT_TRUE(isExpressionNumberText(QString::fromLatin1(ok))) << ok;
    for (const char *bad : {"1a", "a", " 1", "-1", "1.5"})
        EXPECT_FALSE(isExpressionNumberText(QString::fromLatin1(bad))) << bad;
}

TEST_F(Selections, IndexSelectionRoundTripWithPresetAndNonUnique)
{
    indexes({{1, "pk"}, {2, "uk"}}, {{1, "nu"}});
    Tf_sceltachiave box(dm, nullptr);
    // Both inputs hold for one run only and must be set before each exec() that needs them.
    box.preset_index = "nu";
    box.with_nonunique = true;
    ModalAnswerer answer([&](QWidget *w) {
        EXPECT_EQ(w, &box);
        // The preset name, not the first row, decides which head is current when the box opens.
        EXPECT_EQ(dm.t_indicitesta_all->text("nomekey"), "nu");
        EXPECT_FALSE(dm.t_indicitesta_all->asBool("unique"));
        EXPECT_EQ(dm.t_indici_all->recordCount(), 1);  // the current head's segment
        EXPECT_TRUE(box.e_expr()->isVisible());
        // The edit drops the letter as it is typed, and the digit before it stays.
        QTest::keyClicks(box.e_expr(), "1a");
        EXPECT_EQ(box.e_expr()->text(), "1");
        EXPECT_FALSE(box.headsGrid()->tableModel()->flags(box.headsGrid()->model()->index(0, 1)) & Qt::ItemIsEditable);
        shot(&box, "index_selection");
        pressEnter(box.headsGrid(), &box);
    });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    EXPECT_EQ(answer.answered, 1);
    EXPECT_EQ(box.chosen_index, "nu");
    EXPECT_TRUE(box.preset_index.isEmpty());
    EXPECT_FALSE(box.with_nonunique);
    // Closing the box also closes its working tables; the next exec() fills them anew.
    EXPECT_FALSE(dm.t_indicitesta_all->isActive());

    // Esc gives "", and without with_nonunique the edit is hidden and empty.
    ModalAnswerer esc([&](QWidget *w) {
        EXPECT_FALSE(box.e_expr()->isVisible());
        EXPECT_TRUE(box.e_expr()->text().isEmpty());
        // Only pk and uk are listed, as with_nonunique was reset by the first run.
        EXPECT_EQ(dm.t_indicitesta_all->recordCount(), 2);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(box.exec(), QDialog::Rejected);
    EXPECT_EQ(esc.answered, 1);
    EXPECT_TRUE(box.chosen_index.isEmpty());
}

TEST_F(Selections, SelectModelReturnsTheExpressionReferenceWhateverRowIsCurrent)
{
    for (const char *m : {"alpha", "beta", "gamma"})
        add(*dm.t_modelli, {{"idmodello", QString::fromLatin1(m)}, {"tipo_dato", "Alpha"}});
    Tf_sceltamodel box(dm, nullptr);
    // model_value is both input and result: the box shows only the number 12 and puts the
    // reference together again on selection.
    box.model_value = "[q7exp_12]";
    box.allow_expression = true;
    ModalAnswerer answer([&](QWidget *) {
        EXPECT_TRUE(box.e_expr()->isVisible());
        EXPECT_EQ(box.e_expr()->text(), "12");
        // Moving to another row must not matter: with the expression edit filled, its reference
        // wins over the current model.
        dm.t_modelli->locate({"idmodello"}, {"beta"});
        shot(&box, "select_model");
        box.selectButton()->click();
    });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    EXPECT_EQ(answer.answered, 1);
    EXPECT_EQ(box.model_value, "[q7exp_12]");
    EXPECT_FALSE(box.allow_expression);

    // A model alias locates its row; one not found keeps the current row.
    ModalAnswerer second([&](QWidget *) {
        EXPECT_FALSE(box.e_expr()->isVisible());
        EXPECT_TRUE(box.e_expr()->text().isEmpty());
        pressEnter(box.grid(), &box);
    });
    EXPECT_TRUE(box.runFor("gamma"));
    EXPECT_EQ(box.model_value, "gamma");
    // The last run left gamma current, so moving to alpha shows that the result comes from the row
    // current before the call.
    dm.t_modelli->locate({"idmodello"}, {"alpha"});
    ModalAnswerer third([&](QWidget *) { box.selectChosen(); });
    EXPECT_TRUE(box.runFor("nosuch"));
    EXPECT_EQ(box.model_value, "alpha");
}

TEST_F(Selections, SelectTypeStaysOpenWithoutASelectionAndKeepsItsChoice)
{
    Tf_selecttype box;
    QStringList entries;
    for (int i = 0; i < box.list()->count(); ++i)
        entries << box.list()->item(i)->text();
    EXPECT_EQ(entries, (QStringList{"Alpha", "Number", "Date", "Time", "Logical", "Structured"}));
    ModalAnswerer answer([&](QWidget *w) {
        // No entry is selected yet, so the click must leave the box open; row 2, set next, is
        // Date.
        clickButton(w, "&Select");
        EXPECT_TRUE(w->isVisible());
        box.list()->setCurrentRow(2);
        shot(w, "select_type");
        pressEnter(box.list(), w);
    });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    EXPECT_EQ(answer.answered, 1);
    EXPECT_EQ(box.selected_type, "Date");
}

TEST_F(Selections, DbEngineListEndsWithAnEmptyEntry)
{
    Tf_sceltadbengine box;
    ASSERT_EQ(box.list()->count(), 9);
    EXPECT_EQ(box.list()->item(7)->text(), "sqlite3");
    ModalAnswerer answer([&](QWidget *w) {
        // Row 8 is the ninth and last entry, the empty one after sqlite3; it can be accepted like
        // a named engine.
        box.list()->setCurrentRow(8);
        clickButton(w, "&Select");
    });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    EXPECT_EQ(answer.answered, 1);
    EXPECT_EQ(box.selectedEngine(), "");
    // selectedEngine() follows the list's current row, even after the box has closed.
    box.list()->setCurrentRow(4);
    EXPECT_EQ(box.selectedEngine(), "mysql");
}

TEST_F(Selections, ServerSelectionClosesOnADoubleClickDatabaseSelectionOnSelect)
{
    add(*dm.t_servers, {{"nomeserver", "s1"}, {"tiposerver", "mysql"}});
    add(*dm.t_servers, {{"nomeserver", "s2"}, {"tiposerver", "sqlite3"}});
    add(*dm.t_databases, {{"nomedb", "d1"}, {"server", "s1"}});
    Tf_sceltaserver servers(dm);
    EXPECT_EQ(servers.windowTitle(), "Server selection");
    EXPECT_EQ(servers.selectButton()->text(), "&Ok");
    ModalAnswerer answer([&](QWidget *) {
        // The rectangle is taken while the box is open and the grid laid out. It is in viewport
        // coordinates, so the double click goes to the viewport.
        const QRect second = servers.grid()->visualRect(servers.grid()->model()->index(1, 0));
        QTest::mouseDClick(servers.grid()->viewport(), Qt::LeftButton, {}, second.center());
    });
    EXPECT_EQ(servers.exec(), QDialog::Accepted);
    EXPECT_EQ(answer.answered, 1);
    // The choice comes back as the current row of the table itself, not in a field of the box.
    EXPECT_EQ(dm.t_servers->text("nomeserver"), "s2");

    Tf_sceltadb dbs(dm);
    EXPECT_EQ(dbs.windowTitle(), "Database selection");
    ModalAnswerer db([&](QWidget *w) { clickButton(w, "&Select"); });
    EXPECT_EQ(dbs.exec(), QDialog::Accepted);
    EXPECT_EQ(db.answered, 1);
    EXPECT_EQ(dm.t_databases->text("nomedb"), "d1");
}

} // namespace
