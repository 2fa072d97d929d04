// The zooms of the "Data models", "Application variables" and program
// "Variables" grids and of the application properties, without a window: a
// table of grid x column -> answer -> column written (Cancel and expression
// 0 writing nothing, each write marking its unit modified through the
// repository's own rules), the models zoom silent while the models script is
// not held, a read-only unit refused with the table's error naming it, and
// what Program selection is given.
#include "workbench/data_def_zooms.h"

#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/seams/scripted_chooser.h"
#include "repository/seams/workbench_host.h"
#include "repository/selector_fixture.h"
#include "repository/tables/dm_form.h"

#include <gtest/gtest.h>

#include <deque>

using namespace kv;
using namespace kvtest;

namespace {

// Checks the zooms of DataDefZooms against a repository in memory, with every dialog replaced by a
// scripted answer. zoom() picks the method for a grid, the dialog slots take their answers from a
// queue through next(), and the model chooser takes its own from ScriptedChooser. The
// parameterized test runs a table of cases through one set of checks, while the later tests cover
// refusals, help and the input given to Program selection. Answers must be queued before the zoom
// is called.
enum class Grid { Models, AppVars, ProgramVars, Application, DefaultMenu };

// The order of the members matters: zooms is built from dm, chooser and host, and its slots use
// answers, dialogCalls and lastProgram, so it is declared after all of them and destroyed before
// them.
struct ZoomFixture : ::testing::Test {
    ScriptedPrompter prompter;
    PrompterScope scope{prompter};
    SelectorRepository f;
    Tdm_form &dm = f.dm;
    ScriptedChooser chooser;
    RecordingHost host;
    // Answers of the three slots; a null QString is Cancel.
    std::deque<QString> answers;
    QStringList dialogCalls;
    ProgramChoiceInput lastProgram;
    DataDefZooms zooms{dm, chooser, host, dialogSlots()};

    // Puts the tables on known records, then clears the modified flags last, so that filling in
    // the application record does not count as a change made by a zoom.
    ZoomFixture()
    {
        put(*dm.t_applicazione, {{"titolo", q("app")}, {"startprg", q("login")}});
        dm.t_modelli->locate({"idmodello"}, {"_alpha_40"});
        dm.t_variabili_app->first();
        dm.t_variabili_prg->first();
        dm.clearModifiedFlags();
    }

    // The dialog's name is recorded before the queue is looked at, so a dialog that opens
    // unexpectedly shows up in dialogCalls even with no answer left. An empty queue and a null
    // string both mean Cancel, while an empty string that is not null would count as an answer.
    std::optional<QString> next(const QString &dialog)
    {
        dialogCalls << dialog;
        if (answers.empty())
            return std::nullopt;
        const QString a = answers.front();
        answers.pop_front();
        return a.isNull() ? std::nullopt : std::optional<QString>(a);
    }

    // The slots capture this and read the queue when they are called, not when they are made, so a
    // test can set answers long after zooms was built.
    DataDefDialogs dialogSlots()
    {
        DataDefDialogs d;
        d.selectType = [this] { return next("type"); };
        d.program = [this](const ProgramChoiceInput &in) -> std::optional<ProgramChoiceResult> {
            // The input is stored before the answer is fetched, so a test can queue a Cancel and
            // still inspect what the dialog was given.
            lastProgram = in;
            const std::optional<QString> a = next("program");
            if (!a)
                return std::nullopt;
            return ProgramChoiceResult{*a, false};
        };
        d.menu = [this] { return next("menu"); };
        return d;
    }

    // The column matters only to the grids that have several zooms. For the application, the
    // stored text of the column stands in for the text of the edit, as there is no window here.
    bool zoom(Grid g, const QString &column)
    {
        switch (g) {
        case Grid::Models: return zooms.zoomModels(column);
        case Grid::AppVars: return zooms.zoomAppVars();
        case Grid::ProgramVars: return zooms.zoomProgramVars(column);
        case Grid::Application: return zooms.zoomApplicationProgram(column, dm.t_applicazione->text(column));
        case Grid::DefaultMenu: return zooms.zoomDefaultMenu();
        }
        return false;
    }
    // Application and DefaultMenu both write to t_applicazione, which is why they share the
    // default branch here and in modifiedFlag().
    Table &tableOf(Grid g)
    {
        switch (g) {
        case Grid::Models: return *dm.t_modelli;
        case Grid::AppVars: return *dm.t_variabili_app;
        case Grid::ProgramVars: return *dm.t_variabili_prg;
        default: return *dm.t_applicazione;
        }
    }
    bool modifiedFlag(Grid g) const
    {
        switch (g) {
        case Grid::Models: return dm.models_modified;
        case Grid::AppVars: return dm.appvars_modified;
        case Grid::ProgramVars: return dm.program_modified;
        default: return dm.application_modified;
        }
    }
};

// One case of the table test. The field written decides four checks at once: the result of the
// zoom, the text of the column, the edit state and the modified flag. The field dialog covers the
// three slots only, so it stays empty for the cases answered by the chooser.
struct ZoomCase {
    const char *name;
    Grid grid;
    const char *column;       // the column entered (and written)
    const char *answer;       // the dialog's or chooser's answer; nullptr = Cancel
    bool chooserAnswers;      // the answer comes from call_scelta_modello
    const char *dialog;       // the slot expected to open ("" none)
    bool written;
};

// In the cases with expression 0 the dialog does open and does answer, yet nothing may be written:
// [q7exp_0] leaves the column as it was, whereas [q7exp_4] is stored as it stands. The aliases
// check the opposite, a column for which no dialog opens at all.
const ZoomCase kCases[] = {
    {"model type", Grid::Models, "tipo_dato", "Date", false, "type", true},
    {"model type cancelled", Grid::Models, "tipo_dato", nullptr, false, "type", false},
    {"model program", Grid::Models, "nomeprgscelta", "clienti", false, "program", true},
    {"model program by expression", Grid::Models, "nomeprgscelta", "[q7exp_4]", false, "program", true},
    {"model program expression 0", Grid::Models, "nomeprgscelta", "[q7exp_0]", false, "program", false},
    {"model program cancelled", Grid::Models, "nomeprgscelta", nullptr, false, "program", false},
    {"model alias has no zoom", Grid::Models, "idmodello", "x", false, "", false},
    {"application variable model", Grid::AppVars, "tipo", "_num_4", true, "", true},
    {"application variable cancelled", Grid::AppVars, "tipo", nullptr, true, "", false},
    {"program variable model", Grid::ProgramVars, "picture", "_alpha_10", true, "", true},
    {"program variable cancelled", Grid::ProgramVars, "picture", nullptr, true, "", false},
    {"program variable alias has no zoom", Grid::ProgramVars, "alias", "_alpha_10", true, "", false},
    {"start program", Grid::Application, "startprg", "clienti", false, "program", true},
    {"request program by expression", Grid::Application, "reqprg", "[q7exp_9]", false, "program", true},
    {"start program expression 0", Grid::Application, "startprg", "[q7exp_0]", false, "program", false},
    {"start program cancelled", Grid::Application, "startprg", nullptr, false, "program", false},
    {"default menu", Grid::DefaultMenu, "default_menu", "main", false, "menu", true},
    {"default menu cancelled", Grid::DefaultMenu, "default_menu", nullptr, false, "menu", false},
};

class DataDefZoomTable : public ZoomFixture, public ::testing::WithParamInterface<ZoomCase> {};

// Queues the answer at the source the case names, runs the zoom and compares the column with
// either the answer or its former text.
TEST_P(DataDefZoomTable, WritesTheAnswerIntoTheColumnOrNothing)
{
    const ZoomCase &c = GetParam();
    // A missing answer becomes a null string, which next() tells apart from an empty one.
    const QString answer = c.answer ? QString::fromLatin1(c.answer) : QString();
    if (c.chooserAnswers)
        chooser.models.push_back(answer);
    else
        answers.push_back(answer);
    Table &t = tableOf(c.grid);
    const QString column = QString::fromLatin1(c.column);
    const QString before = t.text(column);

    EXPECT_EQ(zoom(c.grid, column), c.written);
    EXPECT_EQ(dialogCalls.join(','), QString::fromLatin1(c.dialog));
    EXPECT_EQ(t.text(column), c.written ? answer : before);
    // A zoom that wrote leaves the record in edit, and the flag is read after the post. For a case
    // that writes nothing, the post must not raise the flag either.
    EXPECT_EQ(t.isEditing(), c.written);
    t.post();
    EXPECT_EQ(modifiedFlag(c.grid), c.written);
    EXPECT_TRUE(prompter.log.empty()) << prompter.texts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Zooms, DataDefZoomTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ZoomCase> &info) {
                             // Test names may hold only letters, digits and underscores, so "model
                             // type" becomes model_type. The cast to unsigned char keeps isalnum
                             // defined for characters with a negative value.
                             std::string n = info.param.name;
                             for (char &ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

class DataDefZoomRules : public ZoomFixture {};

TEST_F(DataDefZoomRules, ModelsZoomDoesNothingWhileTheModelsScriptIsNotHeld)
{
    host.held = false;
    // Answers are queued although no dialog may open, so that a zoom which opened one would have
    // something to write and be noticed.
    answers = {"Date", "clienti"};
    for (const char *column : {"tipo_dato", "nomeprgscelta", "maschera"})
        EXPECT_FALSE(zooms.zoomModels(QString::fromLatin1(column))) << column;
    EXPECT_TRUE(dialogCalls.isEmpty());
    EXPECT_TRUE(chooser.calls.isEmpty());   // not even the mask help
    EXPECT_EQ(dm.t_modelli->text("tipo_dato"), "Alpha");
    EXPECT_FALSE(dm.t_modelli->isEditing());
    EXPECT_TRUE(prompter.log.empty());
    // Asked afresh on disk each time, for the data-models unit.
    EXPECT_EQ(host.calls.size(), 3);
    // The unit is recorded as its number, and the blank at the end belongs to the recorded text.
    EXPECT_EQ(host.calls.front(), QStringLiteral("holdsUnit %1 ").arg(int(SaveUnit::Models)));
}

TEST_F(DataDefZoomRules, MaskZoomShowsTheHelpOfTheDataTypeAndWritesNothing)
{
    // Also for a model without a mask.
    put(*dm.t_modelli, {{"idmodello", q("_date")}, {"tipo_dato", q("Date")}, {"maschera", q("")}});
    dm.clearModifiedFlags();
    // The result is false even though the help was shown, because it tells whether a column was
    // written, not whether something opened.
    EXPECT_FALSE(zooms.zoomModels("maschera"));
    EXPECT_EQ(chooser.calls, QStringList({"call_mask_def(Date)"}));
    EXPECT_FALSE(dm.t_modelli->isEditing());
    EXPECT_FALSE(dm.models_modified);
}

TEST_F(DataDefZoomRules, ReadOnlyUnitsAreRefusedWithTheTableErrorNamingThem)
{
    // Pairs a grid and a zoomable column with the call that makes its unit read-only and the words
    // the error must contain.
    struct Unit {
        Grid grid;
        const char *column;
        std::function<void()> lock;
        const char *named;
    };
    const Unit units[] = {
        {Grid::Models, "tipo_dato", [&] { dm.attiva_disattiva_models(false); }, "data models"},
        {Grid::AppVars, "tipo", [&] { dm.attiva_disattiva_appvars(false); }, "application variables"},
        {Grid::ProgramVars, "picture", [&] { dm.attiva_disattiva_prg(false); }, "program"},
    };
    for (const Unit &u : units) {
        SCOPED_TRACE(u.named);
        prompter.log.clear();
        dialogCalls.clear();
        chooser.calls.clear();
        // The locks are not undone between rounds. Each unit has its own round, so a lock left
        // over from an earlier one does not affect the next.
        u.lock();
        Table &t = tableOf(u.grid);
        const QString before = t.text(QString::fromLatin1(u.column));
        // Both sources get an answer, so whichever dialog the zoom might open could complete a
        // write. The refusal therefore has to come before the dialog.
        answers = {"Date"};
        chooser.models = {"_num_4"};
        EXPECT_FALSE(zoom(u.grid, QString::fromLatin1(u.column)));
        EXPECT_TRUE(dialogCalls.isEmpty());
        EXPECT_TRUE(chooser.calls.isEmpty());
        EXPECT_EQ(t.text(QString::fromLatin1(u.column)), before);
        // Exactly one error is expected, naming both the table and the unit.
        ASSERT_EQ(prompter.log.size(), 1u);
        EXPECT_EQ(prompter.log[0].kind, "error");
        EXPECT_TRUE(prompter.log[0].text.contains(t.name())) << prompter.log[0].text.toStdString();
        EXPECT_TRUE(prompter.log[0].text.contains(QString::fromLatin1(u.named))) << prompter.log[0].text.toStdString();
    }
    EXPECT_FALSE(dm.anyModified());
}

TEST_F(DataDefZoomRules, ProgramSelectionGetsTheValueItsNumberAndNoCachedBox)
{
    // The value is posted first, so the zoom finds it as stored data: from [q7exp_7] the dialog
    // must get the whole text as its value and the bare number 7 as its expression.
    dm.t_modelli->edit();
    dm.t_modelli->setValue("nomeprgscelta", QStringLiteral("[q7exp_7]"));
    dm.t_modelli->post();
    // A single null string is a Cancel. The input is recorded all the same, which is all this test
    // needs.
    answers = {QString()};
    EXPECT_FALSE(zooms.zoomModels("nomeprgscelta"));
    EXPECT_EQ(lastProgram.programValue, "[q7exp_7]");
    EXPECT_EQ(lastProgram.expression, "7");
    EXPECT_FALSE(lastProgram.showCached);
    EXPECT_FALSE(lastProgram.cached);

    // The application edits start on their own text, a plain name with an
    // empty expression edit.
    answers = {QString()};
    EXPECT_FALSE(zooms.zoomApplicationProgram("startprg", "login"));
    EXPECT_EQ(lastProgram.programValue, "login");
    EXPECT_TRUE(lastProgram.expression.isEmpty());
    // Other application columns have no program zoom.
    EXPECT_FALSE(zooms.zoomApplicationProgram("titolo", "app"));
    // The two calls are those for nomeprgscelta and startprg, so the zoom on titolo added none.
    EXPECT_EQ(dialogCalls.size(), 2);
}

TEST_F(DataDefZoomRules, EmptySlotsAndAnEmptyApplicationWriteNothing)
{
    // The braces give a set of dialogs with every slot empty. The zooms must then report false
    // instead of calling a slot that is not there.
    DataDefZooms bare(dm, chooser, host, {});
    for (const char *column : {"tipo_dato", "nomeprgscelta"})
        EXPECT_FALSE(bare.zoomModels(QString::fromLatin1(column)));
    EXPECT_FALSE(bare.zoomDefaultMenu());
    EXPECT_FALSE(bare.zoomApplicationProgram("startprg", "x"));
    // With no application record there is nothing to write to, so the queued answer must stay
    // unused and the menu dialog closed.
    dm.t_applicazione->emptyTable();
    answers = {"main"};
    EXPECT_FALSE(zooms.zoomDefaultMenu());
    EXPECT_TRUE(dialogCalls.isEmpty());
    EXPECT_FALSE(dm.anyModified());
}

} // namespace
