// The form designer in the main window: the "&Design" button of the Forms
// page for a program held or not, and its close ahead of every other save
// offer when another program is chosen, the project is closed or the window
// closes; the forms' tables locked while it is open.
#include "project_fixture.h"

#include "dataaware/data_grid.h"
#include "designer/areaform.h"
#include "designer/form_designer.h"
#include "workbench/project_session.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

using namespace kv;
using namespace kvtest;

namespace {

class DesignerTieTest : public ProjectFixture {
protected:
    QString main, home, shared, priv;

    void openNav()
    {
        main = copyProject("project_nav", "nav");
        home = root.path() + "/nav/";
        shared = home + "prgs/";
        priv = shared + "dev/";
        start();
        openThroughRecentPage(main);
        ASSERT_EQ(state().project_name, "nav");
    }
    QPushButton *designButton() const { return work().ts_form()->findChild<QPushButton *>("btn_design_form"); }
    DataGrid *formsGrid() const { return work().ts_form()->findChild<DataGrid *>("dbgrid_form"); }
    design::Tf_areaform *designer() const { return work().findChild<design::Tf_areaform *>("f_areaform"); }
    void design()
    {
        work().showPage(work().ts_form());
        ASSERT_TRUE(designButton());
        designButton()->click();
        ASSERT_TRUE(designer());
        ASSERT_TRUE(designer()->isOpen());
    }
    int indexOf(const QString &text) const { return int(prompts.texts().indexOf(text)); }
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
