// The shared record navigator and the record keys: F4 creates by the data
// source last entered (a program, a view, an action or a plain record), F3
// deletes after "Delete record?", F6 cancels, and in the project tree F4 and
// F3 are the tree's own "New..." and "Delete".
#include "workbench/frame_widgets.h"
#include "workbench/main_window.h"
#include "workbench/record_navigator.h"

#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "dataaware/data_grid.h"
#include "platform/table_model.h"

#include "workbench_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

using namespace kv;

namespace {

// Keeps the name of each object command in call order. Tests compare the whole list, so an extra
// call fails them just as a wrong or absent one does.
struct RecordingCommands : ObjectCommands {
    QStringList calls;
    void newProgram() override { calls << QStringLiteral("newProgram"); }
    void newView() override { calls << QStringLiteral("newView"); }
    void newAction() override { calls << QStringLiteral("newAction"); }
    void navigatorNew() override { calls << QStringLiteral("navigatorNew"); }
    void navigatorDelete() override { calls << QStringLiteral("navigatorDelete"); }
};

// Builds an open table with the single text column nome and rows numbered from zero: rows = 3
// gives row0, row1 and row2. The caller owns the table, and the deletion test relies on these
// texts.
std::unique_ptr<Table> makeTable(const char *name, int rows)
{
    auto t = std::make_unique<Table>(QString::fromLatin1(name),
                                     QVector<ColumnDef>{textCol(QStringLiteral("nome"), 40)});
    t->open();
    for (int i = 0; i < rows; ++i)
        t->appendRecord({QStringLiteral("row%1").arg(i)});
    // Puts the current record on row0, wherever the appends left it.
    t->first();
    return t;
}

// Checks the two routing functions on their own, with no window or focus involved, so a failure
// here points at the decision and not at the key handling.
TEST(RecordRouting, CreateByDataSource)
{
    // other is left out of the targets below, so it stands for a table without a create command of
    // its own.
    auto programs = makeTable("t_programmi", 1), views = makeTable("t_task", 1),
         actions = makeTable("t_azioni", 1), other = makeTable("t_campi", 1);
    const CreateTargets t{programs.get(), views.get(), actions.get()};
    EXPECT_EQ(routeCreate(false, programs.get(), t), CreateRoute::NewProgram);
    EXPECT_EQ(routeCreate(false, views.get(), t), CreateRoute::NewView);
    EXPECT_EQ(routeCreate(false, actions.get(), t), CreateRoute::NewAction);
    EXPECT_EQ(routeCreate(false, other.get(), t), CreateRoute::PlainRecord);
    EXPECT_EQ(routeCreate(false, nullptr, t), CreateRoute::Nothing);
    // The programs table is passed here too, yet the result is NavigatorNew: a true first argument
    // outranks the data source. The first delete check below shows the same for F3.
    EXPECT_EQ(routeCreate(true, programs.get(), t), CreateRoute::NavigatorNew);
    EXPECT_EQ(routeDelete(true, other.get()), DeleteRoute::NavigatorDelete);
    EXPECT_EQ(routeDelete(false, other.get()), DeleteRoute::DeleteRecord);
    EXPECT_EQ(routeDelete(false, nullptr), DeleteRoute::Nothing);
}

class RecordKeysTest : public kvtest::WorkbenchFixture {
protected:
    std::unique_ptr<Table> programs, views, actions, fields;
    RecordingCommands commands;
    QLineEdit *gridPrograms = nullptr, *gridViews = nullptr, *gridActions = nullptr, *gridFields = nullptr;

    // Builds the window and brings it to the state in which the record keys work: project open,
    // record commands on, page shown, window active. It returns a value, so it can only use
    // EXPECT; a fatal ASSERT needs a void function.
    Tf_work &frame()
    {
        make();
        Tf_work &f = wb->f_work();
        programs = makeTable("t_programmi", 1);
        views = makeTable("t_task", 1);
        actions = makeTable("t_azioni", 1);
        fields = makeTable("t_campi", 3);
        f.setObjectCommands(&commands);
        // The targets are plain pointers, so the tables have to be created before this call, and
        // making them anew would call for setting the targets again.
        f.setCreateTargets({programs.get(), views.get(), actions.get()});
        // Stand-ins for the grids of the pages: each points the navigator
        // at its table when entered.
        auto grid = [&f](Table *t, const char *name) {
            // The page is the parent and deletes the edit; the fixture keeps only a plain pointer
            // to it.
            auto *e = new QLineEdit(f.ts_applicazione());
            e->setObjectName(QString::fromLatin1(name));
            f.ts_applicazione()->layout()->addWidget(e);
            f.bindToNavigator(e, t);
            return e;
        };
        gridPrograms = grid(programs.get(), "grid_programs");
        gridViews = grid(views.get(), "grid_views");
        gridActions = grid(actions.get(), "grid_actions");
        gridFields = grid(fields.get(), "grid_fields");
        f.supertree()->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("Programs")}));
        f.show();
        f.setProjectFrameVisible(true);
        f.setProjectOpen(true);
        f.setRecordCommandsEnabled(true);
        f.showPage(f.ts_applicazione());
        // Qt gives keyboard focus only inside the active window. Without this and the wait below,
        // the focus check in enter() would fail.
        QApplication::setActiveWindow(&f);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        return f;
    }

    // Moves real focus to w, because gaining focus is what sets the navigator's data source. The
    // ASSERT ends only this helper, not the calling test, which goes on with its next line.
    void enter(QWidget *w)
    {
        w->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), w);
    }
};

TEST_F(RecordKeysTest, F4RoutesByTheDataSourceEntered)
{
    Tf_work &f = frame();
    struct Case { QWidget *grid; const char *expected; };
    const Case cases[] = {
        {gridPrograms, "newProgram"}, {gridViews, "newView"}, {gridActions, "newAction"},
        {f.supertree(), "navigatorNew"},
    };
    for (const Case &c : cases) {
        // Both records of the previous case are reset, so a call or request left over from it
        // cannot make this one pass.
        commands.calls.clear();
        wb->dm_form().insert_requested = false;
        enter(c.grid);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
        EXPECT_EQ(commands.calls, QStringList{QString::fromLatin1(c.expected)}) << c.expected;
        // The request flag is checked just for the three grids; for the tree the test makes no
        // statement about it.
        if (c.grid != f.supertree()) {
            EXPECT_TRUE(wb->dm_form().insert_requested) << c.expected;
        }
    }
    // Entering the tree clears the navigator's data source.
    EXPECT_EQ(f.dbnav()->dataSource(), nullptr);

    // Any other grid: a plain new record of its table.
    commands.calls.clear();
    enter(gridFields);
    EXPECT_EQ(f.dbnav()->dataSource(), fields.get());
    QTest::keyClick(gridFields, Qt::Key_F4);
    EXPECT_TRUE(commands.calls.isEmpty());
    EXPECT_EQ(fields->state(), EditState::Insert);
    // F6 cancels the pending insert.
    QTest::keyClick(gridFields, Qt::Key_F6);
    EXPECT_EQ(fields->state(), EditState::Browse);
    // Still the three rows that frame() made: the cancelled insert leaves no empty row behind.
    EXPECT_EQ(fields->recordCount(), 3);
}

TEST_F(RecordKeysTest, F3AsksBeforeDeleting)
{
    Tf_work &f = frame();
    enter(gridFields);
    // The test needs a known current record: the deletion below must hit row0.
    fields->first();
    // Cancel: nothing deleted.
    prompts.answers.push_back(Answer::Cancel);
    // The question is asked and answered inside this call, which is why the answer is queued
    // before the key is sent.
    QTest::keyClick(gridFields, Qt::Key_F3);
    ASSERT_EQ(prompts.log.size(), 1u);
    EXPECT_EQ(prompts.log[0].kind, QStringLiteral("okcancel"));
    EXPECT_EQ(prompts.log[0].text, QStringLiteral("Delete record?"));
    EXPECT_EQ(fields->recordCount(), 3);
    // OK: the current record goes.
    prompts.clear();
    prompts.answers.push_back(Answer::Ok);
    QTest::keyClick(gridFields, Qt::Key_F3);
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Delete record?")});
    EXPECT_EQ(fields->recordCount(), 2);
    // Of row0, row1 and row2 the first is gone, and the current record is now the row that
    // followed it.
    EXPECT_EQ(fields->text(QStringLiteral("nome")), QStringLiteral("row1"));
    // In the tree F3 is the tree's "Delete", without the record question.
    prompts.clear();
    enter(f.supertree());
    QTest::keyClick(f.supertree(), Qt::Key_F3);
    // The list was not cleared in this test, so a single entry also proves that the two F3 presses
    // in the grid called no object command.
    EXPECT_EQ(commands.calls, QStringList{QStringLiteral("navigatorDelete")});
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_EQ(fields->recordCount(), 2);
}

TEST_F(RecordKeysTest, KeysDoNothingWhileTheRecordCommandsAreOff)
{
    Tf_work &f = frame();
    wb->session().openRecentPage();       // switches the record commands off
    EXPECT_FALSE(f.menuAction(Command::create)->isEnabled());
    enter(gridFields);
    QTest::keyClick(gridFields, Qt::Key_F4);
    QTest::keyClick(gridFields, Qt::Key_F3);
    // The four checks cover each effect the keys could have: a pending insert, a lost row, a
    // question or an object command.
    EXPECT_EQ(fields->state(), EditState::Browse);
    EXPECT_EQ(fields->recordCount(), 3);
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_TRUE(commands.calls.isEmpty());
}

TEST_F(RecordKeysTest, AnErrorOfTheTableIsShown)
{
    // frame() is called for what it sets up, the table and the grid; the reference itself is not
    // needed.
    Tf_work &f = frame();
    // Makes the insert fail. The failure must reach the user as one error prompt, and the table
    // must not be left in Insert.
    fields->setReadOnly(true);
    enter(gridFields);
    QTest::keyClick(gridFields, Qt::Key_F4);
    ASSERT_EQ(prompts.log.size(), 1u);
    EXPECT_EQ(prompts.log[0].kind, QStringLiteral("error"));
    EXPECT_EQ(fields->state(), EditState::Browse);
    Q_UNUSED(f);
}

// Uses make() without frame() and never calls setCreateTargets, so the routing must already know
// the repository's own tables.
TEST_F(RecordKeysTest, TheRepositoryTablesAreTheCreateTargets)
{
    make();
    Tf_work &f = wb->f_work();
    Tdm_form &dm = wb->dm_form();
    EXPECT_EQ(f.repository(), &dm);
    f.setObjectCommands(&commands);
    f.setRecordCommandsEnabled(true);
    struct Case { Table *table; const char *expected; };
    const Case cases[] = {{dm.t_programmi, "newProgram"}, {dm.t_task, "newView"}, {dm.t_azioni, "newAction"}};
    for (const Case &c : cases) {
        commands.calls.clear();
        dm.insert_requested = false;
        // Sets the data source directly and calls createRecord() instead of pressing F4, so
        // neither focus nor a visible window is needed.
        f.dbnav()->setDataSource(c.table);
        f.createRecord();
        EXPECT_EQ(commands.calls, QStringList{QString::fromLatin1(c.expected)});
        // The repository's insert rules read the request.
        EXPECT_TRUE(dm.insert_requested) << c.expected;
    }
}

TEST_F(RecordKeysTest, CtrlTabOnAPageGoesToTheNavigator)
{
    Tf_work &f = frame();
    enter(gridFields);
    QTest::keyClick(gridFields, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), f.supertree());
    // Arriving by Ctrl+Tab clears the data source just as entering the tree directly does.
    EXPECT_EQ(f.dbnav()->dataSource(), nullptr);
    // Not when the navigator is hidden.
    enter(gridFields);
    // The grid takes the focus back before the tree is hidden, so the key starts from the page
    // again. The check below says only that focus does not go to the tree, not where it goes.
    f.supertree()->hide();
    QTest::keyClick(gridFields, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_NE(QApplication::focusWidget(), f.supertree());
}

TEST_F(RecordKeysTest, TheProgramListGridTargetsTheLoadedProgram)
{
    make();
    Tf_work &f = wb->f_work();
    Tdm_form &dm = wb->dm_form();
    dm.createTables();
    dm.elenco_prg->appendRecord({QStringLiteral("orders"), QString(), QStringLiteral("prgs/"), QStringLiteral("sales")});
    // Fatal, because the grid is used through this pointer further down.
    ASSERT_TRUE(f.dbgrid_programs());
    EXPECT_EQ(f.ds_elenco_prg()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Program"));
    EXPECT_EQ(f.ds_elenco_prg()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Last update"));
    f.setObjectCommands(&commands);
    f.show();
    f.setProjectFrameVisible(true);
    f.setRecordCommandsEnabled(true);
    f.showPage(f.ts_programs());
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    enter(f.dbgrid_programs());
    // The navigator points at the loaded program's row, not at the list.
    EXPECT_EQ(f.dbnav()->dataSource(), dm.t_programmi);
    QTest::keyClick(f.dbgrid_programs(), Qt::Key_F4);
    EXPECT_EQ(commands.calls, QStringList{QStringLiteral("newProgram")});
    // Enter selects the row's program.
    bool selected = false;
    // The handler only sets a flag, so the test sees that Enter runs the command without needing a
    // project on disk.
    f.setCommand(Command::select_program, [&selected] { selected = true; });
    QTest::keyClick(f.dbgrid_programs(), Qt::Key_Return);
    EXPECT_TRUE(selected);
}

TEST_F(RecordKeysTest, HeaderSectionsReact)
{
    Tf_work &f = frame();
    bool refreshed = false;
    f.setCommand(Command::refresh_checked, [&refreshed] { refreshed = true; });
    EXPECT_TRUE(f.navigatorVisible());
    // The same section hides and shows the navigator, so two clicks bring back the starting state.
    QTest::mouseClick(f.HeaderControl1()->navigatorSection(), Qt::LeftButton);
    EXPECT_FALSE(f.navigatorVisible());
    QTest::mouseClick(f.HeaderControl1()->navigatorSection(), Qt::LeftButton);
    EXPECT_TRUE(f.navigatorVisible());

    // Sets a text and an image first; otherwise the checks that the click empties them would prove
    // nothing.
    f.HeaderControl1()->setCheckState(QStringLiteral("Checked by me"), CheckImage::CheckedByMe);
    // One click does four things, checked below: it shows the ts_cvs page, puts its caption in
    // section 1, clears section 2 with the image, and runs refresh_checked.
    QTest::mouseClick(f.HeaderControl1()->stateSection(), Qt::LeftButton);
    EXPECT_EQ(f.currentPage(), f.ts_cvs());
    EXPECT_EQ(f.HeaderControl1()->sectionText(1), QStringLiteral("Checked objects"));
    EXPECT_EQ(f.HeaderControl1()->sectionText(2), QString());
    EXPECT_EQ(f.HeaderControl1()->checkImage(), CheckImage::None);
    EXPECT_TRUE(refreshed);
}

} // namespace
