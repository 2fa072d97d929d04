// The project state across opens and closes in one run: close goes back to
// the "Recent projects" page with the status bar cleared; the recent page
// is the list the next open writes (a project opened earlier stays, a
// removed row stays removed); relative entries are taken from the
// program's folder and a missing file never goes to the top; a typed edit
// of the application properties survives leaving the page; the program
// list's columns show their contents whole.
#include "project_fixture.h"

#include "dataaware/data_grid.h"
#include "workbench/recent_projects.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QHeaderView>
#include <QLineEdit>

using namespace kv;
using namespace kvtest;

namespace {

class ProjectStateTest : public ProjectFixture {
protected:
    // The width the widest cell of column c asks for.
    static int widestCell(const QTableView *grid, int c)
    {
        int w = 0;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            w = std::max(w, grid->sizeHintForIndex(grid->model()->index(r, c)).width());
        return w;
    }

    QStringList pageRows() const
    {
        QStringList l;
        for (int i = 0; i < work().list_recent()->topLevelItemCount(); ++i)
            l << work().list_recent()->topLevelItem(i)->text(1);
        return l;
    }

    QStringList fileRows() const
    {
        IniFile ini(iniPath);
        return readRecentList(ini);
    }

    // Selects the row of path on the page as it is and clicks "&Open".
    void openRow(const QString &path)
    {
        Tf_work &f = work();
        const QList<QTreeWidgetItem *> rows = f.list_recent()->findItems(path, Qt::MatchExactly, 1);
        ASSERT_EQ(rows.size(), 1) << path.toStdString();
        f.list_recent()->setCurrentItem(rows.first());
        QTest::mouseClick(f.b_open_recent(), Qt::LeftButton);
    }

    // The "nav" project opened through the "Recent projects" page.
    void openNav()
    {
        start();
        openThroughRecentPage(copyProject("project_nav", "nav"));
        ASSERT_EQ(state().project_name, "nav");
    }

    void saveShot(QWidget *w, const char *name)
    {
        const QString dir = QStringLiteral(KV_BUILD_DIR "/screenshots");
        QDir().mkpath(dir);
        QApplication::processEvents();   // the layout of the page just shown
        EXPECT_TRUE(w->grab().toImage().save(dir + QLatin1Char('/') + QLatin1String(name)));
    }
};

TEST_F(ProjectStateTest, AProjectOpenedEarlierStaysInTheRecentListAndCloseShowsIt)
{
    const QString a = copyProject("project_nav", "nav");
    const QString b = copyProject("project_nav", "shop", "shop.php");
    start();
    openThroughRecentPage(a);
    ASSERT_EQ(state().project_name, "nav");
    work().menuAction(Command::chiusuraprogetto)->trigger();
    expectRecentPageWithNoProject();
    EXPECT_EQ(pageRows(), QStringList{a});
    saveShot(&work(), "recent_after_close.png");

    // B from the file dialog of "&Open project".
    ModalAnswerer answer([&](QWidget *w) {
        auto *dlg = qobject_cast<QFileDialog *>(w);
        ASSERT_TRUE(dlg);
        // The file's whole path typed into the name edit: the dialog's own
        // selectFile changes folder in steps of its own and may still name
        // a file of the old folder when it is accepted. The dialog is ended
        // whatever it names, so a wrong name fails the test, never hangs it.
        auto *edit = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(edit);
        for (QAbstractItemView *view : dlg->findChildren<QAbstractItemView *>())
            if (view->selectionModel())
                view->selectionModel()->clearSelection();   // the file preselected in the old folder
        edit->setText(b);
        const QString named = dlg->selectedFiles().value(0);
        static_cast<QDialog *>(dlg)->QDialog::accept();
        EXPECT_EQ(named.toStdString(), b.toStdString());
    });
    work().menuAction(Command::apri_progetto)->trigger();
    ASSERT_EQ(answer.answered, 1);
    ASSERT_EQ(state().project_name, "shop");
    EXPECT_EQ(fileRows(), QStringList({b, a}));
    EXPECT_EQ(pageRows(), QStringList({b, a}));
    work().menuAction(Command::chiusuraprogetto)->trigger();
    expectRecentPageWithNoProject();
    EXPECT_EQ(pageRows(), QStringList({b, a}));
}

TEST_F(ProjectStateTest, ARemovedRowStaysRemoved)
{
    const QString a = copyProject("project_nav", "nav");
    const QString other = root.path() + "/crm/htdocs/crm.php";
    start("[Recent]\r\napp1=" + a.toUtf8() + "\r\napp2=" + other.toUtf8() + "\r\n");
    ASSERT_EQ(pageRows(), QStringList({a, other}));
    work().list_recent()->setCurrentItem(work().list_recent()->topLevelItem(1));
    work().recent_remove()->trigger();
    // "&Recent projects" shows the page as the developer left it.
    work().menuAction(Command::recent_projects)->trigger();
    EXPECT_EQ(pageRows(), QStringList{a});
    openRow(a);
    ASSERT_EQ(state().project_name, "nav");
    EXPECT_EQ(fileRows(), QStringList{a});
    work().menuAction(Command::chiusuraprogetto)->trigger();
    EXPECT_EQ(pageRows(), QStringList{a});
}

TEST_F(ProjectStateTest, ARelativeEntryIsTakenFromTheProgramFolder)
{
    const QString a = copyProject("project_nav", "nav");
    // The working folder is elsewhere: only the program's folder finds it.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(sysTemp));
    start("[Recent]\r\napp1=../nav/htdocs/nav.php\r\n");
    ASSERT_EQ(pageRows(), QStringList{"../nav/htdocs/nav.php"});
    openRow("../nav/htdocs/nav.php");
    EXPECT_EQ(state().project_name, "nav");
    EXPECT_EQ(state().home_dir, root.path() + "/nav/");
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
    // The entry is the opened project: written once, by its full path.
    EXPECT_EQ(fileRows(), QStringList{a});
    QDir::setCurrent(cwd);

    // The sample project is offered only while no entry names a project
    // that exists, relative entries taken from the program's folder too.
    IniFile ini(iniPath);
    EXPECT_FALSE(seedRecentList(ini, a, exeDir));
    writeRecentList(ini, {{2, QStringLiteral("../nav/htdocs/nav.php")}});
    EXPECT_FALSE(seedRecentList(ini, a, exeDir));
    writeRecentList(ini, {{2, QStringLiteral("../gone/htdocs/gone.php")}});
    EXPECT_TRUE(seedRecentList(ini, a, exeDir));
}

TEST_F(ProjectStateTest, AFileThatDoesNotExistIsNotPutAtTheTop)
{
    const QString a = copyProject("project_nav", "nav");
    start("[Recent]\r\napp1=" + a.toUtf8() + "\r\n");
    const QByteArray before = readFile(iniPath);
    work().OpenDialog1().fileName = root.path() + "/gone/htdocs/gone.php";
    work().run(Command::apri_progetto);
    ASSERT_EQ(prompts.log.size(), 1u);
    EXPECT_EQ(prompts.log[0].kind, "error");
    EXPECT_TRUE(prompts.log[0].text.contains("gone.php")) << prompts.log[0].text.toStdString();
    EXPECT_EQ(readFile(iniPath), before);
    expectRecentPageWithNoProject();
    EXPECT_EQ(pageRows(), QStringList{a});
}

TEST_F(ProjectStateTest, ATypedApplicationPropertyStaysUntilItIsPublished)
{
    openNav();
    Tf_work &f = work();
    QTreeWidgetItem *props = nodeAt({"Application", "Properties"});
    zoomOn(props);
    ASSERT_EQ(f.currentPage(), f.ts_applicazione());
    const QString stored = f.db_titolo()->text();
    f.db_titolo()->setFocus();
    QTest::keyClick(f.db_titolo(), Qt::Key_End);
    QTest::keyClick(f.db_titolo(), Qt::Key_X);   // the row goes into edit
    f.db_titolo()->selectAll();
    QTest::keyClicks(f.db_titolo(), "Typed title");
    ASSERT_EQ(f.db_titolo()->text(), "Typed title");
    ASSERT_TRUE(dm().application_modified);

    // Left with Cancel: the edit stays, also after coming back.
    prompts.clear();
    prompts.answers.push_back(Answer::Cancel);
    zoomOn(nodeAt({"Connectivity", "Tables"}));
    EXPECT_EQ(prompts.texts(), QStringList{"Save Application properties changes"});
    zoomOn(props);
    EXPECT_EQ(f.db_titolo()->text(), "Typed title");
    EXPECT_TRUE(dm().application_modified);
    saveShot(&f, "application_properties_kept.png");

    // Left with OK: published; coming back reads what was written.
    prompts.clear();
    zoomOn(nodeAt({"Connectivity", "Tables"}));
    EXPECT_EQ(prompts.texts(), QStringList({"Save Application properties changes", "Export terminated"}));
    EXPECT_FALSE(dm().application_modified);
    zoomOn(props);
    EXPECT_EQ(f.db_titolo()->text(), "Typed title");
    EXPECT_NE(stored, "Typed title");
    EXPECT_TRUE(readFile(root.path() + "/nav/nav.ini").contains("Typed title"))
        << readFile(root.path() + "/nav/nav.ini").toStdString();
}

TEST_F(ProjectStateTest, TheProgramListShowsItsColumnsWhole)
{
    openNav();
    Tf_work &f = work();
    ASSERT_EQ(f.currentPage(), f.ts_programs());
    DataGrid *grid = f.dbgrid_programs();
    ASSERT_GT(grid->model()->rowCount(), 0);
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        const std::string caption = grid->model()->headerData(c, Qt::Horizontal).toString().toStdString();
        EXPECT_GE(grid->columnWidth(c), widestCell(grid, c)) << caption;
        EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c)) << caption;
    }
    saveShot(&f, "programs_page.png");
    // A refresh fits them again.
    f.b_refresh_programs()->click();
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        EXPECT_GE(grid->columnWidth(c), widestCell(grid, c));
}

} // namespace
