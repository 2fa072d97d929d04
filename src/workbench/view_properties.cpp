/*
 * Puts edits and boxes for the current view's row on two pages of the main window, then watches
 * that row for a stored rename. The constructor builds and binds the widgets, lays them out and
 * connects the table's signals last. rowMoved takes the row and its name as a baseline, and
 * stateChanged compares against it once the row is out of edit. Results leave through two
 * callbacks, which may stay unset.
 */
#include "workbench/view_properties.h"

#include "dataaware/field_binder.h"
#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "workbench/main_window.h"
#include "workbench/navigator_model.h"
#include "workbench/read_only_guard.h"
#include "workbench/zoom_grid.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace kv {

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

// The pattern also matches an empty text, so an edit can be cleared; signs, spaces and letters
// can't be typed. The validator is a child of the edit and goes with it.
void digitsOnly(QLineEdit *e)
{
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(S("[0-9]*")), e));
}

QCheckBox *boundBox(Table *t, const char *column, const char *caption, QWidget *parent, const char *name)
{
    auto *box = new QCheckBox(S(caption), parent);
    box->setObjectName(S(name));
    new FieldBinder(t, S(column), box);
    return box;
}

void addToPage(QWidget *page, QLayout *layout, int index)
{
    // A negative index appends: with three items in the layout, -1 inserts at 3. The page needs a
    // box layout for this; otherwise nothing is inserted.
    if (auto *box = qobject_cast<QBoxLayout *>(page->layout()))
        box->insertLayout(index < 0 ? box->count() : index, layout);
}

} // namespace

ViewProperties::ViewProperties(Tf_work &work, Tdm_form &dm, Chooser &chooser)
    : QObject(&work), dm_(dm), zooms_(dm, chooser)
{
    Table *task = dm.t_task;
    QWidget *prop = work.ts_taskprop();
    e_task_nome = boundEdit(task, S("nome"), prop, S("e_task_nome"));
    e_righevis = boundEdit(task, S("righevis"), prop, S("e_righevis"));
    digitsOnly(e_righevis);
    e_righevisexp = boundEdit(task, S("righevisexp"), prop, S("e_righevisexp"));
    digitsOnly(e_righevisexp);
    installEditZoom(e_righevisexp, [this] { zooms_.viewExpression(S("righevisexp")); }, true);
    cb_autoaggregate = boundBox(task, "autoaggregate", "Automatic aggregation", prop, "cb_autoaggregate");
    cb_prepared_read = boundBox(task, "prepared_read", "Prepared statements for reading", prop, "cb_prepared_read");
    cb_prepared_write = boundBox(task, "prepared_write", "Prepared statements for writing", prop, "cb_prepared_write");
    // clicked comes from the user's action and not from setChecked, so a box set by code for
    // another view reports no change.
    for (QCheckBox *box : {cb_prepared_read, cb_prepared_write})
        connect(box, &QCheckBox::clicked, this, &ViewProperties::preparedClicked);
    e_recordprefix = boundEdit(task, S("recordprefix"), prop, S("e_recordprefix"));
    installEditZoom(e_recordprefix, [this] { zooms_.viewAction(S("recordprefix")); }, false);
    e_recordsufix = boundEdit(task, S("recordsufix"), prop, S("e_recordsufix"));
    installEditZoom(e_recordsufix, [this] { zooms_.viewAction(S("recordsufix")); }, false);
    // This edit and e_ref_main bind the same column of t_programmi, so the value belongs to the
    // program and not to the view's row.
    e_ref_taskprop = boundEdit(dm.t_programmi, S("ref"), prop, S("e_ref_taskprop"));
    installEditZoom(e_ref_taskprop, [this] { zooms_.startAction(); }, true);

    auto *form = new QFormLayout;
    form->addRow(S("View name:"), e_task_nome);
    auto *rows = new QHBoxLayout;
    rows->addWidget(e_righevis);
    rows->addWidget(new QLabel(S("By expression:"), prop));
    rows->addWidget(e_righevisexp);
    form->addRow(S("Page rows:"), rows);
    form->addRow(cb_autoaggregate);
    form->addRow(cb_prepared_read);
    form->addRow(cb_prepared_write);
    form->addRow(S("Prefix action (on row selection):"), e_recordprefix);
    form->addRow(S("Suffix action (on leaving modified row):"), e_recordsufix);
    form->addRow(S("Start action:"), e_ref_taskprop);
    addToPage(prop, form, 0);

    QWidget *main = work.ts_main();
    l_tables = new QLabel(main);
    l_tables->setObjectName(S("l_tables"));
    l_prepared = new QLabel(main);
    l_prepared->setObjectName(S("l_prepared"));
    l_prepared->hide();
    auto *labels = new QHBoxLayout;
    labels->addWidget(l_tables);
    labels->addStretch();
    labels->addWidget(l_prepared);
    addToPage(main, labels, 0);
    e_customwhereexp = boundEdit(task, S("customwhereexp"), main, S("e_customwhereexp"));
    digitsOnly(e_customwhereexp);
    installEditZoom(e_customwhereexp, [this] { zooms_.viewExpression(S("customwhereexp")); }, true);
    e_ref_main = boundEdit(dm.t_programmi, S("ref"), main, S("e_ref_main"));
    installEditZoom(e_ref_main, [this] { zooms_.startAction(); }, true);
    auto *bottom = new QFormLayout;
    bottom->addRow(S("Custom WHERE expression:"), e_customwhereexp);
    bottom->addRow(S("Start action:"), e_ref_main);
    addToPage(main, bottom, -1);

    connect(task, &Table::currentChanged, this, &ViewProperties::rowMoved);
    connect(task, &Table::tableReset, this, &ViewProperties::rowMoved);
    connect(task, &Table::stateChanged, this, &ViewProperties::stateChanged);
    // A row may already be current before the connections exist; without this call nameRow_ would
    // stay -1 and a rename of that row would go unreported.
    rowMoved();
}

void ViewProperties::rowMoved()
{
    Table &t = *dm_.t_task;
    nameRow_ = t.currentPhysicalRow();
    name_ = nameRow_ < 0 ? QString() : t.text(S("nome"));
}

void ViewProperties::stateChanged()
{
    Table &t = *dm_.t_task;
    // While the row is in edit the name is not final. A row other than the baseline's means the
    // cursor has moved, and comparing then would take two views' names for a rename.
    if (t.isEditing() || nameRow_ < 0 || t.currentPhysicalRow() != nameRow_)
        return;
    const QString stored = t.text(S("nome"));
    if (stored == name_)
        return;
    const QString old = name_;
    // The baseline moves on before the callback runs, so a state change raised from inside it
    // finds equal names and does not report the rename twice.
    name_ = stored;
    if (viewRenamed)
        viewRenamed(old, stored);
}

void ViewProperties::viewShown(const QString &tablesCaption, const QString &preparedLabel)
{
    l_tables->setText(tablesCaption);
    QString shown = preparedLabel;
    // A QLabel without a buddy shows ampersands as they are, so a doubled one has to become single
    // here.
    shown.replace(S("&&"), S("&"));
    l_prepared->setText(shown);
    l_prepared->setVisible(!shown.isEmpty());
}

void ViewProperties::preparedClicked()
{
    const bool read = dm_.t_task->asBool(S("prepared_read"));
    const bool write = dm_.t_task->asBool(S("prepared_write"));
    // The tables caption is passed back unchanged; just the prepared label is rebuilt, from the
    // row's flags.
    viewShown(l_tables->text(), viewPreparedLabel(read, write));
    if (preparedChanged)
        preparedChanged(read, write);
}

} // namespace kv
