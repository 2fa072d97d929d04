// The find dialog over a real table: typed text filters by "contains",
// ignoring case, inside the filter the table had; 20 characters at most; a
// quote is plain text; clearing puts the previous filter back; the two
// lists change nothing; a table without the field disables the edit.
#include "workbench/find_dialog.h"

#include "project_fixture.h"

#include "repository/rules_test_support.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv;
using namespace kvtest;

namespace {

class FindDialog : public RepoTest {
protected:
    void SetUp() override
    {
        dm.createTables();
        for (const char *m : {"xaby", "abc", "zz'q", "nope", "ABLE"})
            add(*dm.t_modelli, {{"idmodello", QString::fromLatin1(m)}});
        // The table's own filter before the find: "abc" hidden.
        dm.t_modelli->setFilter([](const Table &t, int r) {
            return t.rowValue(r, t.col("idmodello")).toString() != "abc";
        });
        dm.t_modelli->setFiltered(true);
    }
    QString shown() { return column(*dm.t_modelli, "idmodello").join(QLatin1Char(',')); }
};

TEST_F(FindDialog, TypingFiltersInsideThePreviousFilterAndClearingRestoresIt)
{
    Tf_find find;
    find.bindTo(dm.t_modelli, "idmodello");
    EXPECT_EQ(find.windowTitle(), "f_find");
    ModalAnswerer answer([&](QWidget *w) {
        QTest::keyClicks(find.findText(), "AB");
        EXPECT_EQ(shown(), "ABLE,xaby");
        // The lists change nothing.
        find.findMode()->setCurrentIndex(0);
        find.findOrFilter()->setCurrentIndex(1);
        EXPECT_EQ(shown(), "ABLE,xaby");
        const QString dir = QStringLiteral(KV_BUILD_DIR "/screenshots");
        QDir().mkpath(dir);
        w->grab().save(dir + "/find.png");

        find.findText()->clear();
        EXPECT_EQ(shown(), "ABLE,nope,xaby,zz'q");
        QTest::keyClicks(find.findText(), "'");
        EXPECT_EQ(shown(), "zz'q");
        find.findText()->clear();
        QTest::keyClicks(find.findText(), "abcdefghijklmnopqrstuvwxy");
        EXPECT_EQ(find.findText()->text(), "abcdefghijklmnopqrst");
        EXPECT_EQ(shown(), "");
        find.findText()->clear();
        static_cast<QDialog *>(w)->reject();
    });
    find.exec();
    EXPECT_EQ(answer.answered, 1);
    EXPECT_EQ(shown(), "ABLE,nope,xaby,zz'q");
    EXPECT_TRUE(dm.t_modelli->isFiltered());
}

TEST_F(FindDialog, BindingAgainResetsTheListsAndATableWithoutTheFieldCannotBeFiltered)
{
    Tf_find find;
    find.bindTo(dm.t_modelli, "idmodello");
    find.findMode()->setCurrentIndex(1);
    find.findText()->setText("ab");
    EXPECT_EQ(shown(), "ABLE,xaby");
    find.bindTo(dm.t_modelli, "Nome");  // the tables' column: not in t_modelli
    EXPECT_EQ(shown(), "ABLE,nope,xaby,zz'q");
    EXPECT_EQ(find.findMode()->currentIndex(), 0);
    EXPECT_TRUE(find.findText()->text().isEmpty());
    EXPECT_FALSE(find.findText()->isEnabled());
}

} // namespace
