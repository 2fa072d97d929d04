#include "repository/seams/scripted_chooser.h"

#include <gtest/gtest.h>

using namespace kv;

// The scripted chooser gives each call's cancel result once its queue is
// empty, so a test that forgets an answer sees "no choice", never a value
// left over from an earlier call.
TEST(ScriptedChooser, AnswersFromQueuesThenCancelResults)
{
    ScriptedChooser c;
    c.expressions = {7};
    c.fields.push_back(ScriptedChooser::field(QStringLiteral("x")));
    c.models = {QStringLiteral("_alpha_40"), QString()};

    EXPECT_EQ(c.call_scelta_exp(0), 7);
    EXPECT_EQ(c.call_scelta_exp(3), 0);

    FieldChoiceRequest r;
    r.value = QStringLiteral("v");
    r.parameters = false;
    FieldChoice f = c.call_scelta_campoprg(r);
    EXPECT_TRUE(f.ok);
    EXPECT_EQ(f.value, QStringLiteral("x"));
    EXPECT_FALSE(c.lastFieldRequest.fullForm());
    f = c.call_scelta_campoprg(r);
    EXPECT_FALSE(f.ok);
    EXPECT_TRUE(f.value.isEmpty());

    EXPECT_EQ(c.call_scelta_modello(QStringLiteral("m")), QStringLiteral("_alpha_40"));
    EXPECT_EQ(c.call_scelta_modello(QStringLiteral("m")), QStringLiteral("m"));
    EXPECT_EQ(c.call_scelta_modello(QStringLiteral("n")), QStringLiteral("n"));

    ActionChoiceRequest a{QStringLiteral("act"), QStringLiteral("lv"), QStringLiteral("o"),
                          QStringLiteral("True"), true};
    ActionChoice ac = c.call_scelta_azione(a);
    EXPECT_FALSE(ac.ok);
    EXPECT_TRUE(ac.action.isEmpty());
    EXPECT_EQ(ac.endCondition, QStringLiteral("True"));

    EXPECT_EQ(c.calls.first(), QStringLiteral("call_scelta_exp(0)"));
    EXPECT_EQ(c.calls.at(2), QStringLiteral("call_scelta_campoprg(v,1,0,1,1,)"));
    EXPECT_EQ(c.calls.last(), QStringLiteral("call_scelta_azione(act,lv,o,True,1)"));
}
