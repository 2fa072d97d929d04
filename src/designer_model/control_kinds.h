// The 22 design control classes of the form designer: class, control type,
// display name, whether the look is a windowed control and whether it holds
// children, its colour, and its published properties in declaration order
// with their types; plus the base properties the inspector names, and the
// stored codes of the enumerations.
#pragma once

#include <QString>
#include <QStringList>

#include <span>

namespace kv::design {

enum class Kind {
    Label, Edit, Separator, Image, Agente, GroupBox, TextArea, CheckBox, ListBox, Button,
    Navigator, Table, Multipage, Flowbox, File, HtmlArea, Tree, Document, Map, ImgList,
    Progress, Frame,
    // A row whose type is none of the 22: shown as a plain box and written
    // back as it was loaded.
    Placeholder,
};

enum class PropType {
    Integer,
    Text,
    Truth,
    ReadOnlyText,   // CtrlType
    Expand,         // TCtrlExpand
    ButtonStyle,    // Tq7buttonStyle
    Shortcut,       // Tq7Shortcuts
    Activation,     // Tq7treeActivation
    Picture,        // the inner picture of an image control
};

struct PropertyDef {
    QString name;
    PropType type;
};

struct KindDef {
    Kind kind;
    const char *type;         // t_controlliform.tipo
    const char *className;    // Tq7label ...
    const char *ctrlType;     // display name; nullptr: the class has no CtrlType
    bool windowed;            // takes part in the tab order and sits behind the others
    bool container;           // may hold children
    unsigned colour;          // 0xRRGGBB background of the look; 0 for the platform's own
    // CtrlType stays empty until Abilitato is first assigned (text area, check box).
    bool ctrlTypeOnAbilitato;
};

// The 22 classes in the order of the class table, then the placeholder.
std::span<const KindDef> kindDefs();
const KindDef &kindDef(Kind kind);
// The kind of a stored type, compared exactly in the load's order; Placeholder
// for any other text.
Kind kindOfType(const QString &type);
// nullptr when no class has that name.
const KindDef *findClass(const QString &className);

// The published properties of a class, in declaration order, typed.
std::vector<PropertyDef> publishedProperties(Kind kind);
// The type of a published property of a class; ReadOnlyText for CtrlType;
// Text when the class does not publish it.
PropType propertyType(Kind kind, const QString &property);
bool publishes(Kind kind, const QString &property);

// Properties of the bases that the inspector and the designer use, by kind:
// always Name, Left, Top, Width, Height; TabOrder for windowed kinds; Text
// (shown text) for label, button, group box and agente; Tabs, TabIndex for
// multipage and flowbox; TabPosition for multipage; Kind (orientation) for
// the navigator; Vertical for the separator.
QStringList baseProperties(Kind kind);

// ---------------------------------------------------------------- enumerations

enum class Expand { NoExpand, HorizontalExpand, VerticalExpand, BothExpand };
enum class ButtonStyle { Standard, Href };
// None, F1 ... F12 (values 0 ... 12).
enum class Shortcut { None = 0, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12 };
enum class Activation { None, All, Leaves, Folders };
enum class TabPosition { Top, Bottom, Left, Right };

QString ExpandAsString(Expand e);
Expand StringAsExpand(const QString &code);
QString StyleAsString(ButtonStyle s);
ButtonStyle StringAsStyle(const QString &code);
QString ShortcutAsString(Shortcut s);
Shortcut StringAsShortcut(const QString &code);
QString ActivationAsString(Activation a);
Activation StringAsActivation(const QString &code);
// Multipage tab position: "L", "R", "B" and anything else top; written back
// as "L", "R", "B" or "T".
QString TabPositionAsString(TabPosition p);
TabPosition StringAsTabPosition(const QString &code);

// The enumeration's value names in order (for the inspector's drop-downs).
QStringList enumerationNames(PropType type);

// ---------------------------------------------------------------- data binding

struct Binding {
    QString view;
    QString field;
};
// View: the first run of characters other than 0x81 (empty runs skipped)
// without its 0x7F bytes; Field: the second run. A value that starts with
// 0x81 and holds no 0x7F is a field without a view (the reader's form of a
// field-only reference), so it never swaps into View.
Binding parseBinding(const QString &riferimento);
// 0x7F + view + 0x81 + field, also when both are empty.
QString bindingValue(const Binding &b);
// 0x7F + view (grids and navigators).
QString viewReference(const QString &view);
// The riferimento of a grid or navigator without its 0x7F byte.
QString viewOfReference(const QString &riferimento);
// Field + "(" + View + ")": what an edit, text area and list box show.
QString bindingLine(const Binding &b);

} // namespace kv::design
