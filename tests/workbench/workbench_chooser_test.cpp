/*
 * Checks what a WorkbenchChooser call returns when its dialog is confirmed, cancelled or not
 * installed. The expression, action and model tests put a lambda in chooser.dialogs() to play the
 * user, while the field and mask tests drive the real dialogs through runModal. Tables and dialogs
 * keep their state between calls in a test, so the order of calls is part of what is checked.
 */
#include "workbench/workbench_chooser.h"

#include "platform/prompter.h"
#include "repository/selector_fixture.h"
#include "tools/dialog_test_support.h"
#include "tools/selector_dialog.h"
#include "workbench/mask_help_dialog.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

using namespace kv;
using namespace kvtest;

namespace {

class WorkbenchChooserTest : public ::testing::Test {
protected:
    // Members are built top down and destroyed bottom up, so chooser goes before the window and
    // the repository it was given, and scope before the prompter it refers to.
    ScriptedPrompter prompter;
    PrompterScope scope{prompter};
    SelectorRepository f;
    QWidget window;
    WorkbenchChooser chooser{f.dm, &window};
};

} // namespace

TEST_F(WorkbenchChooserTest, ExpressionHelperLocatesFirstAndGivesTheCurrentRow)
{
    Table &exp = *f.dm.t_espressioni;
    exp.first();
    EXPECT_EQ(chooser.call_scelta_exp(3), 0);   // no dialog yet: cancel
    std::vector<int> shownOn;
    // One answer is used up per dialog run; a fifth run would read the front of an empty deque, so
    // a new call below needs a new entry here.
    std::deque<bool> answers{true, true, true, false};
    chooser.dialogs().expression = [&] {
        shownOn.push_back(exp.asInt("idexp"));
        const bool ok = answers.front();
        answers.pop_front();
        return ok;
    };
    // The call with 3 above may have moved the row, and the call with 0 depends on the current
    // one.
    exp.first();
    EXPECT_EQ(chooser.call_scelta_exp(0), 1);    // 0 opens on the current row; OK gives its number
    EXPECT_EQ(chooser.call_scelta_exp(3), 3);
    EXPECT_EQ(chooser.call_scelta_exp(99), 3);   // no row: it stays
    EXPECT_EQ(chooser.call_scelta_exp(1), 0);    // Cancel
    // 99 matches no row, so the dialog opens on 3 again, left by the call before. The cancelled
    // call still moved to row 1 before it gave 0.
    EXPECT_EQ(shownOn, (std::vector<int>{1, 3, 3, 1}));
}

TEST_F(WorkbenchChooserTest, ActionHelperGetsEachCallsInputsAndCancelsWithoutADialog)
{
    const ActionChoiceRequest first{"stampa", "righe", "o1", "True", true};
    // With no handler installed, the loop view and end condition come back from the request, but
    // the action comes back empty rather than as "stampa".
    ActionChoice c = chooser.call_scelta_azione(first);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.action, "");
    EXPECT_EQ(c.loopView, "righe");
    EXPECT_EQ(c.endCondition, "True");

    std::vector<ActionChoiceRequest> seen;
    chooser.dialogs().action = [&](const ActionChoiceRequest &r) {
        seen.push_back(r);
        ActionChoice a;
        a.ok = true;   // OK with nothing selected
        a.loopView = "clienti";
        a.endCondition = "7";
        return a;
    };
    c = chooser.call_scelta_azione(first);
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.action, "");
    EXPECT_EQ(c.loopView, "clienti");
    // Every field differs from the first request, so a value left over from that call would show
    // in seen[1].
    c = chooser.call_scelta_azione(ActionChoiceRequest{"other", "", "", "False", false});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].currentAction, "other");
    EXPECT_EQ(seen[1].loopView, "");
    EXPECT_EQ(seen[1].actionOrder, "");
    EXPECT_EQ(seen[1].endCondition, "False");
    EXPECT_FALSE(seen[1].operationMode);
}

TEST_F(WorkbenchChooserTest, ModelHelperGivesItsArgumentWhenCancelled)
{
    EXPECT_EQ(chooser.call_scelta_modello("_alpha_10"), "_alpha_10");
    Table &models = *f.dm.t_modelli;
    // Captured by reference, so the same handler cancels at first and confirms once this is set to
    // true.
    bool ok = false;
    chooser.dialogs().model = [&](const QString &model) {
        models.locate({"idmodello"}, {model});
        models.last();   // the developer moved the grid
        return ok;
    };
    EXPECT_EQ(chooser.call_scelta_modello("_alpha_10"), "_alpha_10");
    ok = true;
    // On OK the result is read from the row the grid ended on, not from the argument.
    EXPECT_EQ(chooser.call_scelta_modello("_alpha_10"), "_num_4");
}

TEST_F(WorkbenchChooserTest, FieldHelperLeavesNoInputForTheNextCall)
{
    FieldChoiceRequest r = request(false, false, false, true, "righe");
    FieldChoice c = runModal<Tf_sceltacampiprg>(
        chooser.selector(),
        [](Tf_sceltacampiprg &s) {
            EXPECT_EQ(s.ListView1->topLevelItemCount(), 1);
            s.selectField();
        },
        [&] { return chooser.call_scelta_campoprg(r); });
    // The value is the view name and the field name, each preceded by its own marker character:
    // 0x7F before "righe", 0x81 before "riga".
    EXPECT_EQ(c.value, QChar(0x7F) + QString("righe") + QChar(0x81) + "riga");
    c = runModal<Tf_sceltacampiprg>(
        chooser.selector(),
        [](Tf_sceltacampiprg &s) {
            // The one-item list of the first call must not carry over; only the last selected
            // field does.
            EXPECT_EQ(s.ListView1->topLevelItemCount(), 14);
            EXPECT_EQ(s.selectedItem()->text(0), "riga");   // the last choice
            s.reject();
        },
        [&] { return chooser.call_scelta_campoprg(request(true, true, true, true)); });
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.value, "");
    EXPECT_EQ(chooser.decodifica_datatype("", "_q7SESSION", "utente"), "_alpha_40 - Alpha(C40)");
}

TEST_F(WorkbenchChooserTest, MaskHelpShowsOnlyTheMemoOfItsType)
{
    // Both arrays are indexed in the order of maskHelpTypes(), so their entries must move together
    // with it.
    const char *syntax[] = {" Alpha         (C|A|N|U|L)n)*[R]", " Number        [p]i[.|,][d][N][T][Z][L]",
                            " Date          s[D][M][Y][2][Z][R]", " Time          s[H][M][S][Z][R]",
                            "Structured", " Logical          [FALSE-value|TRUE-value][L]"};
    const char *sample[] = {" A2N1A2N2  ab1CD23         ab1CD23", "separator settable in q7.ini",
                            " -DMY2Z    310502          31-05-02", " :MSZ      1015            15:00",
                            "   [No mask options]", " TRUE-value   label shown for TRUE value"};
    Tf_wizmask &m = chooser.maskHelp();
    for (int i = 0; i < 6; ++i) {
        const QString type = maskHelpTypes().at(i);
        m.setDataType(type);
        // The dialog is not shown yet, so isVisible() would be false for every memo; isHidden()
        // tells which ones were explicitly hidden.
        for (QPlainTextEdit *memo : m.memos)
            EXPECT_EQ(!memo->isHidden(), memo->objectName() == type) << type.toStdString();
        const QStringList lines = m.memo(type)->toPlainText().split('\n');
        EXPECT_TRUE(m.memo(type)->isReadOnly());
        // Index 4 has no ruled heading: its whole text is two lines, compared in full here.
        if (i == 4) {
            EXPECT_EQ(lines, QStringList({"Structured", "   [No mask options]"}));
            continue;
        }
        EXPECT_EQ(lines.at(0), QString(44, '='));
        EXPECT_EQ(lines.at(1), syntax[i]);
        EXPECT_EQ(lines.at(2), QString(44, '='));
        EXPECT_TRUE(lines.contains(sample[i])) << type.toStdString() << "\n"
                                               << lines.join("\n").toStdString();
        // The text ends with a dashed rule for each type that gets here except index 5.
        EXPECT_EQ(lines.last() == QString(44, '-'), i != 5) << type.toStdString();
    }
    EXPECT_TRUE(maskHelpText("Number").contains(QChar(0x20AC) + QString(" 8.2NT   12345678.12     ")
                                                + QChar(0x20AC) + " 12,345,678.12"));
    m.setDataType("Foo");
    for (QPlainTextEdit *memo : m.memos)
        EXPECT_TRUE(memo->isHidden());

    // The real modal run of the helper.
    runModal<Tf_wizmask>(
        m,
        [](Tf_wizmask &x) {
            // The unknown type "Foo" hid every memo, so this one is visible only if call_mask_def
            // set the type again.
            EXPECT_TRUE(x.memo("Number")->isVisible());
            screenshot(x, "mask_definition");
            QTest::mouseClick(x.b_close, Qt::LeftButton);
        },
        [&] {
            chooser.call_mask_def("Number");
            return 0;
        });
    EXPECT_FALSE(m.isVisible());
}
