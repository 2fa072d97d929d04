/*
 * Turns the current selection into a query for php and its answer into a tree from which the user
 * can jump to the objects found. mostra() composes the words, starts the process and returns;
 * finished() later reports a failure or parses the answer and hands it to showTree(). Each item
 * stores its image number, which goTo() uses to decide what the item is and which ancestors hold
 * the program, view or table name. The generation counter separates the latest query from earlier
 * ones, and the busy flag keeps the application-wide wait cursor balanced over all exits.
 */
#include "tools/crossref_window.h"

#include "platform/console_process.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "platform/text.h"
#include "repository/seams/project_context.h"
#include "repository/seams/workbench_host.h"
#include "repository/tables/dm_form.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QStringDecoder>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace kv {

namespace {

QString L(const char *s) { return QString::fromLatin1(s); }

// Item data slot for the node's kind; the icon alone could not be read back as a number.
constexpr int kImageRole = Qt::UserRole + 1;

// Gives -1 for a missing item, which matches no kind. An item without the stored number would read
// as 0, the kind of a view, so showTree() sets it on each item.
int imageOf(const QTreeWidgetItem *item) { return item ? item->data(0, kImageRole).toInt() : -1; }

QString textOf(const QTreeWidgetItem *item) { return item ? item->text(0) : QString(); }

// The interpreter's lines come decoded from the code page; the runtime
// writes its JSON in UTF-8, so the bytes are read again as UTF-8 when they
// are valid UTF-8.
QString answerText(const ProcessResult &r)
{
    const QString ansi = r.output();
    // Encoding the text again recovers the bytes php wrote. On a Western code page "à", sent as C3
    // A0, was read as two characters; the same two bytes decoded as UTF-8 give "à" again.
    const QByteArray bytes = encodeAnsi(ansi);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // Bytes that are not valid UTF-8 were real code page text, for instance a plain error message,
    // so the first decoding is kept.
    return utf8.hasError() ? ansi : text;
}

// One badge per kind: a rounded square in the kind's colour with its
// letters, so that views, actions, fields and the rest tell apart at a
// glance.
QIcon badge(const QColor &fill, const QString &letters)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(fill.darker(140));
    p.setBrush(fill);
    // The half-pixel offset puts the one-pixel outline on whole pixels, which keeps it sharp under
    // antialiasing.
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont f = p.font();
    // Two letters such as "IO" need the smaller size to fit in 16 pixels.
    f.setPixelSize(letters.size() > 1 ? 8 : 11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letters);
    return QIcon(pm);
}

// The root: an open folder; with a red cross when nothing was found.
QIcon folder(bool noMatch)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(150, 110, 20));
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawRect(QRectF(1.5, 2.5, 5, 2));
    if (noMatch) {
        p.setPen(QPen(QColor(200, 30, 30), 2));
        p.drawLine(QPointF(8, 7), QPointF(14, 13));
        p.drawLine(QPointF(14, 7), QPointF(8, 13));
    }
    return QIcon(pm);
}

// Keeps a message box short when php printed a long error; fewer than five lines are taken as they
// are.
QString firstLines(const ProcessResult &r)
{
    return r.lines.mid(0, 5).join(QLatin1Char('\n'));
}

} // namespace

// The keys are the same numbers goTo() switches on, so a kind added or renumbered here needs the
// same change there.
QIcon crossRefIcon(int image)
{
    // Made once, on first use (a GUI application exists then), and kept to
    // the end of the run: pixmaps must not outlive the application object.
    static const auto *icons = new std::map<int, QIcon>{
        {0, badge(QColor(40, 100, 190), L("V"))},    // view
        {1, badge(QColor(40, 140, 60), L("A"))},     // action
        {2, badge(QColor(120, 80, 170), L("G"))},    // aggregate
        {3, badge(QColor(90, 90, 90), L("C"))},      // control
        {6, badge(QColor(30, 150, 160), L("F"))},    // field, formula
        {7, folder(false)},                          // root
        {8, folder(true)},                           // root, no match
        {9, badge(QColor(200, 120, 30), L("W"))},    // form
        {10, badge(QColor(110, 110, 40), L("IO"))},  // I/O
        {12, badge(QColor(160, 60, 120), L("M"))},   // menu
        {13, badge(QColor(70, 120, 120), L("Pa"))},  // parameter
        {14, badge(QColor(20, 60, 130), L("P"))},    // program
        {15, badge(QColor(90, 150, 40), L("S"))},    // step
        {16, badge(QColor(150, 50, 50), L("T"))},    // table
        {17, badge(QColor(190, 150, 20), L("$"))},   // variable
        {18, badge(QColor(60, 60, 160), L("E"))},    // expression
    };
    const auto it = icons->find(image);
    return it == icons->end() ? QIcon() : it->second;
}

// With Qt::Window it is a window of its own even when it has a parent, which then only owns it.
Tf_crossref::Tf_crossref(Tdm_form &dm_, const ProjectContext &context, WorkbenchHost &host_, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), dm(dm_), ctx(context), host(host_)
{
    setWindowTitle(L("Cross reference"));
    setObjectName(L("f_crossref"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    tree = new QTreeWidget;
    tree->setObjectName(L("ResTree"));
    tree->setHeaderHidden(true);
    lay->addWidget(tree);
    resize(420, 520);
    runner.setTimeLimit(kDefaultTimeLimitMs);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { goTo(item); });
}

Tf_crossref::~Tf_crossref()
{
    // Raised before the process goes, so that a callback arriving during the teardown counts as
    // outdated and does not touch the tree.
    ++generation;
    process.reset();
    // The override cursor belongs to the application and would outlive this window if a query were
    // still pending.
    setBusy(false);
}

bool Tf_crossref::running() const { return process && process->isRunning(); }

void Tf_crossref::setBusy(bool on)
{
    // Override cursors form a stack, so each push needs exactly one pop. Two calls with true push
    // once, and the first false restores the cursor; further ones do nothing.
    if (on == busy)
        return;
    busy = on;
    if (on)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::restoreOverrideCursor();
}

// The first word names the kind of object, the others identify it from the outside in, such as
// program, view, field. A pending request wins over the navigator's table, and that over the main
// page. An empty list means that nothing can be inspected.
QStringList Tf_crossref::composeWords(QString *why) const
{
    const QString prg = dm.t_programmi->isEmpty() ? QString() : dm.t_programmi->text(L("nome"));
    if (crossref_request == QLatin1String("exps"))
        return {L("prg_exp"), prg,
                crossref_names.isEmpty() ? dm.t_espressioni->text(L("idexp")) : crossref_names.first()};
    // The tables are told apart by address. The five tested here belong to the whole application,
    // so they are handled before the page is looked at.
    const Table *src = host.navigatorSource();
    if (src && src == dm.t_modelli)
        return {L("model"), dm.t_modelli->text(L("idmodello"))};
    if (src && src == dm.t_tabelle)
        return {L("table"), dm.t_tabelle->text(L("Nome"))};
    if (src && src == dm.t_indicitesta)
        return {L("table_key"), dm.t_tabelle->text(L("Nome")), dm.t_indicitesta->text(L("nomekey"))};
    if (src && src == dm.t_campi)
        return {L("table_field"), dm.t_tabelle->text(L("Nome")), dm.t_campi->text(L("nomecampo"))};
    if (src && src == dm.t_variabili_app)
        return {L("app_var"), dm.t_variabili_app->text(L("alias"))};
    switch (host.mainPage()) {
    case HostMainPage::Programs:
        return {L("prg"), dm.elenco_prg->text(L("nome"))};
    case HostMainPage::Menus:
        break;
    case HostMainPage::Program: {
        // The view of the current view-field row, whatever view row is current.
        const QString view =
            dm.t_task->lookup({L("id")}, {dm.t_select->value(L("idtask"))}, L("nome")).toString();
        if (src && src == dm.t_task)
            return {L("prg_view"), prg, view};
        if (src && src == dm.t_select)
            return {L("prg_field"), prg, view, dm.t_select->text(L("con_nome"))};
        if (src && src == dm.t_parametri)
            return {L("prg_par"), prg, dm.t_parametri->text(L("id"))};
        // A program variable is asked for as a field, with the fixed name prg§_§var in the place
        // of the view; 0xA7 is the section sign.
        if (src && src == dm.t_variabili_prg)
            return {L("prg_field"), prg, L("prg") + QChar(0xA7) + L("_") + QChar(0xA7) + L("var"),
                    dm.t_variabili_prg->text(L("alias"))};
        if (src && src == dm.t_azioni)
            return {L("prg_act"), prg, dm.t_azioni->text(L("azione"))};
        // An operation has no query of its own: the action it belongs to is inspected.
        if (src && src == dm.t_operazioni)
            return {L("prg_act"), prg, dm.t_operazioni->text(L("azione"))};
        if (src && src == dm.t_espressioni)
            return {L("prg_exp"), prg, dm.t_espressioni->text(L("idexp"))};
        // Any other table on this page falls back to the whole program; without a loaded program
        // the selection is refused below.
        if (!prg.isEmpty())
            return {L("prg"), prg};
        break;
    }
    case HostMainPage::Other:
        break;
    }
    if (why)
        *why = kCrossRefNotImplemented;
    return {};
}

// Drops the previous query and its tree before anything can fail, so old results never stand
// beside a new request. From setBusy(true) on, each early return has to switch the cursor back
// itself; once the process is started, finished() does it.
void Tf_crossref::mostra()
{
    show();
    raise();
    setBusy(true);
    ++generation;   // an answer still on its way is not shown
    process.reset();
    tree->clear();
    // A lookup that was set takes precedence over the context. An empty path ends the query
    // without a message from here.
    const QString script = runtime ? runtime() : ctx.runtimeScript();
    if (script.isEmpty()) {
        setBusy(false);
        return;
    }
    QString why;
    QStringList words;
    try {
        words = composeWords(&why);
    } catch (...) {
        // Nothing to show: only the cursor comes back.
        setBusy(false);
        return;
    }
    // A request serves for one query; cleared here, it cannot override the selection the next time
    // the window is shown.
    crossref_request.clear();
    crossref_names.clear();
    if (words.isEmpty()) {
        setBusy(false);
        prompter().inform(why);
        return;
    }
    // No separator is added after the home folder, so it has to end with one: "C:/app/" and "shop"
    // give "C:/app/htdocs/shop.php".
    const QString mainScript = ctx.homeDir() + L("htdocs/") + ctx.projectName() + L(".php");
    const QList<QByteArray> args =
        PhpRunner::crossReferenceArguments(script, mainScript, ctx.developerName(), words.first(), words.mid(1));
    // The callback keeps its own copy of the number. If query 4 is replaced by query 5, a late
    // answer still carries 4, differs from generation and is ignored.
    const quint64 run = generation;
    process = runner.start(args, {}, [this, run](const ProcessResult &r) {
        if (run == generation)
            finished(r);
    });
}

void Tf_crossref::showCrossReference(const QString &kind, const QStringList &names)
{
    if (isVisible())
        close();
    crossref_request = kind;
    crossref_names = names;
    mostra();
}

void Tf_crossref::toggle()
{
    if (isVisible()) {
        close();
        return;
    }
    mostra();
}

void Tf_crossref::finished(const ProcessResult &r)
{
    // Done before any message, so that the user does not answer it under a wait cursor.
    setBusy(false);
    switch (r.status) {
    case ProcessResult::Status::TimedOut:
        // The limit is held in milliseconds: the default 120000 is shown as 120 s.
        prompter().inform(L("Cross reference stopped: no answer within %1 s").arg(runner.timeLimit() / 1000));
        return;
    case ProcessResult::Status::FailedToStart:
    case ProcessResult::Status::NotRun:
        prompter().inform(L("Cross reference: php could not start: ") + r.errorMessage());
        return;
    case ProcessResult::Status::Crashed:
        prompter().inform(L("Cross reference: php crashed\n") + firstLines(r));
        return;
    case ProcessResult::Status::Finished:
        // After a failing exit code the output is taken as error text and is not parsed.
        if (r.exitCode != 0) {
            prompter().inform(L("Cross reference failed (exit code %1)\n").arg(r.exitCode) + firstLines(r));
            return;
        }
        break;
    }
    const CrossRefTree answer = readCrossRefAnswer(answerText(r));
    if (!answer.ok()) {
        prompter().inform(answer.message);
        return;
    }
    showTree(answer);
}

// Relies on node 0 being the root, on child numbers that are valid indexes into nodes, and on
// links without cycles, since the walk below ends only when no children are left to add.
void Tf_crossref::showTree(const CrossRefTree &answer)
{
    // All items are made before any is linked, so a child number can be resolved wherever that
    // node stands in the answer.
    std::vector<QTreeWidgetItem *> items(size_t(answer.nodes.size()), nullptr);
    for (qsizetype i = 0; i < answer.nodes.size(); ++i) {
        auto *item = new QTreeWidgetItem({answer.nodes.at(i).caption});
        item->setData(0, kImageRole, answer.nodes.at(i).image);
        item->setIcon(0, crossRefIcon(answer.nodes.at(i).image));
        items[size_t(i)] = item;
    }
    // Parents first, breadth first (a re-linked parent may come later in
    // the answer than its children).
    std::vector<int> todo{0};
    // The list grows while it is walked, hence the index and the size read anew each time. If the
    // root has children 2 and 1, the order is 0, 2, 1, followed by the children of 2.
    for (size_t k = 0; k < todo.size(); ++k) {
        const int n = todo[k];
        QList<QTreeWidgetItem *> children;
        for (int c : answer.nodes.at(n).children) {
            children << items[size_t(c)];
            todo.push_back(c);
        }
        items[size_t(n)]->addChildren(children);
    }
    tree->addTopLevelItem(items[0]);
    // Expanding works only for an item already in a tree, so it follows addTopLevelItem().
    items[0]->setExpanded(true);
    tree->setCurrentItem(items[0]);
}

bool Tf_crossref::loadProgram(const QString &program)
{
    // Checks the name against the program list first, so an unknown one is reported without asking
    // the host to load it. On false the callers leave page and rows alone.
    if (!dm.elenco_prg->locate({L("nome")}, {program})) {
        prompter().inform(L("Unknown program ") + program);
        return false;
    }
    return host.loadProgram(program);
}

// The names needed come from the captions above the item: for a field in a view, up is the view
// and up2 the program. Where a program is involved it is loaded first, because the rows to locate
// are its own. A SilentAbort ends the jump without a message, an Error is shown.
void Tf_crossref::goTo(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QTreeWidgetItem *parent = item->parent();
    const QTreeWidgetItem *grand = parent ? parent->parent() : nullptr;
    const QString text = item->text(0);
    const QString up = textOf(parent);
    const QString up2 = textOf(grand);
    const int image = imageOf(item);
    try {
        // Happens for every kind, even when the target is a table or an application variable and
        // no program is loaded afterwards.
        if (host.programShown())
            host.saveAndCloseProgram();
        auto locate = [](Table *t, const char *column, const QVariant &v) { t->locate({L(column)}, {v}); };
        switch (image) {
        case 0:
            if (loadProgram(up)) {
                locate(dm.t_task, "nome", text);
                host.showPage(HostPage::Views);
            }
            break;
        case 1:
            if (loadProgram(up)) {
                host.showPage(HostPage::Actions);
                locate(dm.t_azioni, "azione", text);
            }
            break;
        case 2:
            if (loadProgram(up2)) {
                locate(dm.t_task, "nome", up);
                host.showPage(HostPage::ViewProperties);
                host.focusGrid(HostGrid::Aggregates);
            }
            break;
        case 3:
            if (loadProgram(up2)) {
                host.showPage(HostPage::Forms);
                locate(dm.t_form, "nomeform", up);
            }
            break;
        case 6:
            // The parent decides what a field is: under a table it is a column of that table,
            // under a view a field of that view. Elsewhere there is nowhere to go.
            if (imageOf(parent) == 16) {
                locate(dm.t_tabelle, "Nome", up);
                locate(dm.t_campi, "nomecampo", text);
                host.showPage(HostPage::Tables);
            } else if (parent && imageOf(parent) == 0) {
                if (loadProgram(up2)) {
                    locate(dm.t_task, "nome", up);
                    host.showPage(HostPage::Views);
                    // The caption may have a bracketed part after the name: in "total (sum)" the
                    // bracket is at 6, the left part is "total " and trimming gives "total".
                    const qsizetype paren = text.indexOf(QLatin1Char('('));
                    locate(dm.t_select, "con_nome", (paren < 0 ? text : text.left(paren)).trimmed());
                    host.focusGrid(HostGrid::ViewFields);
                }
            } else {
                prompter().inform(kFieldFromUnknown);
            }
            break;
        case 9:
            if (loadProgram(up)) {
                host.showPage(HostPage::Forms);
                locate(dm.t_form, "nomeform", text);
            }
            break;
        case 13:
            if (loadProgram(up)) {
                host.showPage(HostPage::Parameters);
                locate(dm.t_parametri, "nome", text);
            }
            break;
        case 14:
            loadProgram(text);
            break;
        case 15:
            if (loadProgram(up2)) {
                host.showPage(HostPage::Actions);
                locate(dm.t_azioni, "azione", up);
                // The caption starts with the operation's number, and only the part before the
                // first space is converted: "12 Call" gives 12.
                locate(dm.t_operazioni, "id", text.section(QLatin1Char(' '), 0, 0).toInt());
            }
            break;
        case 16:
            // A table under a view is opened as one of the tables that view uses; under any other
            // parent, or none, the table definition itself is shown.
            if (imageOf(parent) != 0 || !parent) {
                locate(dm.t_tabelle, "Nome", text);
                host.showPage(HostPage::Tables);
            } else if (loadProgram(up2)) {
                locate(dm.t_task, "nome", up);
                host.showPage(HostPage::Views);
                locate(dm.t_usa_file, "con_nome", text);
                host.focusGrid(HostGrid::ViewTables);
            }
            break;
        case 17:
            // A parent without a grandparent is the root, so the variable belongs to the
            // application; under a program node it is one of that program's variables.
            if (parent && !grand) {
                locate(dm.t_variabili_app, "alias", text);
                host.showPage(HostPage::AppVars);
            } else if (imageOf(parent) == 14) {
                if (loadProgram(up)) {
                    host.showPage(HostPage::ProgramVariables);
                    locate(dm.t_variabili_prg, "alias", text);
                }
            } else {
                prompter().inform(kVariableFromUnknown);
            }
            break;
        case 18:
            if (loadProgram(up)) {
                host.showPage(HostPage::Expressions);
                locate(dm.t_espressioni, "idexp", text.toInt());
            }
            break;
        default:
            break;
        }
    } catch (const SilentAbort &) {
    } catch (const Error &e) {
        prompter().error(e.message());
    }
}

void Tf_crossref::keyPressEvent(QKeyEvent *event)
{
    // This window can hold the keyboard focus, so the key that opened it from the main window has
    // to be handled here too; as the window is visible then, toggle() closes it.
    if (event->key() == Qt::Key_F10) {
        toggle();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With an empty tree the current item is null, which goTo() ignores.
        goTo(tree->currentItem());
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace kv
