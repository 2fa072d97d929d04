/*
 * Opens the editor that belongs to an inspector property and hands back the value the property
 * should show afterwards. The property name alone picks the editor through an ordered table of
 * tests; the click handler then checks that the needed chooser or services exist and passes
 * control to one helper. A cancelled or refused dialog generally gives back the incoming value.
 * Some helpers also write to the form themselves, since one choice can change several properties,
 * child controls or the page on show.
 */
#include "designer_model/property_editors.h"

#include "designer_model/inspector_model.h"
#include "designer_model/list_source.h"
#include "designer_model/new_control.h"

#include "platform/prompter.h"
#include "repository/program/form_defs.h"
#include "repository/seams/chooser.h"

#include <QRegularExpression>

#include <array>

namespace kv::design {

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

bool in(const QString &name, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

bool has(const QString &name, const char *part) { return name.contains(QLatin1String(part)); }

// The thirteen tests in the order they are made.
struct EditorTest {
    bool (*holds)(const QString &);
    PropertyEditor editor;
};

// The first test that holds wins, so order matters where tests overlap. "DeleteVisible" is taken
// by the expression test through its "Visible" part, while plain "Delete" falls through to the
// action test at the end. The matches are case-sensitive.
const std::array<EditorTest, 13> kTests = {{
    {[](const QString &n) { return n == QLatin1String("Field"); }, PropertyEditor::Field},
    {[](const QString &n) {
         return in(n, {"Visibile", "Abilitato", "HideIndicator", "File_name", "File_name_rollover",
                       "Submitonchange", "Html", "Nodes", "ImgItems", "Value", "Path", "Save_as",
                       "TooltipExp"}) ||
                has(n, "Visible") || has(n, "Enable");
     },
     PropertyEditor::Expression},
    {[](const QString &n) { return n == QLatin1String("Mask"); }, PropertyEditor::Model},
    {[](const QString &n) { return in(n, {"q7Label", "Messaggio"}) || has(n, "Message"); },
     PropertyEditor::Caption},
    {[](const QString &n) { return n == QLatin1String("ImageFile"); }, PropertyEditor::Picture},
    {[](const QString &n) { return n == QLatin1String("Vocecss") || n.startsWith(QLatin1String("Css")); },
     PropertyEditor::Css},
    {[](const QString &n) { return n == QLatin1String("View"); }, PropertyEditor::View},
    {[](const QString &n) { return n == QLatin1String("Tabs"); }, PropertyEditor::Tabs},
    {[](const QString &n) { return n == QLatin1String("TabIndex"); }, PropertyEditor::TabIndex},
    {[](const QString &n) { return n == QLatin1String("Parentinfo"); }, PropertyEditor::ParentInfo},
    {[](const QString &n) { return n == QLatin1String("Scelte"); }, PropertyEditor::ListItems},
    {[](const QString &n) { return n == QLatin1String("Options"); }, PropertyEditor::GridOptions},
    {[](const QString &n) {
         return in(n, {"Azione", "Delete", "StartAct", "EndAct"}) || has(n, "Action");
     },
     PropertyEditor::Action},
}};

QString pagesText(const QStringList &pages) { return pages.join(QLatin1String("\r\n")); }

// The expression number of "[q7exp_N]", or empty for any other text.
QString referenceNumber(const QString &value)
{
    static const QRegularExpression re(QStringLiteral("^\\[q7exp_(\\d+)\\]$"));
    // The pattern is anchored at both ends: "[q7exp_12]" gives "12", but "Total [q7exp_12]" gives
    // nothing and is treated as a plain caption.
    const QRegularExpressionMatch m = re.match(value.trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

QString field(PropertyEditorContext &ctx, ControlNode *node, const QString &value)
{
    if (!ctx.chooser)
        return value;
    FieldChoiceRequest req;
    req.value = value;
    req.sessionVars = false;
    req.parameters = false;
    req.programVars = true;
    req.viewFields = true;
    req.viewFilter = node->textProperty(S("View"));
    // A grid column with no view of its own filters the choice by the grid's view.
    if (req.viewFilter.isEmpty() && node->parent && node->parent->kind == Kind::Table)
        req.viewFilter = node->parent->textProperty(S("View"));
    const FieldChoice c = ctx.chooser->call_scelta_campoprg(req);
    if (!c.ok || c.value.isEmpty())
        return value;
    const Binding b = chosenBinding(c);
    // Bound, the control shows white with field(view) (the look reads both).
    if (hasInspectorProperty(node, S("View")))
        ctx.form->setProperty(node, S("View"), b.view);
    ctx.form->setProperty(node, S("Field"), b.field);
    return b.field;
}

QString caption(PropertyEditorContext &ctx, const QString &property, const QString &value)
{
    // NoRecordMessage is written as plain text: it takes no expression.
    const bool allowExpression = property != QLatin1String("NoRecordMessage");
    const QString number = allowExpression ? referenceNumber(value) : QString();
    // The dialog gets either a caption or an expression number, not both: for a value that is a
    // reference the caption starts empty and the number is filled in.
    const auto a = ctx.services->defineCaption(number.isEmpty() ? value : QString(), number,
                                               allowExpression);
    if (!a)
        return value;
    const QString exp = a->expression.trimmed();
    // An expression in the answer takes precedence over its caption, which is used when the
    // expression is blank or not allowed.
    if (!allowExpression || exp.isEmpty())
        return a->caption;
    if (!isExpressionNumber(exp)) {
        kv::prompter().error(S("Expression \"%1\" is not an expression number").arg(a->expression));
        return value;
    }
    return QLatin1String(forms::kExpRefPrefix) + exp + QLatin1Char(']');
}

QString picture(PropertyEditorContext &ctx, ControlNode *node, const QString &value)
{
    const QString dir = ctx.homeDir + S("htdocs/img/");
    const QString name = choosePictureIn(*ctx.services, dir);
    if (name.isEmpty())
        return value;
    // The returned name is relative to the picture folder, so an image gets its ImageDir set to
    // that same folder in the same step.
    if (node->kind == Kind::Image)
        ctx.form->setProperty(node, S("ImageDir"), dir);
    return name;
}

// The kinds that take the view of the grid or multipage they sit in.
bool takesParentView(Kind k)
{
    return k == Kind::Navigator || k == Kind::Edit || k == Kind::ListBox || k == Kind::CheckBox ||
           k == Kind::TextArea;
}

QString view(PropertyEditorContext &ctx, ControlNode *node, const QString &value)
{
    // Inside a grid the navigator follows the grid's view, so the choice is refused with a message
    // and nothing is written.
    if (node->kind == Kind::Navigator && node->parent && node->parent->kind == Kind::Table) {
        kv::prompter().inform(S(kViewFromGridMessage));
        return value;
    }
    ViewSelectRequest req;
    req.views_only = node->kind == Kind::Navigator || node->kind == Kind::Table;
    req.view_value = value;
    const ViewSelectAnswer a = ctx.services->viewSelect(req);
    if (!a.ok)
        return value;
    ctx.form->setProperty(node, S("View"), a.view);
    // The view goes one level down, to direct children of the listed kinds, and overwrites a view
    // they already had. Deeper controls are left as they are.
    for (ControlNode *child : node->children)
        if (takesParentView(child->kind))
            ctx.form->setProperty(child, S("View"), a.view);
    return a.view;
}

QString tabs(PropertyEditorContext &ctx, ControlNode *node, const QString &value)
{
    const auto lines =
        ctx.services->listOfValues(node->property(S("Tabs")).toStringList(), S("List of values"));
    if (!lines)
        return value;
    // Blank lines are dropped, but a kept line is stored untrimmed, so leading and trailing spaces
    // remain part of the page name.
    QStringList pages;
    for (const QString &l : *lines)
        if (!l.trimmed().isEmpty())
            pages << l;
    // The pages must be stored before flowbox_panels runs, because it makes frames for the pages
    // the flowbox has at that moment. The new frames are then reported through the added callback,
    // if one is set.
    ctx.form->setProperty(node, S("Tabs"), pages);
    if (node->kind == Kind::Flowbox)
        for (ControlNode *frame : flowbox_panels(*ctx.form, node, ctx.document))
            if (ctx.added)
                ctx.added(frame);
    // The old index could lie beyond the end of a shorter page list, so the first page is
    // selected.
    ctx.form->setProperty(node, S("TabIndex"), 0);
    return pagesText(pages);
}

// "Tabsheet selection" over a paged container's pages; the chosen page is
// shown. Empty when cancelled.
std::optional<int> choosePage(PropertyEditorContext &ctx, ControlNode *paged, const QString &value)
{
    const QStringList pages = paged->property(S("Tabs")).toStringList();
    // Blank or non-numeric text opens the selection at page 0.
    const int current = value.trimmed().isEmpty() ? 0 : value.trimmed().toInt();
    const auto chosen = ctx.services->tabsheetSelection(pages, current);
    if (chosen)
        ctx.form->setProperty(paged, S("TabIndex"), *chosen);
    return chosen;
}

// A dialog's answer longer than its column is refused, never cut.
bool fits(const QString &answer, int width, const char *what)
{
    // An answer of exactly the column's width is still accepted.
    if (answer.size() <= width)
        return true;
    kv::prompter().error(S("The %1 are longer than %2 characters").arg(QLatin1String(what)).arg(width));
    return false;
}

QString parentInfo(PropertyEditorContext &ctx, ControlNode *node, const QString &value)
{
    // What the value means depends on the parent: column options under a grid, a page number under
    // a paged container. Elsewhere it is returned untouched. Choosing a page here also switches
    // the parent to it, through choosePage, so the control's new page comes into view.
    ControlNode *parent = node->parent;
    if (parent && parent->kind == Kind::Table) {
        const auto options = ctx.services->columnOptions(value, ctx.program);
        if (!options)
            return value;
        return fits(*options, kParentInfoWidth, "column options") ? *options : value;
    }
    if (parent && parent->isPaged()) {
        const auto page = choosePage(ctx, parent, value);
        return page ? QString::number(*page) : value;
    }
    return value;
}

QString listItems(PropertyEditorContext &ctx, const QString &value)
{
    const auto a = ctx.services->listOfItems(readListSource(value, ctx.program));
    if (!a)
        return value;
    const ListSourceResult r = listSourceOf(*a, ctx.program);
    if (!r.error.isEmpty()) {
        kv::prompter().error(r.error);
        return value;
    }
    // When the answer does not count as changed, the original text is returned, so opening and
    // confirming the dialog does not rewrite it.
    return r.changed ? r.value : value;
}

QString gridOptions(PropertyEditorContext &ctx, const QString &value)
{
    const auto options = ctx.services->gridOptions(value);
    if (!options)
        return value;
    return fits(*options, kGridOptionsWidth, "grid options") ? *options : value;
}

QString action(PropertyEditorContext &ctx, const QString &value)
{
    ActionChoiceRequest req;
    req.currentAction = value;
    // The chooser pointer is used here without a test; the click handler has already returned if
    // it is null.
    req.endCondition = S("0");
    req.operationMode = false;
    const ActionChoice c = ctx.chooser->call_scelta_azione(req);
    // A cancelled chooser keeps the action; OK gives its choice, none too.
    return c.ok ? c.action : value;
}

} // namespace

Binding chosenBinding(const FieldChoice &choice)
{
    // The chooser's value holds view and field separated by character 0x81, and 0x7F marks are
    // stripped from the view. "Orders", 0x81, "id" gives view "Orders" and field "id", unless
    // itemField is filled, which then replaces "id".
    QString view = choice.value.section(QChar(0x81), 0, 0);
    view.remove(QChar(0x7F));
    return {view, choice.itemField.isEmpty() ? choice.value.section(QChar(0x81), 1, 1) : choice.itemField};
}

PropertyEditor propertyEditorFor(const QString &property)
{
    for (const EditorTest &t : kTests)
        if (t.holds(property))
            return t.editor;
    return PropertyEditor::None;
}

QString DsnInspector1BtnClick(PropertyEditorContext &ctx, const std::vector<ControlNode *> &selected,
                              const QString &property, const QString &value)
{
    if (selected.empty() || !ctx.form)
        return value;
    // With several controls selected, the first one alone supplies the context and receives the
    // direct writes.
    ControlNode *node = selected.front();
    const PropertyEditor editor = propertyEditorFor(property);
    const bool chooserEditor = editor == PropertyEditor::Field || editor == PropertyEditor::Expression ||
                               editor == PropertyEditor::Model || editor == PropertyEditor::Action;
    // Each editor needs just one of the two pointers, so a missing chooser does not block the
    // service dialogs, nor the reverse.
    if (chooserEditor ? !ctx.chooser : !ctx.services)
        return value;
    switch (editor) {
    case PropertyEditor::None: return value;
    case PropertyEditor::Field: return field(ctx, node, value);
    case PropertyEditor::Expression: {
        // Text that is not a number opens the chooser with 0, and a result of 0 keeps the current
        // value, so an expression cannot be cleared this way.
        const int n = ctx.chooser->call_scelta_exp(value.trimmed().toInt());
        return n != 0 ? QString::number(n) : value;
    }
    case PropertyEditor::Model: return ctx.chooser->call_scelta_modello_exp(value);
    case PropertyEditor::Caption: return caption(ctx, property, value);
    case PropertyEditor::Picture: return picture(ctx, node, value);
    case PropertyEditor::Css: return ctx.services->chooseCss(value);
    case PropertyEditor::View: return view(ctx, node, value);
    case PropertyEditor::Tabs: return tabs(ctx, node, value);
    case PropertyEditor::TabIndex: {
        // A control without pages yields no choice, so its value stays unchanged.
        const auto page = node->isPaged() ? choosePage(ctx, node, value) : std::nullopt;
        return page ? QString::number(*page) : value;
    }
    case PropertyEditor::ParentInfo: return parentInfo(ctx, node, value);
    case PropertyEditor::ListItems: return listItems(ctx, value);
    case PropertyEditor::GridOptions: return gridOptions(ctx, value);
    case PropertyEditor::Action: return action(ctx, value);
    }
    return value;
}

} // namespace kv::design
