/*
 * Builds the rows of the object inspector, turns property values into text and writes typed text
 * back to the selected controls. One fixed property list is filtered by what the whole selection
 * has, and the same names then drive the choices, the displayed text and the commit. Display and
 * commit mirror each other: a choice is shown by its position and stored as that position or as a
 * bool, and a string list is joined and split at the same line break. A change on one side
 * therefore needs the matching change on the other.
 */
#include "designer_model/inspector_model.h"

#include "repository/tables/dm_form.h"

#include <QSet>

namespace kv::design {

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

// The designer's own properties in the inspector's order, "name|caption".
constexpr const char *kSelfProps[] = {
    "Expand", "q7Label|Caption", "View", "Field", "Nodes|Tree nodes", "ImgItems|Items",
    "ImgItemWidth|Item width", "ImgItemHeight|Item height", "Activation|Selection", "Value",
    "Visibile|Visible", "Abilitato|Enabled", "HideIndicator|Hide row marker", "Options",
    "PinCols|Pinned columns", "File_name|File expr", "File_name_rollover|File rollover expr",
    "ImageFile|Image file", "Scelte|Items", "Azione|Action", "Delete|Delete action",
    "StartAct|Start action", "EndAct|End action", "Submitonchange|Submit on change",
    "Rifagente|Operator ref", "Messaggio|Confirm message", "Riftask|View ref",
    "Mask|Data model", "Password|Password edit", "Kind|Orientation", "TabOrder|Tab order",
    "Parentinfo|Parent options", "Tabs|Pages", "TabIndex|Active page",
    "TabPosition|Tabs position", "Html|Html", "Path|Path", "Htmlarea|Html area", "Multiple",
    "Save_as|Save as", "NoRecordMessage|No records message",
    "NavigationBlockVisible|Show navigation buttons", "InsertVisible|New visible",
    "InsertEnable|New enabled", "InsertAction|New action",
    "InsertConfirmMessage|New confirm message", "PostVisible|Save visible",
    "PostEnable|Save enabled", "PostAction|Save action",
    "PostConfirmMessage|Save confirm message", "DeleteVisible|Delete visible",
    "DeleteEnable|Delete enabled", "DeleteAction|Delete action",
    "DeleteConfirmMessage|Delete confirm message", "UndoVisible|Undo visible",
    "UndoEnable|Undo enabled", "UndoAction|Undo action",
    "UndoConfirmMessage|Undo confirm message", "DetailVisible|Details visible",
    "DetailEnable|Deatils enabled", "DetailAction|Details action",
    "DetailConfirmMessage|Details confirm message", "SelectVisible|Select visible",
    "SelectEnable|Select enabled", "SelectAction|Select action",
    "SelectConfirmMessage|Select confirm message", "Vocecss|CSS", "CssDiv|CSS container",
    "CssTab|CSS grid", "CssHead|CSS header", "CssFooter|CSS footer", "CssBody|CSS body",
    "CssLine|CSS row", "CssAlternate|CSS alternate row", "CssMouseOverLine|CSS mouse over row",
    "CssCurrentLine|CSS current row", "CssSpace|CSS space", "CssSlide|CSS slide",
    "CssNavBar|CSS navigation bar", "CssFirst|CSS first", "CssPrevPage|CSS previous page",
    "CssPrev|CSS previous row", "CssNext|CSS next row", "CssNextPage|CSS next page",
    "CssLast|CSS last", "CssInsert|CSS new", "CssPost|CSS save", "CssDetail|CSS details",
    "CssSelect|CSS select", "CssDelete|CSS delete", "CssUndo|CSS undo", "CssBorder|CSS border",
    "CssLabelOn|CSS label ON", "CssLabelOff|CSS label OFF", "Format|Button style", "Rows",
    "Shortcut", "ZoomAction|Zoom action", "TooltipExp|Tooltip text",
};

// Looked up by name through isButtonProperty, so the order has no meaning and captions are left
// out. A name in this list gets no drop-down, whatever its type, because inspectorChoices tests it
// first.
constexpr const char *kBtnProps[] = {
    "q7Label", "Text", "Nodes", "Items", "ImgItems", "Value", "Visibile", "Abilitato",
    "Options", "Picture", "Azione", "Delete", "StartAct", "EndAct", "Scelte", "Rifagente",
    "Riftask", "Mask", "Parentinfo", "File_name", "File_name_rollover", "ImageFile", "Tabs",
    "TabIndex", "Submitonchange", "Html", "Path", "Save_as", "NoRecordMessage", "InsertVisible",
    "InsertEnable", "InsertAction", "InsertConfirmMessage", "PostVisible", "PostEnable",
    "PostAction", "PostConfirmMessage", "DeleteVisible", "DeleteEnable", "DeleteAction",
    "DeleteConfirmMessage", "UndoVisible", "UndoEnable", "UndoAction", "UndoConfirmMessage",
    "DetailVisible", "DetailEnable", "DetailAction", "DetailConfirmMessage", "SelectVisible",
    "SelectEnable", "SelectAction", "SelectConfirmMessage", "Vocecss", "CssDiv", "CssTab",
    "CssHead", "CssFooter", "CssBody", "CssLine", "CssAlternate", "CssMouseOverLine",
    "CssCurrentLine", "CssSpace", "CssSlide", "CssNavBar", "CssFirst", "CssPrevPage", "CssPrev",
    "CssNext", "CssNextPage", "CssLast", "CssInsert", "CssPost", "CssDelete", "CssUndo",
    "CssBorder", "CssDetail", "CssSelect", "CssLabelOn", "CssLabelOff", "Field", "View",
    "Messaggio", "HideIndicator", "ZoomAction", "TooltipExp",
};

// Compared with the name after formatName has shaped it: 40 characters pass, 41 are refused.
constexpr int kNameWidth = 40;

// These four live in fields of the node and are written through setGeometry, not as properties.
// The match is case-sensitive.
bool geometry(const QString &n)
{
    return n == QLatin1String("Left") || n == QLatin1String("Top") || n == QLatin1String("Width") ||
           n == QLatin1String("Height");
}

// The base enumerations the inspector offers by name.
QStringList baseChoices(const QString &name)
{
    // The position in the list is the stored number, Horizontal 0 and Vertical 1, so reordering
    // the texts would change what stored values mean.
    if (name == QLatin1String("Kind"))
        return {S("Horizontal"), S("Vertical")};
    if (name == QLatin1String("TabPosition"))
        return {S("Top"), S("Bottom"), S("Left"), S("Right")};
    // An empty list sends inspectorChoices on to the property's type.
    return {};
}

} // namespace

// The list is a function-local static filled on the first call, so the returned reference stays
// valid between calls.
const std::vector<InspectorRow> &inspectorPropertyList()
{
    static const std::vector<InspectorRow> rows = [] {
        std::vector<InspectorRow> r{{S("CtrlType"), S("Control type")}, {S("Name"), S("Name")},
                                    {S("Left"), S("Left")}, {S("Top"), S("Top")},
                                    {S("Width"), S("Width")}, {S("Height"), S("Height")}};
        for (const char *p : kSelfProps) {
            const QString s = S(p);
            // "ImgItems|Items" has its bar at 8 and gives the name ImgItems with the caption
            // Items. "Expand" has no bar, and the one text serves as both.
            const qsizetype bar = s.indexOf(QLatin1Char('|'));
            r.push_back(bar < 0 ? InspectorRow{s, s} : InspectorRow{s.left(bar), s.mid(bar + 1)});
        }
        return r;
    }();
    return rows;
}

bool isButtonProperty(const QString &name)
{
    static const QSet<QString> set = [] {
        QSet<QString> s;
        for (const char *p : kBtnProps)
            s.insert(S(p));
        return s;
    }();
    return set.contains(name);
}

bool hasInspectorProperty(const ControlNode *node, const QString &name)
{
    if (!node || node->isStage)
        return false;
    // Answered before the placeholder test below, which is what leaves a placeholder its name and
    // geometry.
    if (name == QLatin1String("Name") || geometry(name))
        return true;
    if (node->kind == Kind::Placeholder)
        return false;
    // The type row needs a type text in the kind's definition; a kind whose ctrlType is null goes
    // without it.
    if (name == QLatin1String("CtrlType"))
        return node->def().ctrlType != nullptr;
    // A property counts when the kind publishes it or when it comes from the kind's base
    // properties.
    return publishes(node->kind, name) || baseProperties(node->kind).contains(name);
}

std::vector<InspectorRow> inspectorRows(const std::vector<ControlNode *> &sel)
{
    std::vector<InspectorRow> out;
    // Without this return an empty selection would show the whole list, since the test below
    // starts at true and no control could turn it off.
    if (sel.empty())
        return out;
    for (const InspectorRow &r : inspectorPropertyList()) {
        bool all = true;
        // A null entry or the stage has no property at all, so one of them in the selection
        // empties the result.
        for (const ControlNode *n : sel)
            all = all && hasInspectorProperty(n, r.name);
        if (all)
            out.push_back(r);
    }
    return out;
}

// Finds the choices in a fixed order: button properties have none, then the base enumerations,
// then the names that belong to the property's type. The index of a choice is what
// commitInspectorValue stores, so callers must keep the order.
QStringList inspectorChoices(const ControlNode *node, const QString &name)
{
    if (!node || isButtonProperty(name))
        return {};
    const QStringList base = baseChoices(name);
    // The base texts apply only when the kind really inherits the property; otherwise a published
    // property of the same name is resolved by its own type.
    if (!base.isEmpty() && baseProperties(node->kind).contains(name))
        return base;
    const PropType t = propertyType(node->kind, name);
    // False must stay first: inspectorValue uses a bool as index 0 or 1, and the commit writes
    // true for index 1.
    if (t == PropType::Truth)
        return {S("False"), S("True")};
    return enumerationNames(t);
}

QString inspectorValue(const ControlNode *node, const QString &name)
{
    if (!node)
        return {};
    if (name == QLatin1String("Name"))
        return node->name;
    if (name == QLatin1String("Left"))
        return QString::number(node->left);
    if (name == QLatin1String("Top"))
        return QString::number(node->top);
    if (name == QLatin1String("Width"))
        return QString::number(node->width);
    if (name == QLatin1String("Height"))
        return QString::number(node->height);
    // A kind that does not publish TabOrder keeps it outside its properties, so it is read from
    // the node. The commit makes the same distinction with setTabOrder.
    if (name == QLatin1String("TabOrder") && !publishes(node->kind, name))
        return QString::number(node->tabOrder());
    const QVariant v = node->property(name);
    const QStringList choices = inspectorChoices(node, name);
    if (!choices.isEmpty()) {
        const int i = v.typeId() == QMetaType::Bool ? int(v.toBool()) : v.toInt();
        // A stored number outside the choices gives an empty text instead of an out-of-range
        // access.
        return choices.value(i);
    }
    // The commit splits at the same "\r\n", so a list shown here comes back with the same items.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1String("\r\n"));
    return v.toString();
}

// Each branch finishes its checks before its first write, so a refusal leaves the whole selection
// as it was. The first control alone decides how the text is parsed, while the way the result is
// stored is chosen again for each control.
QString commitInspectorValue(DesignDocument &doc, FormDesign &form,
                             const std::vector<ControlNode *> &sel, const QString &name,
                             const QString &text)
{
    if (sel.empty())
        return {};
    if (name == QLatin1String("CtrlType"))
        return S("The control type cannot be changed");
    if (name == QLatin1String("Name")) {
        if (sel.size() != 1)
            return S("A name is given to one control at a time");
        ControlNode *n = sel.front();
        // Every check below works on the formatted name, which is also the one written, so the
        // result can differ from what was typed.
        const QString v = Tdm_form::formatName(text.trimmed());
        if (v.isEmpty())
            return S("A control needs a name");
        if (v.size() > kNameWidth)
            return S("The name %1 is longer than %2 characters").arg(v).arg(kNameWidth);
        // A name that differs from the control's own only in case skips the uniqueness test.
        // Otherwise changing "abc" to "ABC" could be refused because of the control itself.
        if (v.compare(n->name, Qt::CaseInsensitive) != 0 && doc.uniqueControlName(v) != v)
            return S("The name %1 is already used in the program").arg(v);
        form.rename(n, v);
        return {};
    }
    const QString t = text.trimmed();
    // TabOrder is listed by name because kinds that do not publish it still take a whole number.
    if (geometry(name) || name == QLatin1String("TabOrder") ||
        propertyType(sel.front()->kind, name) == PropType::Integer) {
        bool ok = false;
        // Empty text, "12.5" and numbers beyond the range of int all fail here. The message quotes
        // the text as typed, blanks included.
        const int x = t.toInt(&ok);
        if (!ok)
            return S("\"%1\" is not a whole number").arg(text);
        for (ControlNode *n : sel) {
            // setGeometry takes all four values, so the other three are passed on from each
            // control and only the edited one becomes equal across the selection.
            if (name == QLatin1String("Left"))
                form.setGeometry(n, x, n->top, n->width, n->height);
            else if (name == QLatin1String("Top"))
                form.setGeometry(n, n->left, x, n->width, n->height);
            else if (name == QLatin1String("Width"))
                form.setGeometry(n, n->left, n->top, std::max(0, x), n->height);
            else if (name == QLatin1String("Height"))
                form.setGeometry(n, n->left, n->top, n->width, std::max(0, x));
            else if (name == QLatin1String("TabOrder") && !publishes(n->kind, name))
                FormDesign::setTabOrder(n, x);
            else
                form.setProperty(n, name, x);
        }
        return {};
    }
    const QStringList choices = inspectorChoices(sel.front(), name);
    if (!choices.isEmpty()) {
        // The text must match a choice exactly, case included: "True" is found and "true" is
        // refused.
        const int i = choices.indexOf(t);
        if (i < 0)
            return S("\"%1\" is not one of %2").arg(text, choices.join(QLatin1String(", ")));
        for (ControlNode *n : sel) {
            // Truth values must be stored as bool and other choices as their index: "True" at
            // index 1 writes true, while "Right" at index 3 of TabPosition writes 3. The test is
            // repeated for each control because their value types may differ.
            const bool truth = n->property(name).typeId() == QMetaType::Bool ||
                               propertyType(n->kind, name) == PropType::Truth;
            form.setProperty(n, name, truth ? QVariant(i == 1) : QVariant(i));
        }
        return {};
    }
    // Texts edited through "..." arrive here as the editor's result;
    // clearing one writes an empty value.
    for (ControlNode *n : sel) {
        // The current value decides whether lines or one text are stored. Splitting an empty text
        // would give a list with one empty item, so clearing writes an empty list instead. The
        // untrimmed text is used here, which keeps leading and trailing blanks.
        if (n->property(name).typeId() == QMetaType::QStringList)
            form.setProperty(n, name, text.isEmpty() ? QStringList() : text.split(QLatin1String("\r\n")));
        else
            form.setProperty(n, name, text);
    }
    return {};
}

} // namespace kv::design
