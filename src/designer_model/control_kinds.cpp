/*
 * Describes the control kinds of the form designer through fixed tables: their type and class
 * names, the properties they publish and the value type of each property. Lookups turn a stored
 * type or a class name into a kind, and a kind into its property lists. Pairs of functions
 * translate enumerations to and from their stored codes, with unknown codes falling back to a
 * default. The last part packs a view and a field into one binding string and unpacks it again.
 * The tables are constant or built once, so no call depends on an earlier one.
 */
#include "designer_model/control_kinds.h"

#include <QHash>

#include <array>

namespace kv::design {

namespace {

// kindDef() uses the Kind value as an index into this table, so the rows must stand in the order
// of the enumeration. Placeholder has an empty type and class name because it stands for whatever
// the other rows do not match.
constexpr KindDef kKinds[] = {
    {Kind::Label, "label", "Tq7label", "Label", false, false, 0, false},
    {Kind::Edit, "edit", "Tq7edit", "Edit", true, false, 0xFFFFFF, false},
    {Kind::Separator, "separator", "Tq7separator", "Separator", false, false, 0, false},
    {Kind::Image, "image", "Tq7image", "Image", true, true, 0xF0F0F0, false},
    {Kind::Agente, "agente", "Tq7agente", nullptr, true, true, 0xF0F0F0, false},
    {Kind::GroupBox, "groupbox", "Tq7groupbox", nullptr, true, true, 0, false},
    {Kind::TextArea, "textarea", "Tq7textarea", "Textarea", true, false, 0xFFFFFF, true},
    {Kind::CheckBox, "checkbox", "Tq7checkbox", "Checkbox", true, false, 0, true},
    {Kind::ListBox, "listbox", "Tq7ListBox", "List/combo-box", true, false, 0xFFFFFF, false},
    {Kind::Button, "button", "Tq7button", "Button", true, false, 0x808080, false},
    {Kind::Navigator, "navigator", "Tq7dbnavigator", "Navigator", true, false, 0, false},
    {Kind::Table, "table", "Tq7table", "Grid", true, true, 0xFAFAF0, false},
    {Kind::Multipage, "multipage", "Tq7multipage", "Multipage", true, true, 0xF0F0F0, false},
    {Kind::Flowbox, "flowbox", "Tq7flowbox", "Flowbox", true, true, 0xCFD5DA, false},
    {Kind::File, "file", "Tq7file", "File upload", true, false, 0, false},
    {Kind::HtmlArea, "htmlarea", "Tq7htmlarea", "HTML-area", false, false, 0xFFFFFF, false},
    {Kind::Tree, "treeview", "Tq7tree", "Treeview", true, false, 0xF0ECEC, false},
    {Kind::Document, "document", "Tq7document", "Document", false, false, 0, false},
    {Kind::Map, "map", "Tq7Map", "Image map", false, false, 0, false},
    {Kind::ImgList, "imglist", "Tq7imglist", "Images lister", true, false, 0xF0F0EC, false},
    {Kind::Progress, "progress", "Tq7progress", "Progress bar", true, false, 0xCFD5DA, false},
    {Kind::Frame, "frame", "Tq7frame", "Frame", true, true, 0xE0E5ED, false},
    {Kind::Placeholder, "", "", nullptr, true, true, 0xDDDDDD, false},
};
// This catches a missing or extra row but not two swapped ones. A new kind also needs an entry in
// kLoadOrder, or kindOfType() will not find it, and a case in publishedList().
static_assert(std::size(kKinds) == 23);

// The load compares the types in this order.
constexpr Kind kLoadOrder[] = {
    Kind::Label, Kind::Edit, Kind::File, Kind::Multipage, Kind::Flowbox, Kind::Frame,
    Kind::Button, Kind::Map, Kind::ListBox, Kind::CheckBox, Kind::Agente, Kind::Table,
    Kind::TextArea, Kind::Image, Kind::Separator, Kind::GroupBox, Kind::Navigator,
    Kind::HtmlArea, Kind::Tree, Kind::ImgList, Kind::Progress, Kind::Document,
};

// Published properties in declaration order, as one text per class.
const char *publishedList(Kind k)
{
    // Names are separated by exactly one space, which publishes() relies on. Where a text runs
    // over several literals, each literal but the last must end in a space, or two names would
    // merge into one.
    switch (k) {
    case Kind::Label:
        return "CtrlType Abilitato Visibile Vocecss Parentname Parentinfo q7Label TooltipExp Expand";
    case Kind::Edit:
        return "CtrlType Abilitato Visibile Azione Vocecss Mask Parentname Parentinfo "
               "Submitonchange Password View Field ZoomAction TooltipExp Expand";
    case Kind::Separator:
        return "CtrlType Visibile Vocecss Parentname Parentinfo Expand";
    case Kind::Image:
        return "CtrlType Abilitato Visibile Azione Vocecss Parentname Parentinfo File_name "
               "File_name_rollover Submitonchange Immagine ImageFile ImageDir q7Label Messaggio Expand";
    // Agente, GroupBox and Placeholder are the kinds whose lists have neither CtrlType nor Expand.
    case Kind::Agente:
        return "Abilitato Visibile Azione Rifagente Vocecss Parentname Parentinfo";
    case Kind::GroupBox:
        return "Abilitato Visibile Azione Parentname Parentinfo";
    case Kind::TextArea:
        return "CtrlType Abilitato Visibile Azione Vocecss Parentname Parentinfo Mask "
               "Submitonchange Htmlarea View Field ZoomAction TooltipExp Expand";
    case Kind::CheckBox:
        return "CtrlType Abilitato Visibile Azione Vocecss Parentname Parentinfo Submitonchange "
               "View Field TooltipExp Expand";
    case Kind::ListBox:
        return "CtrlType Abilitato Visibile Rows Azione Vocecss Scelte Parentname Parentinfo "
               "Submitonchange View Field ZoomAction TooltipExp Expand";
    case Kind::Button:
        return "CtrlType Abilitato Visibile Azione Vocecss Messaggio Parentname Parentinfo Format "
               "q7Label Shortcut TooltipExp Expand";
    // The last block repeats four properties for each of six buttons. propertyTypes() makes
    // Visible and Enable integers by combining the same button names; Action and ConfirmMessage
    // are not listed there and so become text.
    case Kind::Navigator:
        return "CtrlType Visibile View Parentname Parentinfo CssSlide CssNavBar CssFirst "
               "CssPrevPage CssPrev CssNext CssNextPage CssLast CssInsert CssPost CssDelete CssUndo "
               "CssSpace CssDetail CssSelect NavigationBlockVisible "
               "InsertVisible InsertEnable InsertAction InsertConfirmMessage "
               "PostVisible PostEnable PostAction PostConfirmMessage "
               "DeleteVisible DeleteEnable DeleteAction DeleteConfirmMessage "
               "UndoVisible UndoEnable UndoAction UndoConfirmMessage "
               "SelectVisible SelectEnable SelectAction SelectConfirmMessage "
               "DetailVisible DetailEnable DetailAction DetailConfirmMessage Expand";
    case Kind::Table:
        return "CtrlType Abilitato Visibile Parentname Parentinfo CssDiv CssTab CssHead CssFooter "
               "CssBody CssLine CssAlternate CssMouseOverLine CssCurrentLine View NoRecordMessage "
               "HideIndicator Expand Options PinCols";
    case Kind::Multipage:
        return "CtrlType Abilitato Visibile Parentname Parentinfo CssBorder CssBody CssLabelOn "
               "CssLabelOff TopExpr LeftExpr HeightExpr WidthExpr View Field Expand";
    case Kind::Flowbox:
        return "CtrlType Visibile Parentname Parentinfo Vocecss TopExpr LeftExpr HeightExpr "
               "WidthExpr Expand";
    case Kind::File:
        return "CtrlType Abilitato Visibile Vocecss Parentname Parentinfo Submitonchange Azione "
               "Save_as View Field Expand Multiple";
    // TabOrder is published here and for ImgList and Frame. For other kinds it can come only from
    // baseProperties().
    case Kind::HtmlArea:
        return "CtrlType Visibile Vocecss Parentname Parentinfo Html TabOrder Expand";
    case Kind::Tree:
        return "CtrlType Visibile Nodes Activation Azione Vocecss Parentname Parentinfo View Field Expand";
    case Kind::Document:
        return "CtrlType Visibile Vocecss Parentname Parentinfo Path Expand";
    case Kind::Map:
        return "CtrlType Abilitato Visibile Azione Vocecss Messaggio Parentname Parentinfo Expand";
    case Kind::ImgList:
        return "CtrlType Visibile ImgItems Azione Delete ImgItemWidth ImgItemHeight Vocecss "
               "Parentname Parentinfo TabOrder View Field Expand";
    case Kind::Progress:
        return "CtrlType Visibile Value StartAct EndAct Vocecss Parentname Parentinfo Expand";
    case Kind::Frame:
        return "CtrlType Visibile Abilitato Vocecss Parentname Parentinfo TabOrder Expand";
    case Kind::Placeholder:
        return "Parentname Parentinfo";
    }
    // Reached only by a value outside the enumeration, which then has no properties. Leaving out a
    // default case lets the compiler warn about a kind without a list.
    return "";
}

const QHash<QString, PropType> &propertyTypes()
{
    // Built on the first call and only read afterwards; C++ guarantees that the initialisation of
    // a local static runs once, even with several threads.
    static const QHash<QString, PropType> types = [] {
        QHash<QString, PropType> t;
        // The key is the property name alone, so a name has the same type in every kind that
        // publishes it. An exception for one kind belongs in propertyType().
        for (const char *n : {"Abilitato", "Visibile", "Submitonchange", "TooltipExp", "Rows",
                              "File_name", "File_name_rollover", "Save_as", "Html", "Nodes",
                              "ImgItems", "ImgItemWidth", "ImgItemHeight", "Value", "Path",
                              "TabOrder", "HideIndicator", "PinCols", "TopExpr", "LeftExpr",
                              "HeightExpr", "WidthExpr", "NavigationBlockVisible"})
            t.insert(QLatin1String(n), PropType::Integer);
        // Adds twelve names, from "InsertVisible" to "DetailEnable". The bare "Delete" that
        // ImgList publishes is a different name and stays text.
        for (const char *b : {"Insert", "Post", "Delete", "Undo", "Select", "Detail"}) {
            t.insert(QLatin1String(b) + QLatin1String("Visible"), PropType::Integer);
            t.insert(QLatin1String(b) + QLatin1String("Enable"), PropType::Integer);
        }
        for (const char *n : {"Password", "Htmlarea", "Multiple"})
            t.insert(QLatin1String(n), PropType::Truth);
        t.insert(QStringLiteral("CtrlType"), PropType::ReadOnlyText);
        t.insert(QStringLiteral("Expand"), PropType::Expand);
        t.insert(QStringLiteral("Format"), PropType::ButtonStyle);
        t.insert(QStringLiteral("Shortcut"), PropType::Shortcut);
        t.insert(QStringLiteral("Activation"), PropType::Activation);
        t.insert(QStringLiteral("Immagine"), PropType::Picture);
        return t;
    }();
    return types;
}

} // namespace

// The span points at a static table, so it stays valid for the whole run.
std::span<const KindDef> kindDefs() { return kKinds; }

// The index is not checked: kind must be a real enumeration value.
const KindDef &kindDef(Kind kind) { return kKinds[int(kind)]; }

Kind kindOfType(const QString &type)
{
    // The type texts are all different, so the order does not change the result. The comparison is
    // case-sensitive, and an empty or unknown type ends as Placeholder, the one kind absent from
    // kLoadOrder.
    for (Kind k : kLoadOrder)
        if (type == QLatin1String(kKinds[int(k)].type))
            return k;
    return Kind::Placeholder;
}

const KindDef *findClass(const QString &className)
{
    // Placeholder is left out because its class name is empty: an empty className would otherwise
    // find it instead of giving nullptr. Case matters, as in "Tq7ListBox" and "Tq7Map". The
    // pointer refers to the static table and must not be deleted.
    for (const KindDef &d : kKinds)
        if (d.kind != Kind::Placeholder && className == QLatin1String(d.className))
            return &d;
    return nullptr;
}

std::vector<PropertyDef> publishedProperties(Kind kind)
{
    // Keeps the order of the published list, so whoever shows the result in sequence shows the
    // declaration order.
    std::vector<PropertyDef> out;
    const QStringList names = QString::fromLatin1(publishedList(kind)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &n : names)
        out.push_back({n, propertyType(kind, n)});
    return out;
}

PropType propertyType(Kind kind, const QString &property)
{
    // The group box's action is a whole number, never loaded or saved.
    if (kind == Kind::GroupBox && property == QLatin1String("Azione"))
        return PropType::Integer;
    // A property without an entry counts as text, so a misspelled name in propertyTypes() shows up
    // as a wrong type and not as an error.
    return propertyTypes().value(property, PropType::Text);
}

bool publishes(Kind kind, const QString &property)
{
    // The blanks at both ends make this a whole-word search. For a navigator "Insert" gives false
    // although "InsertVisible" and "CssInsert" are in the list, and the first and last names are
    // still found.
    const QString list = QLatin1Char(' ') + QString::fromLatin1(publishedList(kind)) + QLatin1Char(' ');
    return list.contains(QLatin1Char(' ') + property + QLatin1Char(' '));
}

QStringList baseProperties(Kind kind)
{
    // These five are common to all kinds and come first; the additions for single kinds follow
    // them.
    QStringList p{QStringLiteral("Name"), QStringLiteral("Left"), QStringLiteral("Top"),
                  QStringLiteral("Width"), QStringLiteral("Height")};
    // A progress bar stores the tab order 0 whatever its place: it has no
    // tab order to show or type.
    if (kindDef(kind).windowed && kind != Kind::Placeholder && kind != Kind::Progress)
        p << QStringLiteral("TabOrder");
    // Kinds without a case here keep just the common names, plus the tab order where it applies.
    switch (kind) {
    case Kind::Label: case Kind::Button: case Kind::GroupBox: case Kind::Agente:
        p << QStringLiteral("Text");
        break;
    case Kind::Multipage:
        p << QStringLiteral("Tabs") << QStringLiteral("TabIndex") << QStringLiteral("TabPosition");
        break;
    // Has pages like a multipage, but no position for the tabs.
    case Kind::Flowbox:
        p << QStringLiteral("Tabs") << QStringLiteral("TabIndex");
        break;
    case Kind::Navigator:
        p << QStringLiteral("Kind");
        break;
    case Kind::Separator:
        p << QStringLiteral("Vertical");
        break;
    default:
        break;
    }
    return p;
}

// ---------------------------------------------------------------- enumerations

QString ExpandAsString(Expand e)
{
    // NoExpand is stored as an empty string, unlike Activation and TabPosition, whose defaults
    // have codes of their own.
    switch (e) {
    case Expand::HorizontalExpand: return QStringLiteral("H");
    case Expand::VerticalExpand: return QStringLiteral("V");
    case Expand::BothExpand: return QStringLiteral("B");
    case Expand::NoExpand: break;
    }
    return QString();
}

Expand StringAsExpand(const QString &code)
{
    if (code == QLatin1String("H")) return Expand::HorizontalExpand;
    if (code == QLatin1String("V")) return Expand::VerticalExpand;
    if (code == QLatin1String("B")) return Expand::BothExpand;
    // Takes the empty code and any unknown one, including lower case "h". Converting such a value
    // back gives an empty string, so the unknown code is not preserved.
    return Expand::NoExpand;
}

QString StyleAsString(ButtonStyle s)
{
    return s == ButtonStyle::Href ? QStringLiteral("Href") : QStringLiteral("Standard");
}

ButtonStyle StringAsStyle(const QString &code)
{
    // Only the exact text "Href" selects the link style; empty and unknown codes give Standard.
    return code == QLatin1String("Href") ? ButtonStyle::Href : ButtonStyle::Standard;
}

QString ShortcutAsString(Shortcut s)
{
    // The number of the key is the enumeration value itself, so value 5 gives "F5". Renumbering
    // Shortcut would change the stored codes.
    return s == Shortcut::None ? QString() : QStringLiteral("F%1").arg(int(s));
}

Shortcut StringAsShortcut(const QString &code)
{
    // Comparing with the generated names accepts just "F1" to "F12". "f5", "F05" and "F13" match
    // nothing and end as None.
    for (int i = 1; i <= 12; ++i)
        if (code == QStringLiteral("F%1").arg(i))
            return Shortcut(i);
    return Shortcut::None;
}

QString ActivationAsString(Activation a)
{
    switch (a) {
    case Activation::All: return QStringLiteral("1");
    case Activation::Leaves: return QStringLiteral("2");
    case Activation::Folders: return QStringLiteral("3");
    case Activation::None: break;
    }
    // None is written as "0" and never as an empty string, although StringAsActivation() reads
    // both as None.
    return QStringLiteral("0");
}

Activation StringAsActivation(const QString &code)
{
    if (code == QLatin1String("1")) return Activation::All;
    if (code == QLatin1String("2")) return Activation::Leaves;
    if (code == QLatin1String("3")) return Activation::Folders;
    return Activation::None;
}

QString TabPositionAsString(TabPosition p)
{
    switch (p) {
    case TabPosition::Left: return QStringLiteral("L");
    case TabPosition::Right: return QStringLiteral("R");
    case TabPosition::Bottom: return QStringLiteral("B");
    case TabPosition::Top: break;
    }
    // Top has its own code, but reading does not test for it: "T" reaches Top through the
    // fallback, together with empty and unknown codes.
    return QStringLiteral("T");
}

TabPosition StringAsTabPosition(const QString &code)
{
    if (code == QLatin1String("L")) return TabPosition::Left;
    if (code == QLatin1String("R")) return TabPosition::Right;
    if (code == QLatin1String("B")) return TabPosition::Bottom;
    return TabPosition::Top;
}

// These are names to choose from, not always the stored codes: "HorizontalExpand" is stored as
// "H", and passing the name to StringAsExpand() would give NoExpand. Types without a fixed set of
// values return an empty list.
QStringList enumerationNames(PropType type)
{
    switch (type) {
    case PropType::Expand:
        return {QStringLiteral("NoExpand"), QStringLiteral("HorizontalExpand"),
                QStringLiteral("VerticalExpand"), QStringLiteral("BothExpand")};
    case PropType::ButtonStyle:
        return {QStringLiteral("Standard"), QStringLiteral("Href")};
    case PropType::Shortcut: {
        QStringList l{QStringLiteral("None")};
        for (int i = 1; i <= 12; ++i)
            l << QStringLiteral("F%1").arg(i);
        return l;
    }
    case PropType::Activation:
        return {QStringLiteral("None"), QStringLiteral("All"), QStringLiteral("Leaves"),
                QStringLiteral("Folders")};
    default:
        return {};
    }
}

// ---------------------------------------------------------------- data binding

namespace {
// The two marks of a binding string: kRef stands before the view and kSep between view and field.
// Both are control characters, so they do not clash with printable names.
constexpr QChar kRef(0x7F);
constexpr QChar kSep(0x81);
}

Binding parseBinding(const QString &riferimento)
{
    Binding b;
    // Without a separator the whole text is the view and the field stays empty, which is how a
    // result of viewReference() is read.
    const int sep = riferimento.indexOf(kSep);
    if (sep < 0) {
        b.view = riferimento;
        b.view.remove(kRef);
        return b;
    }
    // With the view ORDERS and the field CODE, the text is kRef, ORDERS, kSep, CODE. The part
    // before the separator loses its mark and gives ORDERS; the rest gives CODE.
    b.view = riferimento.left(sep);
    b.view.remove(kRef);
    QString rest = riferimento.mid(sep + 1);
    // A second separator ends the field. What follows it is dropped, so writing the binding back
    // with bindingValue() does not restore it.
    const int next = rest.indexOf(kSep);
    if (next >= 0)
        rest.truncate(next);
    b.field = rest;
    return b;
}

// Both marks are written even when view and field are empty, so an empty binding gives a string of
// two characters and not an empty one.
QString bindingValue(const Binding &b) { return kRef + b.view + kSep + b.field; }

QString viewReference(const QString &view) { return kRef + view; }

QString viewOfReference(const QString &riferimento)
{
    // Meant for a reference to a view alone. It removes the marks but does not cut at kSep, so a
    // full binding would keep its separator and field; parseBinding() separates those.
    QString v = riferimento;
    v.remove(kRef);
    return v;
}

// A readable form with the field first, such as CODE(ORDERS). It carries no marks, so
// parseBinding() would take the whole text as a view name.
QString bindingLine(const Binding &b) { return b.field + QLatin1Char('(') + b.view + QLatin1Char(')'); }

} // namespace kv::design
