/*
 * Turns a form's control tree into a nested map of named controls and a flat list of the
 * data-bound ones. Both walks start at the stage's children, recurse, and take a kind's caption,
 * image and descent rule from one table, which the field list reads through a narrowing filter.
 * Entries hold raw pointers into the form, so a result must not be used once its controls are
 * gone.
 */
#include "designer_model/object_map.h"

#include "platform/text.h"

#include <algorithm>

namespace kv::design {

namespace {

MapKind tableKind(Kind kind)
{
    // The one flag fills both mapChildren and fieldChildren; flowbox and frame are spelled out
    // below because they open in the map but stop the field list.
    const auto k = [](const char *caption, int image, bool children = false) {
        return MapKind{QString::fromLatin1(caption), image, children, children};
    };
    switch (kind) {
    case Kind::Label: return k("Label", 8);
    case Kind::Edit: return k("Edit", 5);
    case Kind::TextArea: return k("Textarea", 13);
    case Kind::CheckBox: return k("Checkbox", 2);
    case Kind::Separator: return k("Separator", 11);
    case Kind::Image: return k("Image", 7, true);
    case Kind::File: return k("File upload", 14);
    case Kind::Multipage: return k("Multipage", 9, true);
    case Kind::Flowbox: return {QStringLiteral("Flowbox"), 18, true, false};
    case Kind::Frame: return {QStringLiteral("Frame"), 19, true, false};
    case Kind::Progress: return k("Progress bar", 17);
    case Kind::HtmlArea: return k("HTML-area", 6);
    case Kind::Tree: return k("Treeview", 15);
    case Kind::ImgList: return k("Images lister", 16);
    case Kind::Document: return k("Embedded document", 4);
    case Kind::Map: return k("Image map", 1);
    case Kind::Button: return k("Button", 1);
    case Kind::ListBox: return k("List/combo-box", 3);
    case Kind::Navigator: return k("Navigator", 10);
    case Kind::Table: return k("Grid", 12, true);
    case Kind::Agente:
    case Kind::GroupBox:
    case Kind::Placeholder: break;
    }
    return {QStringLiteral("Unknown"), -1, false, false};
}

bool lessText(const QString &a, const QString &b)
{
    // Texts that differ in case alone tie here, so the case-sensitive comparison settles them:
    // "Name" goes before "name".
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

void addNode(std::vector<MapNode> &into, ControlNode *c)
{
    // An unnamed control drops out with its whole subtree, named children included.
    if (c->name.isEmpty())
        return;
    const MapKind k = mapKind(c->kind);
    MapNode n;
    n.text = c->name + QStringLiteral(" (") + k.caption + QLatin1Char(')');
    n.image = k.image;
    n.control = c;
    if (k.mapChildren)
        for (ControlNode *child : c->children)
            addNode(n.children, child);
    std::stable_sort(n.children.begin(), n.children.end(),
                     [](const MapNode &a, const MapNode &b) { return lessText(a.text, b.text); });
    into.push_back(std::move(n));
}

QString programVariablesView()
{
    return QStringLiteral("prg") + kSection + QLatin1Char('_') + kSection + QStringLiteral("var");
}

void addItem(std::vector<FieldItem> &into, ControlNode *c)
{
    if (c->name.isEmpty())
        return;
    const MapKind k = fieldKind(c->kind);
    QString field;
    bool bound = false;
    switch (c->kind) {
    case Kind::Edit: case Kind::TextArea: case Kind::CheckBox: case Kind::Multipage: case Kind::Tree:
    case Kind::ListBox:
        field = c->textProperty(QStringLiteral("Field"));
        bound = true;
        break;
    case Kind::Navigator: case Kind::Table:
        field = QStringLiteral("---");
        bound = true;
        break;
    default: break;
    }
    const QString view = c->textProperty(QStringLiteral("View"));
    // A control's own row and the descent below are independent: a grid without a view gets no
    // row, yet its children are still visited, while a multipage with a view adds its row first
    // and then theirs.
    if (bound && !view.isEmpty())
        into.push_back({view == programVariablesView() ? QStringLiteral("(Local)") : view, field, c->name,
                        k.image, c});
    if (k.fieldChildren)
        for (ControlNode *child : c->children)
            addItem(into, child);
}

void dumpInto(const MapNode &n, int depth, QString &out)
{
    out += QString(depth * 2, QLatin1Char(' ')) + n.text + QStringLiteral(" [") + QString::number(n.image) +
           QStringLiteral("]\n");
    for (const MapNode &c : n.children)
        dumpInto(c, depth + 1, out);
}

} // namespace

MapKind mapKind(Kind kind) { return tableKind(kind); }

MapKind fieldKind(Kind kind)
{
    // Since neither flowbox nor frame has fieldChildren, a bound edit inside a flowbox's frame
    // does not reach the field list, though the map shows it.
    switch (kind) {
    case Kind::Progress: case Kind::ImgList: case Kind::Flowbox: case Kind::Frame:
        return {QStringLiteral("Unknown"), -1, false, false};
    default: return tableKind(kind);
    }
}

MapNode objectMap(const FormDesign &form)
{
    MapNode root;
    root.text = form.name + QStringLiteral(" (Form)");
    root.image = 0;
    for (ControlNode *c : form.stage()->children)
        addNode(root.children, c);
    std::stable_sort(root.children.begin(), root.children.end(),
                     [](const MapNode &a, const MapNode &b) { return lessText(a.text, b.text); });
    return root;
}

std::vector<FieldItem> fieldList(const FormDesign &form)
{
    std::vector<FieldItem> items;
    for (ControlNode *c : form.stage()->children)
        addItem(items, c);
    // The key uses the view name after replacement, so program variables sort under "(Local)".
    // View "Orders" with field "id" compares as "Orders_id", and equal keys keep the order of the
    // walk, a container before its children.
    std::stable_sort(items.begin(), items.end(), [](const FieldItem &a, const FieldItem &b) {
        return QString::compare(a.view + QLatin1Char('_') + a.field, b.view + QLatin1Char('_') + b.field,
                                Qt::CaseInsensitive) < 0;
    });
    return items;
}

QString dumpMap(const MapNode &root)
{
    QString out;
    // Depth 0 leaves the root unindented; an edit "a" directly under it prints as two spaces and
    // "a (Edit) [5]".
    dumpInto(root, 0, out);
    return out;
}

} // namespace kv::design
