// The designer as the workbench calls it: the Design button for a program
// held or not, the tables locked while it is open, and its close.
#include "designer/form_designer.h"

#include "designer/areaform.h"
#include "designer_model/model_support.h"
#include "platform/prompter.h"
#include "repository/seams/project_context.h"
#include "repository/seams/workbench_host.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kv;
using namespace kv::design;
using namespace kvtest;

namespace {

struct DesignerSetup {
    ModelRepo repo;
    FixedProjectContext ctx;
    RecordingHost host;
    ScriptedPrompter prompter;
    PrompterScope scope{prompter};
    std::unique_ptr<FormDesigner> designer;
    DesignerSetup()
    {
        repo.addForm("f1");
        repo.addForm("f2", {}, false);
        repo.addControl("f1", "lbl", "label", {}, {{"caption", "Hello"}});
        ctx.design = QSize(1024, 768);
        designer = std::make_unique<FormDesigner>(*repo.dm, ctx, host);
    }
    // Changes the title of form f2 through the table, as a grid would.
    void editTitle()
    {
        Table &t = repo.forms();
        ASSERT_TRUE(t.locate({"nomeform"}, {"f2"}));
        t.edit();
        t.setValue("dicitura", QStringLiteral("typed"));
        t.post();
    }
};

} // namespace

TEST(FormDesignerButton, NotHeldShowsReadOnlyOpensAndCloseWritesNothing)
{
    DesignerSetup s;
    s.host.held = false;
    s.designer->design();
    ASSERT_EQ(s.prompter.log.size(), 1u);
    EXPECT_EQ(s.prompter.log[0].text, QStringLiteral("Read Only\r\nThe program is not checked"));
    EXPECT_TRUE(s.designer->isOpen());
    EXPECT_TRUE(s.designer->window().isVisible());
    EXPECT_TRUE(s.host.calls.contains("disableRecordCommands"));
    // Again while open: raised only, no second message.
    s.designer->design();
    EXPECT_EQ(s.prompter.log.size(), 1u);

    // While open the forms' tables refuse every other change, naming the designer.
    try {
        s.editTitle();
        ADD_FAILURE() << "the edit was accepted";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("form designer")) << e.what();
    }
    s.repo.forms().cancel();
    const auto rows = tableRows(s.repo.controls());
    ASSERT_TRUE(s.designer->closeDesigner());
    EXPECT_EQ(s.prompter.log.size(), 1u);   // nothing asked
    EXPECT_EQ(tableRows(s.repo.controls()), rows);
    EXPECT_FALSE(s.repo.dm->program_modified);
    EXPECT_TRUE(s.host.calls.contains("enableRecordCommands"));
    // Closed, the tables take changes again.
    s.editTitle();
    EXPECT_EQ(s.repo.forms().text("dicitura"), QStringLiteral("typed"));
}

TEST(FormDesignerButton, HeldCloseAsksAndATickedSecondFormIsShown)
{
    DesignerSetup s;
    s.designer->design();
    EXPECT_TRUE(s.prompter.log.empty());
    EXPECT_FALSE(s.designer->window().surface()->frameOf("f2")->isVisible());
    s.prompter.answers = {Answer::Yes};
    ASSERT_TRUE(s.designer->closeDesigner());
    ASSERT_EQ(s.prompter.log.size(), 1u);
    EXPECT_EQ(s.prompter.log[0].text, QStringLiteral("Save changes?"));
    EXPECT_TRUE(s.repo.dm->program_modified);

    // The second form ticked: the next showing holds both.
    Table &t = s.repo.forms();
    ASSERT_TRUE(t.locate({"nomeform"}, {"f2"}));
    t.edit();
    t.setValue("tmpselez", true);
    t.post();
    s.designer->design();
    EXPECT_TRUE(s.designer->window().surface()->frameOf("f1")->isVisible());
    EXPECT_TRUE(s.designer->window().surface()->frameOf("f2")->isVisible());
    s.prompter.answers = {Answer::No};
    EXPECT_TRUE(s.designer->closeDesigner());
}

TEST(FormDesignerButton, ProgramLoadedForgetsTheActiveForm)
{
    DesignerSetup s;
    active_form_name() = "f1";
    s.designer->programLoaded();
    EXPECT_TRUE(active_form_name().isEmpty());
}

TEST(FormDesignerButton, FormsReadAgainUnderTheOpenDesignerCloseItWithoutASave)
{
    DesignerSetup s;
    s.designer->design();
    FormDesign *f = s.designer->window().document()->form("f1");
    f->setGeometry(f->find("lbl"), 90, 90, 10, 10);
    // A program read again replaces the rows (as a check-out's reload does).
    Table &forms = s.repo.forms();
    std::vector<QVariantList> rows = tableRows(forms);
    forms.replaceRows(forms.prepareRows(rows));
    EXPECT_FALSE(s.designer->isOpen());
    ASSERT_FALSE(s.prompter.log.empty());
    EXPECT_TRUE(s.prompter.log.back().text.contains("closed without saving"));
    EXPECT_FALSE(s.repo.dm->program_modified);
    EXPECT_TRUE(s.host.calls.contains("enableRecordCommands"));
    // The tables take changes again, and the designer opens again.
    s.editTitle();
    s.designer->design();
    EXPECT_TRUE(s.designer->isOpen());
    s.prompter.answers = {Answer::No};
    EXPECT_TRUE(s.designer->closeDesigner());
}
