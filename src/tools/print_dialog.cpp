/*
 * Lets the user set the three expression numbers of a print and pick the resources it prints. Data
 * comes in through prepare(), which fills the edits, the table t_printdef and the program tree,
 * and goes out through reference(), resourceList() and print_exprs. Between the two, include() and
 * exclude() change the table that the grid shows, and accept() checks it before the dialog closes.
 * The table belongs to the form passed in and is emptied by prepare(), so results have to be read
 * before the next call. The small list dialog at the top serves design(), which picks a report
 * template with it.
 */
#include "tools/print_dialog.h"

#include "dataaware/data_grid.h"
#include "platform/file_util.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "platform/table_model.h"
#include "repository/seams/chooser.h"
#include "repository/seams/project_context.h"
#include "repository/tables/dm_form.h"
#include "tools/call_print_rules.h"
#include "tools/grid_editing.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv {

namespace {
QString S(const char *s) { return QString::fromLatin1(s); }
// The order matches the fields of ops::PrintResource: resourceList() reads six values by these
// names and hands them over by position, and prepare() builds its rows in the same order. Moving a
// name here without changing both would put values in the wrong field.
const char *const kPrintColumns[] = {"id", "id_padre", "prg_ref", "risorsa_ref", "master_fields", "index_fields"};
} // namespace

// --- template list ---------------------------------------------------------------------

Tf_scelta_da_list::Tf_scelta_da_list(QWidget *parent) : QDialog(parent)
{
    setObjectName(S("f_scelta_da_list"));
    resize(480, 320);
    auto *v = new QVBoxLayout(this);
    list = new QListWidget(this);
    // With sorting on, row 0 is the first entry in sort order, not the first one passed to
    // setEntries().
    list->setSortingEnabled(true);
    v->addWidget(list, 1);
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    b_ok = new QPushButton(S("&Ok"), this);
    b_ok->setDefault(true);
    h->addWidget(b_ok);
    v->addLayout(h);
    connect(b_ok, &QPushButton::clicked, this, &Tf_scelta_da_list::accept);
    connect(list, &QListWidget::itemDoubleClicked, this, &Tf_scelta_da_list::accept);
}

void Tf_scelta_da_list::setEntries(const QStringList &entries)
{
    list->clear();
    list->addItems(entries);
    // Preselecting a row lets Ok work at once; an empty list stays without a current item, and
    // accept() then refuses.
    if (list->count() > 0)
        list->setCurrentRow(0);
}

// The current item can be deselected and still be current, so both states are tested. An empty
// string means no choice.
QString Tf_scelta_da_list::selected() const
{
    QListWidgetItem *item = list->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

// Ok and a double click both end here. Without a choice the dialog stays open, so a caller that
// sees Accepted can rely on selected() having a value.
void Tf_scelta_da_list::accept()
{
    if (selected().isEmpty()) {
        prompter().inform(S("Select the template, please"));
        return;
    }
    QDialog::accept();
}

// --- print information -------------------------------------------------------------------

Tf_print::Tf_print(Tdm_form &dm, const ProjectContext &context, Chooser &chooser, QWidget *parent)
    : QDialog(parent), dm_(dm), context_(context), chooser_(chooser)
{
    setObjectName(S("f_print"));
    setWindowTitle(S("Print information"));
    resize(820, 480);
    auto *v = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // The pattern also accepts an empty text, which stands for "no expression" and is read back as
    // 0.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(S("[0-9]*")), this);
    auto makeEdit = [&](const char *name, const char *label) {
        auto *e = new QLineEdit(this);
        e->setObjectName(S(name));
        e->setValidator(digits);
        auto *zoomAction = new QAction(S("Zoom"), e);
        zoomAction->setShortcut(QKeySequence(Qt::Key_F5));
        // Each of the three edits owns an F5 action. The widget context makes F5 fire for the edit
        // that has the focus; a window-wide context would make the key ambiguous between them.
        zoomAction->setShortcutContext(Qt::WidgetShortcut);
        e->addAction(zoomAction);
        e->setContextMenuPolicy(Qt::ActionsContextMenu);
        // The edit pointer is captured by value, because the local variable is gone when the
        // action fires.
        connect(zoomAction, &QAction::triggered, this, [this, e] { zoom(e); });
        form->addRow(S(label), e);
        return e;
    };
    e_modello = makeEdit("e_modello", "Template");
    e_pdf = makeEdit("e_pdf", "File name");
    ed_printer = makeEdit("ed_printer", "Printer name");
    v->addLayout(form);

    auto *middle = new QHBoxLayout;
    auto *left = new QGroupBox(S("I/O Files list"), this);
    auto *lv = new QVBoxLayout(left);
    tree = new QTreeWidget(left);
    tree->setHeaderHidden(true);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lv->addWidget(tree);
    middle->addWidget(left, 2);
    auto *buttons = new QVBoxLayout;
    b_include = new QPushButton(S("&Include-->"), this);
    b_exclude = new QPushButton(S("<--&Exclude"), this);
    buttons->addStretch(1);
    buttons->addWidget(b_include);
    buttons->addWidget(b_exclude);
    buttons->addStretch(1);
    middle->addLayout(buttons);
    auto *right = new QGroupBox(S("Selected resources to print"), this);
    auto *rv = new QVBoxLayout(right);
    grid = new DataGrid(right);
    // The grid leaves out id_padre, but the column stays in the table and goes through the check
    // in accept() and into resourceList().
    model_ = new TableModel(dm_.t_printdef,
                            {{S("id"), S("Name"), false},
                             {S("prg_ref"), S("Program"), false},
                             {S("risorsa_ref"), S("I/O"), false},
                             {S("master_fields"), S("master_fields"), false},
                             {S("index_fields"), S("index_fields"), false}},
                            this);
    grid->setTableModel(model_);
    grid->horizontalHeader()->setStretchLastSection(true);
    rv->addWidget(grid);
    middle->addWidget(right, 3);
    v->addLayout(middle, 1);

    auto *bottom = new QHBoxLayout;
    b_design = new QPushButton(S("&Design"), this);
    b_ok = new QPushButton(S("&Ok"), this);
    bottom->addWidget(b_design);
    bottom->addStretch(1);
    bottom->addWidget(b_ok);
    v->addLayout(bottom);
    // Buttons in a QDialog are auto-default, so Enter could press one of them, such as Include.
    // Enter is left to the confirm action below.
    for (QPushButton *b : {b_include, b_exclude, b_ok, b_design})
        b->setAutoDefault(false);
    connect(b_include, &QPushButton::clicked, this, &Tf_print::include);
    connect(b_exclude, &QPushButton::clicked, this, &Tf_print::exclude);
    connect(b_ok, &QPushButton::clicked, this, &Tf_print::accept);
    connect(b_design, &QPushButton::clicked, this, &Tf_print::design);
    auto *confirm = new QAction(S("Confirm"), this);
    // Qt has separate codes for the main Return key and the keypad Enter key, so both are listed.
    confirm->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // The context covers this dialog's child widgets but not windows of their own, so Enter in the
    // template list does not confirm this dialog.
    confirm->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(confirm);
    connect(confirm, &QAction::triggered, this, &Tf_print::accept);

    templates = new Tf_scelta_da_list(this);
    chooseReportFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), context_.exeDir(), S("Report files (*.rep)"));
    };
}

void Tf_print::prepare(const QString &q7ref, const QString &callparam)
{
    const ops::PrintReference ref = ops::parsePrintReference(q7ref);
    // Zero is shown as an empty edit, and reference() turns it back into zero: model 5, pdf 0 and
    // printer 2 show as 5, empty and 2, and read back as 5, 0, 2.
    auto number = [](int n) { return n == 0 ? QString() : QString::number(n); };
    e_modello->setText(number(ref.model));
    e_pdf->setText(number(ref.pdf));
    ed_printer->setText(number(ref.printer));

    tree->clear();
    Table &t = *dm_.t_printdef;
    // A pending edit is dropped before the rows go, so it cannot end up among the new ones.
    runCancellable([&] { t.cancel(); });
    t.emptyTable();
    std::vector<QVariantList> rows;
    // A value stored as one blank (an empty value kept in place) is empty.
    auto value = [](const QString &s) { return s == QLatin1String(" ") ? QString() : s; };
    for (const ops::PrintResource &r : ops::parsePrintResourceList(callparam)) {
        QVariantList row;
        for (const QString &s : {r.id, r.parent, r.program, r.resource, r.masterFields, r.indexFields})
            row << value(s);
        rows.push_back(row);
    }
    t.appendRows(rows);
    // A current row is set because exclude() deletes the row the table stands on.
    t.first();

    QStringList unreadable;
    // The tree has two levels, programs on top and their resources below; include() depends on
    // this shape to find the program of a resource.
    for (const OutputProgram &p : outputResourceTree(context_.privateDir(), context_.sharedDir(), &unreadable)) {
        auto *node = new QTreeWidgetItem(tree, {p.program});
        for (const QString &r : p.resources)
            new QTreeWidgetItem(node, {r});
    }
    tree->expandAll();
    // The message comes after the tree is filled, and the dialog goes on with the programs that
    // could be read.
    if (!unreadable.isEmpty())
        prompter().error(S("These programs could not be read and are not listed:\n") + unreadable.join(S("\n")));
}

// Cancelling does not bring back the earlier rows of t_printdef, so the caller should use the
// results only when this returns true.
bool Tf_print::edit(const QString &q7ref, const QString &callparam)
{
    prepare(q7ref, callparam);
    return exec() == QDialog::Accepted;
}

// toInt() gives 0 for an empty text and also for a number too large for an int.
ops::PrintReference Tf_print::reference() const
{
    return {e_modello->text().toInt(), e_pdf->text().toInt(), ed_printer->text().toInt()};
}

QString Tf_print::resourceList() const
{
    const Table &t = *dm_.t_printdef;
    std::vector<ops::PrintResource> out;
    for (int r : t.allRowsInOrder()) {
        QStringList v;
        for (const char *c : kPrintColumns)
            v << t.rowValue(r, t.col(S(c))).toString();
        out.push_back({v[0], v[1], v[2], v[3], v[4], v[5]});
    }
    return ops::composePrintResourceList(out);
}

// Adds one row for each selected resource. The resource name serves as both id and risorsa_ref,
// and the parent and field columns are not set here. Nothing looks for a row that already holds
// the same resource.
void Tf_print::include()
{
    endEditing();
    Table &t = *dm_.t_printdef;
    for (QTreeWidgetItem *item : tree->selectedItems()) {
        // Only resource nodes carry a program.
        if (!item->parent())
            continue;
        t.append();
        t.setValue(S("id"), item->text(0));
        t.setValue(S("prg_ref"), item->parent()->text(0));
        t.setValue(S("risorsa_ref"), item->text(0));
        t.post();
    }
}

// Removes the table's current row, one per call; an empty table has no record to delete.
void Tf_print::exclude()
{
    endEditing();
    Table &t = *dm_.t_printdef;
    if (!t.isEmpty())
        runCancellable([&] { t.deleteRecord(); });
}

// The chooser receives the present number, 0 for an empty edit. A result of 0 leaves the text as
// it was.
void Tf_print::zoom(QLineEdit *edit)
{
    const int n = chooser_.call_scelta_exp(edit->text().toInt());
    if (n != 0)
        edit->setText(QString::number(n));
}

// Posts what is being typed in the grid. The methods that change, check or close call it first, so
// they work on the table as the user sees it.
void Tf_print::endEditing()
{
    postGridEdit(grid, *dm_.t_printdef);
}

// QDialog sends both accept and reject through done(), so an open grid edit is also ended on
// cancel.
void Tf_print::done(int result)
{
    endEditing();
    QDialog::done(result);
}

void Tf_print::accept()
{
    endEditing();
    const ops::PrintReference ref = reference();
    // print_exprs is set before the checks, so it can hold a new value although the dialog was
    // refused and later cancelled.
    print_exprs = ops::composePrintReference(ref.model, ref.pdf, ref.printer);
    const Table &t = *dm_.t_printdef;
    if (t.isEmpty()) {
        prompter().inform(S("Insert at least a resource before confirm"));
        return;
    }
    // The six columns of each row are checked, including id_padre, which the grid does not show.
    // The first refused value stops the check and keeps the dialog open with its rows.
    for (int r : t.allRowsInOrder())
        for (const char *c : kPrintColumns) {
            const QString v = t.rowValue(r, t.col(S(c))).toString();
            if (printValueRefused(v)) {
                // The two-argument arg() fills both places in one pass, so a "%2" inside the
                // user's value is shown as typed instead of being replaced.
                prompter().error(S("The value \"%1\" cannot be stored: \"|\" and \"%2\" are not allowed in a print resource.")
                                     .arg(v, QString(QChar(0xA7))));
                return;
            }
        }
    QDialog::accept();
}

// The answer decides the report: No opens an existing file, Yes makes one from a template, and
// Cancel leaves the name empty, which ends the method before the designer starts.
void Tf_print::design()
{
    endEditing();
    const QString designer = context_.designReport();
    if (designer.isEmpty() || !QFileInfo::exists(designer)) {
        prompter().inform(reportDesignerMissingText());
        return;
    }
    const Answer a = prompter().askYesNoCancel(S("Create new report?"));
    QString report;
    if (a == Answer::No) {
        report = chooseReportFile ? chooseReportFile() : QString();
    } else if (a == Answer::Yes) {
        templates->setWindowTitle(S("Template selection"));
        templates->setEntries(reportTemplates(context_.exeDir()));
        if (templates->exec() != QDialog::Accepted || templates->selected().isEmpty())
            return;
        const Table &t = *dm_.t_printdef;
        QStringList aliases;
        // The aliases follow the row order of the grid's table, and a resource listed twice
        // appears twice.
        for (int r : t.allRowsInOrder())
            aliases << t.rowValue(r, t.col(S("risorsa_ref"))).toString();
        // The name is appended as it is, so tempDir() has to end with a separator. The file name
        // is fixed, so a new report replaces the previous temporary one.
        report = context_.tempDir() + S("temp.rep");
        // A failure to read the template or to write the report ends here, and the designer is not
        // started.
        try {
            writeFileAtomic(report, reportFromTemplate(readFileBytes(templates->selected()), aliases));
        } catch (const FileError &e) {
            prompter().error(e.message());
            return;
        }
    }
    if (report.isEmpty())
        return;
    // An empty result means the designer started; otherwise the text is the reason to show.
    const QString why = startReportDesigner(designer, report);
    if (!why.isEmpty())
        prompter().error(why);
}

} // namespace kv
