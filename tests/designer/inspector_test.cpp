// The object inspector on real widgets: the rows of a selection, the editor
// moving with Up and Down and committing each row to its own property, "..."
// properties cleared and pressed, refused values, and a stale edit dropped.
#include "designer/areaform.h"
#include "designer/inspector.h"

#include "designer_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::design;
using namespace kvtest;

namespace {

// Opens the designer window over two forms and works its object inspector with keys and direct
// calls, checking what reaches the control nodes. A test selects controls on the surface, openOn()
// makes the row of a property current and opens its editor, and type() replaces the editor's text.
// Typing alone changes no control: the value is written when Down leaves the row or commit() is
// called. Both forms and their controls are in the repository before show() builds the window.
struct Inspector : DesignerFixture {
    Inspector()
    {
        repo.addForm("f", {{"larghezza", 600}, {"altezza", 400}});
        repo.addForm("g");
        // The reference holds a view name after 0x7F and a field name after 0x81, so the inspector
        // shows Field as fld.
        repo.addControl("f", "e", "edit", {}, {{"left", 20}, {"top", 20},
                                               {"riferimento", QVariant(QString(QChar(0x7F)) + "v" + QChar(0x81) + "fld")}});
        repo.addControl("f", "lab", "label", {}, {{"left", 20}, {"top", 80}});
        repo.addControl("f", "grid", "table", {}, {{"left", 20}, {"top", 150}, {"larghezza", 300}, {"altezza", 100}});
        repo.addControl("g", "Other", "label", {});
    }
    void show()
    {
        form = std::make_unique<Tf_areaform>(*repo.dm, ctx, host);
        form->FormShow();
        form->show();
        QApplication::setActiveWindow(form.get());
    }
    InspectorController *ins() const { return form->inspector(); }
    // Row 0 holds the headings, so the search starts at 1. A property that the selection does not
    // show gives -1.
    int rowOf(const char *prop) const
    {
        for (int r = 1; r < ins()->grid()->rowCount(); ++r)
            if (ins()->grid()->propertyAt(r) == prop)
                return r;
        return -1;
    }
    QString caption(int r) const { return ins()->grid()->item(r, 1)->text(); }
    void openOn(const char *prop)
    {
        const int r = rowOf(prop);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_GT(r, 0) << prop;
        ins()->grid()->setCurrentCell(r, 2);
        ins()->openEditor(r, true);
    }
    void type(const QString &text)
    {
        ins()->edit()->selectAll();
        QTest::keyClicks(ins()->edit(), text);
    }
};

} // namespace

TEST(InspectorUi, RowsOfTheSelectionAndScreenshotOnAGrid)
{
    Inspector d;
    d.show();
    d.form->surface()->select({d.node("e"), d.node("lab")});
    PropertyGrid *g = d.ins()->grid();
    EXPECT_EQ(g->item(0, 1)->text(), "Property");
    EXPECT_EQ(g->item(0, 2)->text(), "Value");
    EXPECT_TRUE(g->item(0, 1)->font().bold());
    EXPECT_TRUE(g->isColumnHidden(0));
    EXPECT_EQ(g->rowHeight(1), 18);
    QStringList caps;
    for (int r = 1; r < g->rowCount(); ++r)
        caps << d.caption(r);
    EXPECT_EQ(caps.mid(0, 6), (QStringList{"Control type", "Name", "Left", "Top", "Width", "Height"}));
    // With an edit and a label selected together only the properties they share are listed. Field
    // and Caption each fit just one of the two.
    EXPECT_FALSE(caps.contains("Field"));
    EXPECT_FALSE(caps.contains("Caption"));
    g->resize(310, 400);
    g->layoutColumns();
    // Of the width of 310 the two columns share 280: 112 for the names and the remaining 168 for
    // the values.
    EXPECT_EQ(g->columnWidth(1), 112);   // 2/5 of 280
    EXPECT_EQ(g->columnWidth(2), 168);

    d.form->surface()->select(d.node("grid"));
    g->resize(d.form->inspectorDock()->width() - 4, g->height());
    QDir().mkpath(KV_BUILD_DIR "/screenshots");
    d.form->inspectorDock()->grab().save(KV_BUILD_DIR "/screenshots/designer_inspector_grid.png");
}

TEST(InspectorUi, DownCommitsEachRowToItsOwnPropertyAndUpStopsBelowTheType)
{
    Inspector d;
    d.show();
    ControlNode *e = d.node("e");
    d.form->surface()->select(e);
    d.openOn("Left");
    d.type("55");
    // Down writes the value to the row being left before the editor moves on. In the other order
    // 55 would end up in Top.
    QTest::keyClick(d.ins()->edit(), Qt::Key_Down);
    EXPECT_EQ(e->left, 55);
    EXPECT_EQ(d.ins()->currentProperty(), "Top");
    d.type("66");
    QTest::keyClick(d.ins()->edit(), Qt::Key_Down);
    EXPECT_EQ(e->top, 66);
    EXPECT_EQ(e->left, 55);
    EXPECT_EQ(d.ins()->currentProperty(), "Width");

    d.openOn("Name");
    // The row above Name is the control type, which the editor does not enter, so Up leaves it
    // where it is.
    QTest::keyClick(d.ins()->edit(), Qt::Key_Up);
    EXPECT_EQ(d.ins()->currentProperty(), "Name");
    EXPECT_EQ(d.ins()->grid()->currentRow(), d.rowOf("Name"));

    // The current property stays across a selection of the same kind.
    d.openOn("Height");
    // The selection goes from an edit to a label. Height exists for both, so the editor opens
    // again on the same property.
    d.form->surface()->select(d.node("lab"));
    EXPECT_EQ(d.ins()->currentProperty(), "Height");
    EXPECT_TRUE(d.ins()->edit()->isVisible());
    // Once the property is forgotten, a refresh has no row to open the editor on, so it stays
    // hidden.
    d.ins()->forgetCurrentProperty();
    d.ins()->refresh();
    EXPECT_FALSE(d.ins()->edit()->isVisible());
}

TEST(InspectorUi, ButtonPropertiesClearAndCallTheirHandler)
{
    Inspector d;
    d.show();
    ControlNode *e = d.node("e");
    d.form->surface()->select(e);
    std::vector<QString> calls;
    d.ins()->onButton = [&](const std::vector<ControlNode *> &sel, const QString &prop, const QString &value) {
        calls.push_back(sel.front()->name + ":" + prop + ":" + value);
        // Handing the value back unchanged leaves fld in Field, so that Backspace below has
        // something to clear.
        return value;
    };
    d.openOn("Field");
    EXPECT_TRUE(d.ins()->edit()->isReadOnly());
    EXPECT_TRUE(d.ins()->button()->isVisible());
    QTest::keyClick(d.ins()->edit(), Qt::Key_F5);
    EXPECT_EQ(calls, std::vector<QString>{"e:Field:fld"});
    d.ins()->edit()->selectAll();
    // The editor is read-only, so Backspace cannot delete text. It clears the property at once,
    // without a commit.
    QTest::keyClick(d.ins()->edit(), Qt::Key_Backspace);
    EXPECT_TRUE(e->textProperty("Field").isEmpty());

    // In a typed row Backspace edits the text and nothing is cleared.
    d.openOn("Top");
    d.ins()->edit()->selectAll();
    QTest::keyClick(d.ins()->edit(), Qt::Key_Backspace);
    EXPECT_EQ(e->top, 20);
    // An enumeration is a drop-down of its names.
    d.openOn("Expand");
    EXPECT_TRUE(d.ins()->combo()->isVisible());
    EXPECT_EQ(d.ins()->combo()->itemText(0), "NoExpand");
}

TEST(InspectorUi, RefusedValuesKeepTheOldOneAndAStaleEditIsDropped)
{
    Inspector d;
    d.show();
    ControlNode *e = d.node("e");
    d.form->surface()->select(e);
    struct Case {
        // The first text is not a number. OTHER clashes with the control Other of form g, so names
        // are compared across forms and without regard to case. The last name is 41 characters
        // long, too long to be accepted.
        const char *prop, *text;
    } cases[] = {{"Top", "abc"}, {"Name", "OTHER"}, {"Name", "n2345678901234567890123456789012345678901"}};
    for (const Case &c : cases) {
        d.openOn(c.prop);
        const QString before = d.ins()->edit()->text();
        d.type(c.text);
        EXPECT_FALSE(d.ins()->commit()) << c.text;
        // A refusal puts the stored value back into the editor, so a later commit cannot send the
        // bad text again.
        EXPECT_EQ(d.ins()->edit()->text(), before);
    }
    EXPECT_EQ(d.prompter.log.size(), 3u);
    EXPECT_EQ(e->top, 20);
    EXPECT_EQ(e->name, "e");

    d.openOn("Left");
    d.type("77");
    {
        // With the surface's signals blocked the inspector does not hear of the new selection, and
        // its editor still holds the 77 typed for e.
        QSignalBlocker quiet(d.form->surface());
        d.form->surface()->select(d.node("lab"));
    }
    // The commit must notice that the selection has changed and write to neither control. Both
    // keep their left of 20.
    EXPECT_FALSE(d.ins()->commit());
    EXPECT_EQ(e->left, 20);
    EXPECT_EQ(d.node("lab")->left, 20);

    // A program not held is read-only.
    d.host.held = false;
    d.form->surface()->select(e);
    d.openOn("Left");
    EXPECT_TRUE(d.ins()->edit()->isReadOnly());
}
