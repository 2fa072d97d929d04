/*
 * Builds a tabbed modal dialog in which the user picks a field, function, view property,
 * application property or expression, and turns the pick into a text. A call to choose() stores
 * the request in the input members, exec() prepares the pages from the tables of dm_, and each
 * page's select method writes selected_value before it accepts. Both closing ways run through
 * done(), which puts the table cursors back before choose() collects the result. The rows of the
 * field list carry indexes into items_, so the list and that vector have to be rebuilt together.
 * The documentation index doc_ is loaded apart from the shows and stays until buildFunctionIndex()
 * replaces it.
 */
#include "tools/selector_dialog.h"

#include "dataaware/data_grid.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "platform/table_model.h"
#include "platform/text.h"
#include "repository/choosers/datatype_text.h"
#include "repository/tables/dm_form.h"

#include <QAction>
#include <QButtonGroup>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace kv {

namespace {

// Reads the literal as Latin-1, one character per byte, so literals passed here have to stay
// within that set; a UTF-8 accent would come out as two characters.
QString S(const char *s) { return QString::fromLatin1(s); }

// The values are tab indexes and must follow the order of the addTab calls in the constructor.
// prepareShow() also loops from FunctionsPage to ExpressionsPage, so a new page outside that span
// would not be hidden in the reduced form.
enum PageIndex { FieldsPage, FunctionsPage, ViewInfoPage, ApplicationPage, ExpressionsPage };

// Push buttons inside a QDialog are auto-default, which lets Enter press one of them. Turning that
// off leaves Return and Enter to the a_select action.
QPushButton *button(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    return b;
}

// A group box of radio buttons "None" (id 0) and the items (ids from 1).
QButtonGroup *radioGroup(const QString &title, const std::vector<std::pair<QString, QString>> &items,
                         bool withNone, QWidget *parent, QLayout *into)
{
    // The button group is a child of the box and the box a child of the page, so the returned
    // pointer is valid as long as the page exists and the caller does not delete it.
    auto *box = new QGroupBox(title, parent);
    auto *grid = new QGridLayout(box);
    auto *group = new QButtonGroup(box);
    int i = 0;
    const int rows = 9;
    // Buttons fill a column of nine from top to bottom before the next one starts: the button with
    // i = 8 lands in row 8, column 0, and the one with i = 9 in row 0, column 1. "None" takes a
    // cell like the others.
    auto add = [&](const QString &text, int id) {
        auto *r = new QRadioButton(text, box);
        group->addButton(r, id);
        grid->addWidget(r, i % rows, i / rows);
        ++i;
    };
    if (withNone)
        add(S("None"), 0);
    // The ids start at 1 even without "None", so callers that need a zero-based index subtract 1,
    // as selectViewInfo() does.
    for (std::size_t k = 0; k < items.size(); ++k)
        add(items[k].first, int(k) + 1);
    into->addWidget(box);
    return group;
}

} // namespace

Tf_sceltacampiprg::Tf_sceltacampiprg(Tdm_form &dm, QWidget *parent) : QDialog(parent), dm_(dm)
{
    setObjectName(S("f_sceltacampiprg"));
    setWindowTitle(S("Selector"));
    resize(640, 480);
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(S("PageControl1"));
    layout->addWidget(PageControl1);
    PageControl1->addTab(makeFieldsPage(), S("Fields"));
    PageControl1->addTab(makeFunctionsPage(), S("Functions"));
    PageControl1->addTab(makeViewInfoPage(), S("View info"));
    PageControl1->addTab(makeApplicationInfoPage(), S("Application info"));
    PageControl1->addTab(makeExpressionsPage(), S("Expressions"));
    // Entering the application page drops a choice left from an earlier visit, so what is selected
    // there was picked since the page was last opened.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == ApplicationPage)
            resetApplicationGroups();
    });

    // The pop-up menu and its keys.
    a_select = new QAction(S("Select"), this);
    // Return is the main key and Enter the one on the keypad; Qt treats them as two keys, so both
    // are listed.
    a_select->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    a_exit = new QAction(S("Exit"), this);
    a_exit->setShortcut(QKeySequence(Qt::Key_Escape));
    a_zoom = new QAction(S("Zoom"), this);
    a_zoom->setShortcut(QKeySequence(Qt::Key_F5));
    // The shortcuts work while the focus is on the dialog or any child, the find box included.
    // addAction() is needed twice over: without it this shortcut context has no widget to belong
    // to, and the context menu, which lists the widget's own actions, would be empty.
    for (QAction *a : {a_select, a_exit, a_zoom}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(a_select, &QAction::triggered, this, &Tf_sceltacampiprg::selectCurrentPage);
    connect(a_exit, &QAction::triggered, this, &QDialog::reject);
    connect(a_zoom, &QAction::triggered, this, &Tf_sceltacampiprg::zoom);

    // Puts the function page into its starting state with no script given. It must follow
    // makeFunctionsPage(), since it writes to the lists created there.
    buildFunctionIndex(QString());
}

Tf_sceltacampiprg::~Tf_sceltacampiprg() = default;

QWidget *Tf_sceltacampiprg::makeFieldsPage()
{
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    ListView1 = new QTreeWidget(page);
    ListView1->setObjectName(S("ListView1"));
    ListView1->setHeaderLabels({S("Field"), S("From table"), S("From view")});
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->header()->resizeSection(0, 220);
    ListView1->header()->resizeSection(1, 180);
    // The clicked item is not passed on: the double click has already selected its row, and
    // selectField() reads the selection.
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { selectField(); });
    v->addWidget(ListView1);
    auto *find = new QHBoxLayout;
    find->addWidget(new QLabel(S("Find field:"), page));
    e_trova = new QLineEdit(page);
    e_trova->setObjectName(S("e_trova"));
    find->addWidget(e_trova, 1);
    b_find = button(S("&Find"), page);
    find->addWidget(b_find);
    v->addLayout(find);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    b_select = button(S("&Select"), page);
    b_previous = button(S("&Previous value"), page);
    b_zero = button(S("&Zero"), page);
    for (QPushButton *b : {b_select, b_previous, b_zero})
        buttons->addWidget(b);
    v->addLayout(buttons);
    connect(b_find, &QPushButton::clicked, this, &Tf_sceltacampiprg::findField);
    connect(b_select, &QPushButton::clicked, this, &Tf_sceltacampiprg::selectField);
    connect(b_previous, &QPushButton::clicked, this, &Tf_sceltacampiprg::previousValue);
    connect(b_zero, &QPushButton::clicked, this, &Tf_sceltacampiprg::zeroValue);
    return page;
}

QWidget *Tf_sceltacampiprg::makeFunctionsPage()
{
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    grid->addWidget(new QLabel(S("Groups:"), page), 0, 0);
    grid->addWidget(new QLabel(S("Functions:"), page), 0, 1);
    grid->addWidget(new QLabel(S("Documentation:"), page), 0, 2);
    FnxGroupsList = new QListWidget(page);
    FnxGroupsList->setObjectName(S("FnxGroupsList"));
    FnxNamesList = new QListWidget(page);
    FnxNamesList->setObjectName(S("FnxNamesList"));
    PreviewBox = new QTextBrowser(page);
    PreviewBox->setObjectName(S("PreviewBox"));
    // A click on a link does not navigate, so the preview keeps showing the function that the
    // select button will return.
    PreviewBox->setOpenLinks(false);
    grid->addWidget(FnxGroupsList, 1, 0);
    grid->addWidget(FnxNamesList, 1, 1);
    grid->addWidget(PreviewBox, 1, 2);
    grid->setColumnStretch(2, 1);
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(S("Search text:"), page));
    SearchText = new QLineEdit(page);
    SearchText->setObjectName(S("SearchText"));
    search->addWidget(SearchText, 1);
    b_findText = button(S("Find text"), page);
    search->addWidget(b_findText);
    search->addStretch(1);
    b_selectFunction = button(S("&Select function"), page);
    // Enabled by showFunction() once a name is clicked, and disabled again when the index is
    // rebuilt or a search is run.
    b_selectFunction->setEnabled(false);
    search->addWidget(b_selectFunction);
    grid->addLayout(search, 2, 0, 1, 3);
    // Both lists react to clicks and not to a change of the current row. This lets
    // buildFunctionIndex() and findText() set the group row in code without showGroup() replacing
    // the names they fill in.
    connect(FnxGroupsList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *i) { showGroup(FnxGroupsList->row(i)); });
    connect(FnxNamesList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *i) { showFunction(i->text()); });
    connect(b_findText, &QPushButton::clicked, this, &Tf_sceltacampiprg::findText);
    connect(b_selectFunction, &QPushButton::clicked, this, &Tf_sceltacampiprg::selectFunction);
    return page;
}

QWidget *Tf_sceltacampiprg::makeViewInfoPage()
{
    auto *page = new QWidget(this);
    auto *h = new QHBoxLayout(page);
    ds_task = new QTableWidget(0, 1, page);
    ds_task->setObjectName(S("ds_task"));
    ds_task->setHorizontalHeaderLabels({S("View Name")});
    ds_task->horizontalHeader()->setStretchLastSection(true);
    ds_task->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ds_task->setSelectionBehavior(QAbstractItemView::SelectRows);
    ds_task->setSelectionMode(QAbstractItemView::SingleSelection);
    h->addWidget(ds_task, 1);
    auto *right = new QVBoxLayout;
    // No "None" button here, so the first option has id 1.
    viewOptions = radioGroup(S("Options"), viewInfoOptions(), false, page, right);
    viewOptions->setObjectName(S("Options"));
    b_selectView = button(S("Select"), page);
    right->addWidget(b_selectView);
    h->addLayout(right);
    connect(b_selectView, &QPushButton::clicked, this, &Tf_sceltacampiprg::selectViewInfo);
    return page;
}

QWidget *Tf_sceltacampiprg::makeApplicationInfoPage()
{
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    auto *h = new QHBoxLayout;
    appGroup = radioGroup(S("Application"), applicationInfoItems(), true, page, h);
    fsGroup = radioGroup(S("Filesystem folders"), filesystemInfoItems(), true, page, h);
    repoGroup = radioGroup(S("Repository"), repositoryInfoItems(), true, page, h);
    v->addLayout(h, 1);
    b_selectApp = button(S("Select"), page);
    auto *b = new QHBoxLayout;
    b->addStretch(1);
    b->addWidget(b_selectApp);
    v->addLayout(b);
    // One group holds the choice: entering a group sets the others back to "None".
    for (QButtonGroup *g : {appGroup, fsGroup, repoGroup}) {
        // Example: "Application" stands at id 2 and the user checks id 3 in "Filesystem folders".
        // That signal sets the other two groups to id 0. The toggles this causes in turn, id 0 on
        // and id 2 off, return at the first test, so the handlers do not chase each other and at
        // most one group is left with an id above 0.
        connect(g, &QButtonGroup::idToggled, this, [this, g](int id, bool on) {
            if (!on || id == 0 || resetting_)
                return;
            resetting_ = true;
            for (QButtonGroup *other : {appGroup, fsGroup, repoGroup})
                if (other != g)
                    other->button(0)->setChecked(true);
            resetting_ = false;
        });
    }
    // Gives each group a checked button from the start, so the exclusive groups have a "None" to
    // fall back to.
    resetApplicationGroups();
    connect(b_selectApp, &QPushButton::clicked, this, &Tf_sceltacampiprg::selectApplicationInfo);
    return page;
}

QWidget *Tf_sceltacampiprg::makeExpressionsPage()
{
    auto *page = new QWidget(this);
    auto *v = new QVBoxLayout(page);
    expGrid = new DataGrid(page);
    expGrid->setObjectName(S("expGrid"));
    // The model shows the working table that prepareShow() fills through copyExpressions(), and is
    // read-only because the page is for picking only. selectExpression() later reads the current
    // row of that table, not of the grid.
    expModel_ = new TableModel(dm_.tmp_exp, {{S("idexp"), S("#"), true}, {S("return"), S("Return"), true}}, this);
    expModel_->setReadOnly(true);
    expGrid->setTableModel(expModel_);
    expGrid->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(expGrid, 1);
    b_selectExp = button(S("Select"), page);
    auto *b = new QHBoxLayout;
    b->addStretch(1);
    b->addWidget(b_selectExp);
    v->addLayout(b);
    connect(b_selectExp, &QPushButton::clicked, this, &Tf_sceltacampiprg::selectExpression);
    return page;
}

// The flag keeps the toggle handlers quiet while all three groups are set to "None".
void Tf_sceltacampiprg::resetApplicationGroups()
{
    resetting_ = true;
    for (QButtonGroup *g : {appGroup, fsGroup, repoGroup})
        g->button(0)->setChecked(true);
    resetting_ = false;
}

// --- the function documentation ------------------------------------------------------

void Tf_sceltacampiprg::buildFunctionIndex(const QString &runtimeScript)
{
    // Replaced before the lists are filled, because they and the later lookups in showGroup(),
    // showFunction() and findText() all read doc_. A second call discards the earlier index and
    // clears the preview.
    doc_ = buildDocIndex(documentationFolder(runtimeScript));
    FnxGroupsList->clear();
    FnxGroupsList->addItems(doc_.groups);
    FnxGroupsList->setCurrentRow(0);
    FnxNamesList->clear();
    FnxNamesList->addItems(doc_.names);
    PreviewBox->clear();
    b_selectFunction->setEnabled(false);
}

// The list rows were added in the order of doc_.groups, so the row serves as its index. A row out
// of range leaves the list of names empty.
void Tf_sceltacampiprg::showGroup(int row)
{
    FnxNamesList->clear();
    if (row >= 0 && row < doc_.groups.size())
        FnxNamesList->addItems(doc_.functionsOf(doc_.groups.at(row)));
}

void Tf_sceltacampiprg::showFunction(const QString &name)
{
    const QString file = doc_.pageFile(name);
    QString html;
    // With no page file, or one that cannot be opened, html stays empty and documentationPage() is
    // still called with it.
    if (!file.isEmpty()) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            html = decodeAnsi(f.readAll());
    }
    PreviewBox->document()->setBaseUrl(QUrl::fromLocalFile(doc_.folder));
    PreviewBox->setHtml(documentationPage(html, QUrl::fromLocalFile(file).toString()));
    // Enabled whether or not a page was found, so a function without readable documentation can be
    // selected too.
    b_selectFunction->setEnabled(true);
}

void Tf_sceltacampiprg::findText()
{
    // The search below is given the whole index, not the group shown, so the group list goes back
    // to its first row.
    FnxGroupsList->setCurrentRow(0);
    FnxNamesList->clear();
    b_selectFunction->setEnabled(false);
    PreviewBox->clear();
    FnxNamesList->addItems(findDocFunctions(doc_, SearchText->text()));
}

void Tf_sceltacampiprg::selectFunction()
{
    QListWidgetItem *i = FnxNamesList->currentItem();
    // showGroup() refills the names without disabling the button, so it can be pressed with no
    // name selected. The dialog then closes as cancelled.
    if (!i || !i->isSelected()) {
        reject();
        return;
    }
    selected_value = functionResult(i->text());
    accept();
}

// --- show and close ---------------------------------------------------------------------

FieldChoice Tf_sceltacampiprg::choose(const FieldChoiceRequest &request)
{
    // selected_value serves both ways: it holds the caller's value during the preselection and is
    // overwritten by the select methods. After a cancel it may still hold the input, which is why
    // it is copied to the answer only when ok is true.
    selected_value = request.value;
    show_session_vars = request.sessionVars;
    show_parameters = request.parameters;
    show_program_vars = request.programVars;
    show_view_fields = request.viewFields;
    view_filter = request.viewFilter;
    FieldChoice c;
    c.ok = exec() == QDialog::Accepted;
    c.page = activePage();
    if (c.ok)
        c.value = selected_value;
    // Filled from the row selected on "Fields" even after a cancel or when another page was
    // active; callers have to look at ok and page before using it.
    if (QTreeWidgetItem *i = selectedItem()) {
        const SelectorItem *item = itemOf(i);
        c.itemField = i->text(0);
        c.itemTable = i->text(1);
        c.itemView = item ? fieldItemView(*item) : i->text(2);
    }
    c.previousValueChosen = previous_value_chosen;
    c.zeroValueChosen = zero_value_chosen;
    return c;
}

// Overridden so that a modal run cannot start with stale pages: choose() and a direct exec() call
// both pass through the preparation.
int Tf_sceltacampiprg::exec()
{
    prepareShow();
    return QDialog::exec();
}

void Tf_sceltacampiprg::prepareShow()
{
    // The cursor positions are taken before the lists are built and the dialog runs. done() pairs
    // these bookmarks with its own table array by index, so the order of the tables must be the
    // same in both places.
    remembered_.clear();
    for (Table *t : {dm_.t_task, dm_.t_usa_file, dm_.t_union, dm_.t_select})
        remembered_.push_back(t->bookmark());
    previous_value_chosen = false;
    zero_value_chosen = false;
    // One input set to false is enough for the reduced form: only "Fields" stays visible, without
    // the previous-value and zero buttons.
    full_selector = show_session_vars && show_parameters && show_program_vars && show_view_fields;
    PageControl1->setCurrentIndex(FieldsPage);
    for (int p = FunctionsPage; p <= ExpressionsPage; ++p)
        PageControl1->setTabVisible(p, full_selector);
    b_previous->setVisible(full_selector);
    b_zero->setVisible(full_selector);
    fillList();
    if (full_selector) {
        fillViews();
        // The expressions are copied anew at each full show, and the first row is made current so
        // that the page has a row to select from.
        copyExpressions(dm_);
        dm_.tmp_exp->first();
    }
}

void Tf_sceltacampiprg::fillList()
{
    // Assigning items_ invalidates pointers given out earlier by itemOf(). The rows store an index
    // instead of a pointer, which itemOf() checks against the size of the vector.
    items_ = selectorItems(dm_, FieldChoiceRequest{selected_value, show_session_vars, show_parameters,
                                                   show_program_vars, show_view_fields, view_filter});
    ListView1->clear();
    QList<QTreeWidgetItem *> rows;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto *row = new QTreeWidgetItem({items_[i].caption, items_[i].kind, items_[i].source});
        row->setData(0, Qt::UserRole, int(i));
        rows << row;
    }
    ListView1->addTopLevelItems(rows);
    // A negative result means no match, and the first row is taken instead. On an empty list
    // topLevelItem(0) gives null, hence the test that follows.
    const int pre = preselectedItem(items_, selectorPreselection(selected_value, last_view, last_field));
    QTreeWidgetItem *chosen = ListView1->topLevelItem(pre >= 0 ? pre : 0);
    if (chosen) {
        ListView1->setCurrentItem(chosen);
        chosen->setSelected(true);
        ListView1->scrollToItem(chosen);
    }
    ListView1->setFocus();
}

// Lists the views of the loaded program and preselects the one the view table stands on.
void Tf_sceltacampiprg::fillViews()
{
    const QString program = loadedProgramName(dm_);
    const Table &t = *dm_.t_task;
    const int prg = t.col(S("prg")), nome = t.col(S("nome"));
    QStringList names;
    int current = 0;
    for (int row : t.allRowsInOrder()) {
        if (t.rowValue(row, prg).toString() != program)
            continue;
        // Taken before the name is appended, so the size is the index the name is about to get:
        // with two names already listed, the current view becomes row 2. If the table stands on a
        // row of another program, the first view is preselected.
        if (row == t.currentPhysicalRow())
            current = int(names.size());
        names << t.rowValue(row, nome).toString();
    }
    ds_task->setRowCount(int(names.size()));
    for (int i = 0; i < names.size(); ++i)
        ds_task->setItem(i, 0, new QTableWidgetItem(names.at(i)));
    if (!names.isEmpty())
        ds_task->setCurrentCell(current, 0);
}

// Accept and reject both end here, so the cursors are restored whichever way the dialog closes.
// The filter is cleared as well, so it does not carry over into a later exec() made without
// choose().
void Tf_sceltacampiprg::done(int result)
{
    view_filter.clear();
    Table *tables[] = {dm_.t_task, dm_.t_usa_file, dm_.t_union, dm_.t_select};
    for (std::size_t i = 0; i < remembered_.size(); ++i) {
        Table *t = tables[i];
        // A table that has not moved is left alone, and a bookmark that is no longer valid is
        // skipped.
        if (t->bookmark() == remembered_[i] || !t->bookmarkValid(remembered_[i]))
            continue;
        // Caught for each table, so that a failed move is reported while the remaining tables are
        // still restored and the dialog still closes.
        try {
            runCancellable([&] { t->gotoBookmark(remembered_[i]); });
        } catch (const TableError &e) {
            prompter().error(e.message());
        }
    }
    // Comes last because it ends the modal loop; by the time choose() goes on, the cursors are
    // back.
    QDialog::done(result);
}

SelectorPage Tf_sceltacampiprg::activePage() const
{
    switch (PageControl1->currentIndex()) {
    case FunctionsPage: return SelectorPage::Functions;
    case ViewInfoPage: return SelectorPage::ViewInfo;
    case ApplicationPage: return SelectorPage::ApplicationInfo;
    case ExpressionsPage: return SelectorPage::Expressions;
    default: return SelectorPage::Fields;
    }
}

QTreeWidgetItem *Tf_sceltacampiprg::selectedItem() const
{
    const QList<QTreeWidgetItem *> s = ListView1->selectedItems();
    return s.isEmpty() ? nullptr : s.first();
}

// The pointer refers into items_ and is good only until the next fillList().
const SelectorItem *Tf_sceltacampiprg::itemOf(QTreeWidgetItem *item) const
{
    if (!item)
        return nullptr;
    const int i = item->data(0, Qt::UserRole).toInt();
    return i >= 0 && i < int(items_.size()) ? &items_[std::size_t(i)] : nullptr;
}

// --- "Fields" ---------------------------------------------------------------------------------

void Tf_sceltacampiprg::selectField()
{
    const SelectorItem *item = itemOf(selectedItem());
    // With no row or a separator selected, the dialog closes as cancelled instead of staying open.
    if (!item || item->separator()) {
        reject();
        return;
    }
    selected_value = fieldItemResult(*item);
    // Kept between shows: fillList() passes both to selectorPreselection() together with the value
    // of the next request.
    last_view = fieldItemView(*item);
    last_field = item->caption;
    accept();
}

// For the two refused kinds the dialog stays open after the message. The flag is set before
// selectField() because that call closes the dialog, and prepareShow() clears it for the next
// show.
void Tf_sceltacampiprg::previousValue()
{
    const SelectorItem *item = itemOf(selectedItem());
    if (item && (item->kind == S("Parameter") || item->kind == S("Session Variable"))) {
        prompter().inform(S("Previous values not permitted on parameters and session variables!"));
        return;
    }
    previous_value_chosen = true;
    selectField();
}

// Unlike previousValue(), this accepts parameters and session variables.
void Tf_sceltacampiprg::zeroValue()
{
    zero_value_chosen = true;
    selectField();
}

void Tf_sceltacampiprg::findField()
{
    const QString text = e_trova->text();
    const int n = ListView1->topLevelItemCount();
    QTreeWidgetItem *sel = selectedItem();
    // The search starts below the selected row, so repeating it steps to the next match: with row
    // 4 selected it begins at row 5, with none selected at row 0.
    int from = sel ? ListView1->indexOfTopLevelItem(sel) + 1 : 0;
    auto show = [this](QTreeWidgetItem *i) {
        ListView1->setCurrentItem(i);
        i->setSelected(true);
        ListView1->scrollToItem(i);
    };
    for (;;) {
        for (int i = from; i < n; ++i) {
            QTreeWidgetItem *it = ListView1->topLevelItem(i);
            // Each row is selected before it is tested, so the match is already selected on
            // return. The comparison heeds letter case, and an empty search text matches the very
            // next row.
            show(it);
            if (it->text(0).contains(text))
                return;
        }
        // After a pass without a match the selection moves to the top row and stays there if the
        // user declines. Accepting searches again from row 0, so rows above the original start are
        // covered too.
        if (QTreeWidgetItem *top = ListView1->topLevelItem(0))
            show(top);
        if (prompter().askOkCancel(S("No item found. Restart from the beginning?")) != Answer::Ok)
            return;
        from = 0;
    }
}

void Tf_sceltacampiprg::zoom()
{
    // The F5 shortcut is active on all pages, while the selected item belongs to "Fields" only.
    if (PageControl1->currentIndex() != FieldsPage)
        return;
    const SelectorItem *item = itemOf(selectedItem());
    DatatypeQuery q;
    // zoomQuery() fills q when it returns true; otherwise the key does nothing.
    if (!item || !zoomQuery(dm_, *item, q))
        return;
    const QString text = decodifica_datatype(dm_, q.model, q.table, q.field);
    if (!text.isEmpty())
        prompter().inform(text);
}

void Tf_sceltacampiprg::selectCurrentPage()
{
    switch (PageControl1->currentIndex()) {
    case FieldsPage: selectField(); break;
    case ViewInfoPage: selectViewInfo(); break;
    case ApplicationPage: selectApplicationInfo(); break;
    case ExpressionsPage: selectExpression(); break;
    default: break;   // "Functions" has its own button only
    }
}

// --- the information pages --------------------------------------------------------------

void Tf_sceltacampiprg::selectViewInfo()
{
    const int row = ds_task->currentRow();
    // No current row, as when the program has no views, closes the dialog as cancelled.
    if (row < 0 || !ds_task->item(row, 0)) {
        reject();
        return;
    }
    // Button ids start at 1, so the first option is passed as index 0.
    selected_value = viewInfoResult(viewOptions->checkedId() - 1, ds_task->item(row, 0)->text());
    accept();
}

void Tf_sceltacampiprg::selectApplicationInfo()
{
    // checkedId() gives -1 when nothing is checked, which is turned into 0, the id of "None". A
    // choice of id 3 among the folders is passed as 0, 3, 0.
    selected_value = applicationInfoResult(std::max(0, appGroup->checkedId()),
                                           std::max(0, fsGroup->checkedId()),
                                           std::max(0, repoGroup->checkedId()));
    accept();
}

void Tf_sceltacampiprg::selectExpression()
{
    Table &t = *dm_.tmp_exp;
    // asInt() below reads the table's current row, so an empty table or one without a current row
    // ends as a cancel.
    if (t.isEmpty() || t.currentPhysicalRow() < 0) {
        reject();
        return;
    }
    selected_value = expressionResult(t.asInt(S("idexp")));
    accept();
}

} // namespace kv
