// A new developer's walk through the workbench, headless: a copy of the demo
// (and of the navigator fixture) opened as its developer, every navigator
// node zoomed, and on every page and sub-page each grid entered, its rows and
// columns walked, F5 and a double click on every column (whatever modal box
// comes up is cancelled and its title kept), F4/F6 and F3 answered No, "7"
// typed into every cell and edit; then Ctrl+S and the close. Nothing may
// crash or throw, no message may come up but the ones listed, a program or
// unit the developer does not hold keeps its files byte for byte, and a held
// program saves scripts that pass php -l and read back as the rows held.
#include "project_fixture.h"
#include "support/php_lint.h"

#include "dataaware/data_grid.h"
#include "designer/areaform.h"
#include "platform/table_model.h"
#include "repository/load_save/program_io.h"
#include "repository/program/program_script.h"
#include "repository/tables/schema.h"
#include "repository/text/script_text.h"
#include "workbench/navigator_model.h"

#include <QStyledItemDelegate>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTreeWidgetItemIterator>

#include <map>

using namespace kv;
using namespace kvtest;

namespace {

QString demoDir() { return QDir::cleanPath(QStringLiteral(KV_FIXTURES "/../../demo")); }

// Cancels every modal box that comes up while it lives (a message box by its
// Escape button, a dialog by reject), keeping its title; a special handler
// may take a box first. A box that is still up after many cancels is a box
// that never closes: it is hidden and named.
class ModalCanceller : public QObject {
public:
    ModalCanceller()
    {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, [this] { poll(); });
        timer.start();
    }
    QStringList seen;           // window titles, in order
    QString where;              // the step running, kept with each title
    QStringList neverClosed;
    std::function<bool(QWidget *)> special;

private:
    void poll()
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        if (w == last && ++tries > 50) {
            neverClosed << w->windowTitle();
            w->hide();
            if (auto *d = qobject_cast<QDialog *>(w))
                d->done(QDialog::Rejected);
            return;
        }
        if (w != last) {
            last = w;
            tries = 0;
            if (special && special(w))
                return;
            seen << where + " => " + w->windowTitle();
        }
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            if (QAbstractButton *esc = box->escapeButton())
                esc->click();
            else
                box->reject();
        } else if (auto *d = qobject_cast<QDialog *>(w)) {
            d->reject();
        } else {
            w->close();
        }
    }
    QTimer timer;
    QPointer<QWidget> last;
    int tries = 0;
};

// What a page of the walk is: the kind of node that shows it, the page
// shown, and the grids it must offer (sub-pages are walked as they come).
struct PageRow {
    NavKind kind;
    QWidget *(Tf_work::*page)() const;
    QStringList grids;
};

const PageRow kPages[] = {
    {NavKind::AppProperties, &Tf_work::ts_applicazione, {}},
    {NavKind::DataModels, &Tf_work::ts_models, {"dbgrid_models"}},
    {NavKind::AppVariables, &Tf_work::ts_appvars, {"dbgrid_appvars"}},
    {NavKind::Menus, &Tf_work::ts_menu, {}},
    {NavKind::Servers, &Tf_work::ts_database, {}},
    {NavKind::Tables, &Tf_work::ts_tabelle, {}},
    {NavKind::Programs, &Tf_work::ts_programs, {}},
    {NavKind::Program, &Tf_work::ts_programmi, {}},
    {NavKind::ProgramProperties, &Tf_work::ts_prg_prop, {}},
    {NavKind::Parameters, &Tf_work::ts_parametri, {"dbgrid_parametri"}},
    {NavKind::Variables, &Tf_work::ts_variabili_prg, {"dbgrid_varprg"}},
    {NavKind::Views, &Tf_work::ts_programmi, {}},
    {NavKind::View, &Tf_work::ts_main, {"DBGrid_dbfile", "DBGrid_select"}},
    {NavKind::ViewProperties, &Tf_work::ts_taskprop, {"dbgrid_aggreg"}},
    {NavKind::Forms, &Tf_work::ts_form, {"dbgrid_form", "dbgrid_controls"}},
    {NavKind::IoFiles, &Tf_work::ts_io, {"dbgrid_io"}},
    {NavKind::Protocols, &Tf_work::ts_report, {"dbgrid_reports", "dbgrid_reportfields"}},
    {NavKind::Actions, &Tf_work::ts_programmi, {}},
    {NavKind::AllActions, &Tf_work::ts_programmi, {}},
    {NavKind::Action, &Tf_work::ts_azioni, {"dbgrid_operazioni"}},
    {NavKind::Expressions, &Tf_work::ts_espressioni, {"DBGrid2"}},
};

const PageRow *pageRow(NavKind kind)
{
    for (const PageRow &r : kPages)
        if (r.kind == kind)
            return &r;
    return nullptr;
}

// The messages a walk may bring, each a part of the text: the refusals of
// what the developer does not hold (only then), the questions of the
// deletes, saves and checks, and what the walk's own typing and the
// missing runtime and style sheet of the fixtures bring.
struct ExpectedPrompt {
    const char *text;
    bool onlyNotHeld;
};
const ExpectedPrompt kExpected[] = {
    {"is read-only: The program is not checked out", true},
    {"is read-only: The data models are not checked out", true},
    {"is read-only: The application variables are not checked out", true},
    {"is read-only: The menus are not checked out", true},
    {"is read-only: Servers and databases are not checked out", true},
    {"is read-only: The tables are not checked out", true},
    {"Read Only\r\nThe program is not checked", true},
    {"Delete record?", false},
    {"Save Application properties changes", false},
    {"Export terminated", false},
    {"Save data models changes?", false},
    {"Save Application variables changes", false},
    {"Save Menu changes?", false},
    {"Save Databases changes?", false},
    {"Save Tables changes?", false},
    {"Save changes?", false},                       // the designer's close
    {"Ignore unused expression?", false},           // F8
    {"Missing Kelvo runtime", false},               // F10 without a runtime
    {"No style sheet was chosen", false},           // the fixtures have no sheet
    {"Programs are not deleted from the program list", false},
    // "7" typed into "Child of form:" names no form.
    {"is no form of the program or closes a cycle; the form is placed as a top form", false},
};

// What the reader derives or numbers anew, cleared on both sides of the
// round trip: a program is an "Interface" exactly when it has forms, a
// view's rows expression stands for its row count, view fields, form
// positions and tab orders are numbered in their order, and a script's
// leading line end is not kept.
void clearDerived(ProgramRows &rows)
{
    using T = ProgramTable;
    const auto clear = [&](T t, const char *column) {
        const int c = programColumn(t, column);
        for (QVariantList &r : rows[t])
            r[c] = QVariant();
    };
    // A number never set is read back as 0 (no expression, no size).
    for (int t = 0; t < kProgramTableCount; ++t) {
        const TableSchema &schema = programTableSchema(T(t));
        for (QVariantList &r : rows.tables[t])
            for (int c = 0; c < schema.columns.size() && c < r.size(); ++c) {
                const ColumnKind k = schema.columns[c].kind;
                if (r[c].isNull() && (k == ColumnKind::Int || k == ColumnKind::SmallInt || k == ColumnKind::LargeInt))
                    r[c] = 0;
            }
    }
    clear(T::Programmi, "tipo");
    clear(T::Select, "idcampo");
    clear(T::Form, "posizione");
    clear(T::Controlliform, "taborder");
    const int rowsExp = programColumn(T::Task, "righevisexp"), count = programColumn(T::Task, "righevis");
    for (QVariantList &r : rows[T::Task])
        if (r[rowsExp].toInt() >= 1)
            r[count] = QVariant();
    const int expr = programColumn(T::Espressioni, "expr");
    for (QVariantList &r : rows[T::Espressioni]) {
        QString code = r[expr].toString();
        while (code.startsWith(QLatin1Char('\n')) || code.startsWith(QLatin1Char('\r')))
            code.remove(0, 1);
        r[expr] = code;
    }
}

struct WalkCase {
    const char *name;
    const char *fixture;      // "demo" or a fixture folder
    const char *project;
    const char *developer;
    bool held;                // every program and unit copied into the private folder
    QStringList programs;     // the programs walked
};

class WalkFixture : public ProjectFixture {
protected:
    QString home, shared, priv, main, caseName;
    ModalCanceller *modals = nullptr;
    QStringList faults;   // what went wrong, with where
    QStringList stepPrompts;   // every message, with the step that brought it
    bool deleteRows = false;   // F3 answered Yes on each grid's last row

    void open(const WalkCase &c)
    {
        caseName = c.name;
        home = root.path() + "/" + c.project + "/";
        copyFolder(QString(c.fixture) == "demo" ? demoDir() : fixtureDir(c.fixture), home);
        for (const char *tool : {"make_demo.py", "make_fixture.py"})
            QFile::remove(home + tool);
        shared = home + "prgs/";
        priv = shared + c.developer + "/";
        if (c.held)
            for (const QString &f : QDir(shared).entryList(QDir::Files))
                if (!QFile::exists(priv + f))
                    copyFile(shared + f, priv + f);
        main = home + "htdocs/" + c.project + ".php";
        start();
        work().e_user()->setText(c.developer);
        work().resize(1200, 800);
        openThroughRecentPage(main);
        ASSERT_EQ(state().project_name, c.project);
    }

    // Every file of the project but the caches.
    std::map<QString, QByteArray> scripts() const
    {
        std::map<QString, QByteArray> files;
        QDirIterator it(home, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = QDir(home).relativeFilePath(it.next());
            if (!rel.contains("__source__/"))
                files[rel] = readFile(home + rel);
        }
        return files;
    }

    // Runs a step of the walk; an exception escaping it is a fault.
    void step(const QString &where, const std::function<void()> &fn)
    {
        const size_t prompted = prompts.log.size();
        if (modals)
            modals->where = where;
        // A modal box that closed may leave no active window, and the
        // window's keys (F3, F4, F6, Ctrl+S) reach only an active one.
        if (QApplication::activeWindow() != &work()) {
            QApplication::setActiveWindow(&work());
            if (!QTest::qWaitForWindowActive(&work()))
                faults << where + ": the main window is not active";
        }
        try {
            fn();
        } catch (const std::exception &e) {
            faults << where + ": exception " + QString::fromUtf8(e.what());
        } catch (...) {
            faults << where + ": exception";
        }
        QApplication::processEvents();
        for (size_t i = prompted; i < prompts.log.size(); ++i)
            stepPrompts << where + " => " + prompts.log[i].kind + ": " + prompts.log[i].text;
    }

    void key(QWidget *w, Qt::Key k)
    {
        QWidget *to = QApplication::focusWidget();
        QTest::keyClick(to && (to == w || w->isAncestorOf(to)) ? to : w, k);
    }

    void exerciseGrid(DataGrid *g, const QString &where)
    {
        TableModel *m = g->tableModel();
        if (!m)
            return;
        g->setFocus();
        QApplication::processEvents();
        const int cols = m->columnCount();
        // Rows and columns walked.
        for (int r = 0; r < std::min(m->rowCount(), 4); ++r)
            for (int c = 0; c < cols; ++c)
                step(where + QString(" move %1,%2").arg(r).arg(c), [&] { g->setCurrentIndex(m->index(r, c)); });
        if (m->rowCount() == 0)
            return;
        for (int c = 0; c < cols; ++c) {
            const QString col = where + " " + m->columns().at(c).name;
            step(col + " F5", [&] {
                g->setCurrentIndex(m->index(0, c));
                QTest::keyClick(g, Qt::Key_F5);
            });
            step(col + " double click", [&] {
                if (c >= m->columnCount() || m->rowCount() == 0)
                    return;
                const QModelIndex i = m->index(0, c);
                g->scrollTo(i);
                QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
                if (g->isEditingCell())
                    key(g, Qt::Key_Escape);
            });
            step(col + " typed", [&] {
                if (c >= m->columnCount() || m->rowCount() == 0)
                    return;
                g->setFocus();
                g->setCurrentIndex(m->index(0, c));
                QTest::keyClicks(g, "7");
                key(g, Qt::Key_Return);
                key(g, Qt::Key_F6);
            });
        }
        step(where + " F4 F6", [&] {
            g->setFocus();
            QTest::keyClick(g, Qt::Key_F4);
            QTest::keyClick(g, Qt::Key_F6);
        });
        step(where + " F3", [&] {
            g->setFocus();
            prompts.answers.push_back(Answer::No);
            QTest::keyClick(g, Qt::Key_F3);
            prompts.answers.clear();
        });
        // Held: the last row deleted, answered Yes.
        if (deleteRows)
            step(where + " F3 Yes", [&] {
                if (m->rowCount() < 2)
                    return;
                g->setFocus();
                g->setCurrentIndex(m->index(m->rowCount() - 1, 0));
                prompts.answers.push_back(Answer::Yes);
                QTest::keyClick(g, Qt::Key_F3);
                prompts.answers.clear();
            });
        // One value typed and the row left: the first editable text column.
        step(where + " typed and left", [&] {
            if (m->rowCount() == 0)
                return;
            for (int c = 0; c < m->columnCount(); ++c) {
                if (m->columns().at(c).readOnly)
                    continue;
                g->setFocus();
                g->setCurrentIndex(m->index(0, c));
                QTest::keyClicks(g, "7");
                key(g, Qt::Key_Return);
                break;
            }
            if (m->rowCount() > 1)
                g->setCurrentIndex(m->index(1, 0));
            else
                work().supertree()->setFocus();
        });
    }

    void exerciseEdits(QWidget *page, const QString &where)
    {
        for (QWidget *e : page->findChildren<QWidget *>()) {
            if (!e->isVisible() || !e->isEnabled() || qobject_cast<DataGrid *>(e->parentWidget()))
                continue;
            const QString name = where + " " + e->objectName();
            if (auto *line = qobject_cast<QLineEdit *>(e)) {
                if (qobject_cast<QAbstractItemView *>(line->parentWidget()) || line->objectName().isEmpty())
                    continue;
                step(name + " F5", [&] {
                    line->setFocus();
                    QTest::keyClick(line, Qt::Key_F5);
                });
                step(name + " double click", [&] { QTest::mouseDClick(line, Qt::LeftButton); });
                step(name + " typed", [&] {
                    line->setFocus();
                    QTest::keyClick(line, Qt::Key_End);
                    QTest::keyClicks(line, "7");
                    QTest::keyClick(line, Qt::Key_Return);
                });
            } else if (auto *memo = qobject_cast<QPlainTextEdit *>(e)) {
                step(name + " typed", [&] {
                    memo->setFocus();
                    // On a line of its own as a comment: a memo may hold PHP code.
                    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
                    QTest::keyClick(memo, Qt::Key_Return);
                    QTest::keyClicks(memo, "//7");
                    QTest::keyClick(memo, Qt::Key_F5);
                });
            } else if (auto *combo = qobject_cast<QComboBox *>(e)) {
                if (qobject_cast<QAbstractItemView *>(combo->parentWidget()) || combo->isEditable())
                    continue;
                step(name + " next and back", [&] {
                    if (qEnvironmentVariableIsSet("KV_WALK_LOG"))
                        std::cerr << "combo " << name.toStdString() << " " << combo->currentText().toStdString() << "\n";
                    combo->setFocus();
                    QTest::keyClick(combo, Qt::Key_Down);
                    QTest::keyClick(combo, Qt::Key_Up);
                });
            } else if (auto *box = qobject_cast<QCheckBox *>(e)) {
                step(name + " clicked twice", [&] {
                    box->click();
                    box->click();
                });
            }
        }
    }

    // Every grid and edit of the page shown, each sub-page in turn.
    void exercisePage(QWidget *page, const QString &where, QStringList &gridsSeen)
    {
        QList<QTabWidget *> tabs = page->findChildren<QTabWidget *>();
        const auto once = [&](const QString &sub) {
            for (DataGrid *g : page->findChildren<DataGrid *>())
                if (g->isVisible() && !gridsSeen.contains(g->objectName() + sub)) {
                    gridsSeen << g->objectName() + sub;
                    exerciseGrid(g, where + sub + " " + g->objectName());
                }
            exerciseEdits(page, where + sub);
        };
        once(QString());
        // Trees of the page (the menu tree): each item made current, then
        // the page's buttons ("&Sub Item", "&Delete item") on the last.
        for (QTreeWidget *tree : page->findChildren<QTreeWidget *>()) {
            if (!tree->isVisible())
                continue;
            QList<QTreeWidgetItem *> items;
            for (QTreeWidgetItemIterator it(tree); *it && items.size() < 8; ++it)
                items << *it;
            for (QTreeWidgetItem *item : items)
                step(where + " item " + item->text(0), [&] {
                    tree->setFocus();
                    tree->setCurrentItem(item);
                });
            if (!items.isEmpty())
                exerciseEdits(page, where + " [" + tree->objectName() + "]");
            for (QPushButton *b : page->findChildren<QPushButton *>())
                if (b->isVisible() && b->isEnabled())
                    step(where + " button " + b->text(), [&] {
                        prompts.answers.push_back(deleteRows ? Answer::Yes : Answer::No);
                        b->click();
                        prompts.answers.clear();
                    });
        }
        for (QTabWidget *t : tabs)
            for (int i = 0; i < t->count(); ++i) {
                step(where + " tab " + t->tabText(i), [&] { t->setCurrentIndex(i); });
                once(" [" + t->tabText(i) + "]");
            }
    }

    QWidget *shownPage() const
    {
        QWidget *p = work().currentPage();
        if (p == work().ts_programmi() && work().PageControl2()->currentWidget())
            return work().PageControl2()->currentWidget();
        return p;
    }

    void visit(QTreeWidgetItem *node, const QString &where)
    {
        const NavKind kind = Navigator::kindOf(node);
        step(where + " zoom", [&] { zoomOn(node); });
        const PageRow *row = pageRow(kind);
        if (!row)
            return;
        QWidget *expected = (work().*(row->page))();
        QWidget *page = work().currentPage() == work().ts_programmi() && expected != work().ts_programmi()
                            ? work().PageControl2()->currentWidget()
                            : work().currentPage();
        if (page != expected) {
            faults << where + ": page " + (page ? page->objectName() : "none") + " instead of "
                          + expected->objectName();
            return;
        }
        QApplication::processEvents();
        QDir().mkpath(KV_BUILD_DIR "/screenshots");
        work().grab().save(QStringLiteral(KV_BUILD_DIR "/screenshots/walk_%1_%2.png")
                               .arg(caseName, page->objectName()));
        QStringList grids;
        exercisePage(page, where, grids);
        for (const QString &g : row->grids)
            if (!std::any_of(grids.begin(), grids.end(), [&](const QString &s) { return s.startsWith(g); }))
                faults << where + ": no grid " + g;
    }

    // The paths (texts from the program node) of the program's nodes.
    static void paths(QTreeWidgetItem *item, QStringList path, QList<QStringList> &out)
    {
        out << path;
        for (int i = 0; i < item->childCount(); ++i)
            paths(item->child(i), path + QStringList{item->child(i)->text(0)}, out);
    }

    QTreeWidgetItem *inProgram(const QStringList &path) const
    {
        QTreeWidgetItem *cur = nav().programNode();
        for (const QString &t : path)
            cur = cur ? Navigator::childNamed(cur, t) : nullptr;
        return cur;
    }

    void loadProgram(const QString &program)
    {
        if (QTreeWidgetItem *n = programNode(program)) {
            zoomOn(n);
        } else {
            ASSERT_TRUE(dm().elenco_prg->locate({"nome"}, {program}));
            work().run(Command::select_program);
        }
        ASSERT_TRUE(nav().programNode());
        ASSERT_EQ(nav().programNode()->text(0), program);
    }

    QStringList unexpectedPrompts(bool held) const
    {
        QStringList out;
        for (const auto &e : prompts.log) {
            bool known = false;
            for (const ExpectedPrompt &x : kExpected)
                known = known || (e.text.contains(QString::fromLatin1(x.text)) && (!held || !x.onlyNotHeld));
            if (!known)
                out << e.kind + ": " + e.text;
        }
        return out;
    }

    QString lint(const QString &file) const { return phpLintFile(file); }
};

class WalkthroughTest : public WalkFixture, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WalkthroughTest, EveryNodePageAndGridWithoutAFault)
{
    const WalkCase &c = GetParam();
    ASSERT_FALSE(QStandardPaths::findExecutable("php").isEmpty()) << "php is needed on PATH";
    open(c);
    ASSERT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
    const std::map<QString, QByteArray> before = scripts();
    deleteRows = c.held;
    ModalCanceller canceller;
    modals = &canceller;

    // The application's and the connectivity's nodes, each page saved with
    // Ctrl+S while it is shown.
    for (const QStringList &path : QList<QStringList>{{"Application", "Properties"},
                                                      {"Application", "Data models"},
                                                      {"Application", "Variables"},
                                                      {"Application", "Menus"},
                                                      {"Connectivity", "Servers/Databases"},
                                                      {"Connectivity", "Tables"},
                                                      {"Programs"}}) {
        QTreeWidgetItem *n = nodeAt(path);
        ASSERT_TRUE(n) << path.join('/').toStdString();
        visit(n, path.join('/'));
        step(path.join('/') + " Ctrl+S", [&] { QTest::keyClick(work().supertree(), Qt::Key_S, Qt::ControlModifier); });
    }

    for (const QString &program : c.programs) {
        SCOPED_TRACE(program.toStdString());
        loadProgram(program);
        EXPECT_EQ(state().editable, c.held || QFile::exists(priv + program + ".prg"));
        // A program not held keeps its rows: only the "Design" marks may change.
        const auto rowsNow = [this] {
            ProgramRows r = programRowsFromRepository(dm());
            const int mark = programColumn(ProgramTable::Form, "tmpselez");
            for (QVariantList &f : r[ProgramTable::Form])
                f[mark] = QVariant();
            return r;
        };
        const ProgramRows loaded = rowsNow();
        QList<QStringList> all;
        paths(nav().programNode(), {}, all);
        for (const QStringList &p : all) {
            QTreeWidgetItem *n = inProgram(p);
            if (!n)
                continue;   // renamed by the walk
            visit(n, program + "/" + p.join('/'));
        }
        if (!state().editable) {
            EXPECT_TRUE(sameRows(rowsNow(), loaded)) << "the walk changed a program not held";
        }
        // The designer on the first form, closed again.
        step(program + " design", [&] {
            work().showPage(work().ts_form());
            auto *button = work().ts_form()->findChild<QPushButton *>("btn_design_form");
            if (button && button->isEnabled() && dm().t_form->recordCount() > 0) {
                button->click();
                auto *designer = work().findChild<design::Tf_areaform *>("f_areaform");
                if (designer && designer->isOpen()) {
                    EXPECT_TRUE(designer->close());
                }
            }
        });
        // The checker (F8) and the cross reference (F10).
        step(program + " F8", [&] { work().run(Command::check_prg); });
        step(program + " F10", [&] {
            work().run(Command::cross_reference);
            work().run(Command::cross_reference);
        });

        // Ctrl+S on the program page: saved without the check.
        work().showPage(work().ts_prg_prop());
        ProgramRows held = programRowsFromRepository(dm());
        clearDerived(held);
        canceller.special = [](QWidget *w) {
            if (w->windowTitle() != "Program has been modified")
                return false;
            clickButton(w, "&Save (no check)");
            return true;
        };
        step(program + " Ctrl+S", [&] { QTest::keyClick(work().supertree(), Qt::Key_S, Qt::ControlModifier); });
        canceller.special = nullptr;
        if (state().editable) {
            const QString prg = priv + program + ".prg", prf = priv + program + ".prf";
            EXPECT_EQ(lint(prg), QString());
            EXPECT_EQ(lint(prf), QString()) << lint(prf).toStdString();
            ProgramReadOptions o;
            o.program = program;
            try {
                ProgramRows read = parseProgramScripts(readScriptText(prg), readScriptText(prf), o);
                clearDerived(read);
                for (int t = 0; t < kProgramTableCount; ++t) {
                    ProgramRows a, b;
                    a.tables[t] = held.tables[t];
                    b.tables[t] = read.tables[t];
                    if (sameRows(a, b))
                        continue;
                    QString diff;
                    for (size_t r = 0; r < std::max(a.tables[t].size(), b.tables[t].size()); ++r) {
                        const QVariantList x = r < a.tables[t].size() ? a.tables[t][r] : QVariantList();
                        const QVariantList y = r < b.tables[t].size() ? b.tables[t][r] : QVariantList();
                        QStringList xs, ys;
                        for (const QVariant &v : x) xs << v.toString();
                        for (const QVariant &v : y) ys << v.toString();
                        if (xs != ys) {
                            diff = QString("row %1:\n held %2\n read %3").arg(r).arg(xs.join('|'), ys.join('|'));
                            break;
                        }
                    }
                    ADD_FAILURE() << programTableName(ProgramTable(t)).toStdString() << " " << diff.toStdString();
                }
            } catch (const std::exception &e) {
                ADD_FAILURE() << "read back: " << e.what();
            }
        }
    }
    // The application's units as held at the close, to be read back. The
    // menu items' places are numbered from 0 by the tree and from 1 by the
    // reader (their order is what counts), and the reader adds the
    // built-in variable "_area" when it is missing.
    const auto unitRows = [this] {
        QStringList out;
        for (Table *t : {dm().t_applicazione, dm().t_modelli, dm().t_menu, dm().t_variabili_app, dm().t_servers,
                         dm().t_databases, dm().t_tabelle, dm().t_campi, dm().t_indicitesta, dm().t_indici}) {
            const int place = t == dm().t_menu ? t->columnIndex("posizione") : -1;
            for (int r : t->allRowsInOrder()) {
                QStringList values;
                const QVariantList row = t->storedValues(r);
                for (int c = 0; c < row.size(); ++c)
                    values << (c == place ? QString() : row[c].toString());
                out << t->name() + ": " + values.join('|');
            }
        }
        return out;
    };
    QStringList unitsHeld = unitRows();
    if (!dm().t_variabili_app->locate({"alias"}, {"_area"}))
        unitsHeld << "t_variabili_app: _area|_q7alpha||";
    step("close", [&] { work().run(Command::chiusuraprogetto); });
    if (qEnvironmentVariableIsSet("KV_WALK_LOG")) {
        const QString keep = QDir::tempPath() + "/walk_keep/" + c.name + "/";
        QDir(keep).removeRecursively();
        copyFolder(home, keep);
    }
    // Opened again, the units read back as they were saved.
    if (c.held) {
        step("open again", [&] { openThroughRecentPage(main); });
        const QStringList read = unitRows();
        if (qEnvironmentVariableIsSet("KV_WALK_LOG"))
            std::cerr << "units held:\n" << unitsHeld.join('\n').toStdString() << "\nunits read:\n"
                      << read.join('\n').toStdString() << "\n";
        QStringList lost, gained;
        for (const QString &r : unitsHeld)
            if (!read.contains(r))
                lost << r;
        for (const QString &r : read)
            if (!unitsHeld.contains(r))
                gained << r;
        EXPECT_TRUE(lost.isEmpty() && gained.isEmpty())
            << "held, not read back:\n" << lost.join('\n').toStdString() << "\nread back:\n"
            << gained.join('\n').toStdString();
        step("close again", [&] { work().run(Command::chiusuraprogetto); });
    }
    modals = nullptr;

    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    EXPECT_TRUE(canceller.neverClosed.isEmpty()) << canceller.neverClosed.join('|').toStdString();
    EXPECT_TRUE(unexpectedPrompts(c.held).isEmpty()) << unexpectedPrompts(c.held).join('\n').toStdString();
    if (qEnvironmentVariableIsSet("KV_WALK_LOG"))
        std::cerr << "boxes:\n" << canceller.seen.join('\n').toStdString() << "\nprompts:\n"
                  << stepPrompts.join('\n').toStdString() << "\n";
    // Every script the walk's saves wrote passes php -l.
    for (const auto &[f, bytes] : scripts())
        if ((f.endsWith(".inc") || f.endsWith(".php") || f.endsWith(".prg") || f.endsWith(".prf"))
            && (!before.count(f) || before.at(f) != bytes)) {
            EXPECT_EQ(lint(home + f), QString()) << f.toStdString();
        }
    if (!c.held) {
        const std::map<QString, QByteArray> after = scripts();
        // The application's properties are no unit of check-out: their
        // save, asked and answered, writes the main script and its INI.
        const QStringList published = {QString("htdocs/%1.php").arg(c.project), QString("%1.ini").arg(c.project)};
        QStringList changed;
        for (const auto &[f, bytes] : after)
            if ((!before.count(f) || before.at(f) != bytes) && !published.contains(f))
                changed << f;
        EXPECT_TRUE(changed.isEmpty()) << changed.join('|').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Projects, WalkthroughTest,
                         ::testing::Values(WalkCase{"demo_not_held", "demo", "demo", "supervisor", false,
                                                    {"orders", "monthly"}},
                                           WalkCase{"demo_held", "demo", "demo", "supervisor", true,
                                                    {"customers", "orders", "monthly"}},
                                           WalkCase{"nav_not_held", "project_nav", "nav", "dev", false, {"plain"}},
                                           WalkCase{"nav_held", "project_nav", "nav", "dev", true,
                                                    {"cycle", "batchy", "plain"}}),
                         [](const ::testing::TestParamInfo<WalkCase> &i) { return std::string(i.param.name); });


// The faults the walk found, each on its own.
class WalkthroughFaultsTest : public WalkFixture {
protected:
    void openDemo() { open({"faults", "demo", "demo", "supervisor", false, {}}); }
    DataGrid *grid(QWidget *page, const char *name) const { return page->findChild<DataGrid *>(name); }

    // Chooses an item of the drop-down a grid's cell edits in.
    void choose(DataGrid *g, int column, const QString &item)
    {
        const QModelIndex i = g->model()->index(0, column);
        g->setFocus();
        g->setCurrentIndex(i);
        g->edit(i);
        auto *box = qobject_cast<QComboBox *>(QApplication::focusWidget());
        ASSERT_TRUE(box) << g->objectName().toStdString();
        box->setCurrentIndex(box->findText(item));
        ASSERT_GE(box->currentIndex(), 0) << item.toStdString();
        QMetaObject::invokeMethod(g, "commitData", Q_ARG(QWidget *, box));
        QMetaObject::invokeMethod(g, "closeEditor", Q_ARG(QWidget *, box),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
};

// Entering the forms grid of a program not held left t_form writable, so
// the form's properties, their zooms and F3/F4 changed a program that
// cannot be saved; only the "Design" mark is to be taken.
TEST_F(WalkthroughFaultsTest, FormsOfAProgramNotHeldTakeOnlyTheDesignMark)
{
    openDemo();
    ASSERT_TRUE(dm().elenco_prg->locate({"nome"}, {"orders"}));
    work().run(Command::select_program);
    ASSERT_FALSE(state().editable);
    work().showPage(work().ts_form());
    DataGrid *forms = grid(work().ts_form(), "dbgrid_form");
    ASSERT_TRUE(forms);
    forms->setFocus();
    QApplication::processEvents();
    const int count = dm().t_form->recordCount();
    QTest::keyClick(forms, Qt::Key_F4);
    EXPECT_EQ(dm().t_form->recordCount(), count);
    EXPECT_TRUE(dm().t_form->isReadOnly());
    prompts.clear();

    // The mark is taken and kept, the table read-only again.
    const QModelIndex mark = forms->model()->index(0, 4);
    ASSERT_TRUE(forms->model()->flags(mark) & Qt::ItemIsUserCheckable);
    const bool was = dm().t_form->asBool("tmpselez");
    EXPECT_TRUE(forms->model()->setData(mark, was ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(dm().t_form->asBool("tmpselez"), !was);
    EXPECT_FALSE(dm().t_form->isEditing());
    EXPECT_TRUE(dm().t_form->isReadOnly());
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();

    // A form's property typed is refused with the program's state.
    auto *pages = work().ts_form()->findChild<QTabWidget *>();
    ASSERT_TRUE(pages);
    pages->setCurrentIndex(0);
    auto *css = work().ts_form()->findChild<QLineEdit *>("e_css_body");
    ASSERT_TRUE(css);
    const QString before = dm().t_form->text("css_body");
    css->setFocus();
    QTest::keyClicks(css, "x");
    QTest::keyClick(css, Qt::Key_Return);
    EXPECT_EQ(dm().t_form->text("css_body"), before);
    ASSERT_FALSE(prompts.log.empty());
    EXPECT_TRUE(prompts.lastText().contains("The program is not checked out")) << prompts.lastText().toStdString();
}

// The kinds of view tables, of view fields and the aggregate functions took
// any typed text, and the script writer has no line for a table of an
// unknown kind: the view's tables were lost at the save.
TEST_F(WalkthroughFaultsTest, ViewKindsAndFunctionsArePickLists)
{
    openDemo();
    zoomOn(programNode("customers"));
    ASSERT_TRUE(state().editable);
    QTreeWidgetItem *view = Navigator::childNamed(Navigator::childOfKind(nav().programNode(), NavKind::Views),
                                                  "customers");
    ASSERT_TRUE(view);
    zoomOn(view);
    DataGrid *tables = grid(work().ts_main(), "DBGrid_dbfile");
    DataGrid *fields = grid(work().ts_main(), "DBGrid_select");
    ASSERT_TRUE(tables && fields);
    ASSERT_EQ(dm().t_usa_file->text("tipo"), "Main");

    // A typed key leaves the kind as it was.
    tables->setFocus();
    tables->setCurrentIndex(tables->model()->index(0, 1));
    QTest::keyClicks(tables, "7");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dm().t_usa_file->text("tipo"), "Main");
    choose(tables, 1, "Link");
    EXPECT_EQ(dm().t_usa_file->text("tipo"), "Link");

    // "Formula" is shown for the stored "Calculated".
    choose(fields, 1, "Formula");
    EXPECT_EQ(dm().t_select->text("tipo"), "Calculated");
    auto *pick = qobject_cast<QStyledItemDelegate *>(fields->itemDelegateForColumn(1));
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->displayText(QString("Calculated"), QLocale()), "Formula");

    DataGrid *aggregates = grid(work().ts_taskprop(), "dbgrid_aggreg");
    ASSERT_TRUE(aggregates);
    std::unique_ptr<QWidget> editor(aggregates->itemDelegateForColumn(0)->createEditor(
        aggregates->viewport(), QStyleOptionViewItem(), QModelIndex()));
    auto *functions = qobject_cast<QComboBox *>(editor.get());
    ASSERT_TRUE(functions);
    QStringList items;
    for (int i = 0; i < functions->count(); ++i)
        items << functions->itemText(i);
    EXPECT_EQ(items, QStringList({"SUM", "AVG", "MIN", "MAX"}));
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
}

} // namespace

