/*
 * Runs the dialog that reads a database's tables and columns over HTTP and turns a chosen table
 * into definitions in the repository. The steps build on each other: retrieveTables fills list,
 * retrieveFields loads columns for the current row of list and proposes models, zoom or typing
 * corrects those models, and get inserts the result and exports the scripts. The tables list and
 * columns carry the state between the steps, and the two grids show them. An error caught in a
 * step is shown as a message and the dialog stays open for another try.
 */
#include "workbench/getdef_dialog.h"

#include "dataaware/data_grid.h"
#include "platform/file_util.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "platform/table_model.h"
#include "repository/app/repo_scripts.h"
#include "repository/app/table_retrieval.h"
#include "repository/seams/chooser.h"
#include "repository/seams/project_context.h"
#include "repository/seams/workbench_host.h"
#include "repository/tables/dm_form.h"
#include "tools/wait_cursor.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kv {

namespace {
QString L(const char *s) { return QString::fromLatin1(s); }
} // namespace

// Both tables are created in the initializer list because the models built in the body take
// pointers to them.
Tf_getdef::Tf_getdef(Tdm_form &dm_, RepositoryScripts &repo_, const ProjectContext &context, WorkbenchHost &host_,
                     Chooser &chooser_, const GetdefSettings &s, QWidget *parent)
    : QDialog(parent), dm(dm_), repo(repo_), ctx(context), host(host_), chooser(chooser_), settings(s),
      list(makeTableList()), columns(makeColumnList())
{
    setWindowTitle(L("Get tables definition"));
    setObjectName(L("f_getdef"));
    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(L("Database")));
    databases = new QComboBox;
    databases->setObjectName(L("cb_database"));
    // The names are read once, at construction, so a later change to t_databases shows up only in
    // a new dialog.
    for (int r : dm.t_databases->allRowsInOrder())
        databases->addItem(dm.t_databases->rowValue(r, dm.t_databases->col(L("nomedb"))).toString());
    top->addWidget(databases, 1);
    btRetrieve = new QPushButton(L("Retrieve tables"));
    top->addWidget(btRetrieve);
    lay->addLayout(top);

    auto *body = new QHBoxLayout;
    gridTables = new DataGrid;
    gridTables->setObjectName(L("grid_tables"));
    tablesModel = new TableModel(list.get(), {{L("tabname"), L("Table name"), true}}, this);
    gridTables->setTableModel(tablesModel);
    gridTables->horizontalHeader()->setStretchLastSection(true);
    body->addWidget(gridTables, 1);
    gridFields = new DataGrid;
    gridFields->setObjectName(L("grid_fields"));
    // The last value of each entry is the read-only flag: the developer edits only the model,
    // while the other columns show what was retrieved.
    fieldsModel = new TableModel(columns.get(),
                                 {{L("fieldindex"), L("#"), true},
                                  {L("fieldname"), L("Fieldname"), true},
                                  {L("fieldtype"), L("Type"), true},
                                  {L("fieldsize"), L("Size"), true},
                                  {L("fielddefault"), L("Default"), true},
                                  {L("datamodel"), L("Model ('' to exclude field)"), false}},
                                 this);
    gridFields->setTableModel(fieldsModel);
    gridFields->horizontalHeader()->setStretchLastSection(true);
    auto *zoomAction = new QAction(L("Zoom"), gridFields);
    zoomAction->setShortcut(QKeySequence(Qt::Key_F5));
    // This context limits F5 to the times when the fields grid or one of its child widgets has the
    // focus.
    zoomAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    gridFields->addAction(zoomAction);
    // The grid's right-click menu is built from its actions, so Zoom appears there without further
    // code.
    gridFields->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(zoomAction, &QAction::triggered, this, [this] { zoom(); });
    gridFields->resizeColumnsToContents();
    body->addWidget(gridFields, 3);
    lay->addLayout(body, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btFields = new QPushButton(L("bt_selcampi"));
    btFields->setObjectName(L("bt_selcampi"));
    bottom->addWidget(btFields);
    btGet = new QPushButton(L("Get"));
    bottom->addWidget(btGet);
    lay->addLayout(bottom);
    resize(820, 480);

    connect(btRetrieve, &QPushButton::clicked, this, [this] { retrieveTables(); });
    connect(btFields, &QPushButton::clicked, this, [this] { retrieveFields(); });
    connect(btGet, &QPushButton::clicked, this, [this] { get(); });
}

Tf_getdef::~Tf_getdef() = default;

// The zero-delay timer runs checkHeld from the event loop, after this handler has returned. It is
// bound to the dialog, so it lapses if the dialog is destroyed first.
void Tf_getdef::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Told once the dialog is up; it opens all the same.
    QTimer::singleShot(0, this, [this] { checkHeld(); });
}

// Both units are needed because get writes the models as well as the tables. This only informs;
// the refusal with the same text is in get.
void Tf_getdef::checkHeld()
{
    if (!host.holdsUnit(SaveUnit::Models) || !host.holdsUnit(SaveUnit::Tables))
        prompter().inform(kCheckOutBefore);
}

// A null tabname is passed when the list of tables is wanted, otherwise it names the table whose
// columns are wanted. The database is the one selected in the combo box at the time of the call.
// The file under answerFile is replaced by each new answer, and the caller parses the returned
// bytes, not the file.
QByteArray Tf_getdef::fetch(const QString *tabname, const QString &answerFile)
{
    const QUrl url = buildHttpUrl(settings.server, kDevinfoPath, devinfoQuery(dm, databases->currentText(), tabname));
    const QByteArray body = httpGet(url, settings.limits);
    // Kept as it came, as data only: never where the runtime includes scripts.
    writeFileReplacing(ctx.tempDir() + answerFile, body);
    return body;
}

void Tf_getdef::retrieveTables()
{
    try {
        // Declared inside the try block so that it is destroyed before the handler shows its
        // message.
        WaitCursor busy;
        loadAnswer(*list, fetch(nullptr, L("dbgetdef.xml")));
        list->first();
    } catch (const Error &e) {
        prompter().error(e.message());
    }
}

void Tf_getdef::retrieveFields()
{
    try {
        if (list->isEmpty())
            throw RetrievalError(L("Choose a table first"));
        const QString tabname = list->text(L("tabname"));
        WaitCursor busy;
        loadAnswer(*columns, fetch(&tabname, L("tabgetdef.xml")));
        // The proposals work on the rows just loaded, and the column widths come last so that they
        // also fit the proposed models.
        proposeModels(*columns);
        gridFields->resizeColumnsToContents();
    } catch (const Error &e) {
        prompter().error(e.message());
    }
}

void Tf_getdef::zoom()
{
    const QModelIndex at = gridFields->currentIndex();
    // Only the model column reacts. The comparison goes through tableColumn because a position in
    // the grid is not the same as a column number of the table.
    if (columns->isEmpty() || !at.isValid() || fieldsModel->tableColumn(at.column()) != columns->col(L("datamodel")))
        return;
    const QString chosen = chooser.call_scelta_modello(columns->text(L("datamodel")));
    try {
        columns->edit();
        columns->setValue(L("datamodel"), chosen);
        columns->post();
    } catch (const Error &e) {
        // Cancelling takes the row out of its edit state, so a refused model is not left pending.
        columns->cancel();
        prompter().error(e.message());
    }
}

void Tf_getdef::get()
{
    try {
        // Ends an edit still open in the fields grid, so that a model just typed is among the rows
        // read below.
        columns->post();
        if (list->isEmpty())
            throw RetrievalError(L("Choose a table first"));
        // Asked again at this point because the warning on opening does not stop the dialog, and
        // the state may have changed since.
        if (!host.holdsUnit(SaveUnit::Models) || !host.holdsUnit(SaveUnit::Tables))
            throw RetrievalError(kCheckOutBefore);
        QList<RetrievedColumn> taken;
        // Every row is passed on, also one with an empty model; leaving it out is not decided
        // here.
        for (int r : columns->allRowsInOrder())
            taken.append({columns->rowValue(r, columns->col(L("fieldname"))).toString(),
                          columns->rowValue(r, columns->col(L("datamodel"))).toString()});
        insertRetrievedTable(dm, list->text(L("tabname")), databases->currentText(), taken);
        WaitCursor busy;
        repo.models_export();
        repo.tables_export();
        // Reached only when both exports have returned: an Error in either one skips these lines
        // and leaves both flags as they were.
        dm.models_modified = false;
        dm.tables_modified = false;
    } catch (const Error &e) {
        prompter().error(e.message());
    }
}

} // namespace kv
