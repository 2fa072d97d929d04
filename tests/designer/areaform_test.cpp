// The designer window: its layout, FormShow's placing and active form, and
// closing with "Save changes?" for a program the developer holds.
#include "designer/areaform.h"

#include "designer_model/model_support.h"
#include "platform/prompter.h"
#include "repository/program/program_script.h"
#include "repository/seams/project_context.h"
#include "repository/seams/workbench_host.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollArea>
#include <QSplitter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::design;
using namespace kvtest;

namespace {

// The fixture holds what the designer window needs around it. The form is declared last and so is
// destroyed first, while the repository, context and host it was given still exist.
struct Designer {
    ModelRepo repo;
    FixedProjectContext ctx;
    RecordingHost host;
    ScriptedPrompter prompter;
    PrompterScope scope{prompter};
    QTemporaryDir home;
    std::unique_ptr<Tf_areaform> form;
    Designer()
    {
        // Paths are made by plain joining, as in home + "htdocs/img/", so the slash must be part
        // of home.
        ctx.home = home.path() + "/";
        ctx.design = QSize(1024, 768);
        // The name lives outside the fixture, so without this a form activated by one test would
        // carry over into the next.
        active_form_name().clear();
    }
    // The tests put their rows into the repository before calling this, since showing is what
    // loads and lays out the forms.
    void show()
    {
        form = std::make_unique<Tf_areaform>(*repo.dm, ctx, host);
        form->FormShow();
    }
    void loadOrdini()
    {
        loadProgramFiles(*repo.dm, "ordini", KV_FIXTURES "/program_forms/ordini.prg",
                         KV_FIXTURES "/program_forms/ordini.prf");
    }
};

} // namespace

TEST(AreaForm, ShowLaysTheFormsOutFromTheDesignResolution)
{
    Designer d;
    d.repo.addForm("f1", {{"left", 10}, {"top", 5}});
    d.repo.addForm("f2", {{"orizzalign", "Center"}, {"left", 200}});
    // The false makes f3 a form that is not visible: it gets a frame that stays hidden and is left
    // out of the list of active forms, which therefore counts 3 of 4.
    d.repo.addForm("f3", {}, false);
    d.repo.addForm("f4");
    active_form_name() = "f4";
    d.show();
    EXPECT_EQ(d.form->windowTitle(), QStringLiteral("Kelvo Modrin GUI editor"));
    // The window is the design width plus the 230 of the content dock, 1254 in all.
    EXPECT_EQ(d.form->width(), 1024 + 230);
    EXPECT_EQ(d.form->height(), 768);
    EXPECT_EQ(d.form->contentDock()->width(), 230);
    EXPECT_GE(d.form->paletteDock()->height(), 100);
    DesignSurface *s = d.form->surface();
    // Frames at x = Left - D.
    EXPECT_EQ(s->frameOf("f1")->x(), 10);
    EXPECT_EQ(s->frameOf("f1")->y(), 5);
    // For a centred form Left counts back from the middle: (1254 + 230) / 2 is 742, and less 200
    // and 230 this gives 312.
    EXPECT_EQ(s->frameOf("f2")->x(), (1254 + 230) / 2 - 200 - 230);
    EXPECT_FALSE(s->frameOf("f3")->isVisible());
    EXPECT_EQ(d.form->activeFormBox()->count(), 3);
    // The active form named by active_form_name wins over the first selected.
    EXPECT_EQ(s->activeForm(), QStringLiteral("f4"));
    EXPECT_TRUE(s->stageOf("f4")->isActive());
    EXPECT_FALSE(s->stageOf("f1")->isActive());
    // Choosing in the box works the other way round: it writes the shared name and makes that
    // stage active.
    d.form->activeFormBox()->setCurrentText("f2");
    EXPECT_EQ(active_form_name(), QStringLiteral("f2"));
    EXPECT_TRUE(s->stageOf("f2")->isActive());
    QDir().mkpath(KV_BUILD_DIR "/screenshots");
    d.form->grab().save(KV_BUILD_DIR "/screenshots/designer_areaform.png");

    // A splitter move changes no stored value.
    d.form->splitter()->setSizes({250, 1004});
    // Only a held program is asked about and saved. With the answer Yes the close really writes,
    // so equal rows before and after show that the splitter left no trace.
    d.host.held = true;
    d.prompter.answers = {Answer::Yes};
    const auto before = tableRows(d.repo.forms());
    ASSERT_TRUE(d.form->FormClose());
    EXPECT_EQ(tableRows(d.repo.forms()), before);
}

TEST(AreaForm, AResolutionThatIsNoSizeGivesTheDefaultWithAWarning)
{
    Designer d;
    // Neither 0 nor -1 can be a width or height, so the window takes 1024 x 768 and the one
    // message names that size.
    d.ctx.design = QSize(0, -1);
    d.repo.addForm("f1");
    d.show();
    EXPECT_EQ(d.form->width(), 1024 + 230);
    ASSERT_EQ(d.prompter.log.size(), 1u);
    EXPECT_TRUE(d.prompter.log[0].text.contains("1024 x 768"));
}

TEST(AreaForm, BadRowsAreNamedInOneWarning)
{
    Designer d;
    d.repo.addForm("f1");
    // "nowhere" is no control of the form, so orphan has nothing to sit in. Both bad rows must
    // appear in a single message, not one each.
    d.repo.addControl("f1", "orphan", "edit", "nowhere");
    d.repo.addControl("f1", "slide", "slider", {});
    d.show();
    ASSERT_EQ(d.prompter.log.size(), 1u);
    EXPECT_TRUE(d.prompter.log[0].text.contains("orphan"));
    EXPECT_TRUE(d.prompter.log[0].text.contains("slide"));
}

TEST(AreaForm, CloseAsksOnlyForAHeldProgram)
{
    // The third case prepares a Yes that must go unused: for a program that is not held nothing is
    // asked and nothing is written.
    struct Case {
        bool held;
        Answer answer;
        bool asked, written;
    } cases[] = {
        {true, Answer::Yes, true, true},
        {true, Answer::No, true, false},
        {false, Answer::Yes, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.held ? (c.answer == Answer::Yes ? "held, yes" : "held, no") : "not held");
        Designer d;
        d.loadOrdini();
        d.host.held = c.held;
        d.prompter.answers = {c.answer};
        d.show();
        // The copies are taken after the form is shown, and the modified flag is cleared then too,
        // so that only what the close does is measured.
        const auto forms = tableRows(d.repo.forms());
        const auto controls = tableRows(d.repo.controls());
        d.repo.dm->program_modified = false;
        // A move on the surface that a save would write.
        FormDesign *f = d.form->document()->form("ordini_main");
        // Without a change the save would have nothing to write, and the Yes and No cases could
        // not be told apart.
        f->setGeometry(f->find("lbl_title"), 30, 30, 200, 20);
        ASSERT_TRUE(d.form->FormClose());
        EXPECT_FALSE(d.form->isOpen());
        EXPECT_EQ(d.form->surface()->document(), nullptr);
        // Only the last message is looked at, since loading or showing may have logged others
        // before it.
        const bool askedSave = !d.prompter.log.empty() && d.prompter.log.back().text == "Save changes?";
        EXPECT_EQ(askedSave, c.asked);
        EXPECT_EQ(d.repo.dm->program_modified, c.written);
        EXPECT_EQ(tableRows(d.repo.controls()) != controls, c.written);
        // The forms are compared only when nothing should be written; a save is free to touch
        // their rows as well.
        if (!c.written) {
            EXPECT_EQ(tableRows(d.repo.forms()), forms);
        }
        EXPECT_TRUE(d.host.calls.contains("enableRecordCommands"));
    }
}

TEST(AreaForm, AFailedSaveKeepsTheDesignerOpen)
{
    Designer d;
    d.loadOrdini();
    d.host.held = true;
    d.show();
    FormDesign *f = d.form->document()->form("ordini_main");
    // The label of 300 characters is what makes the save fail; the error must name the control so
    // that the developer can find it.
    f->setProperty(f->find("lbl_title"), "q7Label", QString(300, QLatin1Char('x')));
    const auto controls = tableRows(d.repo.controls());
    d.prompter.answers = {Answer::Yes};
    EXPECT_FALSE(d.form->FormClose());
    EXPECT_TRUE(d.form->isOpen());
    EXPECT_EQ(d.prompter.log.back().kind, QStringLiteral("error"));
    EXPECT_TRUE(d.prompter.log.back().text.contains("lbl_title"));
    // A failed save must leave no half-written rows, and the record commands stay off because the
    // designer is still open.
    EXPECT_EQ(tableRows(d.repo.controls()), controls);
    EXPECT_FALSE(d.host.calls.contains("enableRecordCommands"));
    // The window's close is refused as well.
    d.prompter.answers = {Answer::Yes};
    // QWidget::close() returns false when the close event is ignored, so closing by the window's
    // own button keeps the form open too.
    EXPECT_FALSE(d.form->close());
    EXPECT_TRUE(d.form->isOpen());
}

TEST(AreaForm, PicturesAreFoundWithoutRegardToCase)
{
    Designer d;
    QDir().mkpath(d.ctx.home + "htdocs/img/Sub");
    // 37 by 21 differs from the stored width of 40, so it is clear which of the two sizes the
    // control has.
    QImage img(37, 21, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(d.ctx.home + "htdocs/img/Sub/Logo.PNG"));
    // The backslash and the letter case may differ from the disk; the result carries the name as
    // it is on disk.
    EXPECT_EQ(findPicture(d.ctx.home + "htdocs/img/", "sub\\logo.png"), d.ctx.home + "htdocs/img/Sub/Logo.PNG");
    // The path leads to the same existing file, yet a name that climbs out with ".." finds
    // nothing.
    EXPECT_TRUE(findPicture(d.ctx.home + "htdocs/img/", "../img/Sub/Logo.PNG").isEmpty());
    d.repo.addForm("f1");
    d.repo.addControl("f1", "img", "image", {}, {{"scelte_possibili", "SUB\\LOGO.png"}});
    d.show();
    FormDesign *f = d.form->document()->form("f1");
    ControlNode *n = f->find("img");
    // The load keeps the stored size; assigning the picture again sizes it.
    EXPECT_EQ(n->width, 40);
    f->setProperty(n, "ImageFile", "SUB\\LOGO.png");
    EXPECT_EQ(n->width, 37);
    EXPECT_EQ(n->height, 21);
}
