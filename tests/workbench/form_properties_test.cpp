#include "workbench/form_properties.h"

#include "platform/table.h"
#include "tools/dialog_test_support.h"
#include "workbench/main_window.h"
#include "workbench/view_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv;
using namespace kvtest;

namespace {

QVariant q(const char *s) { return QString::fromUtf8(s); }

class FormPropertiesTest : public ::testing::Test, public ViewFixture {
protected:
    Tf_work w;
    FormProperties *props = nullptr;
    QStringList presets;
    std::optional<QString> answer;

    void SetUp() override
    {
        addViewRows([this] {
            const QVariant P = q("ordini");
            put(*dm.t_form, {{"prg", P}, {"nomeform", q("f1")}, {"posizione", 1}, {"css_body", q("[q7exp_15]")},
                             {"vertalign", q("Middle")}, {"orizzalign", q("Center")}});
            put(*dm.t_form, {{"prg", P}, {"nomeform", q("f2")}, {"posizione", 2}, {"parentform", q("f1")},
                             {"vertalign", q("Bottom")}, {"orizzalign", q("Right")}});
        });
        dm.t_form->first();
        props = new FormProperties(w, dm, chooser, [this](const QString &n) {
            presets << n;
            return answer;
        });
        w.resize(1000, 700);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        showWorkbenchPage(w, w.ts_form());
        dm.program_modified = false;
    }
};

TEST_F(FormPropertiesTest, CssZoomPresetsTheExpressionNumber)
{
    answer = QString("box");
    QLineEdit *body = props->edit("css_body");
    body->setFocus();
    QTest::keyClick(body, Qt::Key_F5);
    EXPECT_EQ(presets, QStringList{"15"});
    EXPECT_EQ(dm.t_form->text("css_body"), "box");
    EXPECT_EQ(body->text(), "box");
    chooser.expressions = {8};
    QTest::mouseDClick(props->edit("top_exp"), Qt::LeftButton);
    EXPECT_EQ(dm.t_form->asInt("top_exp"), 8);
    QTest::keyClicks(props->edit("left_exp"), "4a");
    EXPECT_EQ(props->edit("left_exp")->text(), "4");
    screenshot(*w.ts_form(), "form_properties");
}

TEST_F(FormPropertiesTest, ChildOfFormTypedOrBrowsed)
{
    EXPECT_TRUE(props->cb_vertalign->isEnabled());
    // Browsing to a child form writes nothing and disables the alignments.
    dm.t_form->next();
    EXPECT_EQ(props->e_parentform->text(), "f1");
    EXPECT_FALSE(props->cb_vertalign->isEnabled());
    EXPECT_FALSE(props->cb_orizzalign->isEnabled());
    EXPECT_EQ(dm.t_form->text("vertalign"), "Bottom");
    EXPECT_FALSE(dm.program_modified);

    // Typing a parent puts the form at Top/Left at once.
    dm.t_form->first();
    EXPECT_TRUE(props->cb_vertalign->isEnabled());
    props->e_parentform->setFocus();
    QTest::keyClicks(props->e_parentform, "f2");
    EXPECT_EQ(dm.t_form->text("vertalign"), "Top");
    EXPECT_EQ(dm.t_form->text("orizzalign"), "Left");
    EXPECT_FALSE(props->cb_vertalign->isEnabled());
    EXPECT_EQ(props->cb_vertalign->currentText(), "Top");

    // Cleared: enabled again, the values stay.
    props->e_parentform->selectAll();
    QTest::keyClick(props->e_parentform, Qt::Key_Backspace);
    EXPECT_TRUE(props->cb_vertalign->isEnabled());
    EXPECT_TRUE(props->cb_orizzalign->isEnabled());
    EXPECT_EQ(dm.t_form->text("vertalign"), "Top");
}

} // namespace
