// The cross-reference window offscreen with the real php and a stand-in
// runtime script: a tree per answer mode, the words of each selection as
// argv entries (blanks, shell characters and 0xA7 intact), the time limit,
// a new run replacing an old one, the cursor after every path, and the
// go-to through the host.
#include "tools/crossref_window.h"
#include "tools/dialog_test_support.h"

#include "platform/console_process.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/seams/project_context.h"
#include "repository/seams/workbench_host.h"
#include "repository/tables/dm_form.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace kv;

namespace {

// Writes a node and, below it, its children, two blanks deeper per level. The number in brackets
// is the image index stored at Qt::UserRole + 1, so a root with one child reads "Uses of x [8]",
// then "  No matches found [-1]". The expected trees below are written in this form.
QString dumpItem(const QTreeWidgetItem *item, int level)
{
    QString out = QString(level * 2, QLatin1Char(' ')) + item->text(0) + QStringLiteral(" [")
                  + QString::number(item->data(0, Qt::UserRole + 1).toInt()) + QStringLiteral("]\n");
    for (int i = 0; i < item->childCount(); ++i)
        out += dumpItem(item->child(i), level + 1);
    return out;
}

// QIcon has no comparison of its own, so icons are compared as 16 by 16 pictures.
QImage iconImage(int image) { return crossRefIcon(image).pixmap(16, 16).toImage(); }
QImage iconImage(const QTreeWidgetItem *item) { return item->icon(0).pixmap(16, 16).toImage(); }

// Adds one posted row with the given columns. Tests that need another current row move there
// afterwards.
void add(Table &t, const std::vector<std::pair<const char *, QVariant>> &values)
{
    t.append();
    for (const auto &[c, v] : values)
        t.setValue(QString::fromLatin1(c), v);
    t.post();
}

// Builds a small project in memory: the open program orders, the table customers with the fields
// code and name, and the expressions 5 and 12. Each test picks the answer of the php script by a
// mode name and reads the result from the tree or from the prompter.
class CrossRefWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (phpExecutable().isEmpty())
            GTEST_SKIP() << "no php";
        // The blank in the folder and in the developer's name makes every run pass arguments that
        // a shell would split.
        ctx.home = dir.path() + QStringLiteral("/my home/");
        ctx.project = QStringLiteral("shop");
        ctx.developer = QStringLiteral("dev one");
        add(*dm.elenco_prg, {{"nome", QStringLiteral("orders")}});
        add(*dm.elenco_prg, {{"nome", QStringLiteral("cur")}});
        add(*dm.t_programmi, {{"nome", QStringLiteral("orders")}});
        add(*dm.t_espressioni, {{"idexp", 5}});
        add(*dm.t_espressioni, {{"idexp", 12}});
        add(*dm.t_tabelle, {{"Nome", QStringLiteral("customers")}});
        add(*dm.t_campi, {{"id_campo", 1}, {"nomecampo", QStringLiteral("code")}});
        add(*dm.t_campi, {{"id_campo", 2}, {"nomecampo", QStringLiteral("name")}});
        // Leaves code as the current field, so that reaching name later proves a real move.
        dm.t_campi->first();
        w = std::make_unique<Tf_crossref>(dm, ctx, host);
        // Leads the window to the fixture's script instead of an installed runtime.
        w->setRuntimeLookup([] { return QStringLiteral(KV_FIXTURES "/crossref/kvruntime.php"); });
    }
    // The mode is held in the environment of the whole process, so it is taken out after each
    // test.
    void TearDown() override { qunsetenv("KV_INSPECT_MODE"); }

    // Shows the window in a mode and waits for the answer.
    void run(const char *mode)
    {
        // Set before mostra, because the child process gets a copy of the environment when it
        // starts.
        qputenv("KV_INSPECT_MODE", mode);
        // Without this, lastText could give the message of an earlier run.
        prompts.clear();
        w->mostra();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->running(); }, 20000));
        QApplication::processEvents();
        // Checked here so that it covers each mode, including the ones that fail or run out of
        // time.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor is normal again: " << mode;
    }
    QString dump() const
    {
        // Without a tree the last message takes its place, so one expected string serves for both
        // outcomes.
        return w->ResTree()->topLevelItemCount() ? dumpItem(w->ResTree()->topLevelItem(0), 0) : prompts.lastText();
    }
    // The arguments php gave the script, from the argv mode's answer.
    QList<QByteArray> arguments() const
    {
        // Each child of the root carries one argument as hex digits after a colon. Everything up
        // to the first colon is dropped and the rest decoded, which keeps bytes such as 0xA7 free
        // of any text conversion. Without a root the list is empty.
        QList<QByteArray> out;
        const QTreeWidgetItem *root = w->ResTree()->topLevelItem(0);
        for (int i = 0; root && i < root->childCount(); ++i)
            out << QByteArray::fromHex(root->child(i)->text(0).section(QLatin1Char(':'), 1).toLatin1());
        return out;
    }
    // Follows the texts downwards from the root, which is not part of the path: {"orders", "12"}
    // is the node 12 below orders. The first child with exactly that text is taken; a step without
    // a match gives null, and so do the steps after it.
    QTreeWidgetItem *node(const QStringList &path) const
    {
        QTreeWidgetItem *at = w->ResTree()->topLevelItem(0);
        for (const QString &p : path) {
            QTreeWidgetItem *next = nullptr;
            for (int i = 0; at && i < at->childCount() && !next; ++i)
                if (at->child(i)->text(0) == p)
                    next = at->child(i);
            at = next;
        }
        return at;
    }

    QTemporaryDir dir;
    Tdm_form dm;
    FixedProjectContext ctx;
    RecordingHost host;
    ScriptedPrompter prompts;
    PrompterScope scope{prompts};
    // Declared last and so destroyed first, while the tables, context and host it was built from
    // still exist. It stays null when SetUp skips.
    std::unique_ptr<Tf_crossref> w;
};

TEST_F(CrossRefWindow, EachAnswerModeGivesItsTreeOrMessage)
{
    // The window takes what to inspect from the host's current source, here the table row
    // customers.
    host.source = dm.t_tabelle;
    struct Case {
        const char *mode;
        QString dump;
    };
    // Malformed and empty answers and a failed php leave no tree, so their expected text is a
    // message. In "cycle" the tree stops at A below B and does not go round for ever.
    const Case cases[] = {
        {"tree",
         "Uses of table customers [7]\n  orders [14]\n    v_orders [0]\n      qty (sum) [6]\n    12 [18]\n    save [1]\n"
         "      3 call [15]\n  customers [16]\n    name [6]\n  counter [17]\n"},
        {"nomatch", "Uses of x [8]\n  No matches found [-1]\n"},
        {"unterminated", "Unterminated JSON:]"},
        {"empty", "Unterminated JSON:"},
        {"noise", "Uses of table customers [7]\n  orders [14]\n"},
        {"cycle", "Uses of table customers [7]\n  B [14]\n    A [14]\n"},
        {"short", "Uses of table customers [7]\n  kept [14]\n"},
        {"fail", "Cross reference failed (exit code 3)\nPHP Fatal error: no application"},
    };
    for (const Case &c : cases) {
        run(c.mode);
        EXPECT_EQ(dump(), c.dump) << c.mode;
    }
    // Run again because the loop ended with "fail", which leaves no tree to look at.
    run("nomatch");
    const QTreeWidgetItem *none = w->ResTree()->topLevelItem(0);
    ASSERT_TRUE(none && none->childCount() == 1);
    EXPECT_EQ(iconImage(none), iconImage(8));
    // Image -1 stands for no picture, so the line without matches has an empty icon.
    EXPECT_TRUE(none->child(0)->icon(0).isNull());
    kvtest::screenshot(*w, QStringLiteral("crossref_window_nomatch"));
    run("tree");
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    // Every node is drawn with the icon of its image.
    std::vector<const QTreeWidgetItem *> todo{w->ResTree()->topLevelItem(0)};
    // Goes by index because the body appends the children to the same vector, which could
    // invalidate the iterators of a range loop. The nodes come level by level.
    for (size_t i = 0; i < todo.size(); ++i) {
        const QTreeWidgetItem *n = todo[i];
        const int image = n->data(0, Qt::UserRole + 1).toInt();
        EXPECT_FALSE(n->icon(0).isNull()) << n->text(0).toStdString();
        EXPECT_EQ(iconImage(n), iconImage(image)) << n->text(0).toStdString();
        for (int c = 0; c < n->childCount(); ++c)
            todo.push_back(n->child(c));
    }
    // The root, orders, v_orders, qty (sum), 12, save, 3 call, customers, name and counter.
    EXPECT_EQ(todo.size(), 10u);
    w->ResTree()->expandAll();
    kvtest::screenshot(*w, QStringLiteral("crossref_window"));
}

// The icons of the image indexes: one for each kind and each root, all
// different; none for a node without a kind.
TEST(CrossRefIcons, EachImageHasItsOwnIcon)
{
    // The numbers left out, 4, 5 and 11, are gaps and not mistakes; the last loop expects no icon
    // for them.
    const int images[] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18};
    std::vector<QImage> seen;
    for (int image : images) {
        const QIcon icon = crossRefIcon(image);
        ASSERT_FALSE(icon.isNull()) << image;
        const QImage picture = icon.pixmap(16, 16).toImage();
        // Each picture is compared with those before it, so every pair is compared once.
        for (const QImage &other : seen)
            EXPECT_NE(picture, other) << image;
        seen.push_back(picture);
    }
    // Just outside the range on both sides, and the gaps within it.
    for (int image : {-1, 4, 5, 11, 19})
        EXPECT_TRUE(crossRefIcon(image).isNull()) << image;
}

TEST_F(CrossRefWindow, WordsArriveAsArgvEntriesWhateverTheyHold)
{
    // F10 on a table field.
    host.source = dm.t_campi;
    // Moves from code to name, the word expected last in the arguments.
    dm.t_campi->last();
    run("argv");
    const QList<QByteArray> args = arguments();
    // The script, "inspect", the main script, the developer, and then three words for the
    // selection. The count must be right before the list is indexed.
    ASSERT_EQ(args.size(), 7);
    EXPECT_TRUE(args[0].endsWith("kvruntime.php"));
    EXPECT_EQ(args[1], "inspect");
    // Compared as bytes in the encoding for file names, as the arguments come back as raw bytes.
    EXPECT_EQ(args[2], QFile::encodeName(ctx.home + "htdocs/shop.php"));
    EXPECT_EQ(args[3], "dev one");
    EXPECT_EQ(args.mid(4), (QList<QByteArray>{"table_field", "customers", "name"}));

    // A name with blanks and shell characters; the program variables view
    // with its 0xA7 bytes.
    add(*dm.t_variabili_prg, {{"alias", QStringLiteral("my $(touch x) var")}});
    host.source = dm.t_variabili_prg;
    host.page = HostMainPage::Program;
    run("argv");
    // The view's name must arrive with single 0xA7 bytes, not as the two-byte UTF-8 form. The
    // escapes end where they should because neither "_" nor "v" is a hex digit.
    EXPECT_EQ(arguments().mid(4), (QList<QByteArray>{"prg_field", "orders", "prg\xA7_\xA7var", "my $(touch x) var"}));
    // The file would exist if a shell had run the command inside the name.
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/x"));

    // The expression dialog's request.
    w->crossref_request = QStringLiteral("exps");
    // The current row is now expression 12, which the request "exps" sends although the host's
    // source is still the variables table.
    dm.t_espressioni->last();
    run("argv");
    EXPECT_EQ(arguments().mid(4), (QList<QByteArray>{"prg_exp", "orders", "12"}));
    // The request holds for one run; left in place, it would override the host's selection in the
    // next one.
    EXPECT_TRUE(w->crossref_request.isEmpty());

    // The expression dialog's entry names its expression.
    CrossReferenceEntry &entry = *w;
    // Set by hand because showCrossReference starts the run itself, without the helper.
    qputenv("KV_INSPECT_MODE", "argv");
    // The current row is still 12, so the 5 in the answer can come only from the word passed here.
    entry.showCrossReference(QStringLiteral("exps"), {QStringLiteral("5")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->running(); }, 20000));
    EXPECT_EQ(arguments().mid(4), (QList<QByteArray>{"prg_exp", "orders", "5"}));
}

TEST_F(CrossRefWindow, NothingToInspectTimeLimitAndANewRunReplacingTheOld)
{
    host.page = HostMainPage::Menus;
    run("tree");
    // The page offers nothing to inspect: the developer gets this message and the tree stays
    // empty.
    EXPECT_EQ(prompts.texts(), QStringList{kCrossRefNotImplemented});
    EXPECT_EQ(w->ResTree()->topLevelItemCount(), 0);

    host.page = HostMainPage::Programs;
    // In milliseconds. The message gives whole seconds, so 500 is shown as 0 s.
    w->setTimeLimit(500);
    run("slow");
    EXPECT_EQ(prompts.lastText(), "Cross reference stopped: no answer within 0 s");

    // Raised again so that the slow run is still going when the next one replaces it, and is not
    // ended by its limit.
    w->setTimeLimit(20000);
    qputenv("KV_INSPECT_MODE", "slow");
    w->mostra();
    ASSERT_TRUE(w->running());
    run("nomatch");
    EXPECT_EQ(dump(), "Uses of x [8]\n  No matches found [-1]\n");
    // Gives a late answer of the replaced run the chance to arrive and spoil the tree.
    QTest::qWait(100);
    EXPECT_EQ(dump(), "Uses of x [8]\n  No matches found [-1]\n") << "the old run's answer never arrives";

    // No runtime: the lookup told the developer; nothing runs.
    w->setRuntimeLookup([] { return QString(); });
    run("tree");
    // The tree of the run before must be gone too, although no new answer came.
    EXPECT_EQ(w->ResTree()->topLevelItemCount(), 0);

    // F10 closes the window and shows it again.
    w->show();
    w->toggle();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(CrossRefWindow, GoToLoadsTheProgramAndMovesToTheObject)
{
    host.source = dm.t_tabelle;
    run("tree");
    // With the program window shown, the open program has to be saved and closed before another is
    // loaded; the expected calls below fix that order.
    host.shown = true;
    host.calls.clear();
    // Starts on expression 5, so that ending on 12 shows that goTo moved the row.
    dm.t_espressioni->first();
    w->goTo(node({"orders", "12"}));
    EXPECT_EQ(host.calls, (QStringList{"saveAndCloseProgram", "loadProgram orders",
                                       QStringLiteral("showPage %1").arg(int(HostPage::Expressions))}));
    EXPECT_EQ(dm.t_espressioni->asInt("idexp"), 12);

    // A view field on its alias up to "(".
    add(*dm.t_task, {{"id", 1}, {"nome", QStringLiteral("v_orders")}});
    add(*dm.t_select, {{"idcampo", 1}, {"con_nome", QStringLiteral("code")}});
    add(*dm.t_select, {{"idcampo", 2}, {"con_nome", QStringLiteral("qty")}});
    // Starts on code, the wrong field, for the same reason.
    dm.t_select->first();
    host.shown = false;
    host.calls.clear();
    // The label is "qty (sum)" but the alias in the table is qty, so the part from the bracket on
    // must not take part in the search.
    w->goTo(node({"orders", "v_orders", "qty (sum)"}));
    EXPECT_EQ(dm.t_select->text("con_nome"), "qty");
    EXPECT_EQ(host.calls.last(), QStringLiteral("focusGrid %1").arg(int(HostGrid::ViewFields)));

    // A step on its id.
    add(*dm.t_azioni, {{"azione", QStringLiteral("save")}});
    add(*dm.t_operazioni, {{"id", 1}, {"operazione", QStringLiteral("call")}});
    add(*dm.t_operazioni, {{"id", 3}, {"operazione", QStringLiteral("call")}});
    // Both steps have the operation "call", so only the id can tell them apart; the search starts
    // on id 1 and must end on 3.
    dm.t_operazioni->first();
    w->goTo(node({"orders", "save", "3 call"}));
    EXPECT_EQ(dm.t_operazioni->asInt("id"), 3);

    // A table field, an application variable, and the unknown kinds.
    dm.t_campi->first();
    w->goTo(node({"customers", "name"}));
    EXPECT_EQ(dm.t_campi->text("nomecampo"), "name");
    EXPECT_EQ(host.calls.last(), QStringLiteral("showPage %1").arg(int(HostPage::Tables)));
    // The variable sits directly below the root, so its path has a single step.
    w->goTo(node({"counter"}));
    EXPECT_EQ(host.calls.last(), QStringLiteral("showPage %1").arg(int(HostPage::AppVars)));

    // A program not in the list.
    ASSERT_TRUE(dm.elenco_prg->locate({"nome"}, {"orders"}));
    // The node in the tree outlives the program's row, as when a program is deleted after the run.
    dm.elenco_prg->deleteRecord();
    host.calls.clear();
    w->goTo(node({"orders"}));
    EXPECT_EQ(prompts.lastText(), "Unknown program orders");
    // The name is checked before anything else is done: no program is saved, closed or loaded for
    // an unknown one.
    EXPECT_TRUE(host.calls.isEmpty());
}

} // namespace
