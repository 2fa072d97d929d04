/*
 * Describes form controls through constant tables: the known control types, and the script lines
 * of a form, of controls in general and of each control type, every line pairing a script name
 * with a stored field and a kind that says how the value is written. Lookups scan these tables and
 * return pointers or spans into them, so results stay valid for the whole run and must not be
 * freed. A control's full set of lines is the common ones plus those of its type. Names that are
 * not found pass through unchanged or give null or an empty span, so callers get no error. A few
 * small predicates classify stored codes and texts.
 */
#include "repository/program/form_defs.h"

#include <array>

namespace kv::forms {

namespace {

// The first column is the type name that the rest of the code compares against, as in kTypeLines,
// so changing it here alone would cut the type off from its lines.
constexpr ControlTypeDef kTypes[] = {
    {"label", "label", "Tq7label", "static text"},
    {"edit", "edit", "Tq7edit", "edit field"},
    {"textarea", "text", "Tq7textarea", "multi-line text"},
    {"checkbox", "check", "Tq7checkbox", "check box"},
    {"listbox", "listcombo", "Tq7ListBox", "list or combo box"},
    {"button", "button", "Tq7button", "button"},
    {"image", "img", "Tq7image", "image, container of image-map areas"},
    {"map", "map", "Tq7Map", "image-map hot area inside an image"},
    {"separator", "line", "Tq7separator", "separator line"},
    {"file", "file", "Tq7file", "file upload"},
    {"htmlarea", "htmlarea", "Tq7htmlarea", "HTML area"},
    {"document", "document", "Tq7document", "embedded document"},
    {"treeview", "tree", "Tq7tree", "tree view"},
    {"imglist", "imglist", "Tq7imglist", "images lister"},
    {"progress", "progress", "Tq7progress", "progress bar"},
    {"table", "tab", "Tq7table", "grid, container of column controls"},
    {"navigator", "navigator", "Tq7dbnavigator", "record navigator bar"},
    {"multipage", "multipage", "Tq7multipage", "multipage, container"},
    {"flowbox", "flowbox", "Tq7flowbox", "flowbox, container of one frame per panel"},
    {"frame", "frame", "Tq7frame", "one panel of a flowbox"},
    {"groupbox", "groupbox", "Tq7groupbox", "group box, container"},
    {"agente", "agente", "Tq7agente", "operator panel, container"},
};
// Adding or removing a type breaks the build until this number is updated, a reminder to look at
// kTypeLines too.
static_assert(std::size(kTypes) == 22);

// gridOptionFlags hands these out in this order, so reordering them affects a caller that goes by
// position.
constexpr const char *kGridFlags[] = {
    "change columns visibility", "change columns order", "change columns size",
    "filter data", "sort data", "change rows number", "export data", "delete data",
};

using K = LineKind;

// The script name and the field name often differ, as with titolo and dicitura, so they cannot be
// derived from each other. Just the two alignment rows fill the last value, the one their
// QuotedUnless kind refers to: Top and Left. The other rows leave the trailing members at their
// defaults.
constexpr LineDef kFormLines[] = {
    {"x", "left", K::Integer},
    {"y", "top", K::Integer},
    {"y_exp", "top_exp", K::ExpNum},
    {"x_exp", "left_exp", K::ExpNum},
    {"larghezza", "larghezza", K::Integer},
    {"altezza", "altezza", K::Integer},
    {"altezza_exp", "altezza_exp", K::ExpNum},
    {"larghezza_exp", "larghezza_exp", K::ExpNum},
    {"align_v", "vertalign", K::QuotedUnless, false, "Top"},
    {"align_o", "orizzalign", K::QuotedUnless, false, "Left"},
    {"titolo", "dicitura", K::Title},
    {"frm_title", "barra_titolo", K::ExpNum},
    {"frm_status", "barra_stato", K::ExpNum},
    {"css_finestra", "css_finestra", K::ExpressionNonEmpty},
    {"css_title", "css_title", K::ExpressionNonEmpty},
    {"css_title_no", "css_title_no", K::ExpressionNonEmpty},
    {"css_body", "css_body", K::ExpressionNonEmpty},
    {"css_status", "css_status_bar", K::ExpressionNonEmpty},
    {"css_doc", "css_doc", K::ExpressionNonEmpty},
    {"css_close", "css_close", K::ExpressionNonEmpty},
    {"css_open", "css_open", K::ExpressionNonEmpty},
    {"css_exit", "css_exit", K::ExpressionNonEmpty},
    {"css_resize", "css_resize", K::ExpressionNonEmpty},
    {"css_corner", "css_corner", K::ExpressionNonEmpty},
    {"close_action", "closeclick_action", K::QuotedText},
    {"refresh_action", "refresh_action", K::QuotedText},
    {"refresh_exp", "timer_refresh", K::QuotedExpNum},
};

// Nothing in this table excludes the azione row for a progress bar, so the code walking it has to.
// There the same field is already written as start_action, see kProgress.
constexpr LineDef kCommonLines[] = {
    {"x", "left", K::Integer},
    {"y", "top", K::Integer},
    {"larghezza", "larghezza", K::Integer},
    {"altezza", "altezza", K::Integer},
    {"expand", "Expand", K::Code},
    {"modificabile", "abilitato", K::ExpNum, true},
    {"visibile", "visibile", K::ExpNum, true},
    {"azione", "azione", K::Action},  // not for a progress bar
    {"on_change", "submitonchange", K::ExpNum},
    {"popup", "TooltipExp", K::QuotedExpNum, true},
    {"info_padre", "parent_info", K::ParentInfo},
    {"maschera", "maschera", K::Mask},
};

// One shared row, copied into most of the type tables below; an edit here changes them all. The
// multipage and the navigator do without it and use just the numbered css fields.
constexpr LineDef kCss{"css", "vocecss", K::Css};

constexpr LineDef kLabel[] = {{"label", "caption", K::Expression}, kCss};
// The general-purpose fields change meaning with the type: boolean1 is pswd here, htmlarea for a
// textarea and multiple for a file, each with its own flag kind. A field name therefore says
// nothing until the control type is known.
constexpr LineDef kEdit[] = {kCss,
                             {"act_zoom", "ZoomAction", K::QuotedText},
                             {"pswd", "boolean1", K::FlagTrueLower}};
constexpr LineDef kTextarea[] = {kCss,
                                 {"act_zoom", "ZoomAction", K::QuotedText},
                                 {"htmlarea", "boolean1", K::FlagTrue}};
constexpr LineDef kCssOnly[] = {kCss};
constexpr LineDef kFile[] = {kCss,
                             {"save_as", "extra1", K::ExpNumText, true},
                             {"multiple", "boolean1", K::FlagNoArgument}};
constexpr LineDef kHtmlarea[] = {{"html", "extra1", K::ExpNumText}, kCss};
constexpr LineDef kDocument[] = {{"path", "extra1", K::ExpNumTextAlways}, kCss};
constexpr LineDef kButton[] = {{"label", "caption", K::Expression},
                               {"confirm_message", "scelte_possibili", K::ExpressionNonEmpty},
                               {"style", "extra1", K::ButtonStyle},
                               {"shortcut", "extra2", K::QuotedText},
                               kCss};
// The confirm message sits in extra2 here, not in scelte_possibili as for a button, because an
// image keeps its immagine line in that field.
constexpr LineDef kImage[] = {{"label", "caption", K::ExpressionNonEmpty},
                              kCss,
                              {"imgexp", "extra1", K::ExpNumText},
                              {"imgoverexp", "extra3", K::ExpNumText},
                              {"immagine", "scelte_possibili", K::QuotedText},
                              {"confirm_message", "extra2", K::ExpressionNonEmpty}};
// Serves both listbox and combobox in kTypeLines, so a change reaches both.
constexpr LineDef kListbox[] = {{"act_zoom", "ZoomAction", K::QuotedText},
                                {"valori", "scelte_possibili", K::ListSource},
                                kCss,
                                {"righe", "extra1", K::Raw}};
constexpr LineDef kTree[] = {{"activation", "scelte_possibili", K::Raw},
                             {"nodes", "extra1", K::ExpNumText},
                             kCss};
// exp1 and exp2 hold plain integers here, whereas a table keeps an ExpNum in exp1.
constexpr LineDef kImglist[] = {{"delete", "extra2", K::QuotedText},
                                {"items", "extra1", K::ExpNumText},
                                {"items_w", "exp1", K::IntegerNonZero},
                                {"items_h", "exp2", K::IntegerNonZero},
                                kCss};
// Takes over the azione field under another line name, the reason for the exception noted in
// kCommonLines.
constexpr LineDef kProgress[] = {{"value", "extra1", K::QuotedExpNumText},
                                 {"start_action", "azione", K::QuotedText},
                                 {"end_action", "extra2", K::QuotedText},
                                 kCss};
// The label line holds the page names, not a caption, and comes from extra1.
constexpr LineDef kMultipage[] = {{"label", "extra1", K::PageNames},
                                  {"css_space_out", "css1", K::Css},
                                  {"css_space_in", "css2", K::Css},
                                  {"css_label_on", "css3", K::Css},
                                  {"css_label_off", "css4", K::Css},
                                  {"buttons", "scelte_possibili", K::QuotedAlways}};
constexpr LineDef kFlowbox[] = {{"label", "extra1", K::PageNames}, kCss};
// The table's "css" line is read back as well, so its class survives a load.
constexpr LineDef kTable[] = {kCss,
                              {"css_spazio", "css1", K::Css},
                              {"css_tab", "css2", K::Css},
                              {"css_testa", "css3", K::Css},
                              {"css_corpo", "css4", K::Css},
                              {"css_riga", "css5", K::Css},
                              {"css_alt", "css6", K::Css},
                              {"css_point", "css7", K::Css},
                              {"css_sele", "css8", K::Css},
                              {"css_footer", "css9", K::Css},
                              {"norec_msg", "Norecordmessage", K::QuotedText},
                              {"hide_indicator", "exp1", K::ExpNum},
                              {"grid_plus", "GridOptions", K::GridOptions},
                              {"pinned_cols", "PinCols", K::IntegerPositive}};
// The numbered css fields are reused with other meanings than in kTable and kMultipage. Each of
// the six buttons, from new to select, has a css, a visible, an enable, an act and a confirm row,
// so a new button needs one in all five groups. The navigation block has a visible row but no
// enable, act or confirm row.
constexpr LineDef kNavigator[] = {
    {"vertical", "extra1", K::Vertical},
    {"css_e", "css1", K::Css},
    {"css_i", "css2", K::Css},
    {"css_first", "css3", K::Css},
    {"css_prevpg", "css4", K::Css},
    {"css_prev", "css5", K::Css},
    {"css_next", "css6", K::Css},
    {"css_nextpg", "css7", K::Css},
    {"css_last", "css8", K::Css},
    {"css_space", "css9", K::Css},
    {"css_new", "css10", K::Css},
    {"css_save", "css11", K::Css},
    {"css_del", "css12", K::Css},
    {"css_undo", "css13", K::Css},
    {"css_detail", "css14", K::Css},
    {"css_select", "css15", K::Css},
    {"visible_nav", "NavigationBlockVisible", K::ExpNum},
    {"visible_new", "InsertVisible", K::ExpNum},
    {"visible_save", "PostVisible", K::ExpNum},
    {"visible_del", "DeleteVisible", K::ExpNum},
    {"visible_undo", "UndoVisible", K::ExpNum},
    {"visible_detail", "DetailVisible", K::ExpNum},
    {"visible_select", "SelectVisible", K::ExpNum},
    {"enable_new", "InsertEnable", K::ExpNum},
    {"enable_save", "PostEnable", K::ExpNum},
    {"enable_del", "DeleteEnable", K::ExpNum},
    {"enable_undo", "UndoEnable", K::ExpNum},
    {"enable_detail", "DetailEnable", K::ExpNum},
    {"enable_select", "SelectEnable", K::ExpNum},
    {"act_new", "InsertAction", K::QuotedText},
    {"act_save", "PostAction", K::QuotedText},
    {"act_del", "DeleteAction", K::QuotedText},
    {"act_undo", "UndoAction", K::QuotedText},
    {"act_detail", "DetailAction", K::QuotedText},
    {"act_select", "SelectAction", K::QuotedText},
    {"confirm_new", "InsertConfirmMessage", K::ExpressionNonEmpty},
    {"confirm_save", "PostConfirmMessage", K::ExpressionNonEmpty},
    {"confirm_del", "DeleteConfirmMessage", K::ExpressionNonEmpty},
    {"confirm_undo", "UndoConfirmMessage", K::ExpressionNonEmpty},
    {"confirm_detail", "DetailConfirmMessage", K::ExpressionNonEmpty},
    {"confirm_select", "SelectConfirmMessage", K::ExpressionNonEmpty},
};

struct TypeLines {
    const char *type;
    // A view, not a copy: the array behind it has to outlive the entry, which the namespace-scope
    // tables do.
    std::span<const LineDef> lines;
};

// The types map, groupbox and agente have no entry and so no lines of their own. In contrast,
// combobox has lines but no row in kTypes, so findControlType gives null for it and
// scriptNameOfType returns it as it is.
const TypeLines kTypeLines[] = {
    {"label", kLabel},         {"edit", kEdit},           {"textarea", kTextarea},
    {"checkbox", kCssOnly},    {"separator", kCssOnly},   {"frame", kCssOnly},
    {"file", kFile},           {"htmlarea", kHtmlarea},   {"document", kDocument},
    {"button", kButton},       {"image", kImage},         {"listbox", kListbox},
    {"combobox", kListbox},    {"treeview", kTree},       {"imglist", kImglist},
    {"progress", kProgress},   {"multipage", kMultipage}, {"flowbox", kFlowbox},
    {"table", kTable},         {"navigator", kNavigator},
};

} // namespace

std::span<const ControlTypeDef> controlTypes() { return kTypes; }

// The comparison is exact and case-sensitive. The result points into kTypes, and null means an
// unknown type, so callers must test it.
const ControlTypeDef *findControlType(const QString &type)
{
    for (const auto &t : kTypes)
        if (type == QLatin1String(t.type))
            return &t;
    return nullptr;
}

QString scriptNameOfType(const QString &type)
{
    if (const ControlTypeDef *t = findControlType(type))
        return QString::fromLatin1(t->scriptName);
    // An unknown type is returned as given rather than as an empty string, so its name is not
    // lost.
    return type;
}

// The reverse lookup. The first row with that script name wins, so script names have to stay
// unique for a type to come back the same.
QString typeOfScriptName(const QString &scriptName)
{
    for (const auto &t : kTypes)
        if (scriptName == QLatin1String(t.scriptName))
            return QString::fromLatin1(t.type);
    return scriptName;
}

bool declaresViewOnly(const QString &type)
{
    return type == QLatin1String("table") || type == QLatin1String("navigator");
}

bool isExpandCode(const QString &code) { return kExpandCodes.contains(code); }

// An empty code means that the button has no shortcut and counts as valid.
bool isButtonShortcut(const QString &code)
{
    if (code.isEmpty())
        return true;
    // A capital F plus one or two characters; this also keeps code.at(1) below within bounds.
    if (code.size() < 2 || code.size() > 3 || code.at(0) != QLatin1Char('F'))
        return false;
    bool ok = false;
    const int n = code.mid(1).toInt(&ok);
    // F05 converts to 5 and would pass the range test, so a leading zero is refused separately.
    // F12 passes and F13 fails the range.
    return ok && n >= 1 && n <= 12 && code.at(1) != QLatin1Char('0');
}

QString designStage(const QString &formName)
{
    return QLatin1String(kStagePrefix) + formName;
}

bool isDesignStage(const QString &parent)
{
    // Looks at the prefix alone; whether the form named after it exists is not checked.
    return parent.startsWith(QLatin1String(kStagePrefix));
}

// Decides by the start of the text alone, so the rest may still be malformed. Whatever begins with
// neither marker is taken as a literal list.
ListSourceKind listSourceKind(const QString &listSource)
{
    if (listSource.startsWith(QLatin1String(kView2List)))
        return ListSourceKind::ViewList;
    if (listSource.startsWith(QLatin1String("[q7exp")))
        return ListSourceKind::Expression;
    return ListSourceKind::Literal;
}

std::span<const char *const> gridOptionFlags() { return kGridFlags; }

bool gridOptionsOverride(const QString &options)
{
    // Both an empty value and the default text mean that the grid keeps its standard options.
    return !options.isEmpty() && options != QLatin1String(kGridDefault);
}

std::span<const LineDef> formLines() { return kFormLines; }
std::span<const LineDef> commonControlLines() { return kCommonLines; }

// Returns just the lines special to the type; those in commonControlLines are not included and
// have to be added by the caller.
std::span<const LineDef> typeControlLines(const QString &type)
{
    for (const auto &t : kTypeLines)
        if (type == QLatin1String(t.type))
            return t.lines;
    // An empty span lets a caller loop without a test, but it looks the same for an unknown type
    // as for a known one without lines, such as groupbox.
    return {};
}

} // namespace kv::forms
