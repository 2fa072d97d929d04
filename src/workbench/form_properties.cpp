/*
 * Builds the property editors of the current form, all bound to t_form, in three groups on a
 * scrolling tab. Most edits come from addEdit() or addExpressionEdit(), which register them by
 * column name and attach a zoom; zoom() then picks the dialog from that name. The parent form edit
 * also governs the two alignment boxes, and a rule applied on text and table changes keeps these
 * in step with it.
 */
#include "workbench/form_properties.h"

#include "dataaware/field_binder.h"
#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "workbench/main_window.h"
#include "workbench/read_only_guard.h"
#include "workbench/zoom_grid.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTabWidget>

namespace kv {

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

// Each column name must start with "css_", since zoom() recognises these edits by that prefix.
const std::pair<const char *, const char *> kCss[] = {
    {"Form:", "css_finestra"},          {"Active form title:", "css_title"},
    {"Inactive form title:", "css_title_no"}, {"Body:", "css_body"},
    {"Bottom border:", "css_status_bar"}, {"Document button:", "css_doc"},
    {"Minimize button:", "css_close"},   {"Unminimize button:", "css_open"},
    {"Close form button:", "css_exit"},  {"Resize corner:", "css_resize"},
    {"Bottom-left corner:", "css_corner"}};

// The expression numbers of the group "Miscellaneous", then its actions.
const std::pair<const char *, const char *> kMiscExpressions[] = {
    {"Visible:", "visibile"},
    {"URL:", "url"},
    {"Visible title bar:", "barra_titolo"},
    {"Allow resize:", "barra_stato"},
    {"Refresh timer expression:", "timer_refresh"}};
const std::pair<const char *, const char *> kMiscActions[] = {
    {"Close click action:", "closeclick_action"}, {"Refresh form action:", "refresh_action"}};

// Every column here needs a partner with "_exp" added, as "top" has "top_exp"; the size group
// makes an edit for both.
const std::pair<const char *, const char *> kSizes[] = {
    {"Top:", "top"}, {"Left:", "left"}, {"Height:", "altezza"}, {"Width:", "larghezza"}};

} // namespace

FormProperties::FormProperties(Tf_work &work, Tdm_form &dm, Chooser &chooser, ProgramZooms::CssChoice css)
    : QObject(&work), zooms_(dm, chooser, std::move(css)), dm_(dm)
{
    pc_form = new QTabWidget(work.ts_form());
    pc_form->setObjectName(S("pc_form"));
    // The three groups scroll when the page is smaller than they are.
    auto *scroll = new QScrollArea(pc_form);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    ts_form_prop = new QWidget(scroll);
    ts_form_prop->setObjectName(S("ts_form_prop"));
    ts_controls = new QWidget(pc_form);
    ts_controls->setObjectName(S("ts_controls"));
    // The layout is left empty here; it belongs to the tab page, so widgets can be added to it
    // later.
    new QVBoxLayout(ts_controls);
    pc_form->addTab(scroll, S("Form properties"));
    pc_form->addTab(ts_controls, S("Controls properties"));
    QWidget *page = ts_form_prop;

    g_css = new QGroupBox(S("CSS"), page);
    auto *cssForm = new QFormLayout(g_css);
    for (const auto &[caption, column] : kCss)
        cssForm->addRow(S(caption), addEdit(g_css, S(column)));

    g_misc = new QGroupBox(S("Miscellaneous"), page);
    auto *miscForm = new QFormLayout(g_misc);
    for (const auto &[caption, column] : kMiscExpressions)
        miscForm->addRow(S(caption), addExpressionEdit(g_misc, S(column)));
    for (const auto &[caption, column] : kMiscActions)
        miscForm->addRow(S(caption), addEdit(g_misc, S(column)));
    cb_menu = new QCheckBox(S("Menu form"), g_misc);
    cb_menu->setObjectName(S("cb_menu"));
    new FieldBinder(dm.t_form, S("menu"), cb_menu);
    miscForm->addRow(cb_menu);

    g_size = new QGroupBox(S("Size and position"), page);
    auto *grid = new QGridLayout(g_size);
    int row = 0;
    // Each pass fills one line with four cells: "top" puts e_top in column 1 and e_top_exp in
    // column 3 of row 0. After the four sizes row is 4, where the alignments go on.
    for (const auto &[caption, column] : kSizes) {
        grid->addWidget(new QLabel(S(caption), g_size), row, 0);
        grid->addWidget(addEdit(g_size, S(column)), row, 1);
        grid->addWidget(new QLabel(S("Expr:"), g_size), row, 2);
        grid->addWidget(addExpressionEdit(g_size, S(column) + S("_exp")), row, 3);
        ++row;
    }
    cb_vertalign = new QComboBox(g_size);
    cb_vertalign->addItems({S("Top"), S("Middle"), S("Bottom")});
    new FieldBinder(dm.t_form, S("vertalign"), cb_vertalign);
    cb_orizzalign = new QComboBox(g_size);
    cb_orizzalign->addItems({S("Left"), S("Center"), S("Right")});
    new FieldBinder(dm.t_form, S("orizzalign"), cb_orizzalign);
    // This edit is made without addEdit(), so it has no zoom and edit("parentform") returns null.
    e_parentform = boundEdit(dm.t_form, S("parentform"), g_size, S("e_parentform"));
    grid->addWidget(new QLabel(S("Vertical align:"), g_size), row, 0);
    grid->addWidget(cb_vertalign, row++, 1);
    grid->addWidget(new QLabel(S("Orizzontal align:"), g_size), row, 0);
    grid->addWidget(cb_orizzalign, row++, 1);
    grid->addWidget(new QLabel(S("Child of form:"), g_size), row, 0);
    // The parent edit in row 6 spans columns 1 to 3, as it has no "Expr:" part.
    grid->addWidget(e_parentform, row, 1, 1, 3);

    // Only a typed parent writes; the drop-downs follow the text shown.
    connect(e_parentform, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (zooms_.childOfFormTyped(text)) {
            cb_vertalign->setCurrentText(S("Top"));
            cb_orizzalign->setCurrentText(S("Left"));
        }
    });
    // The drop-downs' binders enable them on every change of the table;
    // these connections come after theirs and apply the parent rule.
    const auto applyAligns = [this] {
        // Two conditions must hold: the parent text allows alignment and the table can be written.
        const bool enabled = ProgramZooms::alignsEnabled(e_parentform->text()) && !dm_.t_form->isReadOnly();
        cb_vertalign->setEnabled(enabled);
        cb_orizzalign->setEnabled(enabled);
    };
    // Unlike textEdited, textChanged also fires when the binder shows another record, which the
    // rule has to follow.
    connect(e_parentform, &QLineEdit::textChanged, this, applyAligns);
    for (auto signal : {&Table::currentChanged, &Table::stateChanged, &Table::tableReset})
        connect(dm.t_form, signal, this, applyAligns);
    connect(dm.t_form, &Table::rowChanged, this, applyAligns);
    // Sets the state for the record already current, before any signal has arrived.
    applyAligns();

    auto *groups = new QHBoxLayout(page);
    groups->addWidget(g_css);
    groups->addWidget(g_misc);
    groups->addWidget(g_size);
    // QScrollArea needs the page's layout to be in place before this call, so it comes after the
    // groups are laid out.
    scroll->setWidget(ts_form_prop);
    // The sub-pages take the room the forms grid leaves.
    if (auto *box = qobject_cast<QBoxLayout *>(work.ts_form()->layout()))
        box->addWidget(pc_form, 1);
}

// Makes the edit for one column of t_form and names it "e_" plus the column. The zoom callback
// keeps its own copy of the column name, and the edit is stored under that name for edit() to
// find.
QLineEdit *FormProperties::addEdit(QWidget *parent, const QString &column)
{
    QLineEdit *e = boundEdit(dm_.t_form, column, parent, S("e_") + column);
    e->setMinimumWidth(120);
    // The "Expr:" edits zoom on a double click too.
    installEditZoom(e, [this, column] { zoom(column); }, column.endsWith(QLatin1String("_exp")));
    edits_.insert(column, e);
    return e;
}

// Adds the digit rule to a plain edit; an empty text still passes. The column is recorded after
// addEdit() has attached the zoom, which works because zoom() looks it up only when it runs.
QLineEdit *FormProperties::addExpressionEdit(QWidget *parent, const QString &column)
{
    QLineEdit *e = addEdit(parent, column);
    // Its text is an expression number: digits only.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(S("[0-9]*")), e));
    expressions_.insert(column);
    return e;
}

// The column name alone selects the dialog. "css_body" matches the prefix and "top_exp" is found
// in expressions_, while a plain size such as "top" matches no branch and nothing happens.
void FormProperties::zoom(const QString &column)
{
    if (column.startsWith(QLatin1String("css_")))
        zooms_.formCss(column);
    else if (expressions_.contains(column))
        zooms_.formExpression(column);
    else if (column == QLatin1String("closeclick_action") || column == QLatin1String("refresh_action"))
        zooms_.formAction(column);
}

} // namespace kv
