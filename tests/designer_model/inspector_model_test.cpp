// The inspector's rows, value texts, choices and the checks of a typed value.
#include "designer_model/inspector_model.h"

#include "model_support.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::design;
using namespace kvtest;

namespace {

QStringList captions(const std::vector<InspectorRow> &rows)
{
    QStringList out;
    for (const InspectorRow &r : rows)
        out << r.caption;
    return out;
}

// The rows go into the repository before load runs, because f is looked up among the forms that
// load has read. Form g exists to own the name "Taken", and odd has a type the model does not
// know. f points into doc, so it is usable only while this fixture lives.
struct Forms {
    ModelRepo m;
    DesignDocument doc;
    FormDesign *f = nullptr;
    Forms()
    {
        m.addForm("f");
        m.addForm("g");
        m.addControl("f", "e", "edit", "");
        m.addControl("f", "l", "label", "");
        m.addControl("f", "box", "groupbox", "");
        m.addControl("f", "inner", "label", "box");
        m.addControl("g", "Taken", "label", "");
        m.addControl("f", "mp", "multipage", "");
        m.addControl("f", "odd", "gadget", "");
        doc.load(*m.dm, {1254, 768, 230});
        f = doc.form("f");
    }
};

} // namespace

TEST(InspectorModel, RowsSharedByTheSelectionInListOrder)
{
    Forms x;
    const auto list = inspectorPropertyList();
    // ASSERT ends the test on a wrong length, because the next lines index the list up to 7.
    ASSERT_EQ(list.size(), 6u + 99u);
    EXPECT_EQ(list[0].name, "CtrlType");
    EXPECT_EQ(list[7].name, "q7Label");
    EXPECT_EQ(list[7].caption, "Caption");
    EXPECT_EQ(captions(inspectorRows({x.f->find("odd")})),
              (QStringList{"Name", "Left", "Top", "Width", "Height"}));
    // A selection shows only the properties its controls have in common, so an edit and a label
    // together keep these six leading rows and lose what just one of them has.
    const QStringList both = captions(inspectorRows({x.f->find("e"), x.f->find("l")}));
    EXPECT_EQ(both.mid(0, 6), (QStringList{"Control type", "Name", "Left", "Top", "Width", "Height"}));
    EXPECT_FALSE(both.contains("Field"));    // the label has none
    EXPECT_FALSE(both.contains("Caption"));  // the edit has none
    EXPECT_TRUE(captions(inspectorRows({x.f->find("e")})).contains("Field"));
    EXPECT_TRUE(captions(inspectorRows({x.f->find("mp")})).contains("Tabs position"));
    EXPECT_TRUE(isButtonProperty("Field"));
    EXPECT_FALSE(isButtonProperty("Expand"));
    EXPECT_EQ(inspectorChoices(x.f->find("mp"), "TabPosition"),
              (QStringList{"Top", "Bottom", "Left", "Right"}));
    // The fixture gave e no Expand value, so this also fixes the text shown for an unset one.
    EXPECT_EQ(inspectorValue(x.f->find("e"), "Expand"), "NoExpand");
}

TEST(InspectorModel, TypedValuesAreCheckedBeforeTheyAreWritten)
{
    Forms x;
    ControlNode *e = x.f->find("e");
    ControlNode *box = x.f->find("box");
    // Each entry breaks a different rule: text that is no number, a name used in another form, a
    // name of 41 characters, one name for two controls, a value outside the choices, and a
    // read-only property.
    struct Refused {
        std::vector<ControlNode *> sel;
        const char *prop, *text;
    } refused[] = {
        {{e}, "Top", "abc"},
        {{e}, "Name", "taken"},                          // in form g, other letter case
        {{e}, "Name", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},   // 41
        {{e, box}, "Name", "fresh"},
        {{e}, "Expand", "Sideways"},
        {{e}, "CtrlType", "Label"},
    };
    for (const Refused &r : refused) {
        // Read before the attempt, so the comparison after it shows that a refusal wrote nothing.
        const QString before = inspectorValue(r.sel.front(), r.prop);
        EXPECT_FALSE(commitInspectorValue(x.doc, *x.f, r.sel, r.prop, r.text).isEmpty()) << r.text;
        EXPECT_EQ(inspectorValue(r.sel.front(), r.prop), before);
    }
    // An empty return text means the value was accepted; it then goes to both selected controls,
    // which started at top 10.
    EXPECT_EQ(commitInspectorValue(x.doc, *x.f, {e, box}, "Top", "70"), "");
    EXPECT_EQ(e->top, 70);
    EXPECT_EQ(box->top, 70);
    EXPECT_EQ(commitInspectorValue(x.doc, *x.f, {e}, "Expand", "BothExpand"), "");
    EXPECT_EQ(inspectorValue(e, "Expand"), "BothExpand");

    // A renamed container takes its children along; the name is formatted.
    EXPECT_EQ(commitInspectorValue(x.doc, *x.f, {box}, "Name", "new box"), "");
    EXPECT_EQ(box->name, "new_box");
    // Lookup ignores letter case and must find the same node as before the rename, so pointers
    // held by a caller stay good.
    EXPECT_EQ(x.f->find("NEW_BOX"), box);
    EXPECT_EQ(x.f->find("box"), nullptr);
    EXPECT_EQ(x.f->find("inner")->textProperty("Parentname"), "new_box");
    bool found = false;
    // The rows to be saved are checked apart from the nodes, since a stale parent name there would
    // detach inner at the next load. The found flag keeps the loop from passing when no row for
    // inner comes out.
    for (const QVariantList &r : x.doc.controlRows(*x.f))
        if (cell(x.m.controls(), r, "nomecontrollo").toString() == "inner") {
            EXPECT_EQ(cell(x.m.controls(), r, "parent").toString(), "new_box");
            found = true;
        }
    EXPECT_TRUE(found);
    // Only its own letter case changes: allowed.
    EXPECT_EQ(commitInspectorValue(x.doc, *x.f, {e}, "Name", "E"), "");
}
