/*
 * Holds three modal dialogs that turn stored option text, or a request, into edits and give the
 * edited result back. Each run presets the widgets, blocks in exec() and reads them after OK,
 * while a cancel yields no options or an answer not marked ok. The column dialog checks its edits
 * before it closes and keeps the built string for its caller. In the column and navigator dialogs
 * F5 works on the focused edit and passes it to a chooser suited to its kind, through callbacks or
 * a chooser object that may be absent.
 */
#include "designer/option_dialogs.h"

#include "platform/prompter.h"
#include "platform/text.h"
#include "repository/seams/chooser.h"
#include "repository/text/script_text.h"

#include <QAction>
#include <QSignalBlocker>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace kv::design {

namespace {

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QCheckBox *checkBox(QWidget *parent, const QString &text, const char *name)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// The button row: the default button first, then the cancel.
void addButtons(QDialog *d, QBoxLayout *into, QPushButton *&ok, const QString &okText, QPushButton *&cancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    ok = new QPushButton(okText, d);
    cancel = new QPushButton(QStringLiteral("&Cancel"), d);
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(cancel);
    into->addLayout(row);
    // accept is virtual, so the click reaches a dialog's own override, as in Tf_tabdef, where the
    // edits are checked before closing.
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
}

// F5 "Zoom" anywhere in the dialog.
QAction *addZoom(QDialog *d)
{
    auto *a = new QAction(QStringLiteral("Zoom"), d);
    a->setShortcut(QKeySequence(Qt::Key_F5));
    // A shortcut leaves the focus where it is, unlike a click on a button, so zoom() can still ask
    // focusWidget() for the edit to work on.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    d->addAction(a);
    return a;
}

// The action chooser as the designer opens it: the current action, no loop
// view or order, end condition "0", operation mode off.
ActionChoice chooseAction(Chooser &chooser, const QString &current)
{
    return chooser.call_scelta_azione(
        {current, QString(), QString(), QStringLiteral("0"), false});
}

} // namespace

// ---------------------------------------------------------------- Column options

Tf_tabdef::Tf_tabdef(Chooser *chooser, CssChoice css, QWidget *parent)
    : QDialog(parent), chooser_(chooser), css_(std::move(css))
{
    setObjectName(QStringLiteral("f_tabdef"));
    setWindowTitle(QStringLiteral("Column options"));
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    top->addLayout(form);

    auto *cells = new QHBoxLayout;
    e_line = lineEdit(this, "e_line");
    e_dacol = lineEdit(this, "e_dacol");
    e_acol = lineEdit(this, "e_acol");
    for (QLineEdit *e : {e_line, e_dacol, e_acol}) {
        // The cell position is shown and handed back by edits() but not changed here. Without
        // focus these edits are also out of reach of F5.
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setMaximumWidth(48);
        cells->addWidget(e);
    }
    cells->addStretch(1);
    form->addRow(QStringLiteral("Column:"), cells);

    // Typed texts refuse the separators of the string and of the script.
    const QRegularExpression noSeparators(QStringLiteral("[^,\"") + QString(kSection) + QStringLiteral("]*"));
    auto textEdit = [&](const char *name) {
        QLineEdit *e = lineEdit(this, name);
        e->setMaxLength(kColumnTextLength);
        // The validator has the edit as its parent and is deleted with it.
        e->setValidator(new QRegularExpressionValidator(noSeparators, e));
        return e;
    };
    e_title = textEdit("e_title");
    form->addRow(QStringLiteral("Title:"), e_title);
    c_hidesort = checkBox(this, QStringLiteral("Hide sort button:"), "c_hidesort");
    form->addRow(QString(), c_hidesort);
    e_rowcss = lineEdit(this, "e_rowcss");
    form->addRow(QStringLiteral("Line CSS class:"), e_rowcss);
    e_headercss = lineEdit(this, "e_headercss");
    form->addRow(QStringLiteral("Header CSS class:"), e_headercss);
    e_footer = textEdit("e_footer");
    form->addRow(QStringLiteral("Footer:"), e_footer);
    e_footercss = lineEdit(this, "e_footercss");
    form->addRow(QStringLiteral("Footer CSS class:"), e_footercss);
    e_tooltip = textEdit("e_tooltip");
    form->addRow(QStringLiteral("Description (tooltip):"), e_tooltip);
    e_action = lineEdit(this, "e_action");
    form->addRow(QStringLiteral("Header action:"), e_action);
    // Lets a double click on a CSS class edit open the same choice as F5, through eventFilter().
    for (QLineEdit *e : {e_rowcss, e_headercss, e_footercss})
        e->installEventFilter(this);

    addButtons(this, top, b_ok, QStringLiteral("&Ok"), b_cancel);
    a_zoom = addZoom(this);
    connect(a_zoom, &QAction::triggered, this, &Tf_tabdef::zoom);
    resize(420, sizeHint().height());
}

// Gives nothing on cancel, so the caller can keep its old text. After OK the string is the one
// accept() built, which is why column_options is read only once exec() has returned.
std::optional<QString> Tf_tabdef::columnOptions(const QString &current, const QString &program)
{
    preset(current, program);
    // The same dialog can be run again, so the focus is put back on the title and does not stay on
    // the edit used last.
    e_title->setFocus();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return column_options;
}

// Fills the edits from the stored string. The program is remembered because accept() and the CSS
// zoom need it later to check, build and decode the texts.
void Tf_tabdef::preset(const QString &columnOptions, const QString &program)
{
    program_ = program;
    const ColumnOptions o = readColumnOptions(columnOptions, program);
    e_line->setText(o.line);
    e_dacol->setText(o.fromColumn);
    e_acol->setText(o.toColumn);
    // A stored text longer than the edit takes is shown whole, never cut:
    // it can be shortened, and OK names it while it stays too long.
    auto setText = [](QLineEdit *e, const QString &text) {
        // The limit is set before the text, since an edit cuts what exceeds its maximum. A text
        // five characters over the limit raises the maximum by five for this run, and a short one
        // in the next run brings it back to kColumnTextLength.
        e->setMaxLength(std::max(kColumnTextLength, int(text.size())));
        e->setText(text);
    };
    setText(e_title, o.title);
    c_hidesort->setChecked(o.hideSort);
    e_rowcss->setText(o.rowCss);
    e_headercss->setText(o.headerCss);
    setText(e_footer, o.footer);
    e_footercss->setText(o.footerCss);
    setText(e_tooltip, o.tooltip);
    e_action->setText(o.headerAction);
}

// The reverse of preset(): it collects the edits as they stand, unchecked, for accept() to test
// and build from. The three cell texts pass through as they were read.
ColumnOptions Tf_tabdef::edits() const
{
    ColumnOptions o;
    o.line = e_line->text();
    o.fromColumn = e_dacol->text();
    o.toColumn = e_acol->text();
    o.title = e_title->text();
    o.hideSort = c_hidesort->isChecked();
    o.rowCss = e_rowcss->text();
    o.headerCss = e_headercss->text();
    o.footer = e_footer->text();
    o.footerCss = e_footercss->text();
    o.tooltip = e_tooltip->text();
    o.headerAction = e_action->text();
    return o;
}

bool Tf_tabdef::isCssEdit(const QLineEdit *e) const
{
    return e == e_rowcss || e == e_headercss || e == e_footercss;
}

bool Tf_tabdef::isTextEdit(const QLineEdit *e) const
{
    return e == e_title || e == e_footer || e == e_tooltip;
}

void Tf_tabdef::zoom()
{
    // The cast gives null when a check box or nothing has the focus, and zoomEdit() ignores null.
    zoomEdit(qobject_cast<QLineEdit *>(focusWidget()));
}

// Picks the chooser by the kind of edit: an expression for the texts, an action for the header
// action, a class for the CSS edits. The cell edits match none of these. When the needed chooser
// is absent the edit stays as it is.
void Tf_tabdef::zoomEdit(QLineEdit *e)
{
    if (!e)
        return;
    if (isTextEdit(e)) {
        if (!chooser_)
            return;
        // Zero means no expression was picked and keeps the typed text; another number is written
        // as a reference to that expression.
        if (const int n = chooser_->call_scelta_exp(0))
            e->setText(expressionRef(n));
    } else if (e == e_action) {
        if (!chooser_)
            return;
        const ActionChoice c = chooseAction(*chooser_, e->text());
        // An OK without an action keeps the text here, whereas the navigator dialog takes the
        // empty choice and clears its edit.
        if (c.ok && !c.action.isEmpty())
            e->setText(c.action);
    } else if (isCssEdit(e)) {
        if (!css_)
            return;
        // The edit holds an expression in text form and the callback wants its number, decoded for
        // the current program. A result of "0" is passed on as an empty string.
        QString number = decodifica_expression_num(e->text(), program_);
        if (number == QLatin1String("0"))
            number.clear();
        // No value leaves the edit alone; a value that is an empty string empties it.
        if (const std::optional<QString> chosen = css_(number))
            e->setText(*chosen);
    }
}

// A fault is reported and the dialog stays open with the edits untouched. The string is built
// before QDialog::accept(), because that call ends exec() and columnOptions() then reads it.
void Tf_tabdef::accept()
{
    const ColumnOptions o = edits();
    const QString fault = columnOptionsFault(o, program_);
    if (!fault.isEmpty()) {
        prompter().inform(fault);
        return;
    }
    column_options = buildColumnOptions(o, program_);
    QDialog::accept();
}

bool Tf_tabdef::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto *e = qobject_cast<QLineEdit *>(watched);
        if (e && isCssEdit(e)) {
            zoomEdit(e);
            // Consumed, so the edit does not also select the word under the mouse.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- grid options

Tf_grid_options::Tf_grid_options(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_grid_options"));
    setWindowTitle(QStringLiteral("f_grid_options"));
    auto *top = new QVBoxLayout(this);
    static const char *const texts[8] = {
        "User can change columns visibility:", "User can change columns order:",
        "User can change columns size:",       "User can filter data:",
        "User can sort data:",                 "User can change rows number:",
        "User can export data:",               "User can delete data:",
    };
    // Caption, check box and stored flag share the index i, so moving a caption alone would make
    // it set another flag. The object names count from one: index 0 becomes c_flag1, index 7
    // becomes c_flag8.
    for (size_t i = 0; i < c_flags.size(); ++i) {
        c_flags[i] = checkBox(this, QLatin1String(texts[i]), "c_flag");
        c_flags[i]->setObjectName(QStringLiteral("c_flag%1").arg(i + 1));
        top->addWidget(c_flags[i]);
    }
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    top->addWidget(line);
    c_override = checkBox(this, QStringLiteral("Override default grid options:"), "c_override");
    top->addWidget(c_override);
    connect(c_override, &QCheckBox::clicked, this, &Tf_grid_options::overrideClick);
    addButtons(this, top, b_ok, QStringLiteral("&OK"), b_cancel);
}

// The text is parsed into the boxes and built anew from them after OK; a cancel gives nothing, so
// the caller's text can stay.
std::optional<QString> Tf_grid_options::gridOptions(const QString &current)
{
    preset(readGridOptions(current));
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return buildGridOptions(options());
}

void Tf_grid_options::preset(const GridOptions &o)
{
    c_override->setChecked(o.override);
    // Flags stored without the override are shown unticked, so a stored true for the third flag
    // appears only when the override is on.
    for (size_t i = 0; i < c_flags.size(); ++i)
        c_flags[i]->setChecked(o.override && o.flags[i]);
    // setChecked() does not emit clicked, so the boxes are enabled or disabled by a direct call.
    overrideClick();
}

GridOptions Tf_grid_options::options() const
{
    GridOptions o;
    o.override = c_override->isChecked();
    // Read even while the boxes are disabled, so ticks left under a cleared override are reported
    // along with override being false.
    for (size_t i = 0; i < c_flags.size(); ++i)
        o.flags[i] = c_flags[i]->isChecked();
    return o;
}

// Disabling leaves the ticks in place; ticking the override again in the same run brings them back
// as they were.
void Tf_grid_options::overrideClick()
{
    for (QCheckBox *c : c_flags)
        c->setEnabled(c_override->isChecked());
}

// ---------------------------------------------------------------- navigator wizard

Tf_dbnavigator::Tf_dbnavigator(Chooser *chooser, ViewChoice views, QWidget *parent)
    : QDialog(parent), chooser_(chooser), views_(std::move(views))
{
    setObjectName(QStringLiteral("f_dbnavigator"));
    setWindowTitle(QStringLiteral("DBNavigator wizard"));
    auto *top = new QVBoxLayout(this);
    auto *viewRow = new QFormLayout;
    e_view = lineEdit(this, "e_view");
    viewRow->addRow(QStringLiteral("View"), e_view);
    top->addLayout(viewRow);

    c_navigation = checkBox(this, QStringLiteral("Include navigation buttons (Fisrt,Prev,Next,Last, etc.)"),
                            "c_navigation");
    c_recordset = checkBox(this, QStringLiteral("Include Recordset actions buttons (Post, Insert, Delete, Undo)"),
                           "c_recordset");
    top->addWidget(c_navigation);
    top->addWidget(c_recordset);

    g_actions = new QGroupBox(QStringLiteral("Actions"), this);
    g_actions->setObjectName(QStringLiteral("g_actions"));
    auto *actions = new QFormLayout(g_actions);
    e_insert = lineEdit(g_actions, "e_insert");
    e_post = lineEdit(g_actions, "e_post");
    e_delete = lineEdit(g_actions, "e_delete");
    e_undo = lineEdit(g_actions, "e_undo");
    actions->addRow(QStringLiteral("Insert action:"), e_insert);
    actions->addRow(QStringLiteral("Post action:"), e_post);
    actions->addRow(QStringLiteral("Delete action:"), e_delete);
    actions->addRow(QStringLiteral("Undo action:"), e_undo);
    top->addWidget(g_actions);

    auto *more = new QFormLayout;
    c_detail = checkBox(this, QStringLiteral("Include Detail button"), "c_detail");
    c_select = checkBox(this, QStringLiteral("Include Select button"), "c_select");
    e_detail = lineEdit(this, "e_detail");
    e_select = lineEdit(this, "e_select");
    more->addRow(c_detail);
    more->addRow(QStringLiteral("Detail action:"), e_detail);
    more->addRow(c_select);
    more->addRow(QStringLiteral("Select action:"), e_select);
    top->addLayout(more);
    top->addStretch(1);
    // Checked at start-up; afterwards they keep what the last show left.
    c_detail->setChecked(true);
    c_select->setChecked(true);

    // Each change of the view text rewrites the six action names, so an action typed before the
    // view changes is lost.
    connect(e_view, &QLineEdit::textChanged, this, &Tf_dbnavigator::viewChanged);
    connect(c_recordset, &QCheckBox::toggled, g_actions, &QWidget::setVisible);

    addButtons(this, top, b_ok, QStringLiteral("&Ok"), b_cancel);
    a_zoom = addZoom(this);
    connect(a_zoom, &QAction::triggered, this, &Tf_dbnavigator::zoom);
    resize(440, sizeHint().height());
}

// The order must match the suffixes in viewChanged(), which pairs the two lists by index.
std::array<QLineEdit *, 6> Tf_dbnavigator::actionEdits() const
{
    return {e_insert, e_post, e_delete, e_undo, e_detail, e_select};
}

// A view named orders gives orders_insert, orders_post and so on to orders_select. An empty view
// leaves the bare suffixes.
void Tf_dbnavigator::viewChanged(const QString &view)
{
    static const char *const suffixes[6] = {"_insert", "_post", "_delete", "_undo", "_detail", "_select"};
    const auto edits = actionEdits();
    for (size_t i = 0; i < edits.size(); ++i)
        edits[i]->setText(view + QLatin1String(suffixes[i]));
}

NavigatorWizardAnswer Tf_dbnavigator::run(const NavigatorWizardRequest &request)
{
    // The action edits follow the preset view even when it equals the last
    // show's, so no action typed for another navigator is carried over.
    {
        // Blocked so the action edits are filled once, by the call below. The signals work again
        // at the closing brace, before the dialog shows, so typing a view updates the actions.
        const QSignalBlocker block(e_view);
        e_view->setText(request.view);
    }
    viewChanged(request.view);
    e_view->setEnabled(request.viewEnabled);
    // After a cancel this goes back as it was constructed, with nothing taken from the edits.
    NavigatorWizardAnswer a;
    if (exec() == QDialog::Accepted) {
        a = answer();
        a.ok = true;
    }
    return a;
}

// Leaves ok to run(). The action texts are included even when their check box is clear, so a user
// of the answer must look at the flags before the names.
NavigatorWizardAnswer Tf_dbnavigator::answer() const
{
    NavigatorWizardAnswer a;
    a.view = e_view->text();
    a.navigation = c_navigation->isChecked();
    a.recordset = c_recordset->isChecked();
    a.insertAction = e_insert->text();
    a.postAction = e_post->text();
    a.deleteAction = e_delete->text();
    a.undoAction = e_undo->text();
    a.detail = c_detail->isChecked();
    a.detailAction = e_detail->text();
    a.select = c_select->isChecked();
    a.selectAction = e_select->text();
    return a;
}

// Resets the navigation and recordset boxes when the dialog is shown, while the detail and select
// boxes are left alone. The focus goes to the view, or to the insert action when the request
// disabled the view.
void Tf_dbnavigator::showEvent(QShowEvent *event)
{
    c_navigation->setChecked(true);
    c_recordset->setChecked(true);
    // The toggled signal is not sent when the box was already ticked, so the group is shown
    // directly as well.
    g_actions->setVisible(true);
    QDialog::showEvent(event);
    (e_view->isEnabled() ? e_view : e_insert)->setFocus();
}

void Tf_dbnavigator::zoom()
{
    zoomEdit(qobject_cast<QLineEdit *>(focusWidget()));
}

void Tf_dbnavigator::zoomEdit(QLineEdit *e)
{
    if (!e)
        return;
    if (e == e_view) {
        if (!e_view->isEnabled() || !views_)
            return;
        // Setting the view also refills the six action edits through textChanged. No value, as
        // from a cancelled choice, leaves the view and the actions alone.
        if (const std::optional<QString> v = views_())
            e_view->setText(*v);
        return;
    }
    // Membership in the action list decides, so another edit that has the focus is left untouched.
    const auto edits = actionEdits();
    if (std::find(edits.begin(), edits.end(), e) == edits.end() || !chooser_)
        return;
    // A cancelled chooser keeps the action typed; OK gives its choice, none too.
    const ActionChoice c = chooseAction(*chooser_, e->text());
    if (c.ok)
        e->setText(c.action);
}

} // namespace kv::design
