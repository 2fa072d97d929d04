// "Get tables definition" against php's built-in server on a folder the
// test writes, with the stand-in development script: both requests, the
// proposals, the Get with both scripts written and read back, every
// failure of the peer as an error that keeps the list and never shows the
// password, the refusals, and a modal round trip.
#include "project_fixture.h"
#include "support/php_server.h"
#include "tools/dialog_test_support.h"

#include "workbench/getdef_dialog.h"
#include "workbench/workbench_chooser.h"

#include "dataaware/data_grid.h"
#include "platform/console_process.h"
#include "platform/table.h"
#include "repository/app/project.h"
#include "repository/app/repo_scripts.h"
#include "repository/app/table_retrieval.h"
#include "repository/tables/dm_form.h"
#include "repository/seams/scripted_chooser.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>

using namespace kv;
using namespace kvtest;

namespace {

// The space and the characters & # = + % all carry a meaning in a URL query, so the value arrives
// whole at the peer only if it is percent-encoded. Left raw, the & would end the parameter after
// "a b" and the # would cut off the rest of the query.
const QString kPassword = QStringLiteral("a b&c#d=e+%");

// SetUp starts the php server, open() then builds and opens the project with its servers and
// databases, and dialog() makes the dialog against them. A test calls open() before dialog(),
// since the dialog is built from the session and the tables that open() fills.
class GetdefTest : public ProjectFixture {
protected:
    QString home, shared, priv, php;
    // Declared before the server so that destruction, which runs in reverse, would stop the server
    // before its document folder is removed.
    std::unique_ptr<QTemporaryDir> web;
    std::unique_ptr<PhpServer> server;
    ScriptedPrompter prompts;
    std::unique_ptr<PrompterScope> scope;

    // Without php the skip leaves this function early, with web and server still null. The test
    // body does not run then, but TearDown does, and its resets are harmless on null pointers.
    void SetUp() override
    {
        ProjectFixture::SetUp();
        php = phpExecutable();
        if (php.isEmpty())
            GTEST_SKIP() << "no php";
        web = std::make_unique<QTemporaryDir>();
        QDir(web->path()).mkpath(QStringLiteral("q7"));
        // QFile::copy neither creates folders nor overwrites a file, so the q7 folder has to exist
        // first.
        ASSERT_TRUE(QFile::copy(QStringLiteral(KV_FIXTURES "/devinfo/q7/q7devinfo.php"),
                                web->filePath(QStringLiteral("q7/q7devinfo.php"))));
        server = std::make_unique<PhpServer>(web->path());
        ASSERT_TRUE(server->start(php));
    }
    void TearDown() override
    {
        // The scope refers to prompts and is released before the base fixture takes the project
        // down; the server process is ended next, while its folder still exists.
        scope.reset();
        server.reset();
        ProjectFixture::TearDown();
    }
    // With held true the two repository scripts are copied from prgs/ to prgs/dev/, which is what
    // makes them count as checked out by the developer. The copies are in place before the project
    // opens. The ASSERT in here leaves this helper alone, not the calling test.
    void open(bool held = true)
    {
        const QString main = copyProject("project_nav", "nav");
        home = root.path() + "/nav/";
        shared = home + "prgs/";
        priv = shared + "dev/";
        if (held)
            for (const char *f : {"mod_repository.inc", "file_repository.inc"})
                copyFile(shared + f, priv + f);
        start();
        openThroughRecentPage(main);
        ASSERT_EQ(state().project_name, "nav");
        // Installed after the project is open, so the log holds what the dialog under test says
        // and nothing from the opening.
        scope = std::make_unique<PrompterScope>(prompts);
        // The servers and databases the dialog offers; the engine names the
        // stand-in's answer.
        Table &s = *dm().t_servers;
        // One server and one database per answer, tied together by name: "latin1" gives the server
        // s_latin1 and the database d_latin1, whose server field holds s_latin1. A test picks the
        // peer's behaviour by choosing the d_ name.
        for (const char *mode : {"mysql", "status404", "status500", "html", "nocolumns", "truncated", "redirect",
                                 "big", "sleep", "latin1", "evil"}) {
            s.append();
            s.setValue("nomeserver", QString(QString("s_") + mode));
            s.setValue("tiposerver", mode);
            s.setValue("nomefisico", "db.local");
            // Both kinds of quote are in the user name to show that it reaches the script
            // unchanged; the first test compares it after php has decoded it.
            s.setValue("utente", "o'neil \"q\"");
            s.setValue("password", kPassword);
            s.post();
            Table &d = *dm().t_databases;
            d.append();
            d.setValue("nomedb", QString(QString("d_") + mode));
            d.setValue("server", QString(QString("s_") + mode));
            d.setValue("nomefisicodb", "shop");
            d.setValue("owner", "dbo");
            d.post();
        }
    }
    // An empty base means the php server started in SetUp; the failure tests pass another address
    // or a shorter time limit. The limit of 100000 bytes is the number expected in the message for
    // the "big" answer. A chooser passed in is used by reference, so it must outlive the dialog.
    std::unique_ptr<Tf_getdef> dialog(const QString &base = QString(), int timeoutMs = 10000, Chooser *chooser = nullptr)
    {
        GetdefSettings s;
        s.server = base.isEmpty() ? server->base() : base;
        s.limits.timeoutMs = timeoutMs;
        s.limits.maxBytes = 100000;
        return std::make_unique<Tf_getdef>(dm(), session().project().repository(), session().context(),
                                           session().context(), chooser ? *chooser : wb->chooser(), s, &work());
    }
    void choose(Tf_getdef &g, const QString &db) { g.cb_database()->setCurrentText(db); }
    // Reads the log the development script keeps, one JSON object per line, in order of arrival.
    // Without a log file the list is empty, so a test expecting requests fails on the size.
    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> out;
        QFile f(web->filePath(QStringLiteral("q7/log.json")));
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &l : f.readAll().split('\n')) {
                if (l.isEmpty())
                    continue;
                // Qt's HTTP layer sends a GET again on a fresh connection
                // when the first one closed before any answer came back (a
                // loaded php -S does that now and then): the same request
                // twice in a row is one call of ours.
                const QJsonObject o = QJsonDocument::fromJson(l).object();
                // Only neighbours are compared: A, A, B counts as two calls, A, B, A as three. Two
                // equal calls of the dialog in a row would therefore count as one as well.
                if (out.isEmpty() || out.last() != o)
                    out << o;
            }
        return out;
    }
    // Returned as a list, not a set, so that count("customers") also shows a table that was added
    // twice.
    QStringList tableNames() const
    {
        QStringList out;
        for (int r : dm().t_tabelle->allRowsInOrder())
            out << dm().t_tabelle->rowValue(r, dm().t_tabelle->col("Nome")).toString();
        return out;
    }
    // php -l parses the file without running it, so this proves valid syntax and says nothing of
    // what the script does when included.
    bool phpLintClean(const QString &file) const
    {
        return runProcess(php, {QStringLiteral("-l"), file}).ok();
    }
};

TEST_F(GetdefTest, RetrieveProposeAndGetWriteBothScripts)
{
    open();
    auto g = dialog();
    EXPECT_EQ(g->windowTitle(), QStringLiteral("Get tables definition"));
    choose(*g, "d_mysql");
    g->retrieveTables();
    ASSERT_EQ(g->tableList().recordCount(), 2) << prompts.texts().join('|').toStdString();
    EXPECT_TRUE(QFile::exists(state().temp_dir + "dbgetdef.xml"));
    // The current row of the table list decides which table the next request asks for; here it is
    // customers, as the tabname in the second query confirms.
    g->tableList().first();
    g->retrieveFields();
    ASSERT_EQ(g->columnList().recordCount(), 8);
    QStringList proposed;
    for (int r : g->columnList().allRowsInOrder())
        proposed << g->columnList().rowValue(r, g->columnList().col("datamodel")).toString();
    // The fourth column gets no proposal. That empty entry matters further down, where the column
    // is missing from the stored table.
    EXPECT_EQ(proposed, (QStringList{"_integer", "_alpha_40", "_date", "", "_float", "_date", "_memo", "_integer"}));

    const QList<QJsonObject> sent = requests();
    ASSERT_EQ(sent.size(), 2);
    // The prefix stops at "uid=" because what follows is in encoded form. User and password are
    // compared through "get", which holds the values as php decoded them.
    EXPECT_TRUE(sent[0]["query"].toString().startsWith("dbinfo=1&engine=mysql&server=db.local&owner=dbo&dbname=shop&uid="));
    EXPECT_TRUE(sent[1]["query"].toString().startsWith("tabinfo=1&engine=mysql&server="));
    EXPECT_TRUE(sent[1]["query"].toString().endsWith("&tabname=customers"));
    EXPECT_EQ(sent[1]["get"].toObject()["pswd"].toString(), kPassword);
    EXPECT_EQ(sent[1]["get"].toObject()["uid"].toString(), "o'neil \"q\"");

    g->show();
    QApplication::processEvents();
    screenshot(*g, "getdef_dialog");
    const QStringList modelsBefore = [&] {
        QStringList m;
        for (int r : dm().t_modelli->allRowsInOrder())
            m << dm().t_modelli->rowValue(r, 0).toString();
        return m;
    }();
    // Cleared so that the check after Get covers the messages of Get alone.
    prompts.clear();
    g->get();
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('|').toStdString();
    EXPECT_EQ(tableNames().count("customers"), 1);
    // Get has already saved both scripts, so neither the models nor the tables may be left marked
    // as having unsaved changes.
    EXPECT_FALSE(dm().models_modified);
    EXPECT_FALSE(dm().tables_modified);
    for (const char *f : {"mod_repository.inc", "file_repository.inc"}) {
        EXPECT_TRUE(phpLintClean(priv + f)) << f;
        EXPECT_FALSE(readFile(priv + f).contains(kPassword.toLatin1()));
    }
    // Read back from the scripts: one table, contiguous fields, each missing model once.
    RepositoryScripts &repo = session().project().repository();
    // Both imports load the tables again from the files, so the checks below see what was written
    // and not what Get left in memory.
    repo.tables_import();
    repo.models_import();
    ASSERT_TRUE(dm().t_tabelle->locate({"Nome"}, {"customers"}));
    QStringList fields;
    for (dm().t_campi->first(); !dm().t_campi->eof(); dm().t_campi->next())
        fields << dm().t_campi->text("id_campo") + " " + dm().t_campi->text("nomecampo") + " "
                      + dm().t_campi->text("picture");
    // Eight columns came in and seven fields are stored: the one without a model is left out and
    // the numbers close up, so price, fifth in the answer, becomes field 4.
    EXPECT_EQ(fields, (QStringList{"1 id _integer", "2 name _alpha_40", "3 born _date", "4 price _float",
                                   "5 seen _date", "6 notes _memo", "7 qty _integer"}));
    for (const char *m : {"_integer", "_alpha_40", "_date", "_float", "_memo"})
        EXPECT_EQ(dm().t_modelli->lookup({"idmodello"}, {m}, "idmodello").toString(), m);
    // Not an equality, because a proposed model may already exist in the project and is then not
    // added again; the check is that the number of models did not shrink.
    EXPECT_GE(dm().t_modelli->totalRowCount(), modelsBefore.size());

    // The same name again is refused, nothing written.
    const QByteArray tablesScript = readFile(priv + "file_repository.inc");
    g->get();
    EXPECT_EQ(prompts.lastText(), "Table name customers already exists!");
    EXPECT_EQ(readFile(priv + "file_repository.inc"), tablesScript);
}

TEST_F(GetdefTest, PeerFailuresAreErrorsThatKeepTheListAndHideThePassword)
{
    open();
    // One second keeps the "sleep" case short, and is the "within 1 s" of its message.
    auto g = dialog(QString(), 1000);
    choose(*g, "d_mysql");
    g->retrieveTables();
    // A good list is loaded first, so that after each failure the same two rows show that the list
    // was kept.
    ASSERT_EQ(g->tableList().recordCount(), 2);
    const QStringList before = tableNames();
    // Host, port and path without the query, since the query is where the password travels; the
    // expected messages are built from this.
    const QString place = QStringLiteral("127.0.0.1:%1/q7/q7devinfo.php").arg(server->port);
    // An empty message means that the wording is not compared; the remaining checks, such as the
    // single error and the kept list, still apply to that case.
    struct Case {
        const char *db;
        QString message;
    };
    const Case cases[] = {
        {"d_status404", place + " answered with HTTP status 404"},
        {"d_status500", place + " answered with HTTP status 500"},
        {"d_redirect", place + " answered with HTTP status 302"},
        {"d_big", "The answer of " + place + " is larger than 100000 bytes"},
        {"d_html", QString()},
        {"d_nocolumns", "The answer has no column tabindex"},
        {"d_truncated", QString()},
        // Last: php's server answers one request at a time and sleeps on.
        {"d_sleep", "No answer from " + place + " within 1 s"},
    };
    for (const Case &c : cases) {
        prompts.clear();
        choose(*g, c.db);
        g->retrieveTables();
        // An ASSERT, because the next line reads the first entry of the log and would go out of
        // range if no prompt had come.
        ASSERT_EQ(prompts.log.size(), 1u) << c.db;
        EXPECT_EQ(prompts.log[0].kind, "error");
        if (!c.message.isEmpty()) {
            EXPECT_EQ(prompts.lastText(), c.message) << c.db;
        }
        EXPECT_FALSE(prompts.lastText().contains("pswd")) << c.db;
        EXPECT_FALSE(prompts.lastText().contains(kPassword)) << c.db;
        EXPECT_EQ(g->tableList().recordCount(), 2) << c.db;
        // The packet file in the temporary folder must not carry the password either, whatever the
        // peer sent back.
        EXPECT_FALSE(readFile(state().temp_dir + "dbgetdef.xml").contains(kPassword.toLatin1()));
    }
    // A port nobody listens on.
    auto lost = dialog(QStringLiteral("http://127.0.0.1:%1").arg(freeLoopbackPort()));
    choose(*lost, "d_mysql");
    prompts.clear();
    lost->retrieveTables();
    EXPECT_TRUE(prompts.lastText().endsWith(": connection refused")) << prompts.lastText().toStdString();
    // Plain http elsewhere is refused before any request.
    auto far = dialog(QStringLiteral("http://192.0.2.1"));
    prompts.clear();
    far->retrieveTables();
    EXPECT_TRUE(prompts.lastText().contains("use https")) << prompts.lastText().toStdString();
    EXPECT_EQ(tableNames(), before);

    // A Latin-1 packet loads (with time for the server to wake up).
    auto patient = dialog();
    choose(*patient, "d_latin1");
    prompts.clear();
    patient->retrieveTables();
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('|').toStdString();
    patient->tableList().first();
    // In Latin-1 the last letter is the single byte E9, which is not valid UTF-8 there; it has to
    // come out as the character U+00E9.
    EXPECT_EQ(patient->tableList().text("tabname"), QStringLiteral("caf") + QChar(0xE9));
}

TEST_F(GetdefTest, GetIsRefusedWithoutATableOrTheScriptsHeld)
{
    open(false);
    auto g = dialog();
    g->show();
    QApplication::processEvents();
    EXPECT_EQ(prompts.texts(), QStringList{kCheckOutBefore}) << "told on show; the dialog opens all the same";
    EXPECT_TRUE(g->isVisible());
    prompts.clear();
    const QStringList before = tableNames();
    // The scripts are not held here either, yet the missing table is what gets reported: that
    // check comes first. Once a table and its columns are loaded, the same call is refused for the
    // check-out instead.
    g->get();
    EXPECT_EQ(prompts.lastText(), "Choose a table first");
    choose(*g, "d_mysql");
    g->retrieveTables();
    g->retrieveFields();
    prompts.clear();
    g->get();
    EXPECT_EQ(prompts.lastText(), kCheckOutBefore);
    EXPECT_EQ(tableNames(), before);
    EXPECT_FALSE(QFile::exists(priv + "file_repository.inc"));
    EXPECT_FALSE(QFile::exists(priv + "mod_repository.inc"));
}

TEST_F(GetdefTest, AColumnNameOfCodeIsStoredNormalisedAndTheScriptStaysClean)
{
    open();
    auto g = dialog();
    choose(*g, "d_evil");
    g->retrieveTables();
    g->retrieveFields();
    ASSERT_EQ(g->columnList().recordCount(), 1);
    g->get();
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('|').toStdString();
    ASSERT_TRUE(dm().t_tabelle->locate({"Nome"}, {"customers"}));
    dm().t_campi->first();
    // What could act as code in the name is stored as underscores, leaving a plain identifier that
    // cannot end the string or call it is written into.
    EXPECT_EQ(dm().t_campi->text("nomecampo"), "a___system__touch_x_____");
    EXPECT_TRUE(phpLintClean(priv + "file_repository.inc"));
    // Run, too: the runtime includes it; it must define nothing that runs.
    const QString probe = root.path() + "/probe.php";
    writeFile(probe, "<?php class q7def { static function __callStatic($n, $a) {} } include '"
                         + (priv + "file_repository.inc").toUtf8() + "';");
    runProcess(php, {probe}, root.path());
    // If the name had been executed, its touch would have left a file x in the working folder;
    // both the project's root and the test's own folder are looked at.
    EXPECT_FALSE(QFile::exists(root.path() + "/x"));
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/x"));
}

TEST_F(GetdefTest, ARealModalRoundTrip)
{
    open();
    auto g = dialog();
    choose(*g, "d_mysql");
    int listed = 0;
    // The steps run inside the dialog's own event loop, through the real buttons, and reject()
    // ends exec(). The row count is taken between two clicks, which works because the retrieval is
    // finished when the click returns.
    runModal<Tf_getdef>(
        *g,
        [&](Tf_getdef &d) {
            QTest::mouseClick(d.bt_retrieve(), Qt::LeftButton);
            listed = d.tableList().recordCount();
            QTest::mouseClick(d.bt_selcampi(), Qt::LeftButton);
            QTest::mouseClick(d.bt_get(), Qt::LeftButton);
            d.reject();
        },
        [&] { return g->exec(); });
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(tableNames().count("customers"), 1) << prompts.texts().join('|').toStdString();
}

TEST_F(GetdefTest, F5OnTheModelColumnAsksForAModel)
{
    open();
    ScriptedChooser chooser;
    auto g = dialog(QString(), 10000, &chooser);
    choose(*g, "d_mysql");
    g->retrieveTables();
    g->retrieveFields();
    g->show();
    QApplication::setActiveWindow(g.get());
    DataGrid *grid = g->grid_fields();
    grid->setFocus();
    // Row 3, column 5 is the model cell of the fourth column, the one left without a proposal in
    // the first test.
    grid->setCurrentIndex(grid->model()->index(3, 5));   // photo, no model
    chooser.models.push_back(QStringLiteral("_blob"));
    QTest::keyClick(grid, Qt::Key_F5);
    EXPECT_EQ(g->columnList().text("datamodel"), "_blob");
    chooser.models.push_back(QString());   // Cancel keeps the model
    QTest::keyClick(grid, Qt::Key_F5);
    EXPECT_EQ(g->columnList().text("datamodel"), "_blob");
    grid->setCurrentIndex(grid->model()->index(3, 1));   // not the model column
    // If F5 reacted outside the model column it would take this answer and the model would turn
    // into "_other".
    chooser.models.push_back(QStringLiteral("_other"));
    QTest::keyClick(grid, Qt::Key_F5);
    EXPECT_EQ(g->columnList().text("datamodel"), "_blob");
}

} // namespace
