// Team development with the outside programs: real git in a temporary
// repository rooted at the application's folder or at prgs/ (own HOME, no
// system configuration), the CVS scripts as stand-ins that log each
// argument on its own line and exit with the code of a control file, and
// the comment box answered for real.
#include "team_fixture.h"

#include "workbench/cvs_info_dialog.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>

#include <optional>

using namespace kv;
using namespace kvtest;

namespace {

// Environment variables set for a test and put back after it.
class EnvScope {
public:
    // Only the first set of a name records its earlier value, so setting a variable twice in a
    // test still puts back what was there before the test.
    void set(const char *name, const QByteArray &value)
    {
        // The nullopt entry means the variable was not set at all. It is kept apart from an empty
        // value, so that restore unsets the variable instead of leaving it empty.
        if (!saved.contains(name))
            saved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        qputenv(name, value);
    }
    void restore(const char *name)
    {
        // A name that was never set here, or was already restored, is left as it is.
        if (!saved.contains(name))
            return;
        // Taking the entry out means the destructor will not restore the name a second time, and a
        // later set records the value afresh.
        const std::optional<QByteArray> v = saved.take(name);
        if (v)
            qputenv(name, *v);
        else
            qunsetenv(name);
    }
    ~EnvScope()
    {
        // keys() returns a list of its own, so restore can take entries out of the map while this
        // loop runs.
        for (const QByteArray &name : saved.keys())
            restore(name.constData());
    }

private:
    // The keys are QByteArray so that names compare by their text and not by the address of the
    // string passed in.
    QMap<QByteArray, std::optional<QByteArray>> saved;
};

// A test opens the project itself, through openWithGit for git mode or through openNav and
// writeCvsStandIns for the scripts. The environment is put back when env is destroyed with the
// test object, also after a failed assertion.
class TeamOutsideTest : public TeamFixture {
protected:
    EnvScope env;
    QString repo;      // the git repository's root
    // Read each time a comment is asked for, so a test can change it between two check-ins.
    QString comment = QStringLiteral("a comment");
    int asked = 0;
    QString cvsLog, cvsControl;

    void SetUp() override
    {
        TeamFixture::SetUp();
        const QString gitHome = root.path() + "/git home";
        QDir().mkpath(gitHome);
        // An empty home folder keeps the settings of whoever runs the tests, such as hooks or
        // commit signing, out of these commits.
        env.set("HOME", QFile::encodeName(gitHome));
        env.set("GIT_CONFIG_NOSYSTEM", "1");
        // With no configuration to take an identity from, git gets the committer from the
        // environment.
        env.set("GIT_COMMITTER_NAME", "Lead");
        env.set("GIT_COMMITTER_EMAIL", "lead@example.org");
        // Differs from the developer on purpose: a commit whose author is "dev" can only have got
        // that from the --author option, which wins over these variables.
        env.set("GIT_AUTHOR_NAME", "Nobody");
        env.set("GIT_AUTHOR_EMAIL", "nobody@example.org");
    }

    // Runs git in the repository and returns its standard output. Without code, an exit code other
    // than 0 fails the test and shows git's message; a caller that passes code judges the exit
    // itself.
    QString git(const QStringList &args, int *code = nullptr, QString *errors = nullptr)
    {
        QProcess p;
        p.setWorkingDirectory(repo);
        p.start("git", args);
        // Covers a git that cannot be started as well as one that runs longer than 30 seconds.
        EXPECT_TRUE(p.waitForFinished(30000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        if (errors)
            *errors = err;
        if (code)
            *code = p.exitCode();
        else
            EXPECT_EQ(p.exitCode(), 0) << args.join(' ').toStdString() << ": " << err.toStdString();
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }
    int commits() { return git({"rev-list", "--count", "HEAD"}).trimmed().toInt(); }
    // The empty format drops the commit header, which leaves just the paths. They are relative to
    // the repository's root and in path order, so a .prf comes before the .prg of the same name.
    QStringList lastCommitFiles() { return git({"show", "--name-only", "--format=", "HEAD"}).trimmed().split('\n'); }
    // What stands before a shared file's name in a commit's paths: "prgs/cycle.prg" with the
    // repository at the application's folder, "cycle.prg" with it at prgs/.
    QString prefix() const { return repo == home ? "prgs/" : ""; }

    // The CVS stand-ins beside the executable.
    void writeCvsStandIns()
    {
        // Both paths must be set before the script's text is built, since they are written into
        // it.
        cvsLog = root.path() + "/cvs.log";
        cvsControl = root.path() + "/cvs.exit";
        writeFile(cvsControl, "0\n");
        // One run logs "== " and the script's name, then its arguments. Only a check-in has a
        // fourth argument, the comment file, whose content is logged too while it still exists.
        // The exit code is read at each run, so a test can make the scripts fail without writing
        // them again.
        const QByteArray body = "#!/bin/sh\n"
                                "printf '%s\\n' \"== $(basename \"$0\")\" >> '" + cvsLog.toUtf8() + "'\n"
                                "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + cvsLog.toUtf8() + "'; done\n"
                                "if [ -n \"$4\" ]; then cat \"$4\" >> '" + cvsLog.toUtf8() + "'; fi\n"
                                "exit \"$(cat '" + cvsControl.toUtf8() + "')\"\n";
        writeFile(exeDir + "check-out.bat", body);
        writeFile(exeDir + "check-in.bat", body);
    }
    QStringList cvsLines()
    {
        QStringList lines = QString::fromUtf8(readFile(cvsLog)).split('\n');
        // The split leaves an empty piece after the last newline.
        lines.removeAll(QString());
        // Each call returns just the runs since the call before it; the scripts make the log again
        // when they append to it.
        QFile::remove(cvsLog);
        return lines;
    }

    // The project in git mode: the repository made at the application's
    // folder or at prgs/ with everything committed, under a folder whose
    // name has a blank.
    void openWithGit(bool atPrgs, const QByteArray &extraIni = QByteArray())
    {
        // The repository has to be there before the project is opened, because the open looks for
        // it. It is made in the callback, where home and shared are already set and the project's
        // files are copied.
        openNav("git=1\r\ngit_mail_domain=example.org\r\n" + extraIni, [&] {
            repo = atPrgs ? shared : home;
            git({"init", "-q"});
            git({"add", "-A"});
            git({"commit", "-q", "-m", "initial"});
        }, root.path() + "/with blank");
        // The open finds a repository at the application's folder only; one
        // at prgs/ is used alike once git mode is on.
        if (atPrgs)
            state().git_mode = true;
        ASSERT_TRUE(state().git_mode);
        answerComments();
    }
    // Takes the place of the comment box and answers as if OK was pressed, counting the calls. A
    // test that wants the real box must not call it.
    void answerComments()
    {
        team().askComment = [this](bool, QString &c) {
            ++asked;
            c = comment;
            return true;
        };
    }
    // The committed copies of files made stale, so that a check-in of the
    // object has something to commit.
    void staleInGit(const QStringList &files)
    {
        for (const QString &f : files) {
            writeFile(shared + f, "stale\r\n");
            // The full path works with the repository at either root, and "--" ends the options.
            git({"add", "--", shared + f});
        }
        // Adds a commit of its own, which a test has to allow for when it counts. The commit
        // fails, and the test with it, if the files already held these bytes.
        git({"commit", "-q", "-m", "stale"});
    }
};

// The parameter is openWithGit's atPrgs: true puts the repository at prgs/, false at the
// application's folder.
class TeamGitRoots : public TeamOutsideTest, public ::testing::WithParamInterface<bool> {};

} // namespace

TEST_P(TeamGitRoots, EachCheckInIsOneCommitOfTheObjectsOwnFiles)
{
    openWithGit(GetParam());
    // Taken before staleInGit, so the count below is base + 2: the stale commit and the check-in.
    // The later steps take it after the stale commit and expect one more.
    int base = commits();

    zoomOn(programNode("cycle"));
    // No check-out comes first: the project as copied already has this program in the developer's
    // private folder.
    ASSERT_EQ(header(), "Checked by me");
    staleInGit({"cycle.prg", "cycle.prf"});
    comment = "fix the totals";
    prompts.clear();
    press(Qt::Key_F12);
    // The comment is answered by askComment, so the confirmation is the one prompt left in the
    // log.
    EXPECT_EQ(prompts.texts(), QStringList{"Confirm object check-in?"});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(state().checkin_comment, "fix the totals");
    EXPECT_EQ(commits(), base + 2);
    // The address is the login name at the domain from git_mail_domain, and the message is the
    // comment alone.
    EXPECT_EQ(git({"log", "-1", "--format=%an <%ae>%n%B"}).trimmed(), "dev <dev@example.org>\nfix the totals");
    EXPECT_EQ(lastCommitFiles(), QStringList({prefix() + "cycle.prf", prefix() + "cycle.prg"}));
    EXPECT_FALSE(QFileInfo::exists(priv + "cycle.prg"));
    EXPECT_FALSE(QFileInfo::exists(state().temp_dir + "kvcvsdev.tmp"));

    show({"Connectivity", "Tables"});
    press(Qt::Key_F11);
    ASSERT_EQ(header(), "Checked by me");
    const QString tables = filesOf(SaveUnit::Tables).value(0);
    staleInGit({tables});
    base = commits();
    press(Qt::Key_F12);
    EXPECT_EQ(commits(), base + 1);
    EXPECT_EQ(lastCommitFiles(), QStringList{prefix() + tables});
    EXPECT_TRUE(errors().isEmpty()) << errors().join('|').toStdString();

    // The view models: the declaration and the views file, not the
    // placeholder that marks a side as one to load.
    ASSERT_TRUE(nav().carica_singolo_prg("_q7viewmodels"));
    press(Qt::Key_F11);
    ASSERT_EQ(header(), "Checked by me");
    EXPECT_TRUE(QFileInfo::exists(priv + "view_repository.inc"));
    // The placeholder is among the working copies, though it must stay out of the commit. The
    // check-in deletes it from the private folder with the others.
    EXPECT_TRUE(QFileInfo::exists(priv + "_q7viewmodels.prf"));
    staleInGit({"_q7viewmodels.prg", "view_repository.inc"});
    base = commits();
    press(Qt::Key_F12);
    EXPECT_EQ(commits(), base + 1);
    EXPECT_EQ(lastCommitFiles(), QStringList({prefix() + "_q7viewmodels.prg", prefix() + "view_repository.inc"}));
    EXPECT_FALSE(QFileInfo::exists(priv + "_q7viewmodels.prf"));
    EXPECT_EQ(header(), "Unchecked");

    // An object checked in unchanged goes through without a commit.
    show({"Connectivity", "Tables"});
    press(Qt::Key_F11);
    // The shared files still equal the last commit here, so git has nothing to commit. That must
    // not count as a failure: the working copies go and the object is released.
    base = commits();
    prompts.clear();
    press(Qt::Key_F12);
    EXPECT_EQ(commits(), base);
    EXPECT_TRUE(errors().isEmpty()) << errors().join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(priv + tables));
    EXPECT_EQ(header(), "Unchecked");
}

INSTANTIATE_TEST_SUITE_P(Roots, TeamGitRoots, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             // Gives the two runs readable names instead of numbers.
                             return i.param ? std::string("AtPrgs") : std::string("AtApplication");
                         });

TEST_F(TeamOutsideTest, AFailingGitKeepsTheWorkingCopiesAndSaysWhy)
{
    openWithGit(false);
    zoomOn(programNode("cycle"));
    // Without a difference to commit, git would not get as far as refusing the commit.
    staleInGit({"cycle.prg", "cycle.prf"});
    const int base = commits();
    const QString hook = home + ".git/hooks/pre-commit";
    writeFile(hook, "#!/bin/sh\necho 'the hook says no'\nexit 1\n");
    // Git passes over a hook that is not executable.
    QFile::setPermissions(hook, QFile::permissions(hook) | QFileDevice::ExeOwner);
    // Set by hand to show that a failed check-in does not clear it.
    dm().program_modified = true;
    prompts.clear();
    press(Qt::Key_F12);
    QStringList e = errors();
    // Two messages: first what git itself printed, then the command that was run and the file that
    // stays checked out.
    ASSERT_EQ(e.size(), 2) << prompts.texts().join('|').toStdString();
    EXPECT_TRUE(e[0].contains("the hook says no")) << e[0].toStdString();
    EXPECT_TRUE(e[1].startsWith("Error from Git integration.\nBAT:\ngit -C ")) << e[1].toStdString();
    // The argument with blanks is shown in quotes, and the files are named relative to the folder
    // given with -C.
    EXPECT_TRUE(e[1].endsWith(" commit -F " + state().temp_dir + "kvcvsdev.tmp \"--author=dev <dev@example.org>\" -- cycle.prg cycle.prf\nCan't check-in cycle.prg."))
        << e[1].toStdString();
    EXPECT_EQ(commits(), base);
    EXPECT_TRUE(QFileInfo::exists(priv + "cycle.prg"));
    // The shared file was "stale" before the key was pressed. The copy into the shared folder
    // comes before the commit and stays when the commit fails.
    EXPECT_EQ(readFile(shared + "cycle.prg"), readFile(priv + "cycle.prg"));
    EXPECT_TRUE(dm().program_modified);
    EXPECT_EQ(header(), "Checked by me");
    // The comment file is removed after a failure too.
    EXPECT_FALSE(QFileInfo::exists(state().temp_dir + "kvcvsdev.tmp"));

    // git missing from PATH: the reason the start failed.
    QFile::remove(hook);
    const QString empty = root.path() + "/empty path";
    QDir().mkpath(empty);
    env.set("PATH", QFile::encodeName(empty));
    prompts.clear();
    press(Qt::Key_F12);
    // Must come before the next call of commits(), which needs to find git itself.
    env.restore("PATH");
    e = errors();
    ASSERT_EQ(e.size(), 2) << prompts.texts().join('|').toStdString();
    EXPECT_TRUE(e[0].contains("cannot be started")) << e[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(priv + "cycle.prg"));
    EXPECT_EQ(commits(), base);
}

TEST_F(TeamOutsideTest, CvsScriptsGetEachArgumentAsOneEntryInElementOrder)
{
    openNav("cvs_versioning=1\r\n");
    writeCvsStandIns();
    answerComments();
    // A script that ran the name as a command could leave its file "x" here, so this folder is
    // looked at below with the others.
    const QString cwd = QDir::currentPath();

    // A failed check-out copies nothing; a name with shell syntax stays one
    // argument and runs nothing.
    show({"Application", "Data models"});
    // Only the name handed to the scripts changes; priv stays the folder found when the project
    // was opened.
    state().developer_name = "$(touch x)";
    writeFile(cvsControl, "1\n");
    const QString models = filesOf(SaveUnit::Models).value(0);
    prompts.clear();
    press(Qt::Key_F11);
    // value() gives an empty string when there are fewer messages, so a missing one fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(errors().value(1), "Error from external CVS.\nCan't check-out element.");
    EXPECT_FALSE(QFileInfo::exists(priv + models));
    // One run only, with the name logged letter by letter as it was given.
    EXPECT_EQ(cvsLines(), QStringList({"== check-out.bat", "$(touch x)", shared, models}));
    for (const QString &dir : {cwd, exeDir, shared, home})
        EXPECT_FALSE(QFileInfo::exists(dir + "/x")) << dir.toStdString();

    // Every element of the tables in order, then the files.
    state().developer_name = "a b";
    writeFile(cvsControl, "0\n");
    show({"Connectivity", "Tables"});
    const QStringList tables = filesOf(SaveUnit::Tables);
    press(Qt::Key_F11);
    QStringList expected;
    // The first seven entries of the list are the elements that get a script run; the entries
    // after them get none.
    for (const QString &element : tables.mid(0, 7))
        expected << "== check-out.bat" << "a b" << shared << element;
    EXPECT_EQ(cvsLines(), expected);
    EXPECT_TRUE(QFileInfo::exists(priv + tables[0]));

    // Check-in: the comment box's comment in the comment file, each file
    // copied, then its script run.
    state().developer_name = "dev";
    show({"Connectivity", "Tables"});
    ASSERT_EQ(header(), "Checked by me");
    comment = "WS - text";
    press(Qt::Key_F12);
    const QString commentFile = state().temp_dir + "kvcvsdev.tmp";
    expected.clear();
    // This runs after the check-in, so it sees the shared folder with the files already copied
    // there.
    for (const QString &f : tables)
        if (QFileInfo::exists(shared + f))
            expected << "== check-in.bat" << "dev" << shared << f << commentFile << "WS - text\r";
    // Each file adds six entries, so this proves that at least one file was found and the
    // comparison below is not between two empty lists.
    EXPECT_GE(expected.size(), 6);
    EXPECT_EQ(cvsLines(), expected);
    EXPECT_FALSE(QFileInfo::exists(priv + tables[0]));

    // A program: its two scripts as elements, then its files and its cache.
    ASSERT_TRUE(nav().carica_singolo_prg("plain"));
    ASSERT_EQ(header(), "Unchecked");
    // Read before the check-out, so that the cache is known to come from loading the program and
    // not from the copying.
    const bool sharedCache = QFileInfo::exists(shared + "__source__/plain/program.md5");
    press(Qt::Key_F11);
    EXPECT_EQ(cvsLines(), QStringList({"== check-out.bat", "dev", shared, "plain.prg", "== check-out.bat", "dev",
                                       shared, "plain.prf"}));
    EXPECT_EQ(readFile(priv + "plain.prf"), readFile(shared + "plain.prf"));
    // Loading it from the shared side made the shared cache.
    ASSERT_TRUE(sharedCache);
    EXPECT_EQ(readFile(priv + "__source__/plain/program.md5"), readFile(shared + "__source__/plain/program.md5"));
    EXPECT_EQ(header(), "Checked by me");
    EXPECT_FALSE(dm().t_task->isReadOnly());

    // A failed check-in keeps the working copies.
    show({"Application", "Menus"});
    press(Qt::Key_F11);
    const QString menus = filesOf(SaveUnit::Menus).value(0);
    ASSERT_TRUE(QFileInfo::exists(priv + menus));
    writeFile(cvsControl, "1\n");
    dm().menu_modified = true;
    prompts.clear();
    press(Qt::Key_F12);
    // The message names the element whose script failed.
    EXPECT_TRUE(errors().contains("Error from external CVS.\nCan't check-in element.\n" + menus))
        << prompts.texts().join('|').toStdString();
    EXPECT_TRUE(QFileInfo::exists(priv + menus));
    EXPECT_TRUE(dm().menu_modified);
    EXPECT_EQ(header(), "Checked by me");
}

TEST_F(TeamOutsideTest, WithCvsAndGitAProgramIsStillOneCommit)
{
    // Both ways are on at once: the scripts run per file, while git commits the whole object.
    openWithGit(false, "cvs_versioning=1\r\n");
    writeCvsStandIns();
    zoomOn(programNode("cycle"));
    staleInGit({"cycle.prg", "cycle.prf"});
    const int base = commits();
    press(Qt::Key_F12);
    // Two script runs, one for each file, and still a single commit that holds both.
    EXPECT_EQ(commits(), base + 1);
    EXPECT_EQ(lastCommitFiles(), QStringList({"prgs/cycle.prf", "prgs/cycle.prg"}));
    QStringList scripts;
    for (const QString &line : cvsLines())
        if (line.startsWith("== "))
            scripts << line;
    EXPECT_EQ(scripts, QStringList({"== check-in.bat", "== check-in.bat"}));
}

TEST_F(TeamOutsideTest, CommentBoxRoundTrip)
{
    openNav("cvs_versioning=1\r\n");
    writeCvsStandIns();
    show({"Application", "Menus"});
    press(Qt::Key_F11);
    ASSERT_EQ(header(), "Checked by me");
    bool worksheetShown = false;
    // Set up before F12 is pressed, since the key press does not return while the modal box is
    // open.
    ModalAnswerer answer([&](QWidget *w) {
        auto *box = qobject_cast<Tf_CVSInfo *>(w);
        ASSERT_TRUE(box);
        worksheetShown = box->cvs_worksheet()->isVisible();
        saveShot(box, "cvs_info.png");
        // Five letters in one word are too short; "a b c" below has five characters too, but
        // passes as three words.
        QTest::keyClicks(box->cvs_comment(), "short");
        box->cvs_worksheet()->setText("WS-1");
        QTest::mouseClick(box->okButton(), Qt::LeftButton);
        // Refused: the box stays up.
        EXPECT_TRUE(box->isVisible());
        box->cvs_comment()->setPlainText("a b c");
        QTest::mouseClick(box->okButton(), Qt::LeftButton);
    });
    prompts.clear();
    press(Qt::Key_F12);
    // The refusal left the same box open instead of bringing up a second one.
    EXPECT_EQ(answer.answered, 1);
    EXPECT_TRUE(worksheetShown);
    EXPECT_EQ(prompts.texts(), QStringList({"Confirm object check-in?", "Comment is too short.\r\nPlease write something more..!"}));
    EXPECT_EQ(state().checkin_comment, "WS-1 - a b c");
    EXPECT_EQ(header(), "Unchecked");

    // Git mode: no worksheet, a taller memo; Cancel ends the check-in
    // before anything is written.
    press(Qt::Key_F11);
    // There is no repository here. The box only needs the mode, and Cancel ends the check-in
    // before git would be used.
    state().git_mode = true;
    dm().menu_modified = true;
    int memoHeight = 0;
    ModalAnswerer cancel([&](QWidget *w) {
        auto *box = qobject_cast<Tf_CVSInfo *>(w);
        ASSERT_TRUE(box);
        // Either the field or its label being visible would count as showing the worksheet.
        worksheetShown = box->cvs_worksheet()->isVisible() || box->worksheetLabel()->isVisible();
        memoHeight = box->cvs_comment()->height();
        // The comment accepted in the first check-in is not carried over into the new box.
        EXPECT_TRUE(box->cvs_comment()->toPlainText().isEmpty());
        saveShot(box, "cvs_info_git.png");
        QTest::mouseClick(box->okButton(), Qt::LeftButton);   // empty: refused
        QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
    });
    prompts.clear();
    press(Qt::Key_F12);
    EXPECT_EQ(cancel.answered, 1);
    EXPECT_FALSE(worksheetShown);
    EXPECT_EQ(memoHeight, 180);
    // The second text comes from OK on an empty memo; Cancel adds no message of its own.
    EXPECT_EQ(prompts.texts(), QStringList({"Confirm object check-in?", "Please provide a commit message!"}));
    EXPECT_TRUE(dm().menu_modified);
    EXPECT_TRUE(QFileInfo::exists(priv + filesOf(SaveUnit::Menus).value(0)));
}
