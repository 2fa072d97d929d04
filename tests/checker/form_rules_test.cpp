// The rules of forms and controls, and the class list of a style sheet the
// CSS rules judge against.
#include "checker/rule_steps.h"
#include "repository/choosers/css_classes.h"
#include "rule_fixture.h"

using namespace kv;
using namespace kvtest;
using T = ProgramTable;

namespace {

// Covers the class names read from a style sheet and the rules that judge forms and controls by
// them. cssClassList() turns sheet text into names, and cssSheetPath() turns a sheet name into a
// path. The FormRules tests build rows, load them and run the step check_form alone, with the
// class list set in the fixture. CssSheetOfACheck runs the same step inside a ProgramCheck, where
// the sheet is read from disk and a callback is asked for one that is missing.
TEST(CssClassList, ClassesOfASheet)
{
    struct Case {
        const char *sheet;
        QStringList classes;
    };
    // A name runs from the first word character to a brace on the same line, so a leading dot or
    // hash is dropped while "div.panel, p" stays one entry. Names beginning with q7 are left out,
    // and case counts there: .q7grid goes, .Q7other stays.
    const std::vector<Case> cases = {
        {".box {\r\n color: red;\r\n}\r\n", {"box"}},
        {"div.panel, p {}\r\n#main{x}", {"div.panel, p", "main"}},
        {".q7grid { }\r\n.Q7other { }", {"Q7other"}},
        // The search goes on after the brace: the next run starts at the
        // declaration's first word character.
        {"a { color: red } b { x }", {"a", "color: red } b"}},
        // A selector whose brace stands on the next line is not found.
        {".far\r\n{ x }\r\n.near {", {"near"}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cssClassList(L(c.sheet)), c.classes) << c.sheet;
}

TEST(CssClassList, SheetPathStaysInTheCssFolder)
{
    // A name with folder parts is not cut down to its last part: "../../etc/passwd" gives
    // default.css, not passwd, so the result stays in htdocs/css.
    EXPECT_EQ(cssSheetPath(L("/h/"), L("site.css")), L("/h/htdocs/css/site.css"));
    EXPECT_EQ(cssSheetPath(L("/h/"), L("")), L("/h/htdocs/css/default.css"));
    EXPECT_EQ(cssSheetPath(L("/h/"), L("../../etc/passwd")), L("/h/htdocs/css/default.css"));
    EXPECT_EQ(cssSheetPath(L("/h/"), L("..")), L("/h/htdocs/css/default.css"));
}

class FormRules : public RuleFixture {
protected:
    // The default alignments are valid, so a form added without further cells gives no finding.
    // Cells in more replace defaults of the same name, as vertalign does for the form bad.
    void form(const char *name, const Cells &more = {})
    {
        add(T::Form, withCells({{"nomeform", L(name)}, {"vertalign", L("Top")}, {"orizzalign", L("Center")}}, more));
    }
    // Puts the control directly on its form through the parent "_stage_" plus the form name,
    // unless more names another parent. The tab order grows with each call, so controls of one
    // parent are judged in the order they were added.
    void control(const char *form, const char *name, const char *type, const Cells &more = {})
    {
        add(T::Controlliform, withCells({{"nomeform", L(form)},
                                         {"nomecontrollo", L(name)},
                                         {"tipo", L(type)},
                                         {"parent", QVariant(QStringLiteral("_stage_") + L(form))},
                                         {"taborder", ++tabOrder}},
                                        more));
    }
    // Holds what a clean row may refer to: expression 1, action go, field f of view v and the
    // classes box and Panel. Other expressions, actions, fields and classes named in the tests are
    // wrong references.
    void common()
    {
        expression(1, L("true"));
        add(T::Azioni, {{"azione", L("go")}});
        add(T::Task, {{"id", 1}, {"nome", L("v")}});
        add(T::Select, {{"idtask", 1}, {"idcampo", 1}, {"con_nome", L("f")}, {"tipo", L("Select")}});
        cssClasses = {L("box"), L("Panel")};
    }
    int tabOrder = 0;
    // The literal is split because a hex escape takes every hex digit that follows, so an f right
    // after \x81 would become part of the number. The n in badRef is no hex digit and needs no
    // split.
    const QString ref = B("\x7Fv\x81" "f");
    const QString badRef = B("\x7Fv\x81nothing");
};

TEST_F(FormRules, FormColumns)
{
    common();
    // Classes match without regard to case, PANEL against Panel, and a value like [q7exp_1] is
    // looked up as an expression instead of a class.
    form("clean", {{"dicitura_exp", 1}, {"css_body", L("PANEL")}, {"css_doc", L("[q7exp_1]")}});
    // Seventeen columns hold one wrong value each, so the findings also show the order of the
    // rules. Alignments are compared with case, which makes center wrong, and css_doc fails
    // because there is no expression 9.
    form("bad", {{"dicitura_exp", 2},
                 {"visibile", 3},
                 {"url", 4},
                 {"barra_titolo", 5},
                 {"barra_stato", 6},
                 {"vertalign", L("")},
                 {"orizzalign", L("center")},
                 {"css_finestra", L("a")},
                 {"css_title", L("b")},
                 {"css_title_no", L("c")},
                 {"css_body", L("d")},
                 {"css_status_bar", L("e")},
                 {"css_doc", L("[q7exp_9]")},
                 {"css_close", L("g")},
                 {"css_open", L("h")},
                 {"css_exit", L("i")},
                 {"css_resize", L("j")},
                 {"posizione", 2}});
    load();
    expectFindings(step(check_form), {{"Title Expression 2 not found - Form:bad", "form bad"},
                                      {"Visible Expression 3 not found - Form:bad", "form bad"},
                                      {"Url Expression 4 not found - Form:bad", "form bad"},
                                      {"TitleBar Expression 5 not found - Form:bad", "form bad"},
                                      {"StatusBar Expression 6 not found - Form:bad", "form bad"},
                                      {"Form:bad. Incorrect Vertical align", "form bad"},
                                      {"Form:bad. Incorrect Orizzontal align", "form bad"},
                                      {"Form:bad. Incorrect css \"Form\"", "form bad"},
                                      {"Form:bad. Incorrect css \"Title on active form\"", "form bad"},
                                      {"Form:bad. Incorrect css \"Title on inactive form\"", "form bad"},
                                      {"Form:bad. Incorrect css \"Body\"", "form bad"},
                                      {"Form:bad. Incorrect css \"Status Bar\"", "form bad"},
                                      {"Form:bad. Incorrect css \"Document\"", "form bad"},
                                      {"Form:bad. Incorrect css \"Close area\"", "form bad"},
                                      {"Form:bad. Incorrect css \"Open area\"", "form bad"},
                                      {"Form:bad. Incorrect css \"Exit area\"", "form bad"},
                                      {"Form:bad. Incorrect css \"Resize area\"", "form bad"}});
}

TEST_F(FormRules, ControlsAndNavigators)
{
    common();
    form("F");
    form("G", {{"posizione", 2}});
    control("F", "box1", "frame");
    // css11 names an unknown class without a finding, while the bad css10 of the control ag is
    // reported: css11 is not judged.
    control("F", "clean", "edit", {{"riferimento", ref}, {"parent", L("box1")}, {"azione", L("go")},
                                    {"visibile", 1}, {"vocecss", L("Box")}, {"css3", L("[q7exp_1]")},
                                    {"css11", L("nothing")}});
    // Parent names are compared with case: the frame is box1, so Box1 does not exist.
    control("F", "lost", "label", {{"parent", L("Box1")}});
    // g1 exists, but on form G; a parent has to be on the same form.
    control("F", "other", "label", {{"parent", L("g1")}});
    // vocecss, css1 and css10 are all bad and give the same text, so that finding comes three
    // times. Actions are compared with case: Go is not go.
    control("F", "ag", "agente", {{"azione", L("Go")}, {"visibile", 7}, {"abilitato", 8}, {"submitonchange", 9},
                                  {"vocecss", L("x")}, {"css1", L("y")}, {"css10", L("[q7exp_5]")}});
    control("F", "grp", "groupbox");
    control("F", "e0", "edit", {{"riferimento", L("")}});
    control("F", "cb", "checkbox", {{"riferimento", badRef}});
    // mp1 holds one page, since the line end after it starts no second one, and its bad reference
    // is let through. mp2 has two pages, and the same reference is reported.
    control("F", "mp1", "multipage", {{"riferimento", badRef}, {"extra1", L("one\r\n")}});
    control("F", "mp2", "multipage", {{"riferimento", badRef}, {"extra1", L("one\r\ntwo")}});
    control("F", "fb", "flowbox", {{"extra1", L("")}});
    control("F", "img", "image", {{"extra1", L("4")}});
    control("F", "doc", "document", {{"extra1", L("1")}});
    control("F", "nav", "navigator", {{"PostVisible", 6}, {"InsertVisible", 1}, {"SelectEnable", 2},
                                      {"InsertAction", L("go")}, {"UndoAction", L("nothing")}});
    control("G", "g1", "label");
    load();
    // lost comes first and other last because their parents sort around the rest: Box1, _stage_F,
    // g1 is the order of the character codes.
    expectFindings(
        step(check_form),
        // The table's order: by parent, then tab order.
        {{"Form:F. Parent control does not exist: lost", "control F/lost"},
         {"Form:F Control: ag. Control type not recognized", "control F/ag"},
         {"Form:F Control: ag. Action not found", "control F/ag"},
         {"Form:F Control: ag. Visible expression not found", "control F/ag"},
         {"Form:F Control: ag. Enable expression not found", "control F/ag"},
         {"Form:F Control: ag. Submit on change expression not found", "control F/ag"},
         {"Form:F Control: ag. Css class not found", "control F/ag"},
         {"Form:F Control: ag. Css class not found", "control F/ag"},
         {"Form:F Control: ag. Css class not found", "control F/ag"},
         {"Form:F Control: grp. Control type not recognized", "control F/grp"},
         {"Form:F Control: e0. Invalid field.", "control F/e0"},
         {"Form:F Control: cb. Invalid field.", "control F/cb"},
         {"Form:F Control: mp2. Invalid field.", "control F/mp2"},
         {"Form:F Control: fb. flowbox without page", "control F/fb"},
         {"Form:F Control: img. Expression not found", "control F/img"},
         {"Form:F Control: nav. PostVisible expression not found", "control F/nav"},
         {"Form:F Control: nav. SelectEnable expression not found", "control F/nav"},
         {"Form:F Control: nav. UndoAction not found", "control F/nav"},
         {"Form:F. Parent control does not exist: other", "control F/other"}});
}

TEST_F(FormRules, MissingSheetIsNamedOnceAndJudgesNoClass)
{
    common();
    // css_doc is judged even without a sheet, because it names an expression, and expression 3
    // does not exist. The class names give no findings of their own.
    form("F", {{"css_body", L("nothing")}, {"css_doc", L("[q7exp_3]")}});
    form("G", {{"posizione", 2}, {"css_body", L("other")}});
    control("F", "c", "label", {{"vocecss", L("nothing")}});
    load();
    missingSheet = L("/h/htdocs/css/default.css");
    expectFindings(step(check_form), {{"CSS file not found: /h/htdocs/css/default.css", "program"},
                                      {"Form:F. Incorrect css \"Document\"", "form F"}});
}

TEST_F(FormRules, FormsNamingNoClassNeedNoSheet)
{
    common();
    form("F", {{"css_doc", L("[q7exp_1]")}});
    control("F", "c", "label", {{"css2", L("[q7exp_1]")}});
    load();
    missingSheet = L("/h/htdocs/css/default.css");
    expectFindings(step(check_form), {});
}

} // namespace

namespace {

class CssSheetOfACheck : public FormRules {
protected:
    void SetUp() override
    {
        common();
        form("F", {{"css_body", L("panel")}, {"css_doc", L("wide")}});
        load();
        addApp(*dm.t_applicazione, {{"css", L("site.css")}});
        QDir().mkpath(ctx.home + L("htdocs/css"));
    }
    // Runs check_form alone, so the lines hold nothing from other steps. The caller owns the check
    // and can run it a second time.
    QStringList run(ProgramCheck &check)
    {
        check.setSteps({{"check_form", check_form}});
        check.check_globale();
        return check.lines();
    }
};

TEST_F(CssSheetOfACheck, TheApplicationsSheetIsReadWithoutAsking)
{
    writeFile(ctx.home + L("htdocs/css/site.css"), ".Panel {\r\n}\r\n.wide { x }\r\n");
    ProgramCheck check(dm, ctx);
    int asked = 0;
    check.locateCssSheet = [&asked](const QString &) { ++asked; return QString(); };
    EXPECT_EQ(run(check), QStringList({"", "   Program is OK."}));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(prompts.log.empty());
}

TEST_F(CssSheetOfACheck, AMissingSheetIsAskedForOncePerRun)
{
    writeFile(ctx.home + L("elsewhere.css"), ".panel {}\r\n");
    ProgramCheck check(dm, ctx);
    QStringList asked;
    // The callback holds answer by reference, so setting it further down changes what the second
    // run is given.
    QString answer;
    check.locateCssSheet = [&](const QString &missing) { asked << missing; return answer; };
    const QString missing = ctx.home + L("htdocs/css/site.css");
    // No answer: the sheet is named once and no class judged.
    EXPECT_EQ(run(check), QStringList({"", "   ATTENTION! One error found:", "", "CSS file not found: " + missing}));
    // Two columns name a class, css_body and css_doc, yet the run asks only once.
    EXPECT_EQ(asked, QStringList{missing});
    // The chosen sheet is read: "wide" is not in it.
    answer = ctx.home + L("elsewhere.css");
    EXPECT_EQ(run(check), QStringList({"", "   ATTENTION! One error found:", "", "Form:F. Incorrect css \"Document\""}));
    // The second run asked again, so the first run's lack of an answer was not kept.
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(prompts.log.empty());
}

} // namespace
