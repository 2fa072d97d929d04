// The forms: per form its own rules, then its controls in the table's order
// (parent within the same form or the form's stage, the recognised types,
// the field, action, expression and CSS columns, pages, navigators).
#include "checker/rule_steps.h"

#include "checker/rule_support.h"
#include "repository/tables/dm_form.h"

#include <QSet>

#include <functional>

namespace kv {

namespace {

// The placeholder that fillMessage replaces in the texts below. Its spelling must match the one
// inside those texts.
const QString kForm = QStringLiteral("<form>");

// The control types the checker knows.
bool recognisedType(const QString &t)
{
    // The lookup respects case, so "Edit" is not recognised although "edit" is. A type missing
    // here is reported for each control that uses it, so a new control type must be added to this
    // set.
    static const QSet<QString> types = {
        QStringLiteral("edit"),     QStringLiteral("label"),     QStringLiteral("separator"),
        QStringLiteral("multipage"), QStringLiteral("flowbox"),  QStringLiteral("frame"),
        QStringLiteral("htmlarea"), QStringLiteral("treeview"),  QStringLiteral("imglist"),
        QStringLiteral("progress"), QStringLiteral("checkbox"),  QStringLiteral("document"),
        QStringLiteral("textarea"), QStringLiteral("table"),     QStringLiteral("file"),
        QStringLiteral("navigator"), QStringLiteral("map"),      QStringLiteral("button"),
        QStringLiteral("listbox"),  QStringLiteral("image")};
    return types.contains(t);
}

using CssTest = std::function<bool(const QString &)>;

// Judges one row of t_form and appends to out in a fixed sequence: expression columns, the two
// alignments, then CSS columns. The css test comes from check_form and may itself append the
// finding about a missing sheet.
void formRules(const CheckRun &run, const CssTest &css, int row, const QString &form, const QString &target,
               Findings &out)
{
    const Table &t = *run.dm.t_form;
    const Placeholders v{{kForm, form}};
    applyRules(t, row,
               {{"dicitura_exp", RuleTest::Expression, false, "Title Expression <value> not found - Form:<form>"},
                {"visibile", RuleTest::Expression, false, "Visible Expression <value> not found - Form:<form>"},
                {"url", RuleTest::Expression, false, "Url Expression <value> not found - Form:<form>"},
                {"barra_titolo", RuleTest::Expression, false, "TitleBar Expression <value> not found - Form:<form>"},
                {"barra_stato", RuleTest::Expression, false, "StatusBar Expression <value> not found - Form:<form>"}},
               run, css, v, target, out);
    // The two alignments have separate word lists: "Center" passes for orizzalign but is reported
    // for vertalign. An empty value fits neither list and is reported too.
    if (!isOneOf(ColumnRead(t, "vertalign").text(row), {"Top", "Middle", "Bottom"}))
        out.push_back({fillMessage("Form:<form>. Incorrect Vertical align", v), target});
    if (!isOneOf(ColumnRead(t, "orizzalign").text(row), {"Left", "Center", "Right"}))
        out.push_back({fillMessage("Form:<form>. Incorrect Orizzontal align", v), target});
    applyRules(t, row,
               {{"css_finestra", RuleTest::Css, false, "Form:<form>. Incorrect css \"Form\""},
                {"css_title", RuleTest::Css, false, "Form:<form>. Incorrect css \"Title on active form\""},
                {"css_title_no", RuleTest::Css, false, "Form:<form>. Incorrect css \"Title on inactive form\""},
                {"css_body", RuleTest::Css, false, "Form:<form>. Incorrect css \"Body\""},
                {"css_status_bar", RuleTest::Css, false, "Form:<form>. Incorrect css \"Status Bar\""},
                {"css_doc", RuleTest::Css, false, "Form:<form>. Incorrect css \"Document\""},
                {"css_close", RuleTest::Css, false, "Form:<form>. Incorrect css \"Close area\""},
                {"css_open", RuleTest::Css, false, "Form:<form>. Incorrect css \"Open area\""},
                {"css_exit", RuleTest::Css, false, "Form:<form>. Incorrect css \"Exit area\""},
                {"css_resize", RuleTest::Css, false, "Form:<form>. Incorrect css \"Resize area\""}},
               run, css, v, target, out);
}

// Judges one row of t_controlliform. The names argument must already hold the names of all
// controls of the form, because a parent may stand later in the table than its child.
void controlRules(const CheckRun &run, const CssTest &css, int row, const QString &form, const QSet<QString> &names,
                  Findings &out)
{
    const Table &t = *run.dm.t_controlliform;
    const QString name = ColumnRead(t, "nomecontrollo").text(row);
    const QString type = ColumnRead(t, "tipo").text(row);
    const QString parent = ColumnRead(t, "parent").text(row);
    const QString reference = ColumnRead(t, "riferimento").text(row);
    // The meaning of extra1 depends on the type: a list of pages, one a line, for multipage and
    // flowbox, but an expression for image, document and htmlarea. The rules further down test the
    // type before they use either reading.
    const QStringList pages = textLines(ColumnRead(t, "extra1").text(row));
    // Form and control together make the target, as in "control ORDERS/total", since two forms may
    // use the same control name.
    const QString target = QStringLiteral("control ") + form + QLatin1Char('/') + name;
    const Placeholders v{{kForm, form}, {QStringLiteral("<nomecontrollo>"), name}, {QStringLiteral("<tipo>"), type}};
    const auto add = [&](const char *m) { out.push_back({fillMessage(m, v), target}); };

    // A parent passes if it is a control of this same form or its first seven characters are
    // "_stage_". A control of another form does not count, and an empty parent is reported unless
    // a control here has an empty name.
    if (!names.contains(parent) && parent.left(7) != QLatin1String("_stage_"))
        add("Form:<form>. Parent control does not exist: <nomecontrollo>");
    if (!recognisedType(type))
        add("Form:<form> Control: <nomecontrollo>. Control type not recognized");
    if (isOneOf(type, {"edit", "checkbox", "textarea", "listbox"}) && run.refs.errctrlref(reference))
        add("Form:<form> Control: <nomecontrollo>. Invalid field.");
    // A multipage needs a valid field only from two pages up; with one page or none a bad
    // reference is not reported.
    if (type == QLatin1String("multipage") && run.refs.errctrlref(reference) && pages.size() > 1)
        add("Form:<form> Control: <nomecontrollo>. Invalid field.");
    applyRules(t, row,
               {{"azione", RuleTest::Action, false, "Form:<form> Control: <nomecontrollo>. Action not found"},
                {"visibile", RuleTest::Expression, false,
                 "Form:<form> Control: <nomecontrollo>. Visible expression not found"},
                {"abilitato", RuleTest::Expression, false,
                 "Form:<form> Control: <nomecontrollo>. Enable expression not found"},
                {"submitonchange", RuleTest::Expression, false,
                 "Form:<form> Control: <nomecontrollo>. Submit on change expression not found"}},
               run, css, v, target, out);
    // css11 to css15 are not judged.
    static const char *const kCss = "Form:<form> Control: <nomecontrollo>. Css class not found";
    // The columns share one text that does not say which of them is wrong, so findings for two bad
    // classes of one control read the same.
    applyRules(t, row,
               {{"vocecss", RuleTest::Css, false, kCss},
                {"css1", RuleTest::Css, false, kCss},
                {"css2", RuleTest::Css, false, kCss},
                {"css3", RuleTest::Css, false, kCss},
                {"css4", RuleTest::Css, false, kCss},
                {"css5", RuleTest::Css, false, kCss},
                {"css6", RuleTest::Css, false, kCss},
                {"css7", RuleTest::Css, false, kCss},
                {"css8", RuleTest::Css, false, kCss},
                {"css9", RuleTest::Css, false, kCss},
                {"css10", RuleTest::Css, false, kCss}},
               run, css, v, target, out);
    if (isOneOf(type, {"image", "document", "htmlarea"}))
        applyRules(t, row,
                   {{"extra1", RuleTest::Expression, false, "Form:<form> Control: <nomecontrollo>. Expression not found"}},
                   run, css, v, target, out);
    // Here <tipo> in the text is filled from v, giving for instance "flowbox without page".
    if (isOneOf(type, {"multipage", "flowbox"}) && pages.isEmpty())
        add("Form:<form> Control: <nomecontrollo>. <tipo> without page");
    // What follows reads columns judged for navigators alone, so a rule meant for other types too
    // has to stand above this return.
    if (type != QLatin1String("navigator"))
        return;
    static const char *const kExp = "Form:<form> Control: <nomecontrollo>. <column> expression not found";
    static const char *const kAct = "Form:<form> Control: <nomecontrollo>. <column> not found";
    // Each entry is both the column read from the table and the word shown in the finding, so it
    // has to be spelled as the column is.
    static const char *const kNavigatorExpressions[] = {
        "NavigationBlockVisible", "InsertVisible", "InsertEnable", "DeleteVisible", "DeleteEnable",
        "PostVisible",            "DetailVisible", "SelectVisible", "PostEnable",  "UndoVisible",
        "UndoEnable",             "DetailEnable",  "SelectEnable"};
    static const char *const kNavigatorActions[] = {"InsertAction", "DeleteAction", "PostAction",
                                                    "UndoAction",   "DetailAction", "SelectAction"};
    Placeholders nv = v;
    // The slot for <column> must stay the last entry, because both loops below rewrite it through
    // back(). The copy leaves v, which the add function uses, unchanged.
    nv.emplace_back(QStringLiteral("<column>"), QString());
    for (const char *c : kNavigatorExpressions)
        if (run.refs.errexp(ColumnRead(t, c).text(row), false)) {
            // For control nav1 of form ORDERS with a bad InsertVisible, the slot becomes
            // "InsertVisible" and the text "Form:ORDERS Control: nav1. InsertVisible expression
            // not found".
            nv.back().second = QString::fromLatin1(c);
            out.push_back({fillMessage(kExp, nv), target});
        }
    // The same slot serves again with the shorter text, as in "InsertAction not found".
    for (const char *c : kNavigatorActions)
        if (run.refs.errazione(ColumnRead(t, c).text(row), false)) {
            nv.back().second = QString::fromLatin1(c);
            out.push_back({fillMessage(kAct, nv), target});
        }
}

} // namespace

// Walks the forms in table order and gives for each its own findings, then those of its controls,
// so the list stays grouped by form.
Findings check_form(const CheckRun &run)
{
    Findings out;
    const Table &forms = *run.dm.t_form;
    const std::vector<int> formRows = forms.allRowsInOrder();
    // A sheet looked for and not found is named once, where the first class
    // name would be judged against it; expression values are judged still.
    bool sheetNamed = false;
    // The test captures out and sheetNamed by reference. It adds the sheet's finding before it
    // answers, so that line comes ahead of the finding for the class name that led to it.
    const CssTest css = [&](const QString &v) {
        const QString &missing = run.refs.missingCssSheet();
        // An empty value or one starting with "[q7exp_" needs no sheet, so a program using no
        // plain class name gets no finding about the missing file.
        if (!missing.isEmpty() && !sheetNamed && !v.isEmpty() && !v.startsWith(QLatin1String("[q7exp_"))) {
            sheetNamed = true;
            out.push_back({QStringLiteral("CSS file not found: ") + missing, QStringLiteral("program")});
        }
        return run.refs.errcss(v);
    };
    const Table &controls = *run.dm.t_controlliform;
    // Groups the control rows by form once, instead of scanning the whole table for each form.
    // Controls are reached through a form's name alone, so rows naming a form that is not in
    // t_form are not judged here.
    const auto byForm = rowsByKey(controls, {"nomeform"});
    const ColumnRead nomeform(forms, "nomeform"), nomecontrollo(controls, "nomecontrollo");
    for (int f : formRows) {
        const QString form = nomeform.text(f);
        formRules(run, css, f, form, QStringLiteral("form ") + form, out);
        // A form without controls yields an empty list, and both loops below then do nothing.
        const std::vector<int> rows = byForm.value(form);
        // All names are gathered before the first control is judged; filling the set within the
        // second loop would report parents that come later in the table.
        QSet<QString> names;
        for (int c : rows)
            names.insert(nomecontrollo.text(c));
        for (int c : rows)
            controlRules(run, css, c, form, names, out);
    }
    return out;
}

} // namespace kv
