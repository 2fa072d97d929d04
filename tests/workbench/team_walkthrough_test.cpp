// Two developers share the demo project through git, headless: anna checks
// out a program, the view models, the tables and the menus, edits and
// saves each; bob sees them read-only and cannot write them; anna checks
// in (one commit each, the shared scripts replaced, her copies gone); bob
// checks out and sees her edits; un-check discards an edit; a check-in
// with the designer open saves the designer first. Every script written
// passes the real php -l.
#include "team_fixture.h"

#include "designer/areaform.h"
#include "workbench/checkout_commands.h"
#include "workbench/program_save_box.h"
#include "designer_model/design_model.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QProcess>

using namespace kv;
using namespace kv::design;
using namespace kvtest;

namespace {

using Files = QMap<QString, QByteArray>;

// Fixture that puts a private copy of the demo under git, so both developers work in turn on one
// folder. startAs changes the developer by replacing the workbench; what passes from one session
// to the next is what lies on disk, which snapshot() and changed() compare.
class TeamWalkthrough : public TeamFixture {
protected:
    // What each variable held before setEnv replaced it. A null value marks one that was not set,
    // so TearDown can tell "unset it again" from "give it back its old value".
    QMap<QByteArray, QByteArray> savedEnv;

    // The environment is set before the first git call, and the repository exists before a session
    // opens the project, since startAs expects git mode to come on.
    void SetUp() override
    {
        TeamFixture::SetUp();
        const QString gitHome = root.path() + "/git home";
        QDir().mkpath(gitHome);
        // An empty HOME and no system file keep the machine's own git settings (hooks, signing,
        // names) out of the test. The blank in the folder name exercises quoting as well.
        setEnv("HOME", QFile::encodeName(gitHome));
        setEnv("GIT_CONFIG_NOSYSTEM", "1");
        setEnv("GIT_COMMITTER_NAME", "Lead");
        setEnv("GIT_COMMITTER_EMAIL", "lead@example.org");
        // A decoy author: git prefers these variables to its configured user. The log checked
        // after the check-ins must name anna, so the check-in has to state the author itself.
        setEnv("GIT_AUTHOR_NAME", "Nobody");
        setEnv("GIT_AUTHOR_EMAIL", "nobody@example.org");
        // The trailing slash matters: paths are built by plain concatenation, and snapshot() cuts
        // home.size() characters to get relative names.
        home = root.path() + "/demo/";
        shared = home + "prgs/";
        copyFolder(QDir::cleanPath(QStringLiteral(KV_FIXTURES "/../../demo")), home);
        // Removed before the add, so that it is neither in the first commit nor reported as a
        // deleted file by git status later.
        QFile::remove(home + "make_demo.py");
        git({"init", "-q"});
        git({"add", "-A"});
        git({"commit", "-q", "-m", "initial"});
    }
    void TearDown() override
    {
        // The base goes first, so whatever it still runs while closing sees the test's git
        // settings and not the machine's.
        TeamFixture::TearDown();
        for (auto it = savedEnv.cbegin(); it != savedEnv.cend(); ++it)
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
    }
    // Call it once per name: insert replaces the entry, so a second call would save the test's own
    // value as the one to restore.
    void setEnv(const char *name, const QByteArray &value)
    {
        savedEnv.insert(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        qputenv(name, value);
    }

    // Runs git in the project folder and returns its standard output. The arguments go without a
    // shell, so a format with blanks and angle brackets arrives whole. A failure is recorded with
    // git's message and the test goes on with whatever was printed.
    QString git(const QStringList &args)
    {
        QProcess p;
        p.setWorkingDirectory(home);
        p.start("git", args);
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << args.join(' ').toStdString() << ": " << p.readAllStandardError().toStdString();
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }
    // The number of commits reachable from HEAD: 1 after SetUp, one more after each check-in.
    int commits() { return git({"rev-list", "--count", "HEAD"}).trimmed().toInt(); }
    // The empty format drops the commit header and leaves only the paths. Without the trim, the
    // final newline would add an empty name to the list.
    QStringList lastCommitFiles() { return git({"show", "--name-only", "--format=", "HEAD"}).trimmed().split('\n'); }

    // The session of one developer: a fresh workbench, the login as user,
    // the demo opened in git mode, comments answered.
    void startAs(const QString &user)
    {
        // The old workbench is destroyed before the ini file is rewritten and the next one made,
        // which is how the previous developer's session ends.
        wb.reset();
        prompts.clear();
        writeCompletionLists();
        writeFile(exeDir + "kvstudio.ini", "[Q7_ENV]\r\ndefault_user=" + user.toUtf8() +
                                              "\r\ngit=1\r\ngit_mail_domain=example.org\r\n");
        Workbench &w = make();
        w.f_login().prepare();
        w.f_login().e_user->setText(user);
        w.f_login().start();
        ASSERT_TRUE(w.f_login().started);
        w.createAfterLogin();
        QApplication::setActiveWindow(&w.f_work());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.f_work()));
        openThroughRecentPage(home + "htdocs/demo.php");
        ASSERT_EQ(state().project_name, "demo");
        ASSERT_TRUE(state().git_mode);
        session().setChecker(nullptr);
        // The save question is answered here without a dialog and without a program check; the
        // scripts written are judged by expectLint instead.
        session().saves().askProgramSave = [] { return ProgramSaveChoice::SaveNoCheck; };
        // The comment becomes the commit message, "anna checks in" for anna. The user is captured
        // by value because the callback outlives this call.
        team().askComment = [user](bool, QString &c) {
            c = user + " checks in";
            return true;
        };
        ASSERT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
    }

    // A program that has a node in the tree is reached by zooming on it; one without is located in
    // the program list and loaded with the select command. An ASSERT that fails here leaves only
    // this helper, not the test that called it.
    void openProgram(const QString &name)
    {
        if (QTreeWidgetItem *node = programNode(name)) {
            zoomOn(node);
            return;
        }
        ASSERT_TRUE(dm().elenco_prg->locate({"nome"}, {name})) << name.toStdString();
        work().run(Command::select_program);
        ASSERT_EQ(dm().t_programmi->text("nome"), name);
    }

    // Every file of the project but git's own.
    Files snapshot() const
    {
        Files out;
        // Hidden files are included so that a stray dot file would be noticed too. That also
        // brings in git's own folder, which the filter below takes out again.
        QDirIterator it(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            const QString rel = f.mid(home.size());
            if (!rel.startsWith(".git/"))
                out.insert(rel, readFile(f));
        }
        return out;
    }
    // The paths that differ between two snapshots, in either direction: the first loop finds files
    // removed or rewritten, the second those added. Deleted files are therefore in the result,
    // which callers have to expect.
    static QStringList changed(const Files &a, const Files &b)
    {
        QStringList out;
        for (auto it = a.cbegin(); it != a.cend(); ++it)
            if (!b.contains(it.key()) || b.value(it.key()) != it.value())
                out << it.key();
        for (auto it = b.cbegin(); it != b.cend(); ++it)
            if (!a.contains(it.key()))
                out << it.key();
        out.sort();
        out.removeDuplicates();
        return out;
    }
    // php -l over every PHP script among files (paths relative to home).
    void expectLint(const QStringList &files)
    {
        for (const QString &rel : files) {
            if (!rel.endsWith(".prg") && !rel.endsWith(".prf") && !rel.endsWith(".inc") && !rel.endsWith(".php"))
                continue;
            // The lists come from changed(), which also names deleted files, such as anna's copies
            // after her check-in; there is nothing left to lint for those.
            if (!QFileInfo::exists(home + rel))
                continue;
            QProcess php;
            php.start("php", {"-l", home + rel});
            ASSERT_TRUE(php.waitForFinished(30000));
            EXPECT_EQ(php.exitCode(), 0) << rel.toStdString() << ": " << php.readAllStandardOutput().toStdString();
        }
    }
    // One edit per object, through the tables' own rules.
    static void editRow(Table *t, const QStringList &keys, const QVariantList &values, const QString &column,
                        const QVariant &v)
    {
        ASSERT_TRUE(t->locate(keys, values)) << t->objectName().toStdString();
        // edit() opens the row and post() stores it in the table in memory. The script on disk
        // changes only with a later save; for programs and menus the callers also set the modified
        // flag by hand before it.
        t->edit();
        t->setValue(column, v);
        t->post();
    }
};

// Text chosen to break a careless script writer: an apostrophe, the end mark of a PHP comment and
// a dollar name. Badly escaped, it would fail php -l or come back altered when bob reads it.
const QString kNote = QStringLiteral("anna's note */ with $total and a close");
// Both kinds of quotes and a dollar name, so neither a single nor a double quoted PHP string can
// hold it without escaping.
const QString kLabel = QStringLiteral("Anna's \"orders\" $list");

} // namespace

// Snapshots carry the proof from phase to phase: original is the state before the edits, afterA
// the one with anna's four saved copies, afterCheckIn the shared result. Each phase relies on the
// holds left by the one before, so the order cannot be changed.
TEST_F(TeamWalkthrough, TwoDevelopersShareTheDemoThroughGit)
{
    startAs("anna");
    const QString annaDir = shared + "anna/";
    // Taken after the project is open, so files written by the login or the opening do not count
    // as anna's edits.
    const Files original = snapshot();

    // --- anna checks out and edits four objects ---------------------------
    openProgram("orders");
    // "Unchecked" means that nobody holds the object: it can be checked out but its tables are
    // read-only. F11 checks out the object shown and the header follows.
    ASSERT_EQ(header(), "Unchecked");
    EXPECT_TRUE(dm().t_programmi->isReadOnly());
    press(Qt::Key_F11);
    ASSERT_EQ(header(), "Checked by me");
    editRow(dm().t_programmi, {"nome"}, {"orders"}, "note", kNote);
    dm().program_modified = true;
    work().run(Command::salva_prg);
    EXPECT_TRUE(errors().isEmpty()) << errors().join('|').toStdString();
    // Found in her own folder, which shows that the save went there and that the note reached the
    // script.
    EXPECT_TRUE(readFile(annaDir + "orders.prg").contains("$total")) << readFile(annaDir + "orders.prg").toStdString();

    ASSERT_TRUE(nav().carica_singolo_prg("_q7viewmodels"));
    ASSERT_EQ(header(), "Unchecked");
    press(Qt::Key_F11);
    ASSERT_EQ(header(), "Checked by me");
    editRow(dm().t_task, {"nome"}, {"vm_customer"}, "recordprefix", "ann_");
    dm().program_modified = true;
    work().run(Command::salva_prg);
    EXPECT_TRUE(readFile(annaDir + "_q7viewmodels.prg").contains("\"ann_\"")) << readFile(annaDir + "_q7viewmodels.prg").toStdString();

    show({"Connectivity", "Tables"});
    ASSERT_EQ(header(), "Unchecked");
    press(Qt::Key_F11);
    ASSERT_EQ(header(), "Checked by me");
    editRow(dm().t_tabelle, {"Nome"}, {"customers"}, "Nome_fisico", "anna_customers");
    work().menuAction(Command::salva)->trigger();
    // The save unit is asked for its file name, so the test need not know it. The same name serves
    // for anna's copy, the shared file and bob's copy.
    const QString tablesScript = unit(SaveUnit::Tables).checkoutFiles(QString()).value(0);
    EXPECT_TRUE(readFile(annaDir + tablesScript).contains("\"anna_customers\""));

    show({"Application", "Menus"});
    ASSERT_EQ(header(), "Unchecked");
    press(Qt::Key_F11);
    ASSERT_EQ(header(), "Checked by me");
    editRow(dm().t_menu, {"id"}, {"m_orders"}, "label", kLabel);
    dm().menu_modified = true;
    work().menuAction(Command::salva)->trigger();
    const QString menuScript = unit(SaveUnit::Menus).checkoutFiles(QString()).value(0);
    EXPECT_TRUE(readFile(annaDir + menuScript).contains("orders")) << readFile(annaDir + menuScript).toStdString();
    EXPECT_TRUE(errors().isEmpty()) << errors().join('|').toStdString();

    // Only anna's folder was written, besides the caches a load from the
    // shared side makes; everything she wrote passes php -l.
    const Files afterA = snapshot();
    const QStringList written = changed(original, afterA);
    for (const QString &f : written)
        EXPECT_TRUE(f.startsWith("prgs/anna/") || f.startsWith("prgs/__source__/")) << f.toStdString();
    expectLint(written);
    // Counted after anna's saves, and compared when bob's session is over to show that nothing he
    // tried made a commit.
    const int base = commits();

    // --- bob sees them held by anna and cannot write them ----------------
    startAs("bob");
    const QString bobDir = shared + "bob/";
    show({"Application", "Menus"});
    EXPECT_EQ(header(), "Checked by another user : anna");
    EXPECT_FALSE(enabled(Command::check_out));
    EXPECT_FALSE(enabled(Command::salva));
    EXPECT_FALSE(enabled(Command::check_in));
    EXPECT_TRUE(dm().t_menu->isReadOnly());
    ASSERT_TRUE(dm().t_menu->locate({"id"}, {"m_orders"}));
    EXPECT_ANY_THROW({
        dm().t_menu->edit();
        dm().t_menu->setValue("label", "bob was here");
        dm().t_menu->post();
    });
    // Whichever of the three calls threw, the row may be left half edited; cancel brings the table
    // back to rest before the next steps.
    dm().t_menu->cancel();
    // The flag is forced so that the save cannot pass just because there seemed to be nothing to
    // write. The proof comes with the snapshot after bob's session.
    dm().menu_modified = true;
    work().menuAction(Command::salva)->trigger();
    show({"Connectivity", "Tables"});
    EXPECT_EQ(header(), "Checked by another user : anna");
    EXPECT_TRUE(dm().t_tabelle->isReadOnly());
    // The shared rows, not anna's.
    ASSERT_TRUE(dm().t_tabelle->locate({"Nome"}, {"customers"}));
    EXPECT_EQ(dm().t_tabelle->text("Nome_fisico"), "customers");
    openProgram("orders");
    EXPECT_EQ(header(), "Checked by another user : anna");
    EXPECT_TRUE(dm().t_programmi->isReadOnly());
    EXPECT_FALSE(enabled(Command::check_out));
    // "Copy view" on the program anna holds is refused by its tables.
    const int views = dm().t_task->recordCount();
    ASSERT_TRUE(dm().t_task->locate({"nome"}, {"orders"}));
    prompts.clear();
    work().run(Command::view_copia);
    EXPECT_EQ(dm().t_task->recordCount(), views);
    EXPECT_FALSE(dm().program_modified);
    EXPECT_EQ(prompts.texts(),
              QStringList{"Table t_task is read-only: The program is not checked out: check it out to change it."});
    // A save of the program anna holds writes nothing, even with the
    // program marked modified.
    dm().program_modified = true;
    work().run(Command::salva_prg);
    work().menuAction(Command::check_in)->trigger();
    press(Qt::Key_F11);
    startAs("anna");   // bob's session ends
    // The names are joined into one string so that a failure lists the files that bob wrote.
    EXPECT_EQ(changed(afterA, snapshot()).join(' ').toStdString(), "") << "bob wrote";
    EXPECT_EQ(commits(), base);

    // --- anna checks in: one commit each, her copies gone ----------------
    struct CheckIn {
        const char *what;
        // Brings the object to the front, since the header and F12 act on what is shown.
        std::function<void()> showIt;
        // The files the check-in moves to the shared side. Not all need to differ from the shared
        // ones, so the commit may hold fewer.
        QStringList files;
    } checkIns[] = {
        {"orders", [&] { openProgram("orders"); }, {"orders.prg", "orders.prf"}},
        {"views", [&] { ASSERT_TRUE(nav().carica_singolo_prg("_q7viewmodels")); }, {"_q7viewmodels.prg", "view_repository.inc"}},
        {"tables", [&] { show({"Connectivity", "Tables"}); }, {tablesScript}},
        {"menus", [&] { show({"Application", "Menus"}); }, {menuScript}},
    };
    for (const CheckIn &c : checkIns) {
        c.showIt();
        ASSERT_EQ(header(), "Checked by me") << c.what;
        const int before = commits();
        prompts.clear();
        press(Qt::Key_F12);
        EXPECT_EQ(prompts.texts(), QStringList{"Confirm object check-in?"}) << c.what;
        EXPECT_EQ(header(), "Unchecked") << c.what;
        EXPECT_EQ(commits(), before + 1) << c.what;
        // The commit holds the files her edit changed.
        QStringList expected;
        // Git commits only content that differs. If anna's orders.prf equals the original, for
        // instance, just prgs/orders.prg is expected.
        for (const QString &f : c.files)
            if (afterA.value("prgs/anna/" + f) != original.value("prgs/" + f))
                expected << "prgs/" + f;
        // With no file expected, the edit would never have reached a script and the comparison
        // below would prove nothing.
        EXPECT_FALSE(expected.isEmpty()) << c.what;
        expected.sort();
        QStringList got = lastCommitFiles();
        got.sort();
        EXPECT_EQ(got, expected) << c.what;
        for (const QString &f : c.files) {
            EXPECT_FALSE(QFileInfo::exists(annaDir + f)) << f.toStdString();
            // Her copy is already deleted, so the shared file is compared with its bytes in
            // afterA.
            EXPECT_EQ(readFile(shared + f), afterA.value("prgs/anna/" + f)) << f.toStdString();
        }
    }
    // The author's name and address come from the login and the mail domain, not from the decoy in
    // the environment.
    EXPECT_EQ(git({"log", "-1", "--format=%an <%ae>%n%B"}).trimmed(), "anna <anna@example.org>\nanna checks in");
    const Files afterCheckIn = snapshot();
    expectLint(changed(afterA, afterCheckIn));
    // Untracked files are left out, so only a tracked file that differs from the last commit would
    // show here.
    EXPECT_EQ(git({"status", "--porcelain", "--untracked-files=no"}).trimmed().toStdString(), "") << "uncommitted shared files";

    // --- bob checks out and sees anna's edits ----------------------------
    startAs("bob");
    show({"Application", "Menus"});
    EXPECT_EQ(header(), "Unchecked");
    press(Qt::Key_F11);
    ASSERT_EQ(header(), "Checked by me");
    ASSERT_TRUE(dm().t_menu->locate({"id"}, {"m_orders"}));
    EXPECT_EQ(dm().t_menu->text("label"), kLabel);
    show({"Connectivity", "Tables"});
    press(Qt::Key_F11);
    ASSERT_TRUE(dm().t_tabelle->locate({"Nome"}, {"customers"}));
    EXPECT_EQ(dm().t_tabelle->text("Nome_fisico"), "anna_customers");
    openProgram("orders");
    press(Qt::Key_F11);
    ASSERT_EQ(header(), "Checked by me");
    EXPECT_EQ(dm().t_programmi->text("note").toStdString(), kNote.toStdString());

    // Un-check discards bob's saved edit and reads the shared rows again.
    show({"Application", "Menus"});
    editRow(dm().t_menu, {"id"}, {"m_orders"}, "label", "bob was here");
    dm().menu_modified = true;
    work().menuAction(Command::salva)->trigger();
    // Makes sure the edit was on disk in bob's folder; otherwise the missing file after the
    // un-check would say nothing.
    EXPECT_TRUE(readFile(bobDir + menuScript).contains("bob was here"));
    prompts.clear();
    work().menuAction(Command::un_check)->trigger();
    EXPECT_EQ(prompts.texts(), QStringList{"Confirm object un-check?"});
    EXPECT_FALSE(QFileInfo::exists(bobDir + menuScript));
    EXPECT_EQ(header(), "Unchecked");
    ASSERT_TRUE(dm().t_menu->locate({"id"}, {"m_orders"}));
    EXPECT_EQ(dm().t_menu->text("label"), kLabel);
    EXPECT_TRUE(dm().t_menu->isReadOnly());
    EXPECT_EQ(readFile(shared + menuScript), afterCheckIn.value("prgs/" + menuScript));

    // An edit not yet saved goes too: the shared rows come back, nothing is
    // written and nothing is asked but the un-check.
    show({"Connectivity", "Tables"});
    ASSERT_EQ(header(), "Checked by me");
    // Taken before the edit, so the comparison below covers the edit and the un-check together.
    const Files beforeUncheck = snapshot();
    editRow(dm().t_tabelle, {"Nome"}, {"customers"}, "Nome_fisico", "bob_customers");
    dm().tables_modified = true;
    prompts.clear();
    work().menuAction(Command::un_check)->trigger();
    EXPECT_EQ(prompts.texts(), QStringList{"Confirm object un-check?"});
    EXPECT_EQ(header(), "Unchecked");
    EXPECT_FALSE(dm().tables_modified);
    ASSERT_TRUE(dm().t_tabelle->locate({"Nome"}, {"customers"}));
    EXPECT_EQ(dm().t_tabelle->text("Nome_fisico"), "anna_customers");
    // The one difference allowed is a file of bob's that is gone, his checked-out copy; a changed
    // or new file fails.
    for (const QString &f : changed(beforeUncheck, snapshot()))
        EXPECT_TRUE(f.startsWith("prgs/bob/") && !QFileInfo::exists(home + f)) << f.toStdString();

    // --- a check-in with the designer open saves the designer first -------
    openProgram("orders");
    ASSERT_EQ(header(), "Checked by me");
    design::Tf_areaform *designer = nullptr;
    // The helper fills the pointer. Its own ASSERT would not stop this test, so the wrapper does,
    // before a null designer is used.
    ASSERT_NO_FATAL_FAILURE(designFromFormsPage(designer));
    design::FormDesign *form = designer->document()->form("orders_main");
    ASSERT_TRUE(form);
    design::ControlNode *control = nullptr;
    // Takes the first control that is not the stage, the form's own surface.
    for (design::ControlNode *n : form->allControls())
        if (n != form->stage() && !control)
            control = n;
    ASSERT_TRUE(control);
    // Name and position are copied now because the check-in closes the designer, and the node is
    // not touched after that.
    const QString controlName = control->name;
    const int left = control->left + 16;
    form->setGeometry(control, left, control->top, control->width, control->height);
    const int before = commits();
    prompts.clear();
    // The move exists only in the open designer at this point. Finding it in the shared program
    // afterwards shows that the designer was saved before the check-in.
    press(Qt::Key_F12);
    EXPECT_TRUE(errors().isEmpty()) << prompts.texts().join('|').toStdString();
    EXPECT_FALSE(designer->isOpen());
    EXPECT_EQ(header(), "Unchecked");
    EXPECT_EQ(commits(), before + 1);
    EXPECT_FALSE(QFileInfo::exists(bobDir + "orders.prf"));
    expectLint({"prgs/orders.prg", "prgs/orders.prf"});
    // Read back from the shared side: the control moved and anna's note kept.
    openProgram("orders");
    EXPECT_EQ(dm().t_programmi->text("note").toStdString(), kNote.toStdString());
    ASSERT_TRUE(dm().t_controlliform->locate({"nomeform", "nomecontrollo"}, {"orders_main", controlName}))
        << controlName.toStdString();
    EXPECT_EQ(dm().t_controlliform->asInt("left"), left);
}
