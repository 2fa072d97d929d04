// Control rows into design controls and back: every kind's columns, the tab
// order and child order rules, pages, rows that break the repository's
// rules, and the cases of a save.
#include "designer_model/design_model.h"

#include "model_support.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::design;
using namespace kvtest;

namespace {

// Markers inside a riferimento cell: R stands before the view and S before the field.
const QString R(QChar(0x7F)), S(QChar(0x81));

// The last value, 230, is added to the stored left of a top form: a left of 5 is drawn at 235.
DesignArea area() { return {1254, 768, 230}; }
// Builds a field binding: ref("v", "f") is 0x7F, v, 0x81, f. Controls bound to a whole view use
// vref, which leaves out the second marker and the field.
QString ref(const char *v, const char *f) { return R + QLatin1String(v) + S + QLatin1String(f); }
QString vref(const char *v) { return R + QLatin1String(v); }

// The saved row of a control by name.
QVariantList savedRow(const DesignDocument &doc, const Table &t, const QString &form, const QString &name)
{
    // Builds the rows from the design as it stands, so a changed property is visible without a
    // save. The form is dereferenced unchecked and must exist. The name is compared with case,
    // unlike FormDesign::find.
    for (const QVariantList &r : doc.controlRows(*doc.form(form)))
        if (cell(t, r, "nomecontrollo").toString() == name)
            return r;
    return {};
}

} // namespace

// Loads one control of each listed type, checks the properties made from the cells, then writes
// the rows back and compares them cell by cell with what was stored.
TEST(DesignRows, EveryKindComesBackWithItsColumns)
{
    ModelRepo m;
    m.addForm("f");
    struct Case {
        const char *type;
        Cells cells;
    };
    // The position in this list gives the control its name, from c0 for the label to c17 for the
    // separator. A case put in the middle shifts the names used in the checks below, so add new
    // ones at the end.
    const Case cases[] = {
        {"label", {{"caption", "Hello"}, {"vocecss", "c"}, {"TooltipExp", 4}, {"Expand", "H"}, {"visibile", 3}}},
        {"edit", {{"abilitato", 2}, {"ZoomAction", "z"}, {"azione", "a"}, {"riferimento", ref("v", "f")},
                  {"vocecss", "c"}, {"maschera", "_q7int"}, {"submitonchange", 5}, {"boolean1", true},
                  {"TooltipExp", 6}, {"Expand", "B"}}},
        {"file", {{"abilitato", 2}, {"riferimento", ref("v", "f")}, {"submitonchange", 1},
                  {"azione", "up"}, {"extra1", "7"}, {"boolean1", true}}},
        {"button", {{"abilitato", 2}, {"azione", "go"}, {"caption", "Go"}, {"scelte_possibili", "Sure?"},
                    {"extra1", "Href"}, {"extra2", "F5"}, {"TooltipExp", 1}, {"vocecss", "b"}}},
        {"listbox", {{"riferimento", ref("v", "f")}, {"ZoomAction", "z"}, {"scelte_possibili", "\"a\" => \"A\""},
                     {"extra1", "5"}, {"submitonchange", 2}}},
        {"checkbox", {{"riferimento", ref("v", "f")}, {"azione", "a"}, {"submitonchange", 2}}},
        {"textarea", {{"riferimento", ref("v", "n")}, {"maschera", "m"}, {"boolean1", true}}},
        {"image", {{"scelte_possibili", "logo.png"}, {"caption", "Logo"}, {"extra1", "20"}, {"extra3", "21"},
                   {"extra2", "msg"}}},
        {"htmlarea", {{"extra1", "9"}, {"vocecss", "h"}}},
        {"treeview", {{"extra1", "25"}, {"scelte_possibili", "2"}, {"riferimento", ref("v", "f")}}},
        {"imglist", {{"extra1", "3"}, {"extra2", "del"}, {"exp1", 40}, {"exp2", 50}, {"riferimento", ref("v", "f")}}},
        {"progress", {{"extra1", "8"}, {"azione", "start"}, {"extra2", "end"}}},
        {"document", {{"extra1", "11"}}},
        {"table", {{"exp1", 28}, {"riferimento", vref("orders")}, {"css1", "g1"}, {"css9", "g9"},
                   {"Norecordmessage", "none"}, {"GridOptions", "1,1,1,0,1,1,0,0"}, {"PinCols", 2},
                   {"vocecss", "kept"}}},
        {"navigator", {{"extra1", "vertical"}, {"riferimento", vref("orders")}, {"css15", "n15"},
                       {"NavigationBlockVisible", 30}, {"InsertVisible", 9999}, {"SelectConfirmMessage", "S?"}}},
        {"multipage", {{"extra1", "Page1\r\nPage2"}, {"extra2", "1"}, {"css4", "off"}, {"scelte_possibili", "L"},
                       {"riferimento", ref("v", "f")}}},
        {"groupbox", {{"abilitato", 8}, {"caption", "Group"}}},
        {"separator", {{"caption", "vertical"}, {"vocecss", "s"}}},
    };
    // The controls go straight onto the form with no parent, so the whole list shares one
    // container.
    int n = 0;
    for (const Case &c : cases)
        m.addControl("f", QStringLiteral("c%1").arg(n++), QLatin1String(c.type), QString(), c.cells);

    DesignDocument doc;
    doc.load(*m.dm, area());
    EXPECT_TRUE(doc.warnings.isEmpty()) << doc.warnings.join('\n').toStdString();
    const FormDesign &f = *doc.form("f");
    // Stops here if a row was dropped, before the lookups below dereference a null pointer.
    ASSERT_EQ(f.allControls().size(), std::size(cases));

    // Properties as the classes hold them.
    const ControlNode *label = f.find("c0");
    // The one caption cell is readable under both property names.
    EXPECT_EQ(label->textProperty("q7Label"), QStringLiteral("Hello"));
    EXPECT_EQ(label->textProperty("Text"), QStringLiteral("Hello"));
    // Letters and words in cells become enum values: H is HorizontalExpand here, and Href and F5
    // on the button below become a ButtonStyle and a Shortcut.
    EXPECT_EQ(label->intProperty("Expand"), int(Expand::HorizontalExpand));
    const ControlNode *edit = f.find("C1");   // lookups ignore case
    EXPECT_EQ(edit->textProperty("View"), QStringLiteral("v"));
    EXPECT_EQ(edit->textProperty("Field"), QStringLiteral("f"));
    // The password flag is stored in the general column boolean1.
    EXPECT_TRUE(edit->property("Password").toBool());
    EXPECT_EQ(f.find("c3")->intProperty("Format"), int(ButtonStyle::Href));
    EXPECT_EQ(f.find("c3")->intProperty("Shortcut"), int(Shortcut::F5));
    EXPECT_EQ(f.find("c3")->textProperty("Text"), QStringLiteral("Go"));
    // extra1 holds the text 5 and is read as a number. The same column means something else for
    // other types, such as the button's style or the multipage's page names.
    EXPECT_EQ(f.find("c4")->intProperty("Rows"), 5);
    EXPECT_EQ(f.find("c6")->textProperty("CtrlType"), QStringLiteral("Textarea"));
    EXPECT_EQ(f.find("c5")->textProperty("CtrlType"), QStringLiteral("Checkbox"));
    // For a tree, scelte_possibili holds the activation as a number, and 2 is Leaves.
    EXPECT_EQ(f.find("c9")->intProperty("Activation"), int(Activation::Leaves));
    EXPECT_EQ(f.find("c13")->textProperty("View"), QStringLiteral("orders"));
    EXPECT_TRUE(f.find("c14")->property("Kind").toBool());
    // Page names are split at CR LF, so two names give two tabs. extra2 picks the second of them,
    // since the index starts at 0, and L puts the tabs on the left.
    EXPECT_EQ(f.find("c15")->property("Tabs").toStringList(), (QStringList{"Page1", "Page2"}));
    EXPECT_EQ(f.find("c15")->intProperty("TabIndex"), 1);
    EXPECT_EQ(f.find("c15")->intProperty("TabPosition"), int(TabPosition::Left));
    EXPECT_EQ(f.find("c16")->textProperty("Text"), QStringLiteral("Group"));
    EXPECT_TRUE(f.find("c17")->property("Vertical").toBool());

    // Saved unchanged, each row gives back its cells but the taborder, which
    // the tab order rule numbers per container.
    const std::vector<QVariantList> loaded = tableRows(m.controls());
    // Looked up by name so the loop can skip this one column, wherever it stands in the table.
    const int tab = m.controls().columnIndex("taborder");
    for (const QVariantList &in : loaded) {
        const QString name = cell(m.controls(), in, "nomecontrollo").toString();
        SCOPED_TRACE(name.toStdString());
        const QVariantList out = savedRow(doc, m.controls(), "f", name);
        ASSERT_FALSE(out.isEmpty());
        for (int c = 0; c < in.size(); ++c) {
            if (c == tab)
                continue;
            // Cells are compared as text, so a null equals an empty string and the number 4 equals
            // the text 4. Columns that a type does not use are compared as well, so their contents
            // have to survive.
            EXPECT_EQ(out[c].toString(), in[c].toString()) << m.controls().column(c).name.toStdString();
        }
    }
    // Changed properties are written from their values.
    FormDesign &ef = *doc.form("f");
    // Standard is written out as a word, while a shortcut of None leaves its cell empty.
    ef.setProperty(ef.find("c3"), "Format", int(ButtonStyle::Standard));
    ef.setProperty(ef.find("c3"), "Shortcut", int(Shortcut::None));
    ef.setProperty(ef.find("c4"), "Rows", 9);
    // The list is joined with CR LF again, with none after the last name.
    ef.setProperty(ef.find("c15"), "Tabs", QStringList{"A", "B", "C"});
    EXPECT_EQ(cell(m.controls(), savedRow(doc, m.controls(), "f", "c3"), "extra1").toString(), QStringLiteral("Standard"));
    EXPECT_EQ(cell(m.controls(), savedRow(doc, m.controls(), "f", "c3"), "extra2").toString(), QString());
    EXPECT_EQ(cell(m.controls(), savedRow(doc, m.controls(), "f", "c4"), "extra1").toString(), QStringLiteral("9"));
    EXPECT_EQ(cell(m.controls(), savedRow(doc, m.controls(), "f", "c15"), "extra1").toString(),
              QStringLiteral("A\r\nB\r\nC"));
}

// Covers cells that are not given back as stored but worked out anew on writing, next to cells of
// the same rows that have to stay.
TEST(DesignRows, RecomputedCells)
{
    ModelRepo m;
    m.addForm("f");
    m.addControl("f", "ed", "edit", {}, {{"riferimento", ""}});
    // This reference has the field marker but no view marker. No caption is stored, so the caption
    // checked below can only come from the reference.
    m.addControl("f", "ag", "agente", {}, {{"riferimento", QString(S + "oper_ref")}, {"abilitato", 4}, {"azione", "act"},
                                           {"vocecss", "ag"}});
    m.addControl("f", "fb", "flowbox", {}, {{"extra1", "A\r\nB"}, {"extra2", "0"}});
    m.addControl("f", "fr", "frame", "fb", {{"parent_info", "0"}, {"top", 0}, {"left", 0}});
    DesignDocument doc;
    doc.load(*m.dm, area());
    const Table &t = m.controls();
    // An empty binding is written with its two markers.
    EXPECT_EQ(cell(t, savedRow(doc, t, "f", "ed"), "riferimento").toString(), R + S);
    // The agente's text is its reference; enabled state, action and class stay.
    const QVariantList ag = savedRow(doc, t, "f", "ag");
    EXPECT_EQ(cell(t, ag, "caption").toString(), S + "oper_ref");
    EXPECT_EQ(cell(t, ag, "riferimento").toString(), S + "oper_ref");
    EXPECT_EQ(cell(t, ag, "abilitato").toInt(), 4);
    EXPECT_EQ(cell(t, ag, "azione").toString(), QStringLiteral("act"));
    EXPECT_EQ(cell(t, ag, "vocecss").toString(), QStringLiteral("ag"));
    // A flowbox frame sits at 22, 2.
    const QVariantList fr = savedRow(doc, t, "f", "fr");
    // The frame was stored at 0, 0, so its position is set by the flowbox and the stored one is
    // overwritten.
    EXPECT_EQ(cell(t, fr, "top").toInt(), 22);
    EXPECT_EQ(cell(t, fr, "left").toInt(), 2);
    EXPECT_EQ(cell(t, fr, "parent_info").toString(), QStringLiteral("0"));
}

// Labels and windowed controls are kept in two groups with separate numbering. The test follows
// both through load, reordering, page changes and two saves.
TEST(DesignTree, TabOrderChildOrderAndPages)
{
    ModelRepo m;
    m.addForm("f");
    // Windowed and non-windowed children of the stage, in stored order.
    m.addControl("f", "ed1", "edit", {}, {{"taborder", 5}});
    m.addControl("f", "l1", "label", {}, {{"taborder", 6}});
    m.addControl("f", "ed2", "edit", {}, {{"taborder", 7}});
    m.addControl("f", "l2", "label", {}, {{"taborder", 8}});
    m.addControl("f", "l3", "label", {}, {{"taborder", 9}});
    m.addControl("f", "mp", "multipage", {}, {{"taborder", 10}, {"extra1", "P0\r\nP1"}, {"extra2", "0"}});
    m.addControl("f", "on0", "edit", "mp", {{"parent_info", "0"}});
    m.addControl("f", "on1", "label", "mp", {{"parent_info", "1"}});
    m.addControl("f", "every", "button", "mp", {{"parent_info", ""}});
    // The map is added before the image that is its parent, so finding the parent must not depend
    // on the order of adding.
    m.addControl("f", "map", "map", "img");
    m.addControl("f", "img", "image", {}, {{"taborder", 2}});
    m.addControl("f", "prog", "progress", {}, {{"taborder", 44}});
    DesignDocument doc;
    doc.load(*m.dm, area());
    EXPECT_TRUE(doc.warnings.isEmpty()) << doc.warnings.join('\n').toStdString();
    FormDesign &f = *doc.form("f");

    // Child order: labels first, then the windowed ones, each in creation order.
    QStringList order;
    // By stored taborder the controls come as img 2, ed1 5, l1 6, ed2 7, l2 8, l3 9, mp 10, prog
    // 44. Taking the labels out to the front and keeping the order within both groups gives the
    // list below.
    for (const ControlNode *c : f.stage()->children)
        order << c->name;
    EXPECT_EQ(order, (QStringList{"l1", "l2", "l3", "img", "ed1", "ed2", "mp", "prog"}));
    const Table &t = m.controls();
    // Labels are numbered upwards from -10000 by their place in the group: l1 gets -10000, l2
    // -9999 and l3 -9998. This keeps them below the windowed controls, which count from 0.
    EXPECT_EQ(cell(t, savedRow(doc, t, "f", "l3"), "taborder").toInt(), -9998);
    EXPECT_EQ(cell(t, savedRow(doc, t, "f", "l1"), "taborder").toInt(), -10000);
    // prog saves 0 instead of its stored 44, although img holds position 0, so this number is not
    // its place in the tab order.
    EXPECT_EQ(cell(t, savedRow(doc, t, "f", "prog"), "taborder").toInt(), 0);
    // Numbering starts again in each container: the map is the first in img and gets -10000, just
    // like l1 on the stage.
    EXPECT_EQ(cell(t, savedRow(doc, t, "f", "map"), "taborder").toInt(), -10000);
    // A map area's parent is its image.
    EXPECT_EQ(cell(t, savedRow(doc, t, "f", "map"), "parent").toString(), QStringLiteral("img"));
    // Tab order: stored positions inserted per container, past the end appends.
    EXPECT_EQ(f.find("img")->tabOrder(), 0);
    EXPECT_EQ(cell(t, savedRow(doc, t, "f", "ed1"), "taborder").toInt(), 1);
    // Rows load in index order: the child without a page sorts first.
    EXPECT_EQ(cell(t, savedRow(doc, t, "f", "every"), "taborder").toInt(), 0);
    // Inside mp the count starts at 0 again, so every and on0 get 0 and 1, whatever the numbers on
    // the stage.
    EXPECT_EQ(cell(t, savedRow(doc, t, "f", "on0"), "taborder").toInt(), 1);
    FormDesign::setTabOrder(f.find("mp"), 0);
    EXPECT_EQ(f.find("mp")->tabOrder(), 0);
    // A position past the end is held to the last place, so 99 is allowed and leaves no gap.
    FormDesign::setTabOrder(f.find("mp"), 99);
    EXPECT_EQ(f.find("mp")->tabOrder(), int(f.stage()->tabList.size()) - 1);

    // Raise and lower move within the control's own group.
    FormDesign::lower(f.find("ed2"));
    FormDesign::raise(f.find("l1"));
    order.clear();
    for (const ControlNode *c : f.stage()->children)
        order << c->name;
    EXPECT_EQ(order, (QStringList{"l2", "l3", "l1", "ed2", "img", "ed1", "mp", "prog"}));

    // Pages: page 0 shown, page 1 hidden, a child without a page on every page.
    EXPECT_TRUE(f.find("on0")->shownOnPage());
    EXPECT_FALSE(f.find("on1")->shownOnPage());
    EXPECT_TRUE(f.find("every")->shownOnPage());
    // Setting the property is enough to switch pages; what shownOnPage answers follows at once,
    // without a reload.
    f.setProperty(f.find("mp"), "TabIndex", 1);
    EXPECT_FALSE(f.find("on0")->shownOnPage());
    EXPECT_TRUE(f.find("on1")->shownOnPage());
    EXPECT_TRUE(f.find("every")->shownOnPage());

    // A second visit of the saved rows numbers the same way.
    ASSERT_TRUE(doc.save(*m.dm).saved);
    const auto first = tableRows(m.controls());
    DesignDocument again;
    again.load(*m.dm, area());
    ASSERT_TRUE(again.save(*m.dm).saved);
    EXPECT_EQ(tableRows(m.controls()), first);
}

// Rows the designer cannot place or understand must cost nothing: they are named in the warnings,
// and a save writes them back with their cells intact.
TEST(DesignRows, BadRowsLoadInOneWarningAndSaveBackUnchanged)
{
    ModelRepo m;
    m.addForm("f");
    m.addControl("f", "ok", "edit", {});
    m.addControl("f", "orphan", "edit", "nowhere");
    // The two group boxes name each other as parent, so neither hangs from the stage. self is the
    // shortest form of the same cycle.
    m.addControl("f", "cyc_a", "groupbox", "cyc_b");
    m.addControl("f", "cyc_b", "groupbox", "cyc_a");
    m.addControl("f", "self", "groupbox", "self");
    m.addControl("f", "combo", "combobox", {}, {{"extra1", "1"}, {"scelte_possibili", "x"}});
    m.addControl("f", "slide", "slider", {});
    // lots is no number, so this row gets a warning. True in the next row is accepted without one.
    m.addControl("f", "rows_bad", "listbox", {}, {{"extra1", "lots"}});
    m.addControl("f", "rows_true", "listbox", {}, {{"extra1", "True"}});
    m.addControl("f", "twice", "label", {}, {{"caption", "first"}});
    // Names in a form clash without regard to case, so the second label is the one warned about.
    // Its row must still survive the save.
    m.addControl("f", "TWICE", "label", {}, {{"caption", "second"}});
    // The same name in another form and a control named like a form are fine.
    m.addForm("g");
    m.addControl("g", "ok", "edit", {});
    m.addControl("g", "f", "label", {});
    const auto before = tableRows(m.controls());

    DesignDocument doc;
    doc.load(*m.dm, area());
    const QString w = doc.warnings.join('\n');
    // cyc_ matches either row of the cycle, so the check does not depend on which of the two the
    // warning names.
    for (const char *name : {"orphan", "cyc_", "self", "combo", "slide", "rows_bad", "TWICE"})
        EXPECT_TRUE(w.contains(QLatin1String(name))) << name << "\n" << w.toStdString();
    EXPECT_FALSE(w.contains("rows_true")) << w.toStdString();
    EXPECT_FALSE(w.contains("Form g")) << w.toStdString();
    // The property falls back to 0, yet the comparison below requires the saved extra1 to be the
    // stored text, so the fallback is not written over it.
    EXPECT_EQ(doc.form("f")->find("rows_bad")->intProperty("Rows"), 0);
    EXPECT_EQ(doc.form("f")->find("combo")->kind, Kind::Placeholder);
    // Placeholders in their own container are numbered with the others.
    EXPECT_EQ(doc.form("f")->find("combo")->tabOrder(), 1);

    ASSERT_TRUE(doc.save(*m.dm).saved);
    const auto after = tableRows(m.controls());
    // No row may be dropped or doubled. This count also catches added rows, which the loop over
    // the old rows would not notice.
    ASSERT_EQ(after.size(), before.size());
    // Rows shown normally get their taborder and binding markers recomputed.
    const int tab = m.controls().columnIndex("taborder");
    const int rif = m.controls().columnIndex("riferimento");
    for (const QVariantList &in : before) {
        const QString form = cell(m.controls(), in, "nomeform").toString();
        const QString name = cell(m.controls(), in, "nomecontrollo").toString();
        const QString caption = cell(m.controls(), in, "caption").toString();
        SCOPED_TRACE(QString(form + " " + name).toStdString());
        // Looks the row up by its content, so the check does not depend on the order in which the
        // save writes. The compare heeds case, which keeps twice and TWICE apart.
        auto it = std::find_if(after.begin(), after.end(), [&](const QVariantList &r) {
            return cell(m.controls(), r, "nomeform").toString() == form &&
                   cell(m.controls(), r, "nomecontrollo").toString() == name &&
                   cell(m.controls(), r, "caption").toString() == caption;
        });
        ASSERT_NE(it, after.end());
        for (int c = 0; c < in.size(); ++c) {
            // Rows left out of the tree must match in all columns, taborder and riferimento
            // included. For the others these two columns are skipped because the save works them
            // out anew.
            if ((c != tab && c != rif) || name == "orphan" || name.startsWith("cyc") || name == "self" || name == "TWICE") {
                EXPECT_EQ((*it)[c].toString(), in[c].toString()) << m.controls().column(c).name.toStdString();
            }
        }
    }
}

// Follows one save that succeeds, with its recomputed, dropped and untouched rows, then one that
// fails and must leave both tables and the modified flag alone.
TEST(DesignSave, CasesOfASave)
{
    ModelRepo m;
    m.addForm("f");
    m.addForm("off", {}, false);
    // A label that is written anew would be numbered from -10000, so the 77 surviving shows that
    // the row was left alone.
    m.addControl("off", "untouched", "label", {}, {{"taborder", 77}, {"top", 3}});
    m.addControl("f", "grid", "table", {}, {{"riferimento", vref("v")}, {"larghezza", 100}});
    // The stored column number is deliberately off. The save has to derive it from the columns in
    // the grid and not keep the 09.
    m.addControl("f", "col1", "edit", "grid", {{"left", 0}, {"larghezza", 80}, {"parent_info", "\"09\""}});
    m.addControl("f", "col2", "label", "grid", {{"left", 80}, {"larghezza", 200}});
    m.addControl("f", "nav", "navigator", "grid", {{"parent_info", "junk"}});
    m.addControl("f", "fb", "flowbox", {}, {{"extra1", "A\r\nB"}});
    m.addControl("f", "fr0", "frame", "fb", {{"parent_info", "0"}});
    m.addControl("f", "fr1", "frame", "fb", {{"parent_info", "1"}});
    // The flowbox has the two pages A and B, numbered 0 and 1, so page 2 does not exist. The edit
    // inside this frame shows what happens to its subtree.
    m.addControl("f", "fr2", "frame", "fb", {{"parent_info", "2"}});
    m.addControl("f", "in_fr2", "edit", "fr2");
    const auto offBefore = tableRows(m.controls());

    DesignDocument doc;
    doc.load(*m.dm, area());
    FormDesign &f = *doc.form("f");
    // The scroll offset belongs to the view only. col2 must still be written with its left of 80,
    // not with one shifted by 60.
    f.find("grid")->scrollX = 60;   // scrolled right: saved unscrolled
    f.frame.left += 7;
    const DesignSaveResult r = doc.save(*m.dm);
    ASSERT_TRUE(r.saved) << r.error.toStdString();
    EXPECT_TRUE(m.dm->program_modified);
    const Table &t = m.controls();
    const QString SEC(QChar(0xA7));
    // The columns are numbered from left to right: col1 at 0 has 01 in all three parts, while col2
    // at 80 keeps 01 in the first part and has 02 in the other two.
    EXPECT_EQ(cell(t, savedRow(doc, t, "f", "col1"), "parent_info").toString(),
              "\"01\"" + SEC + "\"01\"" + SEC + "\"01\"");
    EXPECT_EQ(cell(t, savedRow(doc, t, "f", "col2"), "left").toInt(), 80);
    EXPECT_EQ(cell(t, savedRow(doc, t, "f", "col2"), "parent_info").toString(),
              "\"01\"" + SEC + "\"02\"" + SEC + "\"02\"");
    // A navigator in a grid is no column, so it gets no numbers and its stored text is cleared.
    EXPECT_EQ(cell(t, savedRow(doc, t, "f", "nav"), "parent_info").toString(), QString());
    // The frame past the flowbox's two pages is dropped with its child.
    EXPECT_TRUE(savedRow(doc, t, "f", "fr2").isEmpty());
    EXPECT_TRUE(savedRow(doc, t, "f", "in_fr2").isEmpty());
    EXPECT_FALSE(savedRow(doc, t, "f", "fr1").isEmpty());
    // The unticked form keeps its rows; the saved form's left moved by 7.
    for (const QVariantList &r0 : offBefore)
        if (cell(t, r0, "nomeform").toString() == "off") {
            // Searches for the whole old row, so a change in any of its cells counts as a miss.
            const auto now = tableRows(t);
            EXPECT_NE(std::find(now.begin(), now.end(), r0), now.end());
        }
    for (const QVariantList &r : tableRows(m.forms()))
        if (cell(m.forms(), r, "nomeform").toString() == "f") {
            // The stored left of 10 plus the move of 7. The offset added for drawing is taken off
            // again on saving.
            EXPECT_EQ(cell(m.forms(), r, "left").toInt(), 17);
        }

    // A value over its column width stops the save and changes nothing.
    const auto formsBefore = tableRows(m.forms());
    const auto ctrlBefore = tableRows(m.controls());
    // The save above has set the flag. It is cleared here so that the check at the end can tell
    // whether the failing save set it again.
    m.dm->program_modified = false;
    // q7Label is written to the caption column, which cannot hold 201 characters.
    f.setProperty(f.find("col2"), "q7Label", QString(201, QLatin1Char('x')));
    // The form itself is changed as well. If forms were written before the controls are checked,
    // the move would show up in the forms table despite the failure.
    f.frame.left += 50;
    const DesignSaveResult bad = doc.save(*m.dm);
    EXPECT_FALSE(bad.saved);
    // The message has to lead the user to the cell, so it names the control and the column along
    // with the form.
    EXPECT_TRUE(bad.error.contains("f") && bad.error.contains("col2") && bad.error.contains("caption"))
        << bad.error.toStdString();
    EXPECT_EQ(tableRows(m.forms()), formsBefore);
    EXPECT_EQ(tableRows(m.controls()), ctrlBefore);
    EXPECT_FALSE(m.dm->program_modified);
}

TEST(DesignTree, NewControlsAndNames)
{
    ModelRepo m;
    m.addForm("f");
    m.addForm("g");
    m.addControl("g", "btn_ok", "button", {});
    DesignDocument doc;
    doc.load(*m.dm, area());
    FormDesign &f = *doc.form("f");
    // The clash is with a button in the other form and in other case. The asked spelling is kept,
    // and a number is added behind it.
    EXPECT_EQ(doc.uniqueControlName("BTN_OK"), QStringLiteral("BTN_OK1"));
    // The space and the exclamation mark each become an underscore, so the length stays the same.
    EXPECT_EQ(doc.uniqueControlName("my field!"), QStringLiteral("my_field_"));
    EXPECT_EQ(doc.uniqueControlName(QString(50, 'a')).size(), 40);
    ControlNode *img = f.addControl(Kind::Image, nullptr, "img", 0, 0, 10, 10);
    // The picture setter sizes an image to its picture; a missing file keeps
    // the previous picture's size.
    f.pictureSizer = [](const QString &file) { return file.endsWith("logo.png") ? QSize(64, 32) : QSize(); };
    f.setProperty(img, "ImageFile", "logo.png");
    EXPECT_EQ(img->width, 64);
    EXPECT_EQ(img->height, 32);
    // Shrinks the image by hand first. The next setter then brings back 64, so it is the last
    // picture's size that is remembered and not the current size of the control.
    f.setGeometry(img, 0, 0, 5, 5);
    f.setProperty(img, "ImageFile", "missing.png");
    EXPECT_EQ(img->width, 64);
    ControlNode *ta = f.addControl(Kind::TextArea, nullptr, "ta", 0, 0, 10, 10);
    // A new text area has no CtrlType yet. Setting Abilitato fills it in, even with the value 0,
    // so the order of the two checks matters.
    EXPECT_EQ(ta->textProperty("CtrlType"), QString());
    f.setProperty(ta, "Abilitato", 0);
    EXPECT_EQ(ta->textProperty("CtrlType"), QStringLiteral("Textarea"));
    ASSERT_TRUE(doc.save(*m.dm).saved);
    // Without this flag the test would pass if the save wrote no row for ta, since the checks in
    // the loop would not run.
    bool found = false;
    for (const QVariantList &r : tableRows(m.controls()))
        if (cell(m.controls(), r, "nomecontrollo").toString() == "ta") {
            found = true;
            EXPECT_EQ(cell(m.controls(), r, "tipo").toString(), QStringLiteral("textarea"));
            EXPECT_EQ(cell(m.controls(), r, "riferimento").toString(), QString(R + S));
        }
    EXPECT_TRUE(found);
}

// Child positions are stored relative to the parent but drawn absolute. A form whose parent cannot
// be used has to be placed like a top form, without its stored parentform being lost.
TEST(DesignForms, ParentFormsThatAreNoFormOrACycleMakeTopForms)
{
    ModelRepo m;
    m.addForm("top", {{"left", 10}, {"top", 10}});
    m.addForm("child", {{"parentform", "top"}, {"left", 20}, {"top", 30}});
    m.addForm("lost", {{"parentform", "nowhere"}, {"left", 5}});
    // a and b name each other as parent, so following the chain would not end. Both are treated as
    // top forms.
    m.addForm("a", {{"parentform", "b"}, {"left", 7}});
    m.addForm("b", {{"parentform", "a"}, {"left", 8}});
    DesignDocument doc;
    doc.load(*m.dm, area());
    const QString w = doc.warnings.join('\n');
    EXPECT_TRUE(w.contains("Form lost")) << w.toStdString();
    EXPECT_TRUE(w.contains("Form a") && w.contains("Form b")) << w.toStdString();
    EXPECT_FALSE(w.contains("Form child")) << w.toStdString();
    // The child sits on its parent's frame; the others are placed as top forms.
    EXPECT_EQ(doc.form("child")->frame.left, doc.form("top")->frame.left + 20);
    EXPECT_EQ(doc.form("child")->frame.top, doc.form("top")->frame.top + 30);
    // The stored left plus the 230 from the area. a and b go the same way, while child gets the
    // offset just once, through its parent.
    EXPECT_EQ(doc.form("lost")->frame.left, 5 + 230);
    EXPECT_EQ(doc.form("a")->frame.left, 7 + 230);
    // Saved unmoved, every stored value comes back.
    const auto before = tableRows(m.forms());
    // The fallback placement is undone on writing: lost goes back to a left of 5, and its
    // parentform stays nowhere. Loading and saving alone does not repair or alter such rows.
    ASSERT_TRUE(doc.save(*m.dm).saved);
    EXPECT_EQ(tableRows(m.forms()), before);
    // Saving after the parent moved keeps the child where it is drawn.
    doc.form("top")->frame.left += 40;
    // Moving the parent's frame does not move the child's, so both are moved here. Their distance
    // stays 20, and that distance is what the save stores.
    doc.form("child")->frame.left += 40;
    ASSERT_TRUE(doc.save(*m.dm).saved);
    for (const QVariantList &r : tableRows(m.forms()))
        if (cell(m.forms(), r, "nomeform").toString() == "child") {
            EXPECT_EQ(cell(m.forms(), r, "left").toInt(), 20);
        }
}
