/*
 * Calls the zooms directly, without keys or mouse, and checks the row each one writes. A zoom
 * takes its answer from the scripted chooser or, for CSS, from a callback of the fixture, writes
 * it to the current row of its table and returns whether it wrote. The main test takes a list of
 * places through a cancelled, an empty and a real answer. The others cover the alias filled along
 * with a field, the preset handed to the CSS dialog, the alignments of a child form, and the
 * refusal when the program is not held.
 */
#include "workbench/program_zooms.h"

#include "platform/table.h"
#include "workbench/view_fixture.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kvtest;

namespace {

QVariant q(const char *s) { return QString::fromUtf8(s); }

class ProgramZoomsTest : public ::testing::Test, public ViewFixture {
protected:
    // What the CSS callback returns: no value stands for a cancelled dialog. It stays set until a
    // test changes it, so several CSS zooms in a row get the same answer.
    std::optional<QString> cssAnswer;
    // The preset passed at every call of the CSS callback, in call order.
    QStringList cssPresets;
    std::unique_ptr<ProgramZooms> z;

    void SetUp() override
    {
        addViewRows([this] {
            const QVariant P = q("ordini");
            // css_body holds an expression reference and css_title a plain word, so both kinds of
            // preset can be tested. Middle and Center differ from the Top and Left that a parent
            // form brings, so that change is visible.
            put(*dm.t_form, {{"prg", P}, {"nomeform", q("f1")}, {"posizione", 1}, {"css_body", q("[q7exp_15]")},
                             {"css_title", q("titolo")}, {"vertalign", q("Middle")}, {"orizzalign", q("Center")}});
            put(*dm.t_report, {{"prg", P}, {"alias", q("rep")}});
            // Two fields that differ in their alias, one empty and one "kept", for the test that
            // fills an empty alias only.
            put(*dm.t_reportfield, {{"prg", P}, {"nomereport", q("rep")}, {"id", 1}, {"campo", q("")}, {"alias", q("")}});
            put(*dm.t_reportfield, {{"prg", P}, {"nomereport", q("rep")}, {"id", 2}, {"campo", q("")}, {"alias", q("kept")}});
            put(*dm.t_input_output, {{"prg", P}, {"nome", q("out")}});
            put(*dm.t_controlliform, {{"prg", P}, {"nomeform", q("f1")}, {"nomecontrollo", q("b1")},
                                      {"tipo", q("button")}, {"vocecss", q("[q7exp_12]")}});
        });
        dm.t_programmi->first();
        dm.t_form->first();
        dm.t_report->first();
        dm.t_reportfield->first();
        dm.t_parametri->first();
        dm.t_input_output->first();
        dm.t_controlliform->first();
        // The callback reads cssAnswer when it is called, so a test can change the answer after
        // the zooms are built.
        z = std::make_unique<ProgramZooms>(dm, chooser, [this](const QString &n) {
            cssPresets << n;
            return cssAnswer;
        });
    }
};

// Every zoom of the pages: the value written, and a cancelled or empty
// answer changes nothing.
TEST_F(ProgramZoomsTest, EveryPlaceWritesTheChoiceAndCancelChangesNothing)
{
    struct Place {
        const char *name;
        const char *table, *column;
        std::function<void()> answer;   // queues a real answer
        // Runs the zoom; true means a value was written.
        std::function<bool()> zoom;
        // The type matters as well as the value: an int marks a place answered by the expression
        // chooser.
        QVariant written;
        // True where the zoom posts the row itself, as the t_task places do; otherwise the row is
        // left in edit for a later post or cancel.
        bool posted;
    };
    // The answers are lambdas so that nothing is queued while the list is built; the cancelled
    // round needs the chooser's queues empty.
    const std::vector<Place> places = {
        {"Start action", "t_programmi", "ref", [&] { chooser.actions = {chosenAction("a_start")}; },
         [&] { return z->startAction(); }, q("a_start"), false},
        {"Prefix action", "t_task", "recordprefix", [&] { chooser.actions = {chosenAction("a_pre")}; },
         [&] { return z->viewAction("recordprefix"); }, q("a_pre"), true},
        {"Suffix action", "t_task", "recordsufix", [&] { chooser.actions = {chosenAction("a_suf")}; },
         [&] { return z->viewAction("recordsufix"); }, q("a_suf"), true},
        {"By expression", "t_task", "righevisexp", [&] { chooser.expressions = {3}; },
         [&] { return z->viewExpression("righevisexp"); }, 3, true},
        {"Custom WHERE", "t_task", "customwhereexp", [&] { chooser.expressions = {4}; },
         [&] { return z->viewExpression("customwhereexp"); }, 4, true},
        {"Close click action", "t_form", "closeclick_action", [&] { chooser.actions = {chosenAction("a_close")}; },
         [&] { return z->formAction("closeclick_action"); }, q("a_close"), false},
        {"Title expr", "t_form", "dicitura_exp", [&] { chooser.expressions = {5}; },
         [&] { return z->formExpression("dicitura_exp"); }, 5, false},
        {"Top Expr", "t_form", "top_exp", [&] { chooser.expressions = {6}; },
         [&] { return z->formExpression("top_exp"); }, 6, false},
        {"CSS", "t_form", "css_title", [&] { cssAnswer = QString("box"); },
         [&] { return z->formCss("css_title"); }, q("box"), false},
        {"URL", "t_form", "url", [&] { chooser.expressions = {2}; },
         [&] { return z->formExpression("url"); }, 2, false},
        {"Refresh timer", "t_form", "timer_refresh", [&] { chooser.expressions = {3}; },
         [&] { return z->formExpression("timer_refresh"); }, 3, false},
        {"Refresh form action", "t_form", "refresh_action", [&] { chooser.actions = {chosenAction("a_ref")}; },
         [&] { return z->formAction("refresh_action"); }, q("a_ref"), false},
        {"Control action", "t_controlliform", "azione", [&] { chooser.actions = {chosenAction("a_btn")}; },
         [&] { return z->controlAction(); }, q("a_btn"), false},
        {"Control visible", "t_controlliform", "visibile", [&] { chooser.expressions = {4}; },
         [&] { return z->controlExpression("visibile"); }, 4, false},
        {"Control enabled", "t_controlliform", "abilitato", [&] { chooser.expressions = {5}; },
         [&] { return z->controlExpression("abilitato"); }, 5, false},
        {"Control CSS", "t_controlliform", "vocecss", [&] { cssAnswer = QString("btn"); },
         [&] { return z->controlCss(); }, q("btn"), false},
        {"Parameter model", "t_parametri", "modello", [&] { chooser.models = {"_num_4"}; },
         [&] { return z->parameterModel(); }, q("_num_4"), false},
        {"Protocol field model", "t_reportfield", "model", [&] { chooser.models = {"_alpha_10"}; },
         [&] { return z->reportFieldModel(); }, q("_alpha_10"), false},
        {"Target file", "t_input_output", "outputfile", [&] { chooser.expressions = {7}; },
         [&] { return z->ioTargetFile(); }, 7, false},
    };
    for (const Place &p : places) {
        Table &t = dm.tableRef(p.table);
        t.cancel();
        // The value is taken afresh for each place, since the t_task places post and so leave
        // their changes in the row.
        const QVariant before = t.value(p.column);
        // Cancelled: the chooser's queues are empty, the CSS dialog gives nothing.
        cssAnswer.reset();
        if (QString(p.table) == "t_parametri")
            chooser.models = {t.text("modello")};   // the model dialog's cancel gives the argument
        EXPECT_FALSE(p.zoom()) << p.name;
        EXPECT_EQ(t.value(p.column), before) << p.name;
        EXPECT_FALSE(t.isEditing()) << p.name;
        // An expression chooser answering 0, an action selection closed
        // with OK and nothing selected, a model dialog giving "": no choice.
        const QString column = p.column;
        // The list has no field for the kind of chooser, so actions and models are told apart by
        // column name. A new action or model place must have its column added here, or it gets no
        // empty-answer round.
        const bool isAction = QStringList{"ref", "recordprefix", "recordsufix", "closeclick_action",
                                          "refresh_action", "azione"}.contains(column);
        const bool isModel = column == "modello" || column == "model";
        // "Title expr" expects the int 5 and so gets expression 0; "Start action" gets an action
        // with an empty name. The CSS places match none of the three conditions and skip this
        // round.
        if (p.written.typeId() == QMetaType::Int || isAction || isModel) {
            if (p.written.typeId() == QMetaType::Int)
                chooser.expressions = {0};
            else if (isAction)
                chooser.actions = {chosenAction("")};
            else
                chooser.models = {QString("")};
            EXPECT_FALSE(p.zoom()) << p.name;
            EXPECT_EQ(t.value(p.column), before) << p.name;
            EXPECT_FALSE(t.isEditing()) << p.name;
        }
        p.answer();
        EXPECT_TRUE(p.zoom()) << p.name;
        // Compared as text, so a column that stores the number 3 as "3" still matches.
        EXPECT_EQ(t.value(p.column).toString(), p.written.toString()) << p.name;
        EXPECT_EQ(t.isEditing(), !p.posted) << p.name;
        // Drops the edit left open by a zoom that does not post, so the next place on the same
        // table starts from the stored row.
        t.cancel();
    }
}

TEST_F(ProgramZoomsTest, FieldNameFillsAnEmptyAliasOnly)
{
    Table &t = *dm.t_reportfield;
    FieldChoice c = ScriptedChooser::field("[cli.cod]");
    c.itemField = "cod";
    // One choice for each of the two rows zoomed below.
    chooser.fields = {c, c};
    EXPECT_TRUE(z->reportFieldName());
    EXPECT_EQ(t.text("campo"), "[cli.cod]");
    EXPECT_EQ(t.text("alias"), "cod");
    EXPECT_FALSE(chooser.lastFieldRequest.sessionVars);
    EXPECT_FALSE(chooser.lastFieldRequest.parameters);
    EXPECT_TRUE(chooser.lastFieldRequest.programVars);
    EXPECT_TRUE(chooser.lastFieldRequest.viewFields);
    // Posting keeps the first row's values and next() moves to the field with id 2, whose alias is
    // "kept". There campo is written and the alias stays.
    t.post();
    t.next();
    EXPECT_TRUE(z->reportFieldName());
    EXPECT_EQ(t.text("campo"), "[cli.cod]");
    EXPECT_EQ(t.text("alias"), "kept");
}

TEST_F(ProgramZoomsTest, CssPresetFromTheReference)
{
    cssAnswer = QString("[q7exp_16]");
    EXPECT_TRUE(z->formCss("css_body"));
    EXPECT_EQ(dm.t_form->text("css_body"), "[q7exp_16]");
    EXPECT_TRUE(z->formCss("css_title"));
    EXPECT_TRUE(z->controlCss());
    // The preset is the number inside the reference the column held before the zoom: "[q7exp_15]"
    // gives "15" and "[q7exp_12]" gives "12". The plain word "titolo" gives an empty preset.
    EXPECT_EQ(cssPresets, QStringList({"15", "", "12"}));
}

// Naming a parent form writes the parent and both alignments in one step and posts the row, so
// Middle and Center become Top and Left. The alignments count as enabled only while no parent is
// named.
TEST_F(ProgramZoomsTest, ChildOfFormSetsTopLeftAndPosts)
{
    Table &t = *dm.t_form;
    EXPECT_TRUE(z->childOfFormTyped("f0"));
    EXPECT_EQ(t.text("vertalign"), "Top");
    EXPECT_EQ(t.text("orizzalign"), "Left");
    EXPECT_EQ(t.text("parentform"), "f0");
    EXPECT_FALSE(t.isEditing());
    EXPECT_FALSE(ProgramZooms::alignsEnabled("f0"));
    // Cleared: nothing written, the old values are not restored.
    EXPECT_FALSE(z->childOfFormTyped(""));
    EXPECT_TRUE(ProgramZooms::alignsEnabled(""));
    EXPECT_EQ(t.text("vertalign"), "Top");
}

// Not held: nothing opens, nothing is written, one message per zoom.
TEST_F(ProgramZoomsTest, ProgramNotHeldWritesNothing)
{
    dm.attiva_disattiva_prg(false);
    // Cleared after the hold is dropped, so the last check sees only what the zooms do.
    dm.program_modified = false;
    // Answers are left waiting for the action, expression and CSS zooms, so one that went on
    // regardless would have something to write.
    chooser.actions = {chosenAction("x")};
    chooser.expressions = {9};
    cssAnswer = QString("c");
    const std::vector<std::function<bool()>> zooms = {
        [&] { return z->startAction(); }, [&] { return z->viewAction("recordprefix"); },
        [&] { return z->viewExpression("righevisexp"); }, [&] { return z->formAction("refresh_action"); },
        [&] { return z->formExpression("visibile"); }, [&] { return z->formCss("css_body"); },
        [&] { return z->parameterModel(); }, [&] { return z->reportFieldModel(); },
        [&] { return z->reportFieldName(); }, [&] { return z->ioTargetFile(); },
        [&] { return z->childOfFormTyped("f0"); }, [&] { return z->controlAction(); },
        [&] { return z->controlExpression("abilitato"); }, [&] { return z->controlCss(); }};
    for (size_t i = 0; i < zooms.size(); ++i) {
        // Cleared before each zoom, so the count of one message belongs to this zoom alone.
        prompter.clear();
        EXPECT_FALSE(zooms[i]()) << i;
        ASSERT_EQ(prompter.log.size(), 1u) << i;
        EXPECT_TRUE(prompter.lastText().contains("The program is not checked out")) << i;
    }
    // The refusal comes before the question: neither the chooser nor the CSS callback was reached.
    EXPECT_TRUE(chooser.calls.isEmpty());
    EXPECT_TRUE(cssPresets.isEmpty());
    EXPECT_FALSE(dm.program_modified);
}

} // namespace
