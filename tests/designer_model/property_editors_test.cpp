// The inspector's "..." editors without a window: the thirteen tests on the
// property name for every button property, each editor's preset, result and
// side effects answered by a scripted chooser and fake dialogs, the
// cancelled editors that keep their value, and the refusals (a picture
// outside the image folder, a list that cannot be written).
#include "designer_model/property_editors.h"

#include "designer_model/inspector_model.h"
#include "designer_model/new_control.h"

#include "fake_services.h"
#include "model_support.h"
#include "platform/prompter.h"
#include "repository/seams/scripted_chooser.h"

#include <gtest/gtest.h>

#include <map>

using namespace kv;
using namespace kv::design;
using namespace kvtest;

namespace {

QString lat(const char *s) { return QString::fromLatin1(s); }

// The property dialogs answered from queues (empty: Cancel), with the
// presets they were given.
struct FakeDialogs : FakeServices {
    // Two ways to script a Cancel: leave the queue empty or queue a nullopt. Answers are used up
    // in the order pushed, so a leftover one would be taken by the next dialog of that kind.
    std::deque<std::optional<QString>> columnAnswers, gridAnswers;
    std::deque<std::optional<CaptionAnswer>> captionAnswers;
    std::deque<std::optional<QStringList>> valueAnswers;
    std::deque<std::optional<int>> pageAnswers;
    std::deque<std::optional<ListItemsAnswer>> itemAnswers;
    // Plain strings, because chooseCss has no separate result for Cancel: it hands back the
    // current value instead.
    std::deque<QString> cssAnswers;
    // The whole request is kept because the call log records only the name listOfItems; tests read
    // the parsed pairs and the expression from here.
    ListItemsRequest lastItems;
    QStringList lastPages;
    bool lastAllowExpression = false;

    template <class T> static std::optional<T> next(std::deque<std::optional<T>> &q)
    {
        if (q.empty())
            return std::nullopt;
        // Copied before pop_front, which destroys the element. The queued optional is returned as
        // it is, so a queued nullopt and an empty queue look the same to the editor.
        auto v = q.front();
        q.pop_front();
        return v;
    }
    std::optional<QString> columnOptions(const QString &current, const QString &program) override
    {
        calls << QStringLiteral("columnOptions(%1,%2)").arg(current, program);
        return next(columnAnswers);
    }
    std::optional<QString> gridOptions(const QString &current) override
    {
        calls << QStringLiteral("gridOptions(%1)").arg(current);
        return next(gridAnswers);
    }
    std::optional<CaptionAnswer> defineCaption(const QString &caption, const QString &expression,
                                               bool allowExpression) override
    {
        lastAllowExpression = allowExpression;
        // The bool is written as 1 or 0, so a call with an empty caption, expression 4 and
        // expressions allowed reads "defineCaption(,4,1)".
        calls << QStringLiteral("defineCaption(%1,%2,%3)").arg(caption, expression).arg(allowExpression);
        return next(captionAnswers);
    }
    std::optional<QStringList> listOfValues(const QStringList &lines, const QString &caption) override
    {
        // The lines are joined with "|" to keep each call a single comparable string.
        calls << QStringLiteral("listOfValues(%1,%2)").arg(lines.join(lat("|")), caption);
        return next(valueAnswers);
    }
    std::optional<int> tabsheetSelection(const QStringList &pages, int selected) override
    {
        lastPages = pages;
        calls << QStringLiteral("tabsheetSelection(%1,%2)").arg(pages.join(lat("|"))).arg(selected);
        return next(pageAnswers);
    }
    std::optional<ListItemsAnswer> listOfItems(const ListItemsRequest &r) override
    {
        lastItems = r;
        calls << QStringLiteral("listOfItems");
        return next(itemAnswers);
    }
    QString chooseCss(const QString &current) override
    {
        calls << QStringLiteral("chooseCss(%1)").arg(current);
        if (cssAnswers.empty())
            return current;
        const QString v = cssAnswers.front();
        cssAnswers.pop_front();
        return v;
    }
};

struct Editors {
    ModelRepo m;
    DesignDocument doc;
    // Points into doc and stays null until the constructor has loaded the form; the document keeps
    // ownership.
    FormDesign *f = nullptr;
    ScriptedChooser chooser;
    FakeDialogs dialogs;
    ScriptedPrompter prompter;
    // Built from prompter, so it must be declared after it; it is then also destroyed first.
    // Messages raised by the editors are read back through prompter.lastText().
    PrompterScope scope{prompter};
    // Holds raw pointers to the other members and a callback that captures this, so an Editors
    // object must stay where it was built and not be copied or moved.
    PropertyEditorContext ctx;
    QStringList added;

    Editors()
    {
        // The form has to exist in the repository before load, and f can be looked up only after
        // it; ctx.form is filled from f further down.
        m.addForm("f");
        doc.load(*m.dm, {1254, 768, 230});
        f = doc.form("f");
        ctx.program = "p";
        ctx.homeDir = "/home/proj/";
        ctx.chooser = &chooser;
        ctx.services = &dialogs;
        ctx.form = f;
        ctx.document = &doc;
        // Called for controls an editor creates by itself, such as the panels of new pages.
        // Controls made with add() below go straight to the form and do not show up in this list.
        ctx.added = [this](ControlNode *n) { added << n->name; };
    }
    ControlNode *add(Kind k, const char *name, ControlNode *in = nullptr)
    {
        // Without a parent the control goes on the stage. The rectangle is the same for every
        // control, as these tests do not look at positions.
        return f->addControl(k, in ? in : f->stage(), lat(name), 10, 10, 100, 50);
    }
    QString press(ControlNode *n, const char *property, const QString &value)
    {
        // Presses the "..." button with exactly one control selected. The value is the text the
        // inspector would show and is passed in by the test, not read from the control, so it may
        // differ from the stored property. The result is the new text, or the same value when the
        // editor keeps it.
        return DsnInspector1BtnClick(ctx, {n}, lat(property), value);
    }
};

} // namespace

TEST(PropertyEditors, DispatchOfEveryButtonProperty)
{
    using E = PropertyEditor;
    const std::map<QString, E> expected = {
        {"q7Label", E::Caption}, {"Text", E::None}, {"Nodes", E::Expression}, {"Items", E::None},
        {"ImgItems", E::Expression}, {"Value", E::Expression}, {"Visibile", E::Expression},
        {"Abilitato", E::Expression}, {"Options", E::GridOptions}, {"Picture", E::None},
        {"Azione", E::Action}, {"Delete", E::Action}, {"StartAct", E::Action}, {"EndAct", E::Action},
        {"Scelte", E::ListItems}, {"Rifagente", E::None}, {"Riftask", E::None}, {"Mask", E::Model},
        {"Parentinfo", E::ParentInfo}, {"File_name", E::Expression},
        {"File_name_rollover", E::Expression}, {"ImageFile", E::Picture}, {"Tabs", E::Tabs},
        {"TabIndex", E::TabIndex}, {"Submitonchange", E::Expression}, {"Html", E::Expression},
        {"Path", E::Expression}, {"Save_as", E::Expression}, {"NoRecordMessage", E::Caption},
        {"Vocecss", E::Css}, {"CssDiv", E::Css}, {"CssLabelOff", E::Css}, {"Field", E::Field},
        {"View", E::View}, {"Messaggio", E::Caption}, {"HideIndicator", E::Expression},
        {"ZoomAction", E::Action}, {"TooltipExp", E::Expression},
    };
    for (const auto &[name, editor] : expected) {
        // Having a button and having an editor are separate answers: "Text", "Items", "Picture",
        // "Rifagente" and "Riftask" pass this check and still give None below.
        EXPECT_TRUE(isButtonProperty(name)) << name.toStdString();
        EXPECT_EQ(propertyEditorFor(name), editor) << name.toStdString();
    }
    // The navigator's six groups of properties by their substrings.
    for (const char *group : {"Insert", "Post", "Delete", "Undo", "Detail", "Select"}) {
        // The ending decides, not the group: "Delete" alone is an action in the table above, yet
        // "DeleteVisible" opens the expression chooser and "DeleteConfirmMessage" the caption
        // dialog.
        const QString g = lat(group);
        EXPECT_EQ(propertyEditorFor(g + "Visible"), E::Expression) << group;
        EXPECT_EQ(propertyEditorFor(g + "Enable"), E::Expression) << group;
        EXPECT_EQ(propertyEditorFor(g + "Action"), E::Action) << group;
        EXPECT_EQ(propertyEditorFor(g + "ConfirmMessage"), E::Caption) << group;
        for (const char *suffix : {"Visible", "Enable", "Action", "ConfirmMessage"})
            EXPECT_TRUE(isButtonProperty(g + suffix)) << group << suffix;
    }
    // Names are compared exactly: no branch for a lower-case "field" or a
    // class name with "css" inside.
    EXPECT_EQ(propertyEditorFor("field"), E::None);
    EXPECT_EQ(propertyEditorFor("LineCss"), E::None);

    // A property without a branch keeps its value and opens nothing.
    Editors e;
    ControlNode *b = e.add(Kind::Button, "b");
    EXPECT_EQ(e.press(b, "Riftask", "keep"), "keep");
    EXPECT_EQ(e.press(b, "Text", "keep"), "keep");
    EXPECT_TRUE(e.chooser.calls.isEmpty());
    EXPECT_TRUE(e.dialogs.calls.isEmpty());
}

TEST(PropertyEditors, FieldOfAnEditInAGridBindsItToTheGridsView)
{
    Editors e;
    // Only the grid gets a view; the edit inside it has none, so the filter expected below can
    // come only from its parent.
    ControlNode *grid = e.add(Kind::Table, "grid");
    e.f->setProperty(grid, "View", lat("orders"));
    ControlNode *edit = e.add(Kind::Edit, "ed", grid);
    ControlNode *own = e.add(Kind::Edit, "own");
    e.f->setProperty(own, "View", lat("mine"));

    FieldChoice c = ScriptedChooser::field(QString(QChar(0x7F)) + "orders" + QChar(0x81) + "code");
    c.itemField = "code";
    e.chooser.fields.push_back(c);
    // The editor returns just the field name for the inspector's cell, but it also writes View and
    // Field on the control itself, as the checks below show.
    EXPECT_EQ(e.press(edit, "Field", "old"), "code");
    // The last argument is the view the Selector is filtered by, here the grid's "orders"; the
    // first is the value passed to press.
    EXPECT_EQ(e.chooser.calls.back(), "call_scelta_campoprg(old,0,0,1,1,orders)");
    EXPECT_EQ(edit->textProperty("View"), "orders");
    EXPECT_EQ(edit->textProperty("Field"), "code");
    EXPECT_EQ(bindingLine({edit->textProperty("View"), edit->textProperty("Field")}), "code(orders)");

    // Its own view filters first; a cancelled Selector keeps the value and
    // the binding.
    EXPECT_EQ(e.press(own, "Field", "f1"), "f1");
    EXPECT_EQ(e.chooser.calls.back(), "call_scelta_campoprg(f1,0,0,1,1,mine)");
    EXPECT_EQ(own->textProperty("View"), "mine");
    // Still empty although press returned "f1": on Cancel the passed text comes back and nothing
    // is written to the control.
    EXPECT_TRUE(own->textProperty("Field").isEmpty());

    // A program variable: the view is the pseudo-view.
    const QString var = lat("prg") + QChar(0xA7) + "_" + QChar(0xA7) + "var";
    e.chooser.fields.push_back(ScriptedChooser::field(QString(QChar(0x7F)) + var + QChar(0x81) + "total"));
    ControlNode *check = e.add(Kind::CheckBox, "chk");
    EXPECT_EQ(e.press(check, "Field", QString()), "total");
    // The view is stored in its raw form with the two 0xA7 characters, not as a display name such
    // as "(Local)".
    EXPECT_EQ(check->textProperty("View"), var);
}

TEST(PropertyEditors, ViewOfAGridReachesItsChildrenNotOfANavigatorInside)
{
    Editors e;
    ControlNode *grid = e.add(Kind::Table, "grid");
    ControlNode *nav = e.add(Kind::Navigator, "nav", grid);
    ControlNode *edit = e.add(Kind::Edit, "ed", grid);
    ControlNode *list = e.add(Kind::ListBox, "lb", grid);
    ControlNode *label = e.add(Kind::Label, "lab", grid);
    // Gives the navigator a view of its own, so that the refusal below can be seen to leave it
    // alone.
    e.f->setProperty(nav, "View", lat("old"));

    // A navigator in a grid: the message, nothing asked or changed.
    EXPECT_EQ(e.press(nav, "View", "old"), "old");
    EXPECT_EQ(e.prompter.lastText(), kViewFromGridMessage);
    // The refusal comes before the dialog: no view selection was opened at all.
    EXPECT_TRUE(e.dialogs.calls.isEmpty());
    EXPECT_EQ(nav->textProperty("View"), "old");

    e.dialogs.views.push_back({true, "customers"});
    EXPECT_EQ(e.press(grid, "View", "old"), "customers");
    // The second argument is 1 for the grid and 0 for the lone edit further down, the only
    // difference between the two requests.
    EXPECT_EQ(e.dialogs.calls.back(), "viewSelect(old,1)");
    // The navigator, which refused a direct change, does take the new view when it is set on its
    // grid.
    for (ControlNode *n : {grid, nav, edit, list})
        EXPECT_EQ(n->textProperty("View"), "customers") << n->name.toStdString();
    // The label must not get the key at all; checking for an empty view would not notice a key
    // added with an empty value.
    EXPECT_FALSE(label->props.contains("View"));

    // Another control lists views and view models; Cancel keeps the value.
    ControlNode *lone = e.add(Kind::Edit, "lone");
    EXPECT_EQ(e.press(lone, "View", "v"), "v");
    EXPECT_EQ(e.dialogs.calls.back(), "viewSelect(v,0)");
    EXPECT_EQ(grid->textProperty("View"), "customers");
}

TEST(PropertyEditors, PagesOfAFlowboxAndTheirSelection)
{
    Editors e;
    ControlNode *flow = e.add(Kind::Flowbox, "flow");
    e.f->setProperty(flow, "Tabs", QStringList{"one"});
    e.f->setProperty(flow, "TabIndex", 0);

    // Four lines with an empty third one: the empty line is dropped, leaving three pages and
    // therefore three panels.
    e.dialogs.valueAnswers.push_back(QStringList{"A", "B", "", "C"});
    EXPECT_EQ(e.press(flow, "Tabs", "one"), "A\r\nB\r\nC");
    EXPECT_EQ(e.dialogs.calls.back(), "listOfValues(one,List of values)");
    // The control keeps the pages as a list; the text joined with CR LF that press returned is
    // only the inspector's form of it.
    EXPECT_EQ(flow->property("Tabs").toStringList(), (QStringList{"A", "B", "C"}));
    // One panel frame per page, each told to the widget layer; page 0 shown.
    EXPECT_EQ(e.added, (QStringList{"flow_Panel0", "flow_Panel1", "flow_Panel2"}));
    // Stops the test if a panel is missing, since the lines below call methods on these pointers
    // without checking them.
    for (int p = 0; p < 3; ++p)
        ASSERT_NE(pageFrame(flow, p), nullptr) << p;
    EXPECT_EQ(flow->intProperty("TabIndex"), 0);
    // Visibility follows the parent's TabIndex: with 0 only the first panel counts as shown, and
    // after 2 is chosen below, panel 2 replaces it.
    EXPECT_TRUE(pageFrame(flow, 0)->shownOnPage());
    EXPECT_FALSE(pageFrame(flow, 2)->shownOnPage());

    // TabIndex: an empty value preselects 0; the chosen page is shown.
    e.dialogs.pageAnswers.push_back(2);
    EXPECT_EQ(e.press(flow, "TabIndex", QString()), "2");
    EXPECT_EQ(e.dialogs.calls.back(), "tabsheetSelection(A|B|C,0)");
    EXPECT_TRUE(pageFrame(flow, 2)->shownOnPage());
    EXPECT_FALSE(pageFrame(flow, 0)->shownOnPage());

    // Parentinfo of a page child: over the parent's pages; the parent shows
    // the chosen page, so the control stays in sight.
    ControlNode *frame1 = pageFrame(flow, 1);
    e.dialogs.pageAnswers.push_back(0);
    // The passed "1" is preselected in the dialog and the answer 0 comes back as the new value.
    // The flowbox was showing page 2, so the 0 checked below proves that the editor moved the
    // parent's TabIndex as well.
    EXPECT_EQ(e.press(frame1, "Parentinfo", "1"), "0");
    EXPECT_EQ(e.dialogs.calls.back(), "tabsheetSelection(A|B|C,1)");
    EXPECT_EQ(flow->intProperty("TabIndex"), 0);

    // Cancelled: nothing changes.
    EXPECT_EQ(e.press(flow, "Tabs", "A\r\nB\r\nC"), "A\r\nB\r\nC");
    // The page queue is empty by now, so this press and the one above are both cancelled; the page
    // count and the list of added panels must stay at 3.
    EXPECT_EQ(e.press(flow, "TabIndex", "0"), "0");
    EXPECT_EQ(flow->property("Tabs").toStringList().size(), 3);
    EXPECT_EQ(e.added.size(), 3);
}

TEST(PropertyEditors, ColumnOptionsListsGridOptionsAndCaptions)
{
    Editors e;
    ControlNode *grid = e.add(Kind::Table, "grid");
    ControlNode *col = e.add(Kind::Edit, "col", grid);
    const QString sec(QChar(0xA7));
    // Three quoted values separated by 0xA7; the scripted answer appends a fourth, "T", and the
    // text must come back unchanged.
    const QString opts = lat("\"01\"") + sec + "\"01\"" + sec + "\"01\"";
    e.dialogs.columnAnswers.push_back(opts + sec + "\"T\"");
    // The same property opens different dialogs depending on the parent: column options inside a
    // grid, page selection inside a flowbox. The program name from the context goes along as the
    // second argument.
    EXPECT_EQ(e.press(col, "Parentinfo", opts), opts + sec + "\"T\"");
    EXPECT_EQ(e.dialogs.calls.back(), "columnOptions(" + opts + ",p)");
    // Longer than parent_info holds: refused, never cut.
    e.dialogs.columnAnswers.push_back(QString(251, QLatin1Char('x')));
    // 251 characters is one more than the limit of 250 named in the message. The old value returns
    // whole instead of a shortened new one.
    EXPECT_EQ(e.press(col, "Parentinfo", opts), opts);
    EXPECT_TRUE(e.prompter.lastText().contains("250"));
    // A control on the stage has no column or page to choose.
    ControlNode *lone = e.add(Kind::Edit, "lone");
    // The count is compared, not the last call, because earlier presses in this test have already
    // filled the log.
    const qsizetype before = e.dialogs.calls.size();
    EXPECT_EQ(e.press(lone, "Parentinfo", "x"), "x");
    EXPECT_EQ(e.dialogs.calls.size(), before);

    // Grid options.
    e.dialogs.gridAnswers.push_back(lat("1,0,1,0,1,0,1,0"));
    // The value is either eight comma-separated flags or the word "Default", and each may replace
    // the other. The third press finds the queue empty and keeps its flags.
    EXPECT_EQ(e.press(grid, "Options", "Default"), "1,0,1,0,1,0,1,0");
    e.dialogs.gridAnswers.push_back(lat("Default"));
    EXPECT_EQ(e.press(grid, "Options", "1,0,1,0,1,0,1,0"), "Default");
    EXPECT_EQ(e.press(grid, "Options", "1,1,1,1,1,1,1,1"), "1,1,1,1,1,1,1,1");

    // List of Items: read from the value, built from the answer.
    ControlNode *lb = e.add(Kind::ListBox, "lb");
    ListItemsAnswer a;
    // An answer with a view is written as a q7_view2list call instead of literal pairs, and the
    // expression number 5 becomes the argument p_exp_5().
    a.view = "cust";
    a.keyField = "id";
    a.textField = "name";
    a.expression = "5";
    e.dialogs.itemAnswers.push_back(a);
    EXPECT_EQ(e.press(lb, "Scelte", "\"b\" => \"B\",\"a\" => \"A\""),
              "q7_view2list(\"cust\", \"id\", \"name\", p_exp_5())");
    // The pairs are parsed from the value passed to press and keep their written order, b before
    // a, rather than being sorted.
    EXPECT_EQ(e.dialogs.lastItems.pairs, (std::vector<ListPair>{{"b", "B"}, {"a", "A"}}));
    // A pair that cannot be written: the reason shown, the value kept.
    ListItemsAnswer bad;
    // The text x"y contains the quote that delimits each text in the written list, so the pair is
    // refused and the previous value stays.
    bad.pairs = {{"a", "x\"y"}};
    e.dialogs.itemAnswers.push_back(bad);
    EXPECT_EQ(e.press(lb, "Scelte", "[q7exp_3]"), "[q7exp_3]");
    // The number is taken out of "[q7exp_3]" before the dialog opens, so the refused press had
    // still been given the right preset.
    EXPECT_EQ(e.dialogs.lastItems.expression, "3");
    EXPECT_TRUE(e.prompter.lastText().contains("the text cannot hold")) << e.prompter.lastText().toStdString();

    // Define Caption: an expression reference presets the expression edit.
    ControlNode *nav = e.add(Kind::Navigator, "nav");
    e.dialogs.captionAnswers.push_back(CaptionAnswer{"Sure?", ""});
    // The answer has no expression, so its caption becomes the value and replaces the earlier
    // reference.
    EXPECT_EQ(e.press(nav, "InsertConfirmMessage", "[q7exp_4]"), "Sure?");
    EXPECT_EQ(e.dialogs.calls.back(), "defineCaption(,4,1)");
    // When both parts are filled in, the expression wins: "ignored" is dropped and 9 is wrapped as
    // "[q7exp_9]".
    e.dialogs.captionAnswers.push_back(CaptionAnswer{"ignored", "9"});
    EXPECT_EQ(e.press(nav, "InsertConfirmMessage", "Sure?"), "[q7exp_9]");
    EXPECT_EQ(e.dialogs.calls.back(), "defineCaption(Sure?,,1)");
    // "9 or" is not a plain number, so no reference is built from it; the caption "x" is not used
    // as a fallback either and the old text stays.
    e.dialogs.captionAnswers.push_back(CaptionAnswer{"x", "9 or"});
    EXPECT_EQ(e.press(nav, "InsertConfirmMessage", "Sure?"), "Sure?");
    // NoRecordMessage is plain text: no expression edit, no reference.
    ControlNode *g2 = e.add(Kind::Table, "g2");
    e.dialogs.captionAnswers.push_back(CaptionAnswer{"Nothing", "9"});
    // Since expressions are not allowed here, "[q7exp_2]" is handed over as ordinary caption text
    // and the 9 in the answer is ignored.
    EXPECT_EQ(e.press(g2, "NoRecordMessage", "[q7exp_2]"), "Nothing");
    EXPECT_EQ(e.dialogs.calls.back(), "defineCaption([q7exp_2],,0)");

    // CSS and Mask go to their choosers with the value.
    e.dialogs.cssAnswers.push_back("red");
    // Unlike the caption dialog, the CSS chooser gets the reference as it stands, brackets
    // included.
    EXPECT_EQ(e.press(grid, "CssDiv", "[q7exp_3]"), "red");
    EXPECT_EQ(e.dialogs.calls.back(), "chooseCss([q7exp_3])");
    e.chooser.models.push_back("money");
    EXPECT_EQ(e.press(col, "Mask", "int"), "money");
    EXPECT_EQ(e.chooser.calls.back(), "call_scelta_modello_exp(int)");
}

TEST(PropertyEditors, ExpressionsActionsAndCancelledChoosersKeepTheValue)
{
    Editors e;
    ControlNode *nav = e.add(Kind::Navigator, "nav");
    // One answer for each of the two presses below: 7 is returned as the text "7", while 0 counts
    // as no choice and leaves the value as it was.
    e.chooser.expressions = {7, 0};
    EXPECT_EQ(e.press(nav, "InsertVisible", "3"), "7");
    EXPECT_EQ(e.chooser.calls.back(), "call_scelta_exp(3)");
    EXPECT_EQ(e.press(nav, "InsertEnable", QString()), QString());
    // An empty value is passed to the chooser as expression 0.
    EXPECT_EQ(e.chooser.calls.back(), "call_scelta_exp(0)");

    // The action chooser: its five inputs; Cancel keeps the action, OK with
    // no action selected empties it.
    EXPECT_EQ(e.press(nav, "InsertAction", "v_insert"), "v_insert");
    EXPECT_EQ(e.chooser.calls.back(), "call_scelta_azione(v_insert,,,0,0)");
    ActionChoice none;
    // An accepted dialog with an empty action is not a Cancel: ok is what tells them apart, so
    // this press clears the value while the one above kept it.
    none.ok = true;
    e.chooser.actions.push_back(none);
    EXPECT_EQ(e.press(nav, "InsertAction", "v_insert"), QString());
    ActionChoice chosen;
    chosen.ok = true;
    chosen.action = "other";
    e.chooser.actions.push_back(chosen);
    ControlNode *b = e.add(Kind::Button, "b");
    EXPECT_EQ(e.press(b, "Azione", "a"), "other");

    // Every dialog cancelled keeps its value.
    ControlNode *grid = e.add(Kind::Table, "grid");
    ControlNode *lb = e.add(Kind::ListBox, "lb");
    ControlNode *mp = e.add(Kind::Multipage, "mp");
    ControlNode *img = e.add(Kind::Image, "img");
    // Works because no queue used by these editors holds an answer at this point: the two actions
    // and two expressions were consumed above. A row added here must not have an answer waiting.
    const struct {
        ControlNode *node;
        const char *property;
    } cancelled[] = {{lb, "Field"},   {lb, "View"},     {grid, "Options"}, {lb, "Scelte"},
                     {b, "q7Label"},  {mp, "Tabs"},     {mp, "TabIndex"},  {img, "ImageFile"},
                     {b, "Vocecss"},  {lb, "Mask"},     {grid, "View"},    {b, "Messaggio"}};
    for (const auto &c : cancelled)
        EXPECT_EQ(e.press(c.node, c.property, "kept"), "kept") << c.property;
    // The Field and View presses on the list box were both cancelled, so neither may have bound it
    // to a view.
    EXPECT_EQ(lb->textProperty("View"), QString());

    // Without a selection nothing opens.
    const qsizetype calls = e.chooser.calls.size();
    // Called directly because press() always passes one control. The value comes back and the
    // chooser's call count must not move.
    EXPECT_EQ(DsnInspector1BtnClick(e.ctx, {}, "Azione", "a"), "a");
    EXPECT_EQ(e.chooser.calls.size(), calls);
}

TEST(PropertyEditors, PictureInsideTheImageFolderOnly)
{
    Editors e;
    ControlNode *img = e.add(Kind::Image, "img");
    // Taken in order, one per press. The first is in a subfolder and is accepted. The third begins
    // with the image folder as text, but its ".." leads to /home/proj/htdocs/secret.png. The
    // fourth shares the prefix up to "img" and then goes on with "x", so comparing without the
    // closing slash would let it through.
    e.dialogs.pictures = {"/home/proj/htdocs/img/icons/ok.png", "/home/proj/htdocs/other.png",
                          "/home/proj/htdocs/img/../secret.png", "/home/proj/htdocs/imgx/a.png"};
    // The value is stored relative to the image folder: removing "/home/proj/htdocs/img/" leaves
    // "icons/ok.png", subfolder included.
    EXPECT_EQ(e.press(img, "ImageFile", "old.png"), "icons/ok.png");
    EXPECT_EQ(e.dialogs.lastPictureFolder, "/home/proj/htdocs/img/");
    // Besides returning the file name, an accepted picture also sets the control's ImageDir to the
    // folder.
    EXPECT_EQ(img->textProperty("ImageDir"), "/home/proj/htdocs/img/");
    for (int i = 0; i < 3; ++i) {
        // Cleared for each picture, so that every refusal must raise its own message and cannot
        // pass on the text left by the one before.
        e.prompter.clear();
        EXPECT_EQ(e.press(img, "ImageFile", "old.png"), "old.png") << i;
        EXPECT_EQ(e.prompter.lastText(), "The picture must be inside the image folder /home/proj/htdocs/img/");
    }
}
