/*
 * Shows the properties of the selected controls in a grid and writes edits back to the form model.
 * The grid holds plain text, and one shared set of editors floats over the value cell of the
 * current row. A selection change or a finished write leads to refresh(), which rebuilds the rows
 * and reopens the editor on the same property. Typing, choosing and the button end in commit(),
 * which checks that the editor still belongs to the first selected control and the current row
 * before touching the model. The refreshing flag keeps focus changes caused by these steps from
 * starting a commit.
 */
#include "designer/inspector.h"

#include "designer/design_surface.h"
#include "platform/prompter.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace kv::design {

namespace {

QTableWidgetItem *cellItem(const QString &text, bool header)
{
    auto *it = new QTableWidgetItem(text);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (header) {
        QFont f = it->font();
        f.setBold(true);
        it->setFont(f);
        it->setBackground(QPalette().button());
    }
    return it;
}

} // namespace

PropertyGrid::PropertyGrid(QWidget *parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("PropertyGrid"));
    setColumnCount(3);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setMinimumSectionSize(kRowHeight);
    setColumnWidth(0, 0);
    // The hidden column still holds each property's name, which propertyAt() reads; the caption
    // beside it is for display.
    setColumnHidden(0, true);
    setColumnWidth(1, 140);
    setColumnWidth(2, 100);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setRows({}, {});
}

// Property i sits in table row i + 1, so three properties give four rows. A values list that is
// too short leaves the remaining cells empty, and the table deletes the items it replaces.
void PropertyGrid::setRows(const std::vector<InspectorRow> &rows, const QStringList &values)
{
    setRowCount(int(rows.size()) + 1);
    setItem(0, 0, cellItem(QString(), true));
    setItem(0, 1, cellItem(QStringLiteral("Property"), true));
    setItem(0, 2, cellItem(QStringLiteral("Value"), true));
    for (size_t i = 0; i < rows.size(); ++i) {
        setItem(int(i) + 1, 0, cellItem(rows[i].name, false));
        setItem(int(i) + 1, 1, cellItem(rows[i].caption, false));
        setItem(int(i) + 1, 2, cellItem(values.value(int(i)), false));
    }
}

// Empty for the header, a negative row or a row past the end, so callers can test the text instead
// of the range.
QString PropertyGrid::propertyAt(int row) const
{
    const QTableWidgetItem *it = item(row, 0);
    return row > 0 && it ? it->text() : QString();
}

void PropertyGrid::layoutColumns()
{
    // A double, so the shares are rounded and not truncated: a width of 137 leaves 107, split into
    // 43 and 64. Below a width of 30 both columns get 0.
    const double room = std::max(0, width() - 30);
    setColumnWidth(1, int(std::nearbyint(room * 2 / 5)));
    setColumnWidth(2, int(std::nearbyint(room * 3 / 5)));
}

void PropertyGrid::resizeEvent(QResizeEvent *e)
{
    QTableWidget::resizeEvent(e);
    layoutColumns();
}

InspectorController::InspectorController(DesignSurface *s, QWidget *dock)
    : QObject(dock), surface(s)
{
    auto *l = dock->layout() ? qobject_cast<QVBoxLayout *>(dock->layout()) : nullptr;
    if (!l) {
        l = new QVBoxLayout(dock);
        l->setContentsMargins(2, 2, 2, 2);
    }
    auto *title = new QLabel(QStringLiteral("Object Inspector"), dock);
    title->setObjectName(QStringLiteral("InspectorCaption"));
    l->addWidget(title);
    table = new PropertyGrid(dock);
    l->addWidget(table);
    // The editors are children of the viewport, so the rectangle visualRect() gives for a cell can
    // be used as their geometry unconverted.
    editor = new QLineEdit(table->viewport());
    editor->setObjectName(QStringLiteral("InspectorEdit"));
    editor->setFrame(false);
    choices = new QComboBox(table->viewport());
    choices->setObjectName(QStringLiteral("InspectorChoices"));
    dots = new QToolButton(table->viewport());
    dots->setObjectName(QStringLiteral("InspectorButton"));
    dots->setText(QStringLiteral("..."));
    editor->installEventFilter(this);
    dots->installEventFilter(this);
    choices->installEventFilter(this);
    closeEditor();

    connect(table, &QTableWidget::cellPressed, this, [this](int row, int) {
        if (row <= 0 || table->propertyAt(row) == QLatin1String("CtrlType"))
            return;
        commit();
        table->setCurrentCell(row, 2);
        openEditor(row, true);
    });
    // The activated signal comes from the user's choice and not from setCurrentText(), so filling
    // the list in openEditor() commits nothing.
    connect(choices, &QComboBox::activated, this, [this](int) {
        editor->setText(choices->currentText());
        commit();
    });
    connect(dots, &QToolButton::clicked, this, [this] { pressButton(); });
    connect(surface, &DesignSurface::selectionChanged, this, [this] { refresh(); });
    connect(surface, &DesignSurface::targetsChanged, this, [this] { refresh(); });
}

FormDesign *InspectorController::formOf(const ControlNode *n) const
{
    if (!surface->document() || !n)
        return nullptr;
    // The name alone does not settle it, since two forms may each hold a control of that name; the
    // node found must be this very one.
    for (const auto &f : surface->document()->forms)
        if (f->find(n->name) == n)
            return f.get();
    return nullptr;
}

// Values come from the first selected control, even when several are selected. The property name
// in current is kept when the new selection lacks it, so a later selection that has it gets its
// editor back.
void InspectorController::refresh()
{
    if (refreshing)
        return;
    refreshing = true;
    const auto &sel = surface->selection();
    const std::vector<InspectorRow> rows = inspectorRows(sel);
    QStringList values;
    for (const InspectorRow &r : rows)
        values << (sel.empty() ? QString() : inspectorValue(sel.front(), r.name));
    closeEditor();
    table->setRows(rows, values);
    int at = -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == current)
            at = int(i) + 1;
    if (at > 0) {
        table->setCurrentCell(at, 2);
        // Opened without focus, so a click on the surface does not pull the keyboard into the
        // inspector.
        openEditor(at, false);
    }
    refreshing = false;
}

void InspectorController::openEditor(int row, bool focus)
{
    const auto &sel = surface->selection();
    const QString prop = table->propertyAt(row);
    if (sel.empty() || prop.isEmpty() || prop == QLatin1String("CtrlType"))
        return;
    // The focus moving between the two editors commits nothing.
    const QScopedValueRollback<bool> opening(refreshing, true);
    buttonProperty = isButtonProperty(prop);
    editingControl = sel.front()->name;
    current = prop;
    editorRow = row;
    const QRect cell = table->visualRect(table->model()->index(row, 2));
    const QString value = table->item(row, 2) ? table->item(row, 2)->text() : QString();
    const bool writable = editable();
    const QStringList names = buttonProperty ? QStringList() : inspectorChoices(sel.front(), prop);
    if (!names.isEmpty()) {
        choices->clear();
        choices->addItems(names);
        choices->setCurrentText(value);
        choices->setGeometry(cell);
        choices->setEnabled(writable);
        choices->show();
        // The focus goes over before the other editor hides: a focused
        // widget that hides hands the focus on, and the grid's tab
        // navigation would move the current row one down with it.
        if (focus)
            choices->setFocus();
        editor->hide();
    } else {
        // closeEditor() leaves the edit disabled, and a disabled widget cannot take the focus, so
        // enabling comes first.
        editor->setEnabled(true);
        editor->show();
        if (focus)
            editor->setFocus();
        choices->hide();
    }
    editor->setEnabled(true);
    // A "..." property cannot be typed into even when writable; its text changes through the
    // button or the clearing keys.
    editor->setReadOnly(buttonProperty || !writable);
    if (buttonProperty) {
        // The button covers the right end of the value cell: a cell starting at 160 in a column
        // 240 wide puts it at 382. The edit gives up the same 18 pixels below.
        dots->setGeometry(cell.left() + table->columnWidth(2) - 18, cell.top(), 18, cell.height());
        dots->setEnabled(writable);
        dots->show();
    } else {
        dots->hide();
    }
    editor->setGeometry(cell.adjusted(0, 0, buttonProperty ? -18 : 0, 0));
    editor->setText(value);
    editor->setToolTip(value);
    editor->selectAll();
    if (focus)
        (names.isEmpty() ? static_cast<QWidget *>(editor) : choices)->setFocus();
}

void InspectorController::closeEditor()
{
    editor->setEnabled(false);
    editor->move(-10000, -10000);
    editor->hide();
    dots->hide();
    choices->hide();
    // -1 is what commit(), pressButton(), step() and the event filter read as no open editor.
    editorRow = -1;
}

bool InspectorController::commit()
{
    // Taken and emptied first, so a nested call, such as one from the focus lost to the refusal
    // message, finds no control and drops out.
    const QString control = editingControl;
    editingControl.clear();
    const auto sel = surface->selection();
    if (sel.empty() || control.isEmpty() || sel.front()->name != control || editorRow < 0 ||
        table->currentRow() != editorRow || table->propertyAt(editorRow) != current)
        return false;
    const QString old = table->item(editorRow, 2) ? table->item(editorRow, 2)->text() : QString();
    const QString text = editor->isVisible() || buttonProperty ? editor->text() : choices->currentText();
    // Compared with the text in the grid, which is the first control's value. With 100 shown for
    // the first control and 80 held by a second, leaving the 100 alone does not spread it to the
    // second.
    if (text == old) {
        // Nothing to write: the editor stays open on its control.
        editingControl = control;
        return false;
    }
    FormDesign *f = formOf(sel.front());
    if (!f || !editable()) {
        editor->setText(old);
        return false;
    }
    // The value goes to the whole selection, while the form is looked up from its first control. A
    // non-empty result is the reason for a refusal; the old text returns and the editor stays tied
    // to its control for another try.
    const QString refused = commitInspectorValue(*surface->document(), *f, sel, current, text);
    if (!refused.isEmpty()) {
        kv::prompter().error(refused);
        editor->setText(old);
        editingControl = control;
        return false;
    }
    surface->refresh();
    // Comes back to refresh() through the constructor's connection, which rebuilds the rows and
    // closes the editor before reopening it without focus.
    Q_EMIT surface->targetsChanged();
    return true;
}

void InspectorController::pressButton()
{
    if (!buttonProperty || editorRow < 0 || !editable())
        return;
    const QString in = editor->text();
    const QString out = onButton ? onButton(surface->selection(), current, in) : in;
    editor->setText(out);
    commit();
}

void InspectorController::step(int delta)
{
    // Must precede the move, because commit() drops an edit whose row is no longer the current
    // one.
    if (editorRow >= 0)
        commit();
    // With four properties the last row is 4, so a step down from it gives 5 and stops there; a
    // step up from row 1 stops at the header.
    const int row = table->currentRow() + delta;
    if (row < 1 || row >= table->rowCount() || table->propertyAt(row) == QLatin1String("CtrlType"))
        return;
    table->setCurrentCell(row, 2);
    openEditor(row, true);
}

bool InspectorController::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::FocusOut && o == editor && editorRow >= 0 && !refreshing) {
        commit();
        // commit() may have emptied editingControl. An editor still open is tied again to the
        // first selected control, so typing after the focus returns is not dropped.
        if (editorRow >= 0)
            editingControl = surface->selection().empty() ? QString() : surface->selection().front()->name;
    }
    if (e->type() != QEvent::KeyPress)
        return false;
    auto *k = static_cast<QKeyEvent *>(e);
    switch (k->key()) {
    // Also taken from the drop-down, where the arrows change the row and not the choice.
    case Qt::Key_Down: step(1); return true;
    case Qt::Key_Up: step(-1); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (o == editor) {
            // Saved beforehand, since a successful commit resets editorRow or reopens the editor
            // without focus.
            const int row = editorRow;
            commit();
            if (row > 0)
                openEditor(row, true);
            return true;
        }
        return false;
    case Qt::Key_F5:
        if (buttonProperty) {
            pressButton();
            return true;
        }
        return false;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Only a "..." property is cleared; a writable value edits as text.
        if (o == editor && buttonProperty && editor->hasSelectedText() && editable()) {
            // Empties the whole value even when part of it is selected; a read-only edit refuses
            // typing but not clear() from code.
            editor->clear();
            commit();
            return true;
        }
        return false;
    default: return false;
    }
}

} // namespace kv::design
