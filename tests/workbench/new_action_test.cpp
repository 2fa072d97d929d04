// "New action" as the Action selection dialog runs it: the name asked for,
// a duplicate refused ignoring case, the current rows kept.
#include "operations_host_double.h"

#include "workbench/new_action.h"

using namespace kv;
using namespace kvtest;

namespace {
// An empty literal gives an empty string that is not null, so it differs from the QString() that
// stands for Cancel below.
QString S(const char *s) { return QString::fromLatin1(s); }
class NewActionTest : public OperationsFixture {};
} // namespace

TEST_F(NewActionTest, CreatesTheNamedActionAndKeepsTheCurrentRows)
{
    // Marks the current action's operations with a row that can be recognised after the new action
    // is made.
    append(*dm.t_operazioni, {{"operazione", S("Remark")}, {"q7ref", S("r1")}});
    prompts.textAnswers.push_back(S("Second"));
    EXPECT_EQ(new_actionExecute(dm, nullptr), Tdm_form::formatName(S("Second")));
    EXPECT_EQ(prompts.log.back().text, S("New action: Action name"));
    // The lookup reads the new row without moving to it, so the next check can still prove that A
    // is the current action.
    EXPECT_TRUE(dm.t_azioni->lookup({S("azione")}, {Tdm_form::formatName(S("Second"))}, S("azione")).isValid());
    EXPECT_EQ(dm.t_azioni->text(S("azione")), S("A"));
    EXPECT_EQ(dm.t_operazioni->text(S("q7ref")), S("r1"));

    struct Case { QString answer; const char *message; };
    const Case cases[] = {
        {S("a"), "Action a already exists!"},   // ignoring case
        {QString(), nullptr},                     // Cancel
        {S(""), nullptr},                         // empty
    };
    for (const Case &c : cases) {
        prompts.clear();
        prompts.textAnswers.push_back(c.answer);
        // Counting before and after shows that a refused or cancelled name leaves no row behind.
        const int before = dm.t_azioni->totalRowCount();
        EXPECT_TRUE(new_actionExecute(dm, nullptr).isEmpty());
        EXPECT_EQ(dm.t_azioni->totalRowCount(), before);
        if (c.message)
            EXPECT_EQ(prompts.lastText(), S(c.message));
        else
            EXPECT_EQ(prompts.log.size(), 1u);   // the question only
    }

    // Without the check-out even an unused name is refused, and the error is the last prompt
    // logged.
    dm.attiva_disattiva_prg(false);
    prompts.clear();
    prompts.textAnswers.push_back(S("Third"));
    EXPECT_TRUE(new_actionExecute(dm, nullptr).isEmpty());
    EXPECT_TRUE(prompts.lastText().contains(S("The program is not checked out")));
}
