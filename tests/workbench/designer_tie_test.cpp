// The form designer in the main window: the "&Design" button of the Forms
// page for a program held or not, and its close ahead of every other save
// offer when another program is chosen, the project is closed or the window
// closes; the forms' tables locked while it is open.
#include "project_fixture.h"

#include "dataaware/data_grid.h"
#include "designer/areaform.h"
#include "designer/design_surface.h"
#include "designer/form_designer.h"
#include "designer_model/design_model.h"
#include "repository/load_save/program_io.h"
#include "repository/tables/repository_setup.h"
#include "workbench/project_session.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <functional>
#include <stdexcept>

using namespace kv;
using namespace kvtest;

namespace {

class DesignerTieTest : public ProjectFixture {
protected:
    QString main, home, shared, priv;

    void openNav(const std::function<void()> &beforeOpen = {})
    {
        main = copyProject("project_nav", "nav");
        home = root.path() + "/nav/";
        shared = home + "prgs/";
        priv = shared + "dev/";
        if (beforeOpen)
            beforeOpen();
        start();
        openThroughRecentPage(main);
        ASSERT_EQ(state().project_name, "nav");
    }
    QPushButton *designButton() const { return work().ts_form()->findChild<QPushButton *>("btn_design_form"); }
    DataGrid *formsGrid() const { return work().ts_form()->findChild<DataGrid *>("dbgrid_form"); }
    design::Tf_areaform *designer() const { return work().findChild<design::Tf_areaform *>("f_areaform"); }
    void design()
    {
        design::Tf_areaform *opened = nullptr;
        ASSERT_NO_FATAL_FAILURE(designFromFormsPage(opened));
    }
    int indexOf(const QString &text) const { return int(prompts.texts().indexOf(text)); }

    // Moves btn_go of cycle's form on the surface to Left 70.
    void moveButton()
    {
        design::FormDesign *f = designer()->document()->form("cycle_main");
        ASSERT_TRUE(f);
        design::ControlNode *n = f->find("btn_go");
        ASSERT_TRUE(n);
        f->setGeometry(n, 70, n->top, n->width, n->height);
    }
    // A caption no column takes: the designer's save stops and names it.
    void spoilSave()
    {
        design::FormDesign *f = designer()->document()->form("cycle_main");
        design::ControlNode *n = f->find("btn_go");
        for (const char *prop : {"q7Label", "Text", "Vocecss"})
            f->setProperty(n, prop, QString(300, QLatin1Char('x')));
    }
    // The left of btn_go in the controls' table (-1: no such row).
    int buttonLeft() const
    {
        Table &t = *dm().t_controlliform;
        for (int r : t.allRowsInOrder())
            if (t.rowValue(r, t.col("nomecontrollo")).toString() == QStringLiteral("btn_go"))
                return t.rowValue(r, t.col("left")).toInt();
        return -1;
    }
    // The left of btn_go in program P as its scripts read back.
    int buttonLeftInScripts(const QString &program) const
    {
        std::unique_ptr<Tdm_form> other = makeRepository();
        ProgramLoader loader(*other, shared, priv);
        if (!loader.prg_importExecute(program).loaded())
            return -2;
        Table &t = *other->t_controlliform;
        for (int r : t.allRowsInOrder())
            if (t.rowValue(r, t.col("nomecontrollo")).toString() == QStringLiteral("btn_go"))
                return t.rowValue(r, t.col("left")).toInt();
        return -1;
    }
    // Clicks the check mark of the forms grid's cell by mouse.
    void clickCheckMark(const QModelIndex &index)
    {
        DataGrid *g = formsGrid();
        g->scrollTo(index);
        QStyleOptionViewItem opt;
        opt.initFrom(g->viewport());
        opt.rect = g->visualRect(index);
        opt.features = QStyleOptionViewItem::HasCheckIndicator;
        opt.showDecorationSelected = false;
        const QRect box = g->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, g);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, box.center());
    }
    bool noReadAgainMessage() const
    {
        for (const QString &t : prompts.texts())
            if (t.contains(QStringLiteral("closed without saving")))
                return false;
        return true;
    }
};

} // namespace

TEST_F(DesignerTieTest, NotHeldOpensReadOnlyAndCloseWritesNothing)
{
    openNav();
    // A copy only in the shared folder: not held.
    QFile::remove(priv + "cycle.prg");
    QFile::remove(priv + "cycle.prf");
    zoomOn(programNode("cycle"));
    ASSERT_FALSE(state().editable);
    ASSERT_TRUE(formsGrid());
    EXPECT_EQ(formsGrid()->model()->columnCount(), 5);
    EXPECT_EQ(formsGrid()->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Design"));
    design();
    EXPECT_EQ(prompts.texts(), QStringList{"Read Only\r\nThe program is not checked"});
    EXPECT_FALSE(work().frameState().recordCommands);
    QDir().mkpath(KV_BUILD_DIR "/screenshots");
    designer()->grab().save(KV_BUILD_DIR "/screenshots/designer_from_workbench.png");
    const QByteArray prf = readFile(shared + "cycle.prf");
    prompts.clear();
    ASSERT_TRUE(designer()->close());
    EXPECT_FALSE(designer()->isOpen());
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
    EXPECT_TRUE(work().frameState().recordCommands);
    EXPECT_FALSE(dm().program_modified);
    EXPECT_EQ(readFile(shared + "cycle.prf"), prf);

    // "Title" takes no typing for a program not held; "Design" does.
    formsGrid()->setFocus();
    QApplication::sendPostedEvents();
    const QModelIndex title = formsGrid()->model()->index(0, 1);
    EXPECT_FALSE(formsGrid()->model()->flags(title) & Qt::ItemIsEditable);
    const QModelIndex tick = formsGrid()->model()->index(0, 4);
    EXPECT_TRUE(formsGrid()->model()->flags(tick) & Qt::ItemIsUserCheckable);
    formsGrid()->setCurrentIndex(title);
    QTest::keyClicks(formsGrid(), "typed");
    QTest::keyClick(formsGrid(), Qt::Key_Return);
    EXPECT_NE(dm().t_form->text("dicitura"), QStringLiteral("typed"));
}

TEST_F(DesignerTieTest, HeldDesignerAsksFirstWhenTheProgramIsLeftOrTheProjectCloses)
{
    openNav();
    zoomOn(programNode("cycle"));
    ASSERT_TRUE(state().editable);
    design();
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();

    // While open, a rename of a form is refused and changes nothing.
    Table &forms = *dm().t_form;
    const QString name = forms.text("nomeform");
    EXPECT_THROW(
        {
            forms.edit();
            forms.setValue("nomeform", QStringLiteral("renamed"));
            forms.post();
        },
        std::exception);
    forms.cancel();
    EXPECT_EQ(forms.text("nomeform"), name);

    // The selection leaves the program: "Save changes?" before the
    // program's save box.
    prompts.answers = {Answer::Yes};
    work().showPage(work().ts_form());
    dm().program_modified = true;
    int boxes = 0;
    ModalAnswerer answer([&](QWidget *w) {
        ++boxes;
        EXPECT_EQ(prompts.texts().value(0), QStringLiteral("Save changes?"));
        if (auto *box = qobject_cast<QMessageBox *>(w))
            clickButton(box, "Do&n't save");
    });
    work().supertree()->setCurrentItem(nodeAt({"Connectivity", "Tables"}));
    EXPECT_EQ(prompts.texts().value(0), QStringLiteral("Save changes?"));
    EXPECT_FALSE(designer()->isOpen());
    EXPECT_EQ(boxes, 1);

    // Close project: the designer's question comes before the other saves.
    zoomOn(programNode("cycle"));
    design();
    prompts.clear();
    prompts.answers = {Answer::No};
    work().run(Command::chiusuraprogetto);
    EXPECT_EQ(prompts.texts().value(0), QStringLiteral("Save changes?"));
    EXPECT_FALSE(designer()->isOpen());
}

TEST_F(DesignerTieTest, TheWindowsCloseAsksTheDesignerFirst)
{
    openNav();
    zoomOn(programNode("cycle"));
    design();
    prompts.clear();
    prompts.answers = {Answer::No};
    work().close();
    EXPECT_EQ(prompts.texts().value(0), QStringLiteral("Save changes?"));
    EXPECT_FALSE(designer()->isOpen());
}

TEST_F(DesignerTieTest, AFailedDesignerSaveStopsCloseProjectAndExit)
{
    openNav();
    zoomOn(programNode("cycle"));
    design();
    bool exited = false;
    session().exitProgram = [&] { exited = true; };
    // A caption longer than its column: the save stops and names it.
    design::DesignDocument *doc = designer()->document();
    ASSERT_FALSE(doc->forms.empty());
    design::FormDesign &f = *doc->forms.front();
    ASSERT_FALSE(f.allControls().empty());
    design::ControlNode *n = f.allControls().front();
    f.setProperty(n, "q7Label", QString(300, QLatin1Char('x')));
    f.setProperty(n, "Text", QString(300, QLatin1Char('x')));
    f.setProperty(n, "Vocecss", QString(300, QLatin1Char('x')));
    prompts.clear();
    prompts.defaultAnswer = Answer::Yes;
    work().run(Command::chiusuraprogetto);
    EXPECT_EQ(state().project_name, "nav");
    EXPECT_TRUE(designer()->isOpen());
    EXPECT_EQ(prompts.log.back().kind, QStringLiteral("error"));
    work().run(Command::exit);
    EXPECT_FALSE(exited);
    EXPECT_TRUE(work().isVisible());
    EXPECT_TRUE(designer()->isOpen());
    EXPECT_EQ(session().formDesigner().isOpen(), true);
    // Answered No, the designer goes and the close goes on.
    prompts.clear();
    prompts.defaultAnswer = Answer::No;
    work().run(Command::chiusuraprogetto);
    EXPECT_FALSE(designer()->isOpen());
    EXPECT_TRUE(state().project_name.isEmpty());
}

TEST_F(DesignerTieTest, ASecondFormTickedInTheGridShowsBothWhileTitleRefusesTyping)
{
    // A program with two forms, only in the shared folder: not held. The
    // reader ticks the first form only.
    openNav([this] {
        for (const char *ext : {".prg", ".prf"})
            QFile::copy(fixtureDir(QStringLiteral("program_forms/ordini") + ext), shared + "ordini" + ext);
    });
    ASSERT_TRUE(dm().elenco_prg->locate({"nome"}, {"ordini"}));
    work().run(Command::select_program);
    ASSERT_TRUE(programNode("ordini"));
    ASSERT_EQ(dm().t_programmi->text("nome"), QStringLiteral("ordini"));
    ASSERT_FALSE(state().editable);
    work().showPage(work().ts_form());
    QApplication::processEvents();
    DataGrid *g = formsGrid();
    ASSERT_EQ(g->model()->rowCount(), 2);
    int second = -1;
    for (int r = 0; r < 2; ++r)
        if (g->model()->index(r, 3).data().toString() == QStringLiteral("ordini_child"))
            second = r;
    ASSERT_GE(second, 0);
    const QModelIndex tick = g->model()->index(second, 4);
    ASSERT_EQ(tick.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    // The tick by mouse is taken although the program is not held.
    clickCheckMark(tick);
    EXPECT_EQ(g->model()->index(second, 4).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(g->currentIndex().column(), 0);

    // "Title" takes no typing: a double click opens no editor, keys change nothing.
    const QModelIndex title = g->model()->index(second, 1);
    const QString before = title.data().toString();
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(title).center());
    for (QLineEdit *e : g->viewport()->findChildren<QLineEdit *>())
        EXPECT_FALSE(e->isVisible());
    g->setCurrentIndex(title);
    QTest::keyClick(g, Qt::Key_F2);
    QTest::keyClicks(g, "typed");
    QTest::keyClick(g, Qt::Key_Return);
    EXPECT_EQ(g->model()->index(second, 1).data().toString(), before);
    if (dm().t_form->isEditing())
        dm().t_form->post();

    // Design shows both forms.
    design();
    EXPECT_EQ(prompts.texts().value(0), QStringLiteral("Read Only\r\nThe program is not checked"));
    ASSERT_TRUE(designer()->surface()->frameOf("ordini_main"));
    ASSERT_TRUE(designer()->surface()->frameOf("ordini_child"));
    EXPECT_TRUE(designer()->surface()->frameOf("ordini_main")->isVisible());
    EXPECT_TRUE(designer()->surface()->frameOf("ordini_child")->isVisible());
    prompts.clear();
    ASSERT_TRUE(session().formDesigner().closeDesigner());
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
}

TEST_F(DesignerTieTest, CheckOutAndUnCheckCloseTheDesignerBeforeTheProgramIsReadAgain)
{
    openNav();
    QFile::remove(priv + "cycle.prg");
    QFile::remove(priv + "cycle.prf");
    zoomOn(programNode("cycle"));
    ASSERT_FALSE(state().editable);
    design();

    // Check-out: nothing held yet, nothing asked; the program is read from
    // the working copy with the designer closed and the tables writable.
    prompts.clear();
    work().run(Command::check_out);
    EXPECT_TRUE(state().editable);
    EXPECT_FALSE(designer()->isOpen());
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
    EXPECT_TRUE(QFileInfo::exists(priv + "cycle.prg"));
    EXPECT_FALSE(dm().t_form->isReadOnly());
    EXPECT_FALSE(dm().t_controlliform->isReadOnly());
    EXPECT_TRUE(work().frameState().recordCommands);

    // Un-check throws the working copy away: the designer goes without a
    // question, before the shared program is read.
    design();
    moveButton();
    prompts.clear();
    prompts.answers = {Answer::Ok};
    work().run(Command::un_check);
    EXPECT_EQ(prompts.texts(), QStringList{"Confirm object un-check?"});
    EXPECT_FALSE(designer()->isOpen());
    EXPECT_FALSE(QFileInfo::exists(priv + "cycle.prg"));
    EXPECT_EQ(buttonLeft(), 10);
    EXPECT_TRUE(noReadAgainMessage());
}

TEST_F(DesignerTieTest, NewAndCopyProgramCloseTheDesignerFirst)
{
    openNav();
    zoomOn(programNode("cycle"));
    ASSERT_TRUE(state().editable);
    QTreeWidgetItem *inside = Navigator::childOfKind(nav().programNode(), NavKind::Views);
    ASSERT_TRUE(inside);

    // Copy: the designer's question first; the copy holds what it showed.
    design();
    moveButton();
    work().supertree()->setCurrentItem(inside);
    EXPECT_TRUE(designer()->isOpen());
    prompts.clear();
    prompts.textAnswers = {"cycle2"};
    prompts.answers = {Answer::Yes};
    work().run(Command::prg_copia);
    EXPECT_EQ(prompts.texts().value(0), QStringLiteral("New Program name: Name"));
    EXPECT_EQ(prompts.texts().value(1), QStringLiteral("Save changes?"));
    EXPECT_FALSE(designer()->isOpen());
    EXPECT_EQ(buttonLeft(), 70);
    EXPECT_EQ(buttonLeftInScripts("cycle2"), 70);

    // New, with a save that fails: the designer stays open, nothing is made.
    design();
    spoilSave();
    prompts.clear();
    prompts.textAnswers = {"fresh"};
    prompts.defaultAnswer = Answer::Yes;
    work().supertree()->setCurrentItem(inside);
    work().run(Command::tree_new_prg);
    EXPECT_TRUE(designer()->isOpen());
    EXPECT_EQ(prompts.log.back().kind, QStringLiteral("error"));
    EXPECT_FALSE(QFileInfo::exists(priv + "fresh.prg"));
    EXPECT_EQ(dm().t_programmi->text("nome"), QStringLiteral("cycle"));

    // New, answered No: the designer goes before the program's save box,
    // then the tables are emptied for the new program.
    prompts.clear();
    prompts.defaultAnswer = Answer::No;
    prompts.textAnswers = {"fresh"};
    dm().program_modified = true;
    QStringList order;
    ModalAnswerer box([&](QWidget *w) {
        order << prompts.texts();
        order << QStringLiteral("box");
        EXPECT_FALSE(designer()->isOpen());
        if (auto *b = qobject_cast<QMessageBox *>(w))
            clickButton(b, "Do&n't save");
    });
    work().run(Command::tree_new_prg);
    EXPECT_EQ(order, (QStringList{"New program: Program name", "Save changes?", "box"}));
    EXPECT_FALSE(designer()->isOpen());
    EXPECT_TRUE(QFileInfo::exists(priv + "fresh.prg"));
    EXPECT_EQ(dm().t_programmi->text("nome"), QStringLiteral("fresh"));
    EXPECT_TRUE(noReadAgainMessage());
}

TEST_F(DesignerTieTest, CheckInSavesTheDesignerFirstAndStopsWhenItsSaveFails)
{
    openNav();
    FakeChecker checker;
    session().setChecker(&checker);
    zoomOn(programNode("cycle"));
    ASSERT_TRUE(state().editable);
    const QByteArray sharedPrf = readFile(shared + "cycle.prf");

    // A save that fails: the check-in stops, nothing reaches the shared folder.
    design();
    moveButton();
    spoilSave();
    prompts.clear();
    prompts.answers = {Answer::Ok, Answer::Yes};
    work().run(Command::check_in);
    EXPECT_EQ(prompts.texts().value(1), QStringLiteral("Save changes?"));
    EXPECT_EQ(prompts.log.back().kind, QStringLiteral("error"));
    EXPECT_TRUE(designer()->isOpen());
    EXPECT_TRUE(checker.calls.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(priv + "cycle.prg"));
    EXPECT_EQ(readFile(shared + "cycle.prf"), sharedPrf);

    // Saved: the moved button is in the shared scripts.
    design::FormDesign *f = designer()->document()->form("cycle_main");
    for (const char *prop : {"q7Label", "Text"})
        f->setProperty(f->find("btn_go"), prop, QStringLiteral("Go"));
    f->setProperty(f->find("btn_go"), "Vocecss", QString());
    prompts.clear();
    prompts.answers = {Answer::Ok, Answer::Yes};
    work().run(Command::check_in);
    EXPECT_EQ(prompts.texts(), (QStringList{"Confirm object check-in?", "Save changes?"}));
    EXPECT_FALSE(designer()->isOpen());
    EXPECT_EQ(checker.calls.value(0), QStringLiteral("check_globale"));
    EXPECT_FALSE(QFileInfo::exists(priv + "cycle.prg"));
    EXPECT_EQ(buttonLeftInScripts("cycle"), 70);
}
