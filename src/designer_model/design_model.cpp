/*
 * Builds trees of design controls from the stored form and control rows, lets them be edited, and
 * turns them back into rows. Tables of property and column pairs drive both directions, one table
 * per kind. Each loaded control keeps its original row and converted values, so a value nobody
 * changed is written back exactly as it was stored. Loading sets the column maps that saving,
 * copying and pasting depend on, so it must come first. A form owns its nodes in one list, while
 * the parent links, child lists, tab lists and name index are plain pointers into it and must
 * change together.
 */
#include "designer_model/design_model.h"

#include "platform/table.h"
#include "repository/program/form_defs.h"
#include "repository/tables/dm_form.h"

#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace kv::design {

namespace {

// How a column becomes a property and back.
enum class Conv {
    Int,        // whole-number column <-> integer
    Text,       // text <-> text
    Truth,      // boolean1 <-> truth value
    IntText,    // text column holding a whole number <-> integer
    ExpandCode, StyleCode, ShortcutCode, ActivationCode, TabPosCode,
    Pages,      // page names, one per line (CR LF) <-> list
    Vertical,   // "vertical" <-> truth value
};

// One pair serves both directions: loadForm passes the column through toProperty, and rowOf passes
// the property through toCell. A property missing from its kind's table is neither read nor
// written by that route.
struct Mapping {
    const char *prop;
    const char *column;
    Conv conv;
};

using C = Conv;

constexpr Mapping kLabel[] = {{"q7Label", "caption", C::Text}, {"Vocecss", "vocecss", C::Text},
                              {"TooltipExp", "TooltipExp", C::Int}};
constexpr Mapping kEdit[] = {
    {"Abilitato", "abilitato", C::Int}, {"ZoomAction", "ZoomAction", C::Text},
    {"Azione", "azione", C::Text}, {"Vocecss", "vocecss", C::Text}, {"Mask", "maschera", C::Text},
    {"Submitonchange", "submitonchange", C::Int}, {"Password", "boolean1", C::Truth},
    {"TooltipExp", "TooltipExp", C::Int}};
constexpr Mapping kFile[] = {
    {"Abilitato", "abilitato", C::Int}, {"Vocecss", "vocecss", C::Text},
    {"Submitonchange", "submitonchange", C::Int}, {"Azione", "azione", C::Text},
    {"Save_as", "extra1", C::IntText}, {"Multiple", "boolean1", C::Truth}};
// The general columns change meaning with the kind: extra1 holds page names here, a style code for
// a button and a number of rows for a list box. Such a cell cannot be read without knowing the
// kind first.
constexpr Mapping kMultipage[] = {
    {"Abilitato", "abilitato", C::Int}, {"Tabs", "extra1", C::Pages},
    {"TabIndex", "extra2", C::IntText}, {"CssBorder", "css1", C::Text}, {"CssBody", "css2", C::Text},
    {"CssLabelOn", "css3", C::Text}, {"CssLabelOff", "css4", C::Text},
    {"TabPosition", "scelte_possibili", C::TabPosCode}};
constexpr Mapping kFlowbox[] = {{"Tabs", "extra1", C::Pages}, {"TabIndex", "extra2", C::IntText},
                                {"Vocecss", "vocecss", C::Text}};
constexpr Mapping kFrame[] = {{"Abilitato", "abilitato", C::Int}, {"Vocecss", "vocecss", C::Text}};
constexpr Mapping kButton[] = {
    {"Abilitato", "abilitato", C::Int}, {"Azione", "azione", C::Text},
    {"q7Label", "caption", C::Text}, {"Vocecss", "vocecss", C::Text},
    {"Messaggio", "scelte_possibili", C::Text}, {"Format", "extra1", C::StyleCode},
    {"Shortcut", "extra2", C::ShortcutCode}, {"TooltipExp", "TooltipExp", C::Int}};
constexpr Mapping kMap[] = {{"Abilitato", "abilitato", C::Int}, {"Azione", "azione", C::Text},
                            {"Vocecss", "vocecss", C::Text}, {"Messaggio", "scelte_possibili", C::Text}};
constexpr Mapping kListBox[] = {
    {"Abilitato", "abilitato", C::Int}, {"Azione", "azione", C::Text},
    {"ZoomAction", "ZoomAction", C::Text}, {"Vocecss", "vocecss", C::Text},
    {"Scelte", "scelte_possibili", C::Text}, {"Rows", "extra1", C::IntText},
    {"Submitonchange", "submitonchange", C::Int}, {"TooltipExp", "TooltipExp", C::Int}};
constexpr Mapping kCheckBox[] = {
    {"Abilitato", "abilitato", C::Int}, {"Azione", "azione", C::Text},
    {"Vocecss", "vocecss", C::Text}, {"Submitonchange", "submitonchange", C::Int},
    {"TooltipExp", "TooltipExp", C::Int}};
// The agente's enabled state, action and class go both ways too.
constexpr Mapping kAgente[] = {{"Rifagente", "riferimento", C::Text}, {"Abilitato", "abilitato", C::Int},
                               {"Azione", "azione", C::Text}, {"Vocecss", "vocecss", C::Text}};
constexpr Mapping kTable[] = {
    {"HideIndicator", "exp1", C::Int}, {"Abilitato", "abilitato", C::Int},
    {"CssDiv", "css1", C::Text}, {"CssTab", "css2", C::Text}, {"CssHead", "css3", C::Text},
    {"CssBody", "css4", C::Text}, {"CssLine", "css5", C::Text}, {"CssAlternate", "css6", C::Text},
    {"CssMouseOverLine", "css7", C::Text}, {"CssCurrentLine", "css8", C::Text},
    {"CssFooter", "css9", C::Text}, {"NoRecordMessage", "Norecordmessage", C::Text},
    {"Options", "GridOptions", C::Text}, {"PinCols", "PinCols", C::Int}};
constexpr Mapping kTextArea[] = {
    {"Abilitato", "abilitato", C::Int}, {"Azione", "azione", C::Text},
    {"ZoomAction", "ZoomAction", C::Text}, {"Vocecss", "vocecss", C::Text},
    {"Mask", "maschera", C::Text}, {"Htmlarea", "boolean1", C::Truth},
    {"TooltipExp", "TooltipExp", C::Int}, {"Submitonchange", "submitonchange", C::Int}};
constexpr Mapping kImage[] = {
    {"ImageFile", "scelte_possibili", C::Text}, {"Abilitato", "abilitato", C::Int},
    {"Azione", "azione", C::Text}, {"Vocecss", "vocecss", C::Text},
    {"q7Label", "caption", C::Text}, {"Messaggio", "extra2", C::Text},
    {"File_name", "extra1", C::IntText}, {"File_name_rollover", "extra3", C::IntText},
    {"Submitonchange", "submitonchange", C::Int}};
// For a separator the caption column carries the orientation, not a text.
constexpr Mapping kSeparator[] = {{"Vocecss", "vocecss", C::Text}, {"Vertical", "caption", C::Vertical}};
constexpr Mapping kGroupBox[] = {{"Abilitato", "abilitato", C::Int}, {"Text", "caption", C::Text}};
// The macro below joins string literals, so "Insert" yields InsertVisible, InsertEnable,
// InsertAction and InsertConfirmMessage, each with a column of the same name. Six buttons give 24
// pairs.
constexpr Mapping kNavigator[] = {
    {"Kind", "extra1", C::Vertical},
    {"CssSlide", "css1", C::Text}, {"CssNavBar", "css2", C::Text}, {"CssFirst", "css3", C::Text},
    {"CssPrevPage", "css4", C::Text}, {"CssPrev", "css5", C::Text}, {"CssNext", "css6", C::Text},
    {"CssNextPage", "css7", C::Text}, {"CssLast", "css8", C::Text}, {"CssSpace", "css9", C::Text},
    {"CssInsert", "css10", C::Text}, {"CssPost", "css11", C::Text}, {"CssDelete", "css12", C::Text},
    {"CssUndo", "css13", C::Text}, {"CssDetail", "css14", C::Text}, {"CssSelect", "css15", C::Text},
    {"NavigationBlockVisible", "NavigationBlockVisible", C::Int},
#define KV_NAV_BUTTON(b)                                                                          \
    {b "Visible", b "Visible", C::Int}, {b "Enable", b "Enable", C::Int},                         \
        {b "Action", b "Action", C::Text}, {b "ConfirmMessage", b "ConfirmMessage", C::Text}
    KV_NAV_BUTTON("Insert"), KV_NAV_BUTTON("Post"), KV_NAV_BUTTON("Delete"), KV_NAV_BUTTON("Undo"),
    KV_NAV_BUTTON("Detail"), KV_NAV_BUTTON("Select"),
#undef KV_NAV_BUTTON
};
constexpr Mapping kHtmlArea[] = {{"Vocecss", "vocecss", C::Text}, {"Html", "extra1", C::IntText}};
constexpr Mapping kTree[] = {{"Vocecss", "vocecss", C::Text}, {"Nodes", "extra1", C::IntText},
                             {"Azione", "azione", C::Text},
                             {"Activation", "scelte_possibili", C::ActivationCode}};
constexpr Mapping kImgList[] = {
    {"Vocecss", "vocecss", C::Text}, {"ImgItems", "extra1", C::IntText},
    {"Azione", "azione", C::Text}, {"Delete", "extra2", C::Text},
    {"ImgItemWidth", "exp1", C::Int}, {"ImgItemHeight", "exp2", C::Int}};
constexpr Mapping kProgress[] = {{"Vocecss", "vocecss", C::Text}, {"Value", "extra1", C::IntText},
                                 {"StartAct", "azione", C::Text}, {"EndAct", "extra2", C::Text}};
constexpr Mapping kDocument[] = {{"Vocecss", "vocecss", C::Text}, {"Path", "extra1", C::IntText}};

// A placeholder has an empty table, so its own columns stay in the loaded row untouched. The
// switch has no default, which lets a compiler warn when a new kind is added without a table.
std::span<const Mapping> mappingsOf(Kind k)
{
    switch (k) {
    case Kind::Label: return kLabel;
    case Kind::Edit: return kEdit;
    case Kind::File: return kFile;
    case Kind::Multipage: return kMultipage;
    case Kind::Flowbox: return kFlowbox;
    case Kind::Frame: return kFrame;
    case Kind::Button: return kButton;
    case Kind::Map: return kMap;
    case Kind::ListBox: return kListBox;
    case Kind::CheckBox: return kCheckBox;
    case Kind::Agente: return kAgente;
    case Kind::Table: return kTable;
    case Kind::TextArea: return kTextArea;
    case Kind::Image: return kImage;
    case Kind::Separator: return kSeparator;
    case Kind::GroupBox: return kGroupBox;
    case Kind::Navigator: return kNavigator;
    case Kind::HtmlArea: return kHtmlArea;
    case Kind::Tree: return kTree;
    case Kind::ImgList: return kImgList;
    case Kind::Progress: return kProgress;
    case Kind::Document: return kDocument;
    case Kind::Placeholder: break;
    }
    return {};
}

// Kinds whose riferimento is a data binding (view and field), and those that
// hold a view only.
bool hasBinding(Kind k)
{
    switch (k) {
    case Kind::Edit: case Kind::File: case Kind::Multipage: case Kind::ListBox:
    case Kind::CheckBox: case Kind::TextArea: case Kind::Tree: case Kind::ImgList:
        return true;
    default:
        return false;
    }
}
// These get a View property but no Field from the loader; viewReference writes the column back.
bool hasViewReference(Kind k) { return k == Kind::Table || k == Kind::Navigator; }
// For the three kinds excluded here the Expand column is neither read nor written and keeps what
// the row holds.
bool hasExpand(Kind k) { return k != Kind::Agente && k != Kind::GroupBox && k != Kind::Placeholder; }

// How the stored taborder of a kind is made: its place in the container's
// tab list (the frames, HTML areas and images listers keep theirs in their
// own TabOrder property, which is that place too: one numbering per
// container, in loaded order, so nothing drifts between visits), its place
// in the child order - 10000, or 0.
enum class TabRule { Numbered, ChildIndex, Zero };
// Numbered kinds store their index in the container's tab list. The other two rules ignore that
// list, and their controls are not entered in it.
TabRule tabRuleOf(Kind k)
{
    switch (k) {
    case Kind::Label: case Kind::Map: case Kind::Separator: return TabRule::ChildIndex;
    case Kind::Progress: case Kind::Document: return TabRule::Zero;
    default: return TabRule::Numbered;
    }
}
// For these kinds the TabOrder property mirrors the index in the tab list. rowOf saves the index
// itself, so the list decides and the property is there to be shown.
bool ownTabOrder(Kind k) { return k == Kind::Frame || k == Kind::HtmlArea || k == Kind::ImgList; }

// Kinds numbered by their place in the container's tab list (the others
// store their own TabOrder, a child index or 0).
bool takesTabOrder(Kind k) { return tabRuleOf(k) == TabRule::Numbered; }

QStringList splitPages(const QString &text)
{
    // Splitting an empty string would give one empty entry, that is one unnamed page instead of
    // none. A line break at the end does count: "A" plus CR LF gives two pages, the second without
    // a name.
    if (text.isEmpty())
        return {};
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t.split(QLatin1Char('\n'));
}

// A whole number of a text column: "" and "True" (the reader's output for a
// call without argument) read 0 quietly; anything else that is no number
// reads 0 and is reported.
int wholeNumber(const QString &text, bool *bad)
{
    *bad = false;
    // " 12 " reads 12; "3.5" reads 0 and sets bad.
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("True"))
        return 0;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        *bad = true;
    return ok ? v : 0;
}

// Enumerations become plain integers, the form in which initialProperties and the inspector's
// values are held. Only the IntText conversion can set bad; the others map unknown text to a
// default of their own.
QVariant toProperty(Conv conv, const QVariant &cell, bool *bad)
{
    *bad = false;
    const QString text = cell.toString();
    switch (conv) {
    case Conv::Int: return cell.toInt();
    case Conv::Text: return text;
    case Conv::Truth: return cell.toBool();
    case Conv::IntText: return wholeNumber(text, bad);
    case Conv::ExpandCode: return int(StringAsExpand(text));
    case Conv::StyleCode: return int(StringAsStyle(text));
    case Conv::ShortcutCode: return int(StringAsShortcut(text));
    case Conv::ActivationCode: return int(StringAsActivation(text));
    case Conv::TabPosCode: return int(StringAsTabPosition(text));
    case Conv::Pages: return splitPages(text);
    // The comparison is exact, so text in another case reads as not vertical.
    case Conv::Vertical: return text == QLatin1String(forms::kVertical);
    }
    return {};
}

// The way back does not always restore the stored text: an empty IntText cell reads 0 and would
// return as "0". rowOf therefore uses this only for values that differ from the loaded ones.
QVariant toCell(Conv conv, const QVariant &prop)
{
    switch (conv) {
    case Conv::Int: return prop.toInt();
    case Conv::Text: return prop.toString();
    case Conv::Truth: return prop.toBool();
    case Conv::IntText: return QString::number(prop.toInt());
    case Conv::ExpandCode: return ExpandAsString(Expand(prop.toInt()));
    case Conv::StyleCode: return StyleAsString(ButtonStyle(prop.toInt()));
    case Conv::ShortcutCode: return ShortcutAsString(Shortcut(prop.toInt()));
    case Conv::ActivationCode: return ActivationAsString(Activation(prop.toInt()));
    case Conv::TabPosCode: return TabPositionAsString(TabPosition(prop.toInt()));
    case Conv::Pages: return prop.toStringList().join(QLatin1String("\r\n"));
    case Conv::Vertical: return prop.toBool() ? QString::fromLatin1(forms::kVertical) : QString();
    }
    return {};
}

// Initial values of the published and base properties of a new control.
void initialProperties(ControlNode &n)
{
    // Both addControl and loadForm start from these values; the loader then overwrites the ones
    // that have a column. Enumerations start at 0, the first value of each.
    for (const PropertyDef &p : publishedProperties(n.kind)) {
        switch (p.type) {
        case PropType::Integer: case PropType::Expand: case PropType::ButtonStyle:
        case PropType::Shortcut: case PropType::Activation:
            n.props.insert(p.name, 0);
            break;
        case PropType::Truth: n.props.insert(p.name, false); break;
        case PropType::Picture: break;
        case PropType::Text: case PropType::ReadOnlyText: n.props.insert(p.name, QString()); break;
        }
    }
    const KindDef &d = n.def();
    // Where the flag is set, CtrlType keeps the empty text from the loop above until applySetters
    // sees Abilitato.
    if (d.ctrlType && !d.ctrlTypeOnAbilitato)
        n.props.insert(QStringLiteral("CtrlType"), QString::fromLatin1(d.ctrlType));
    if (n.kind == Kind::Image)
        n.props.insert(QStringLiteral("ImageDir"), QStringLiteral("c:/"));
    // Names such as Left or Width get no entry here because they are fields of the node, and
    // TabOrder comes from the container's tab list.
    for (const QString &b : baseProperties(n.kind)) {
        if (b == QLatin1String("Text"))
            n.props.insert(b, QString());
        else if (b == QLatin1String("Tabs"))
            n.props.insert(b, QStringList());
        else if (b == QLatin1String("TabIndex") || b == QLatin1String("TabPosition"))
            n.props.insert(b, 0);
        else if (b == QLatin1String("Kind") || b == QLatin1String("Vertical"))
            n.props.insert(b, false);
    }
}

QString loadWarning(const QString &form, const QString &control, const QString &what)
{
    return QStringLiteral("Form %1, control %2: %3").arg(form, control, what);
}

} // namespace

// Access to the private parts of nodes and forms for the loader and saver.
class ModelAccess {
public:
    // The row as stored, or an empty list for a control made in the designer. rowOf uses emptiness
    // to tell the two apart.
    static QVariantList &loadedRow(ControlNode &n) { return n.loadedRow; }
    static const QVariantList &loadedRow(const ControlNode &n) { return n.loadedRow; }
    // The property values as converted from the row at load time, against which rowOf compares the
    // current ones.
    static QVariantHash &loadedProps(ControlNode &n) { return n.loadedProps; }
    static const QVariantHash &loadedProps(const ControlNode &n) { return n.loadedProps; }
    // The parent name as the row gave it, which can differ from the container the control is shown
    // in.
    static QString &storedParent(ControlNode &n) { return n.storedParent; }
    static const QString &storedParent(const ControlNode &n) { return n.storedParent; }
    // Set for rows to be written back as loaded while the control is not edited: unknown types,
    // controls with an unusable parent, and what lies below either.
    static bool &keepRow(ControlNode &n) { return n.keepRow; }
    static bool keepRow(const ControlNode &n) { return n.keepRow; }
    // Tells whether the control has a place in its container's tab list. It is decided once,
    // before attaching, and kept when the control moves.
    static bool &numbered(ControlNode &n) { return n.numbered; }
    static bool numbered(const ControlNode &n) { return n.numbered; }
};

// ---------------------------------------------------------------- ControlNode

int ControlNode::childIndex() const
{
    // The stage has no parent and gets -1. For kinds under the ChildIndex rule this position also
    // determines the stored taborder.
    if (!parent)
        return -1;
    const auto &c = parent->children;
    const auto it = std::find(c.begin(), c.end(), this);
    return it == c.end() ? -1 : int(it - c.begin());
}

// Gives -1 for a control outside the tab list, such as a label, so callers that need a usable
// number must handle that.
int ControlNode::tabOrder() const
{
    if (!parent)
        return -1;
    const auto &t = parent->tabList;
    const auto it = std::find(t.begin(), t.end(), this);
    return it == t.end() ? -1 : int(it - t.begin());
}

// -1 stands for "no page given", and shownOnPage then shows the control on every page.
int ControlNode::pageNumber() const
{
    bool ok = false;
    const int v = textProperty(QStringLiteral("Parentinfo")).trimmed().toInt(&ok);
    return ok ? v : -1;
}

// The page is tested at each paged level on the way up, using the node directly below that level.
// An edit in a frame of page 1 is hidden while the flowbox shows page 0, even if the edit itself
// names no page.
bool ControlNode::shownOnPage() const
{
    for (const ControlNode *n = this; n && n->parent; n = n->parent) {
        if (n->parent->isPaged()) {
            const int page = n->pageNumber();
            if (page >= 0 && page != n->parent->intProperty(QStringLiteral("TabIndex")))
                return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- FormDesign

FormDesign::FormDesign()
{
    // The stage is an ordinary node in the same list, so code that walks the nodes meets it too
    // and has to test for it.
    stageNode = newNode();
    stageNode->isStage = true;
}

FormDesign::~FormDesign() = default;

QString FormDesign::caption() const
{
    return QLatin1Char('(') + name + QLatin1String(") ") + title;
}

// The list holds pointers to separately allocated nodes, so the addresses kept in child lists, tab
// lists and byName stay valid when the list grows.
ControlNode *FormDesign::newNode()
{
    nodes.push_back(std::make_unique<ControlNode>());
    return nodes.back().get();
}

// Names are matched without regard to case, as byName is keyed by the lower-case form; code that
// changes a name must keep to that.
ControlNode *FormDesign::find(const QString &n) const { return byName.value(n.toLower(), nullptr); }

// Parents come before their children, siblings in child order; the stage is left out.
std::vector<ControlNode *> FormDesign::allControls() const
{
    std::vector<ControlNode *> out;
    std::function<void(ControlNode *)> walk = [&](ControlNode *c) {
        for (ControlNode *ch : c->children) {
            out.push_back(ch);
            walk(ch);
        }
    };
    walk(stageNode);
    return out;
}

// Keeps the rule that non-windowed children precede windowed ones: with a non-windowed and w
// windowed, adding a non-windowed b to [a, w] gives [a, b, w]. It only adds, so a node that
// already has a parent must be taken out of that parent's lists first.
void FormDesign::attach(ControlNode *node, ControlNode *container, bool loading)
{
    node->parent = container;
    auto &c = container->children;
    // While loading, children are appended in creation order and each
    // container's list is partitioned once at the end (see loadForm).
    if (node->windowed() || loading)
        c.push_back(node);
    else {
        const auto firstWindowed =
            std::find_if(c.begin(), c.end(), [](const ControlNode *x) { return x->windowed(); });
        c.insert(firstWindowed, node);
    }
    // A row kept as loaded for its place (misplaced) keeps its stored
    // taborder and takes no place in the numbering of the others.
    if (node->numbered && !loading)
        container->tabList.push_back(node);
    // A copy of the container's name for display; rename refreshes it in the children.
    node->props.insert(QStringLiteral("Parentname"), container->name);
}

// A null container means the stage. The name must be unused in the form, since inserting it into
// byName replaces an existing entry; uniqueControlName supplies such names.
ControlNode *FormDesign::addControl(Kind kind, ControlNode *container, const QString &controlName,
                                    int left, int top, int width, int height)
{
    ControlNode *n = newNode();
    n->kind = kind;
    n->type = QString::fromLatin1(kindDef(kind).type);
    n->name = controlName;
    // Must be set before attach, which reads it to decide on the tab list.
    n->numbered = takesTabOrder(kind);
    initialProperties(*n);
    attach(n, container ? container : stageNode);
    n->left = left;
    n->top = top;
    n->width = width;
    n->height = height;
    n->edited = true;
    byName.insert(controlName.toLower(), n);
    return n;
}

// Deletes the subtree from the leaves up. Each nested call takes its node out of the child list,
// which is what ends the loop. The pointer and those of all descendants are invalid afterwards.
void FormDesign::removeControl(ControlNode *node)
{
    if (!node || node->isStage)
        return;
    while (!node->children.empty())
        removeControl(node->children.back());
    ControlNode *p = node->parent;
    std::erase(p->children, node);
    std::erase(p->tabList, node);
    // The entry is removed only if it points to this node, so another control that has taken over
    // the name remains findable.
    if (byName.value(node->name.toLower()) == node)
        byName.remove(node->name.toLower());
    // This frees the node, so it has to be the last step: the lines above still read its name and
    // parent.
    std::erase_if(nodes, [node](const std::unique_ptr<ControlNode> &u) { return u.get() == node; });
}

// Only the children's Parentname needs an update here; their parent column is taken from the
// container's name when rowOf builds the row. The caller has to make sure the new name is free, as
// with addControl.
void FormDesign::rename(ControlNode *node, const QString &newName)
{
    if (!node || node->isStage || newName.isEmpty())
        return;
    if (byName.value(node->name.toLower()) == node)
        byName.remove(node->name.toLower());
    node->name = newName;
    byName.insert(newName.toLower(), node);
    for (ControlNode *c : node->children)
        c->props.insert(QStringLiteral("Parentname"), newName);
    node->edited = true;
}

void FormDesign::moveInto(ControlNode *node, ControlNode *container)
{
    if (!node || node->isStage || !container || container == node->parent)
        return;
    // Moving a box into a frame that lies inside the box would cut both off from the stage and
    // make every walk up the parents endless.
    for (const ControlNode *c = container; c; c = c->parent)
        if (c == node)
            return;   // never into its own subtree
    // Both lists are cleared before attaching; otherwise the old container would still hold the
    // control and save it a second time. In the new container it goes to the end of its group and
    // of the tab order.
    ControlNode *p = node->parent;
    std::erase(p->children, node);
    std::erase(p->tabList, node);
    attach(node, container);
    node->edited = true;
}

// Moves the node to the end of its own group, never across the border between non-windowed and
// windowed. With a, b non-windowed and w, x windowed, raising a turns [a, b, w, x] into [b, a, w,
// x]. The tab order is not affected.
void FormDesign::raise(ControlNode *node)
{
    if (!node || !node->parent)
        return;
    auto &c = node->parent->children;
    std::erase(c, node);
    if (node->windowed()) {
        c.push_back(node);
    } else {
        const auto firstWindowed =
            std::find_if(c.begin(), c.end(), [](const ControlNode *x) { return x->windowed(); });
        c.insert(firstWindowed, node);
    }
}

// The counterpart of raise: the node goes to the start of its group, so lowering x in [a, b, w, x]
// gives [a, b, x, w].
void FormDesign::lower(ControlNode *node)
{
    if (!node || !node->parent)
        return;
    auto &c = node->parent->children;
    std::erase(c, node);
    if (node->windowed()) {
        const auto firstWindowed =
            std::find_if(c.begin(), c.end(), [](const ControlNode *x) { return x->windowed(); });
        c.insert(firstWindowed, node);
    } else {
        c.insert(c.begin(), node);
    }
}

void FormDesign::setTabOrder(ControlNode *node, int n)
{
    if (!node || !node->parent || !node->numbered)
        return;
    auto &t = node->parent->tabList;
    std::erase(t, node);
    // The range is taken after the node has left the list, so the size itself is a valid place and
    // means the end. In [a, b, c], giving a the number 5 is clamped to 2 and yields [b, c, a]; a
    // negative number means the front.
    const int at = std::clamp(n, 0, int(t.size()));
    t.insert(t.begin() + at, node);
    // One move shifts the neighbours as well, so the mirrored numbers of the whole list are
    // renewed.
    for (size_t i = 0; i < t.size(); ++i)
        if (ownTabOrder(t[i]->kind))
            t[i]->props.insert(QStringLiteral("TabOrder"), int(i));
}

// Applies a value with its side effects but does not mark the node as edited. That is why the
// loader can use it too, while setProperty adds the mark for changes made in the designer.
void FormDesign::applySetters(ControlNode *node, const QString &prop, const QVariant &value)
{
    // TabOrder is a place in a list, so it goes through setTabOrder instead of being stored as
    // given.
    if (prop == QLatin1String("TabOrder")) {
        setTabOrder(node, value.toInt());
        return;
    }
    node->props.insert(prop, value);
    if (prop == QLatin1String("q7Label") && (node->kind == Kind::Label || node->kind == Kind::Button))
        node->props.insert(QStringLiteral("Text"), value.toString());
    if (prop == QLatin1String("Abilitato") && node->def().ctrlTypeOnAbilitato)
        node->props.insert(QStringLiteral("CtrlType"), QString::fromLatin1(node->def().ctrlType));
    if (prop == QLatin1String("ImageFile") && node->kind == Kind::Image && pictureSizer) {
        // The two parts are simply joined, so ImageDir has to end with a separator. Without a
        // pictureSizer the name is stored and the size left alone.
        const QString dir = node->textProperty(QStringLiteral("ImageDir"));
        const QSize s = pictureSizer(dir + value.toString());
        // A file that cannot be read keeps the previous picture's size.
        if (s.isValid())
            node->props.insert(QStringLiteral("PictureSize"), s);
        // When no picture was ever measured this is an invalid size with negative sides, and the
        // tests below leave the control's own size unchanged.
        const QSize pic = node->props.value(QStringLiteral("PictureSize")).toSize();
        if (pic.height() > 0)
            node->height = pic.height();
        if (pic.width() > 0)
            node->width = pic.width();
    }
}

// The mark is set even if the value is the same as before. For a row kept as loaded this matters,
// because rowOf then stops returning it unchanged.
void FormDesign::setProperty(ControlNode *node, const QString &prop, const QVariant &value)
{
    if (prop == QLatin1String("CtrlType"))
        return;   // read-only
    applySetters(node, prop, value);
    node->edited = true;
}

void FormDesign::setGeometry(ControlNode *node, int l, int t, int w, int h)
{
    node->left = l;
    node->top = t;
    node->width = w;
    node->height = h;
    node->edited = true;
}

// ---------------------------------------------------------------- loading

FormDesign *DesignDocument::form(const QString &n) const
{
    // Form names are compared exactly, unlike control names within a form.
    for (const auto &f : forms)
        if (f->name == n)
            return f.get();
    return nullptr;
}

// Loading and saving must start from the same base, or a child form would shift each time it is
// stored. The parent's frame has to be placed before this is called.
ParentBase DesignDocument::baseOf(const FormDesign &f) const
{
    ParentBase b;
    if (const FormDesign *p = f.parentForm.isEmpty() ? nullptr : form(f.parentForm)) {
        b.present = true;
        b.left = p->frame.left;
        b.top = p->frame.top;
    }
    return b;
}

// Replaces everything held before, so earlier form and node pointers become invalid. The steps
// depend on each other: all forms must exist before parents are resolved, parents before frames
// are placed, and stage names before the controls are built.
void DesignDocument::load(const Tdm_form &dm, const DesignArea &a, const QString &imageDir,
                          PictureSizer sizer)
{
    area = a;
    forms.clear();
    warnings.clear();
    const Table &tf = *dm.t_form;
    const Table &tc = *dm.t_controlliform;
    formCols = forms::ColumnMap(tf);
    ctrlCols = forms::ColumnMap(tc);
    const int fName = formCols.index(QStringLiteral("nomeform"));
    const int fSel = formCols.index(QStringLiteral("tmpselez"));
    const int cForm = ctrlCols.index(QStringLiteral("nomeform"));

    // Grouping once avoids going through the whole control table for each form. Rows that name no
    // existing form are not loaded, and save leaves them in the table.
    QHash<QString, std::vector<QVariantList>> rowsOfForm;
    for (int r : tc.allRowsInOrder()) {
        QVariantList row = tc.storedValues(r);
        rowsOfForm[row.at(cForm).toString()].push_back(std::move(row));
    }
    for (int r : tf.allRowsInOrder()) {
        auto f = std::make_unique<FormDesign>();
        f->formRow = tf.storedValues(r);
        f->name = f->formRow.at(fName).toString();
        f->selected = f->formRow.at(fSel).toBool();
        f->title = f->formRow.at(formCols.index(QStringLiteral("dicitura"))).toString();
        f->imageDir = imageDir;
        f->pictureSizer = sizer;
        f->stage()->name = forms::designStage(f->name);
        forms.push_back(std::move(f));
    }

    // Parent forms: a name that is no form of the program, or a cycle, makes
    // a top form.
    const int fParent = formCols.index(QStringLiteral("parentform"));
    // The walk follows the stored parent names, not parentForm, so the outcome does not depend on
    // the order of the forms. If A names B and B names A, the walk from A reaches A again and A
    // becomes a top form; so does B, and so does a form placed under either of them.
    for (auto &f : forms) {
        const QString p = f->formRow.at(fParent).toString();
        if (p.isEmpty())
            continue;
        QSet<QString> seen{f->name};
        QString at = p;
        bool ok = true;
        while (!at.isEmpty()) {
            const FormDesign *pf = form(at);
            if (!pf || seen.contains(at)) {
                ok = false;
                break;
            }
            seen.insert(at);
            at = pf->formRow.at(fParent).toString();
        }
        if (ok)
            f->parentForm = p;
        else
            warnings << QStringLiteral("Form %1: the parent form %2 is no form of the program or closes a "
                                       "cycle; the form is placed as a top form")
                            .arg(f->name, p);
    }
    // Frames, parents first.
    QSet<QString> placed;
    // The parent is placed first because baseOf reads its frame. The recursion ends since the loop
    // above accepted only parent chains without cycles.
    std::function<void(FormDesign &)> place = [&](FormDesign &f) {
        if (placed.contains(f.name))
            return;
        placed.insert(f.name);
        if (FormDesign *p = f.parentForm.isEmpty() ? nullptr : form(f.parentForm))
            place(*p);
        StoredPlacement s;
        s.top = f.formRow.at(formCols.index(QStringLiteral("top"))).toInt();
        s.left = f.formRow.at(formCols.index(QStringLiteral("left"))).toInt();
        s.height = f.formRow.at(formCols.index(QStringLiteral("altezza"))).toInt();
        s.width = f.formRow.at(formCols.index(QStringLiteral("larghezza"))).toInt();
        s.vertalign = f.formRow.at(formCols.index(QStringLiteral("vertalign"))).toString();
        s.orizzalign = f.formRow.at(formCols.index(QStringLiteral("orizzalign"))).toString();
        f.frame = placeFrame(area, s, baseOf(f));
    };
    for (auto &f : forms)
        place(*f);

    for (auto &f : forms) {
        loadForm(*f, rowsOfForm.value(f->name));
        f->built = true;
    }
}

// Works in three passes: choose the rows that can be shown, create the nodes with parents first,
// then order the child lists. pasteRows runs it too, on a temporary form.
void DesignDocument::loadForm(FormDesign &f, const std::vector<QVariantList> &rows)
{
    const int cName = ctrlCols.index(QStringLiteral("nomecontrollo"));
    const int cType = ctrlCols.index(QStringLiteral("tipo"));
    const int cParent = ctrlCols.index(QStringLiteral("parent"));
    const int cInfo = ctrlCols.index(QStringLiteral("parent_info"));
    const int cTab = ctrlCols.index(QStringLiteral("taborder"));
    const int cTop = ctrlCols.index(QStringLiteral("top"));
    const int cLeft = ctrlCols.index(QStringLiteral("left"));
    const int cH = ctrlCols.index(QStringLiteral("altezza"));
    const int cW = ctrlCols.index(QStringLiteral("larghezza"));
    const int cRif = ctrlCols.index(QStringLiteral("riferimento"));

    // The rows of each name (first one wins); the others are not shown.
    QHash<QString, int> rowOfName;
    // Rows that stay false here go to keptRows and are written out again by controlRows, so a
    // nameless or duplicate row is not lost on saving.
    std::vector<bool> shown(rows.size(), false);
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString n = rows[i].at(cName).toString();
        if (n.isEmpty()) {
            warnings << loadWarning(f.name, QStringLiteral("(no name)"),
                                    QStringLiteral("a control without a name is not shown"));
            continue;
        }
        // Case is ignored, so "Total" and "total" count as the same name.
        if (rowOfName.contains(n.toLower())) {
            warnings << loadWarning(f.name, n, QStringLiteral("the name is used twice in the form; the "
                                                              "second control is not shown"));
            continue;
        }
        rowOfName.insert(n.toLower(), int(i));
        shown[i] = true;
    }

    enum State { NotYet, InProgress, Done };
    std::vector<State> state(rows.size(), NotYet);

    // Rows may come in any order, and saved ones have children before parents, so a control first
    // creates its parent by recursion. The three states keep a row from being built twice and
    // expose a cycle.
    std::function<ControlNode *(int)> create = [&](int i) -> ControlNode * {
        const QVariantList &row = rows[size_t(i)];
        const QString n = row.at(cName).toString();
        if (state[size_t(i)] == Done)
            return f.find(n);
        state[size_t(i)] = InProgress;
        const QString parentName = row.at(cParent).toString();
        ControlNode *container = nullptr;
        bool misplaced = false;
        if (parentName.compare(f.stage()->name, Qt::CaseInsensitive) == 0) {
            container = f.stage();
        } else {
            const int pi = rowOfName.value(parentName.toLower(), -1);
            if (pi < 0) {
                warnings << loadWarning(f.name, n, QStringLiteral("its parent %1 is no control of the form; "
                                                                  "it is shown on the form").arg(parentName));
                // The container stays null and becomes the stage below, while the stored parent
                // name is kept for saving.
                misplaced = true;
            } else if (state[size_t(pi)] == InProgress) {
                // If A names B and B names A, creating A starts B, which finds A still in
                // progress. B then goes to the stage and A is placed under B. A control naming
                // itself ends here as well.
                warnings << loadWarning(f.name, n, QStringLiteral("its parent %1 closes a cycle of parents; "
                                                                  "it is shown on the form").arg(parentName));
                misplaced = true;
            } else {
                container = create(pi);
                if (container && !container->isContainer()) {
                    // A kind that holds no children (an edit named as parent).
                    warnings << loadWarning(f.name, n, QStringLiteral("its parent %1 holds no controls; it "
                                                                      "is shown on the form").arg(parentName));
                    misplaced = true;
                    container = nullptr;
                }
            }
            if (!container)
                container = f.stage();
        }

        ControlNode *node = f.newNode();
        node->type = row.at(cType).toString();
        node->kind = kindOfType(node->type);
        node->name = n;
        ModelAccess::loadedRow(*node) = row;
        ModelAccess::storedParent(*node) = parentName;
        if (node->kind == Kind::Placeholder) {
            warnings << loadWarning(f.name, n, QStringLiteral("the type %1 is unknown; it is shown as a "
                                                              "placeholder").arg(node->type));
        }
        // The rows under a misplaced or unknown one are kept as loaded too,
        // so a broken part of the tree comes back as it was.
        const bool inKept = !container->isStage && ModelAccess::keepRow(*container);
        ModelAccess::keepRow(*node) = misplaced || node->kind == Kind::Placeholder || inKept;
        // A placeholder that sits in a proper container is numbered although its row is kept,
        // because its neighbours' numbers depend on its place.
        ModelAccess::numbered(*node) = takesTabOrder(node->kind) && !misplaced && !inKept;
        initialProperties(*node);
        // With loading set, attach leaves the tab list alone; the stored number is needed for that
        // and is applied further down.
        f.attach(node, container, true);
        f.byName.insert(n.toLower(), node);

        // The columns every kind takes.
        QVariantHash &lp = ModelAccess::loadedProps(*node);
        // Goes through applySetters so that dependent properties such as the shown text are
        // filled, and also records the converted value, which lets rowOf recognise an unchanged
        // property later.
        auto take = [&](const QString &prop, Conv conv, int col) {
            bool bad = false;
            const QVariant v = toProperty(conv, row.at(col), &bad);
            if (bad)
                warnings << loadWarning(f.name, n, QStringLiteral("the column %1 holds \"%2\", which is no "
                                                                  "whole number; it reads 0")
                                                       .arg(ctrlCols.name(col), row.at(col).toString()));
            f.applySetters(node, prop, v);
            lp.insert(prop, v);
        };
        // Has to come before the mappings, since setting ImageFile joins it to this directory to
        // measure the picture.
        if (node->kind == Kind::Image)
            node->props.insert(QStringLiteral("ImageDir"), f.imageDir);
        for (const Mapping &m : mappingsOf(node->kind))
            take(QLatin1String(m.prop), m.conv, ctrlCols.index(QLatin1String(m.column)));
        take(QStringLiteral("Visibile"), Conv::Int, ctrlCols.index(QStringLiteral("visibile")));
        take(QStringLiteral("Parentinfo"), Conv::Text, cInfo);
        if (hasExpand(node->kind))
            take(QStringLiteral("Expand"), Conv::ExpandCode, ctrlCols.index(QStringLiteral("Expand")));
        if (hasBinding(node->kind)) {
            const Binding b = parseBinding(row.at(cRif).toString());
            node->props.insert(QStringLiteral("View"), b.view);
            node->props.insert(QStringLiteral("Field"), b.field);
        } else if (hasViewReference(node->kind)) {
            node->props.insert(QStringLiteral("View"), viewOfReference(row.at(cRif).toString()));
        }
        if (node->kind == Kind::Agente)
            node->props.insert(QStringLiteral("Text"), row.at(cRif).toString());

        // Geometry after the properties that size a control; a flowbox's
        // frame sits at 22, 2 whatever is stored.
        node->top = row.at(cTop).toInt();
        // This overrides any size an image took from its picture while the properties were
        // applied.
        node->left = row.at(cLeft).toInt();
        node->height = row.at(cH).toInt();
        node->width = row.at(cW).toInt();
        if (node->kind == Kind::Frame && container->kind == Kind::Flowbox) {
            node->top = 22;
            node->left = 2;
        }
        if (ModelAccess::numbered(*node)) {
            // The stored number is its place among those loaded before it;
            // past the end appends.
            auto &t = container->tabList;
            // Stored numbers 0, 5, 1 for a, b, c build [a], then [a, b] because 5 is clamped to 1,
            // then [a, c, b]. Gaps and numbers that are too large thus disappear on the next save.
            t.insert(t.begin() + std::clamp(row.at(cTab).toInt(), 0, int(t.size())), node);
        }
        node->edited = false;
        state[size_t(i)] = Done;
        return node;
    };

    // A row already created as somebody's parent returns at once.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (shown[i])
            create(int(i));
        else
            f.keptRows.push_back(rows[i]);
    }
    // Child order: the non-windowed children first, each group in creation
    // order; the own TabOrder properties are the places in the tab lists.
    for (const auto &node : f.nodes) {
        // Brings the appended children into the order attach otherwise keeps: with a, b
        // non-windowed and w, x windowed, [w, a, x, b] becomes [a, b, w, x]. It must be stable, as
        // the order within a group is meaningful.
        std::stable_partition(node->children.begin(), node->children.end(),
                              [](const ControlNode *c) { return !c->windowed(); });
        for (size_t k = 0; k < node->tabList.size(); ++k)
            if (ownTabOrder(node->tabList[k]->kind))
                node->tabList[k]->props.insert(QStringLiteral("TabOrder"), int(k));
    }
}

// ---------------------------------------------------------------- saving

QVariantList DesignDocument::rowOf(const FormDesign &f, const ControlNode *node, int i, int tab) const
{
    // The index i is the place among the container's children and tab the place in its tab list.
    // The result starts from the loaded row, so columns no property covers survive.
    const QVariantList &loaded = ModelAccess::loadedRow(*node);
    // An unedited kept row changes in one column at most: its taborder, since moves of its
    // neighbours can shift it.
    if (ModelAccess::keepRow(*node) && !node->edited) {
        QVariantList kept = loaded;
        if (ModelAccess::numbered(*node))
            kept[ctrlCols.index(QStringLiteral("taborder"))] = tab;
        return kept;
    }
    const QVariantHash &lp = ModelAccess::loadedProps(*node);
    // A control made in the designer has no loaded row and begins with the column defaults.
    QVariantList row = loaded.isEmpty() ? ctrlCols.blankRow() : loaded;
    auto set = [&](const char *column, const QVariant &v) { row[ctrlCols.index(QLatin1String(column))] = v; };

    set("prg", f.formRow.value(0));
    set("nomeform", f.name);
    set("nomecontrollo", node->name);
    if (node->kind != Kind::Placeholder)
        set("tipo", node->type);
    set("top", node->top);
    set("left", node->left);
    set("altezza", node->height);
    set("larghezza", node->width);
    // For a kept control the parent column gets the stored name, so a parent that could not be
    // resolved is not silently replaced by the stage.
    const ControlNode *container = node->parent;
    set("parent", ModelAccess::keepRow(*node) ? ModelAccess::storedParent(*node) : container->name);

    // A property written back: as loaded when it was not changed.
    auto put = [&](const QString &prop, Conv conv, const char *column) {
        const int col = ctrlCols.index(QLatin1String(column));
        const QVariant v = node->props.value(prop);
        // An empty extra1 of a list box loads as 0; left alone, it is written as empty again,
        // while a change to 3 writes "3". Comparing the converted values rather than the cells is
        // what makes this work.
        if (!loaded.isEmpty() && lp.contains(prop) && lp.value(prop) == v)
            row[col] = loaded.at(col);
        else
            row[col] = toCell(conv, v);
    };
    for (const Mapping &m : mappingsOf(node->kind))
        put(QLatin1String(m.prop), m.conv, m.column);
    put(QStringLiteral("Visibile"), Conv::Int, "visibile");
    if (hasExpand(node->kind))
        put(QStringLiteral("Expand"), Conv::ExpandCode, "Expand");
    // The reference is composed anew from the properties each time; it has no entry among the
    // loaded values to compare with.
    if (hasBinding(node->kind))
        set("riferimento", bindingValue({node->textProperty(QStringLiteral("View")),
                                         node->textProperty(QStringLiteral("Field"))}));
    else if (hasViewReference(node->kind))
        set("riferimento", viewReference(node->textProperty(QStringLiteral("View"))));
    if (node->kind == Kind::Agente)
        set("caption", node->textProperty(QStringLiteral("Text")));

    switch (tabRuleOf(node->kind)) {
    case TabRule::Numbered:
        // A control outside the numbering keeps the taborder its row came with.
        if (ModelAccess::numbered(*node))
            set("taborder", tab);
        break;
    // The third child has i = 2 and stores -9998, so these numbers stay below those of the
    // numbered kinds while a container has fewer than 10000 children.
    case TabRule::ChildIndex: set("taborder", i - 10000); break;
    case TabRule::Zero: set("taborder", 0); break;
    }

    // Parent info: empty on the stage, the cells inside a grid, else as it stands.
    if (container->isStage && !ModelAccess::keepRow(*node))
        set("parent_info", QString());
    else if (container->kind != Kind::Table)
        put(QStringLiteral("Parentinfo"), Conv::Text, "parent_info");
    return row;
}

void DesignDocument::saveChildren(const FormDesign &f, const ControlNode *container,
                                  std::vector<QVariantList> &out) const
{
    // Grid cells of the grid's named children but navigators, unscrolled.
    QHash<QString, GridCell> cells;
    // A cell depends on the geometry of all siblings together, so the grid is worked out once
    // before any child's row is made.
    if (container->kind == Kind::Table) {
        std::vector<GridCellInput> in;
        for (const ControlNode *c : container->children)
            if (!c->name.isEmpty() && c->kind != Kind::Navigator)
                in.push_back({c->name, c->left, c->top, c->width, c->height});
        for (const GridCell &g : computeGridCells(in))
            cells.insert(g.name, g);
    }
    // Built once per container to spare a search of the list for each child; children not in it
    // get -1.
    QHash<const ControlNode *, int> tabOf;
    for (size_t k = 0; k < container->tabList.size(); ++k)
        tabOf.insert(container->tabList[k], int(k));
    const int pages = container->isPaged()
                          ? int(container->props.value(QStringLiteral("Tabs")).toStringList().size())
                          : 0;
    int i = 0;
    for (const ControlNode *c : container->children) {
        // Counted before anything is skipped, so it equals childIndex even when an earlier sibling
        // is left out.
        const int pos = i++;
        if (c->name.isEmpty())
            continue;
        // A flowbox frame past the flowbox's pages is dropped with its children.
        if (container->kind == Kind::Flowbox && c->kind == Kind::Frame) {
            // With two names in Tabs, frames of page 0 and 1 are written and one of page 2 is not.
            // Text that is no number counts as page 0 here. Skipping before the nested call is
            // what drops the frame's children too.
            bool ok = false;
            const int page = c->textProperty(QStringLiteral("Parentinfo")).trimmed().toInt(&ok);
            if ((ok ? page : 0) >= pages)
                continue;
        }
        // Children are written before their container; the loader accepts either order.
        saveChildren(f, c, out);
        QVariantList row = rowOf(f, c, pos, tabOf.value(c, -1));
        // rowOf leaves this column alone for children of a grid, so the computed cell is put in
        // here. A child without a cell, such as a navigator, gets an empty text.
        if (container->kind == Kind::Table) {
            const int col = ctrlCols.index(QStringLiteral("parent_info"));
            row[col] = cells.contains(c->name)
                           ? gridParentInfo(cells.value(c->name), c->textProperty(QStringLiteral("Parentinfo")))
                           : QString();
        }
        out.push_back(std::move(row));
    }
}

std::vector<QVariantList> DesignDocument::controlRows(const FormDesign &f) const
{
    std::vector<QVariantList> out;
    saveChildren(f, f.stage(), out);
    // The rows that could not be shown follow after the tree, whatever their place was when
    // loaded.
    for (const QVariantList &kept : f.keptRows)
        out.push_back(kept);
    // Every text must fit its column.
    const int cName = ctrlCols.index(QStringLiteral("nomecontrollo"));
    // A text that is too long throws instead of being cut. save calls this before it replaces any
    // table and passes the message on as its error.
    for (const QVariantList &row : out)
        for (int c = 0; c < ctrlCols.count(); ++c)
            if (ctrlCols.isText(c) && ctrlCols.width(c) > 0 && row.at(c).toString().size() > ctrlCols.width(c))
                throw std::runtime_error(QStringLiteral("Form %1, control %2: the value of %3 is longer than "
                                                        "%4 characters")
                                             .arg(f.name, row.at(cName).toString(), ctrlCols.name(c))
                                             .arg(ctrlCols.width(c))
                                             .toStdString());
    return out;
}

QVariantList DesignDocument::formRowOf(const FormDesign &f) const
{
    // Starting from the stored row leaves the other columns of the form as they were; only the
    // four placement values are replaced.
    QVariantList row = f.formRow;
    const int cTop = formCols.index(QStringLiteral("top"));
    const int cLeft = formCols.index(QStringLiteral("left"));
    const int cH = formCols.index(QStringLiteral("altezza"));
    const int cW = formCols.index(QStringLiteral("larghezza"));
    StoredPlacement s;
    s.top = row.at(cTop).toInt();
    s.left = row.at(cLeft).toInt();
    s.height = row.at(cH).toInt();
    s.width = row.at(cW).toInt();
    s.vertalign = row.at(formCols.index(QStringLiteral("vertalign"))).toString();
    s.orizzalign = row.at(formCols.index(QStringLiteral("orizzalign"))).toString();
    // storeFrame gets the old placement as well as the current frame because the alignment texts,
    // which are not changed here, take part in how a frame is stored.
    const StoredPlacement out = storeFrame(area, s, f.frame, baseOf(f));
    row[cTop] = out.top;
    row[cLeft] = out.left;
    row[cH] = out.height;
    row[cW] = out.width;
    return row;
}

// Writes the selected forms that were built and carries the rows of all others over unchanged.
// Errors come back in the result, not as exceptions derived from std::exception.
DesignSaveResult DesignDocument::save(Tdm_form &dm) const
{
    DesignSaveResult r;
    try {
        Table &tf = *dm.t_form;
        Table &tc = *dm.t_controlliform;
        const int fName = formCols.index(QStringLiteral("nomeform"));
        const int cForm = ctrlCols.index(QStringLiteral("nomeform"));
        QHash<QString, const FormDesign *> saved;
        for (const auto &f : forms)
            if (f->selected && f->built)
                saved.insert(f->name, f.get());

        std::vector<QVariantList> formRows;
        // Form rows keep their order, with the saved forms replaced in place.
        for (int row : tf.allRowsInOrder()) {
            QVariantList v = tf.storedValues(row);
            if (const FormDesign *f = saved.value(v.at(fName).toString()))
                v = formRowOf(*f);
            formRows.push_back(std::move(v));
        }
        std::vector<QVariantList> ctrlRows;
        // Control rows of saved forms are left out here and added again at the end, so they move
        // behind those of the other forms.
        for (int row : tc.allRowsInOrder()) {
            QVariantList v = tc.storedValues(row);
            if (!saved.contains(v.at(cForm).toString()))
                ctrlRows.push_back(std::move(v));
        }
        for (const auto &f : forms)
            if (saved.contains(f->name))
                for (QVariantList &v : controlRows(*f))
                    ctrlRows.push_back(std::move(v));

        // Both contents are prepared before the first table is replaced, so a failure while
        // preparing the controls cannot leave the forms already changed.
        TableContent formContent = tf.prepareRows(formRows);
        TableContent ctrlContent = tc.prepareRows(ctrlRows);
        tf.replaceRows(std::move(formContent));
        tc.replaceRows(std::move(ctrlContent));
        dm.program_modified = true;
        r.saved = true;
    } catch (const std::exception &e) {
        r.error = QString::fromUtf8(e.what());
    }
    return r;
}

QString DesignDocument::uniqueControlName(const QString &base) const
{
    return uniqueControlName(base, {});
}

QString DesignDocument::uniqueControlName(const QString &base, const QSet<QString> &taken) const
{
    // A name counts as used if any form of the program has it, not just the current one. The names
    // in taken must be lower case, as that is how they are looked up.
    auto used = [&](const QString &n) {
        if (taken.contains(n.toLower()))
            return true;
        for (const auto &f : forms)
            if (f->find(n))
                return true;
        return false;
    };
    QString stem = Tdm_form::formatName(base).left(40);
    if (stem.isEmpty())
        stem = QStringLiteral("control");
    if (!used(stem))
        return stem;
    for (int k = 1;; ++k) {
        const QString suffix = QString::number(k);
        // The stem is shortened to make room for the number, so the result stays within 40
        // characters: a 40-character stem with k = 12 keeps 38. If "edit" and "edit1" are in use,
        // the result is "edit2".
        const QString n = stem.left(40 - int(suffix.size())) + suffix;
        if (!used(n))
            return n;
    }
}

// ---------------------------------------------------------------- clipboard rows

std::vector<QVariantList> DesignDocument::selectionRows(const FormDesign &f,
                                                        const std::vector<ControlNode *> &sel) const
{
    std::vector<QVariantList> out;
    // A control below another selected one is already written with that one's subtree; without
    // this test it would be copied twice.
    auto inside = [&](const ControlNode *n) {
        for (const ControlNode *p = n->parent; p; p = p->parent)
            if (std::find(sel.begin(), sel.end(), p) != sel.end())
                return true;
        return false;
    };
    for (const ControlNode *n : sel) {
        if (!n || n->isStage || n->name.isEmpty() || inside(n))
            continue;
        saveChildren(f, n, out);
        // tabOrder gives -1 for controls outside a tab list, so 0 is passed for them.
        out.push_back(rowOf(f, n, n->childIndex(), std::max(0, n->tabOrder())));
    }
    return out;
}

// Builds the controls in a temporary form with the normal loader, then hands the nodes over to the
// real one. That way pasted rows get the same conversions and parent handling as stored ones.
// Returns the topmost controls made, without their descendants.
std::vector<ControlNode *> DesignDocument::pasteRows(FormDesign &form, ControlNode *container,
                                                     std::vector<QVariantList> rows)
{
    std::vector<ControlNode *> made;
    if (!container || !container->isContainer() || ctrlCols.count() == 0)
        return made;
    const int cName = ctrlCols.index(QStringLiteral("nomecontrollo"));
    const int cParent = ctrlCols.index(QStringLiteral("parent"));
    const int cForm = ctrlCols.index(QStringLiteral("nomeform"));
    const int cPrg = ctrlCols.index(QStringLiteral("prg"));
    const int cInfo = ctrlCols.index(QStringLiteral("parent_info"));
    // The code below indexes rows by column, so one of another length cannot be used, and a row
    // without a name could not be built.
    std::erase_if(rows, [&](const QVariantList &r) {
        return r.size() != ctrlCols.count() || r.at(cName).toString().isEmpty();
    });
    // New names: unique in the program and among the rows pasted.
    QHash<QString, QString> renamed;   // old lower-case -> new
    QSet<QString> taken;
    for (const QVariantList &r : rows) {
        const QString old = r.at(cName).toString().toLower();
        // Two rows with the same old name share one new name; the loader then builds the first and
        // sets the other aside.
        if (renamed.contains(old))
            continue;
        const QString n = uniqueControlName(r.at(cName).toString(), taken);
        renamed.insert(old, n);
        // The new names are in no form yet, so without this two rows could be given the same one.
        taken.insert(n.toLower());
    }
    FormDesign scratch;
    scratch.name = form.name;
    scratch.imageDir = form.imageDir;
    scratch.pictureSizer = form.pictureSizer;
    // The leading control character sets this name apart from those of controls, so a parent
    // column holding it means the top level of the paste.
    scratch.stage()->name = QStringLiteral("\x01paste");
    for (QVariantList &r : rows) {
        r[cName] = renamed.value(r.at(cName).toString().toLower());
        const QString parent = r.at(cParent).toString().toLower();
        // A parent that was copied too is followed to its new name; any other parent, such as the
        // form the controls were copied from, makes the row a top-level one.
        r[cParent] = renamed.contains(parent) ? renamed.value(parent) : scratch.stage()->name;
        r[cForm] = form.name;
        r[cPrg] = form.formRow.value(cPrg);
    }
    // loadForm adds to the document's list of warnings, which describes the loaded program;
    // restoring it keeps messages about pasted rows out.
    const QStringList before = warnings;
    loadForm(scratch, rows);
    warnings = before;

    const int page = container->isPaged() ? container->intProperty(QStringLiteral("TabIndex")) : -1;
    // Copied, with the temporary form's child order, so the list can be walked while the controls
    // are attached elsewhere.
    const std::vector<ControlNode *> roots = scratch.stage()->children;
    for (auto &u : scratch.nodes) {
        ControlNode *n = u.get();
        // The temporary stage is not handed over and disappears with its form.
        if (!n || n == scratch.stageNode)
            continue;
        form.byName.insert(n->name.toLower(), n);
        n->edited = !ModelAccess::keepRow(*n);
        // Only ownership moves; the nodes stay at their addresses, so the parent and child links
        // inside a pasted subtree remain valid.
        form.nodes.push_back(std::move(u));
    }
    for (ControlNode *n : roots) {
        n->parent = nullptr;
        // Takes the normal route, not the loading one, so the control joins the end of its group
        // and of the tab list, and Parentname gets the real container in place of the temporary
        // one.
        form.attach(n, container);
        // A kept control is saved from its stored parent name or its loaded row, so both have to
        // name the new container.
        ModelAccess::storedParent(*n) = container->name;
        ModelAccess::loadedRow(*n)[cParent] = container->name;
        if (page >= 0) {
            // The paste lands on the page currently shown: with TabIndex 1 the control gets "1",
            // whatever page it was copied from. The loaded row is changed too, for kept controls
            // that are written back from it.
            n->props.insert(QStringLiteral("Parentinfo"), QString::number(page));
            ModelAccess::loadedRow(*n)[cInfo] = QString::number(page);
        }
        made.push_back(n);
    }
    return made;
}

} // namespace kv::design
