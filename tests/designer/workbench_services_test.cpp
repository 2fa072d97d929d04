// The designer's services over the workbench: empty slots answer Cancel (the
// navigator wizard is its real dialog unless a slot answers) and
// the navigator's actions reach the action factory with the typed name.
#include "designer/workbench_services.h"

#include "support/modal_answerer.h"

#include <QTest>

#include <QStringList>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::design;

namespace {

struct RecordingFactory : ActionFactory {
    QStringList calls;
    void nuova_azione_prg(const QString &name, bool firstLevel) override
    {
        calls << QStringLiteral("nuova_azione_prg(%1,%2)").arg(name).arg(firstLevel);
    }
    void crea_azioni_default_view(const QString &view, const QString &action, bool insert, bool post,
                                  bool del, bool undo, bool firstLevel) override
    {
        calls << QStringLiteral("crea_azioni_default_view(%1,%2,%3%4%5%6,%7)")
                     .arg(view)
                     .arg(action)
                     .arg(int(insert))
                     .arg(int(post))
                     .arg(int(del))
                     .arg(int(undo))
                     .arg(firstLevel);
    }
};

} // namespace

TEST(WorkbenchServices, SlotsAndActions)
{
    RecordingFactory f;
    WorkbenchServices s(f);
    EXPECT_FALSE(s.viewSelect({}).ok);
    EXPECT_TRUE(s.choosePicture("/x/").isEmpty());
    // The wizard is the real dialog unless a slot answers in its place.
    kvtest::ModalAnswerer esc([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_FALSE(s.navigatorWizard({}).ok);
    EXPECT_EQ(esc.answered, 1);
    s.wizardSlot = [](const NavigatorWizardRequest &r) {
        NavigatorWizardAnswer a;
        a.ok = true;
        a.view = r.view;
        return a;
    };
    EXPECT_EQ(s.navigatorWizard({"w", true}).view, "w");
    EXPECT_EQ(s.chooseCss("c1"), "c1");

    ViewSelectRequest seen;
    s.viewSelectSlot = [&](const ViewSelectRequest &r) {
        seen = r;
        return ViewSelectAnswer{true, "orders"};
    };
    EXPECT_EQ(s.viewSelect({"v0", false}).view, "orders");
    EXPECT_EQ(seen.view_value, "v0");
    EXPECT_FALSE(seen.views_only);

    s.crea_azioni_default_view("v", "v_post", false, true, false, false, true);
    s.crea_azioni_default_view("v", "save_it", false, true, false, false, true);
    s.nuova_azione_prg("v_detail", true);
    // The typed name goes to the factory with the flag, whatever it is.
    EXPECT_EQ(f.calls, (QStringList{"crea_azioni_default_view(v,v_post,0100,1)",
                                    "crea_azioni_default_view(v,save_it,0100,1)", "nuova_azione_prg(v_detail,1)"}));
}

// The CSS selection by expression number: a value holding an expression
// reference presets its number, any other value nothing; Cancel keeps the
// value, and an explicit slot answers in its place.
TEST(WorkbenchServices, CssChoiceGetsTheReferencesNumberAndCancelKeepsTheValue)
{
    RecordingFactory f;
    WorkbenchServices s(f);
    EXPECT_EQ(s.chooseCss(QStringLiteral("box")), QStringLiteral("box"));   // nothing to ask
    QStringList asked;
    std::optional<QString> answer = QStringLiteral("panel");
    s.cssChoice = [&](const QString &number) {
        asked << number;
        return answer;
    };
    EXPECT_EQ(s.chooseCss(QStringLiteral("[q7exp_15]")), QStringLiteral("panel"));
    EXPECT_EQ(s.chooseCss(QStringLiteral("box")), QStringLiteral("panel"));
    answer.reset();
    EXPECT_EQ(s.chooseCss(QStringLiteral("[q7exp_x]")), QStringLiteral("[q7exp_x]"));
    EXPECT_EQ(asked, (QStringList{"15", "", ""}));
    s.cssSlot = [](const QString &v) -> QString { return v + QStringLiteral("!"); };
    EXPECT_EQ(s.chooseCss(QStringLiteral("box")), QStringLiteral("box!"));
    EXPECT_EQ(asked.size(), 3);
}
