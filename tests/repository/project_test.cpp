// The project life cycle without its window: names and folders, the steps of
// an open with the local storage, the program list, close, and the
// round-trip tool run on a whole project.
#include "app_scripts_support.h"

#include "platform/prompter.h"
#include "repository/app/project.h"
#include "repository/tables/repository_setup.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

using namespace kv;
using namespace kvtest;

namespace {

// project_small with the program of program_full shared, the one of
// program_forms checked out by developer "dev", under <tmp>/small/.
struct OpenableProject {
    // The project tree and the local storage sit in two separate temporary folders, so a test can
    // list the storage folder and see only what an open put there.
    QTemporaryDir tmp;
    QTemporaryDir temp;   // local storage
    // All three paths end in a slash, so the tests append bare file names to them. With developer
    // "dev", priv is the folder an open takes as the private one.
    QString home, shared, priv;

    // With withPrograms false no program is added to those that project_small brings along, which
    // lets a test start from a project without orders and ordini.
    explicit OpenableProject(bool withPrograms = true)
    {
        home = tmp.path() + QStringLiteral("/small/");
        copyFolder(fixturePath(L1("project_small")), home);
        QFile::remove(home + L1("make_fixture.py"));
        shared = home + L1("prgs/");
        priv = shared + L1("dev/");
        if (withPrograms) {
            for (const char *ext : {".prg", ".prf"}) {
                putFile(shared + L1("orders") + L1(ext), fileBytes(fixturePath(L1("program_full/orders") + L1(ext))));
                // The two programs get different places on purpose: orders exists only in the
                // shared folder and ordini only in the developer's, so a test can tell from the
                // name which folder was used.
                putFile(priv + L1("ordini") + L1(ext), fileBytes(fixturePath(L1("program_forms/ordini") + L1(ext))));
            }
        }
    }
    QString mainScript() const { return home + L1("htdocs/small.php"); }
};

// Lists the files below root as paths relative to it, so that a written tree can be compared with
// a fixed list and its entries looked up under another root. Folders without files do not show up.
QStringList relativeFiles(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    // The directory iterator promises no order, so the list is sorted. The sort goes by character
    // code, which puts "_q7viewmodels.prg" before "menu_repository.inc".
    out.sort();
    return out;
}

} // namespace

TEST(ProjectPaths, DerivedFromTheMainScriptAndTheDeveloper)
{
    struct Case {
        const char *file, *developer, *project;
    };
    // The home folder is the parent of the folder that holds the script, and the project name ends
    // at the first dot: shop.old.php gives "shop", not "shop.old". A script without an extension
    // works too. The derivation does not need the paths to exist.
    const Case cases[] = {
        {"/apps/shop/htdocs/shop.php", "dev1", "shop"},
        {"/apps/shop/htdocs/shop.old.php", "dev1", "shop"},
        {"/apps/shop/htdocs/shop", "anna", "shop"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const ProjectPaths p = deriveProjectPaths(L1(c.file), L1(c.developer));
        EXPECT_EQ(p.projectName, L1(c.project));
        EXPECT_EQ(p.homeDir, L1("/apps/shop/"));
        EXPECT_EQ(p.sharedDir, L1("/apps/shop/prgs/"));
        EXPECT_EQ(p.privateDir, L1("/apps/shop/prgs/") + L1(c.developer) + L1("/"));
        EXPECT_EQ(p.mainScript, L1(c.file));
        EXPECT_EQ(p.developerName, L1(c.developer));
    }
    QTemporaryDir tmp;
    // Nothing exists below tmp yet, so the developer's name goes into the private folder exactly
    // as given. The folders made further down change that answer for the same input.
    const ProjectPaths p = deriveProjectPaths(tmp.path() + L1("/shop/htdocs/shop.old.php"), L1("dev"));
    EXPECT_EQ(p.homeDir, tmp.path() + L1("/shop/"));
    EXPECT_EQ(p.privateDir, tmp.path() + L1("/shop/prgs/dev/"));
    // A developer folder spelt in another letter case is the developer's
    // own; with two such folders the name is taken as given.
    ASSERT_TRUE(QDir().mkpath(tmp.path() + L1("/shop/prgs/Dev")));
    EXPECT_EQ(deriveProjectPaths(tmp.path() + L1("/shop/htdocs/shop.php"), L1("dev")).privateDir,
              tmp.path() + L1("/shop/prgs/Dev/"));
    // The ambiguous case needs a file system that tells Dev from DEV. The expected result is then
    // prgs/dev/, a folder that is neither of the two.
    ASSERT_TRUE(QDir().mkpath(tmp.path() + L1("/shop/prgs/DEV")));
    EXPECT_EQ(deriveProjectPaths(tmp.path() + L1("/shop/htdocs/shop.php"), L1("dev")).privateDir,
              tmp.path() + L1("/shop/prgs/dev/"));

    // Names that would leave their folder.
    for (const char *dev : {"", "..", "a/b", "../x", "a\\b"})
        EXPECT_THROW(deriveProjectPaths(L1("/apps/shop/htdocs/shop.php"), L1(dev)), FileError) << dev;
    // The text before the first dot is empty here, and a project without a name is refused with
    // the same error type as a bad developer name.
    EXPECT_THROW(deriveProjectPaths(L1("/apps/shop/htdocs/.php"), L1("dev")), FileError);
    EXPECT_EQ(projectNameOf(L1("C/x/a.b.c")), L1("a"));
}

// Follows one successful open from the reported steps through the loaded tables to the working
// files, then shows that a further open leaves all of it as it is.
TEST(Project, OpenRunsTheStepsAndFillsTheRepository)
{
    OpenableProject op;
    auto dm = makeRepository();
    Project project(*dm);
    project.tempDir = op.temp.path();
    QStringList steps;
    // The callback holds a reference to steps, so the list can be cleared later and show whether
    // the second open reports anything.
    project.onProgress = [&](const QString &s) { steps << s; };

    ASSERT_TRUE(project.open(op.mainScript(), L1("dev")));
    // Compares the whole list, so a step that is added, dropped, renamed or moved fails here. The
    // local storage comes before the steps that read the project.
    EXPECT_EQ(steps, QStringList({L1("Starting up"), L1("Creating local storage"), L1("Project properties"),
                                  L1("Project variables"), L1("Project tables"), L1("Project programs")}));
    EXPECT_TRUE(project.isOpen());
    EXPECT_FALSE(project.exitRequested());
    EXPECT_EQ(project.paths().projectName, L1("small"));
    EXPECT_EQ(project.paths().homeDir, op.home);
    EXPECT_EQ(project.paths().privateDir, op.priv);

    // The application was read.
    ASSERT_EQ(dm->t_applicazione->totalRowCount(), 1);
    // Looks up the row whose default_menu is "main" and takes its startprg, which proves that
    // values arrived in the right columns and not just that a row exists.
    EXPECT_EQ(dm->t_applicazione->lookup({L1("default_menu")}, {L1("main")}, L1("startprg")).toString(),
              L1("start_prg"));
    EXPECT_EQ(dm->t_servers->totalRowCount(), 2);
    EXPECT_EQ(dm->t_tabelle->totalRowCount(), 10);
    EXPECT_GT(dm->t_menu->totalRowCount(), 0);
    EXPECT_GT(dm->t_modelli->totalRowCount(), 0);
    EXPECT_GT(dm->t_variabili_app->totalRowCount(), 0);
    // Filling the tables must not count as an edit by the developer, and the loading state must be
    // over once open returns.
    EXPECT_FALSE(dm->application_modified);
    EXPECT_FALSE(dm->bulk_loading);

    // Local storage: a working file per table, the lookup lists filled.
    const QString storage = ensureTrailingSlash(op.temp.path());
    EXPECT_EQ(project.storageDir(), storage);
    int files = 0;
    for (const Table *t : dm->tables()) {
        const QString f = dm->storageFileName(t->name(), storage, L1("small"), L1("dev"));
        // An empty file name marks a table that has no working file. Such tables are skipped, so
        // the count below covers only the stored ones and changes when a stored table is added or
        // removed.
        if (f.isEmpty())
            continue;
        ++files;
        EXPECT_TRUE(QFileInfo(f).isFile()) << f.toStdString();
    }
    EXPECT_EQ(files, 38);
    // The project and developer names lead the file name, so opens of different projects or
    // developers can share one storage folder without meeting in the same file.
    EXPECT_TRUE(QFileInfo(storage + L1("small_dev_application.cds")).isFile());
    EXPECT_TRUE(QFileInfo(storage + L1("small_dev_tmp_callparams.cds")).isFile());
    EXPECT_EQ(dm->tab_ope->totalRowCount(), 14);
    EXPECT_EQ(dm->tab_tipi_file->totalRowCount(), 3);

    // A second open while one is open does nothing.
    steps.clear();
    // Another developer is passed so that a wrongly accepted open would show: the result is false,
    // no step is reported and the paths still name "dev".
    EXPECT_FALSE(project.open(op.mainScript(), L1("other")));
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(project.paths().developerName, L1("dev"));
}

// Checks what the scan takes in and leaves out, and the two different orders: the project's own
// list and the program table.
TEST(Project, ProgramListHoldsEveryProgramOnce)
{
    OpenableProject op;
    // ordini is also in the shared folder: listed once, from the working copy.
    for (const char *ext : {".prg", ".prf"})
        putFile(op.shared + L1("ordini") + L1(ext), fileBytes(fixturePath(L1("program_forms/ordini") + L1(ext))));
    putFile(op.shared + L1("notes.txt"), "not a program");
    // The scan does not go down into subfolders, so this script must not appear although it has
    // the right extension. notes.txt fails on the extension instead.
    putFile(op.priv + L1("sub/deep.prg"), "<?php\r\n?>\r\n");
    auto dm = makeRepository();
    Project project(*dm);
    project.tempDir = op.temp.path();
    ASSERT_TRUE(project.open(op.mainScript(), L1("dev")));

    // The developer's programs come first, then the shared ones, each group by name. That is why
    // ordini stands before _q7viewmodels here.
    EXPECT_EQ(project.programNames(), QStringList({L1("ordini"), L1("_q7viewmodels"), L1("orders")}));
    const auto &list = project.programList();
    // Stops the test on a wrong size, because the lines below index the list directly.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0].isPrivate);
    EXPECT_EQ(list[0].type, L1("Interface"));
    EXPECT_EQ(list[2].type, L1("Batch"));
    EXPECT_EQ(list[2].folder, L1("sales/orders"));
    EXPECT_EQ(list[2].module, L1("sales"));
    EXPECT_EQ(list[1].folder, L1("_tools/")) << "the folder line may stand in a comment";
    EXPECT_TRUE(QDateTime::fromString(list[0].modified, L1("yyyy-MM-dd HH:mm:ss")).isValid());

    // The table of the program list, in its order (by name).
    ASSERT_EQ(dm->elenco_prg->totalRowCount(), 3);
    QStringList names;
    for (int r : dm->elenco_prg->allRowsInOrder())
        names << dm->elenco_prg->rowValue(r, dm->elenco_prg->col(L1("nome"))).toString();
    // The table mixes private and shared programs in one order by name, so ordini moves from first
    // place to last: "orders" sorts before "ordini" because e comes before i.
    EXPECT_EQ(names, QStringList({L1("_q7viewmodels"), L1("orders"), L1("ordini")}));
    EXPECT_EQ(dm->elenco_prg->lookup({L1("nome")}, {L1("orders")}, L1("tipo")).toString(), L1("Batch"));
    EXPECT_EQ(dm->elenco_prg->lookup({L1("nome")}, {L1("orders")}, L1("folder")).toString(), L1("sales/orders"));
}

// Shows where the loader takes a program from: the developer's folder, the shared folder, or the
// cache of the shared one.
TEST(Project, ProgramsLoadThroughTheProjectFolders)
{
    OpenableProject op;
    auto dm = makeRepository();
    Project project(*dm);
    project.tempDir = op.temp.path();
    ASSERT_TRUE(project.open(op.mainScript(), L1("dev")));
    EXPECT_EQ(project.programs().prg_importExecute(L1("ordini")).source, ProgramSource::UserScript);
    EXPECT_EQ(project.programs().prg_importExecute(L1("orders")).source, ProgramSource::GlobalScript);
    // The same call as before gives another source, because the first load of orders left a cache
    // behind. The order of these two calls matters.
    EXPECT_EQ(project.programs().prg_importExecute(L1("orders")).source, ProgramSource::GlobalCache);
    EXPECT_GT(dm->t_task->totalRowCount(), 0);
}

// An open of a project without the view-models program writes one to the shared folder, early
// enough for the same open to list it.
TEST(Project, OpenCreatesTheViewModelsBootstrapWhenMissing)
{
    OpenableProject op(false);
    QFile::remove(op.shared + L1("_q7viewmodels.prg"));
    QFile::remove(op.shared + L1("_q7viewmodels.prf"));
    auto dm = makeRepository();
    Project project(*dm);
    project.tempDir = op.temp.path();
    ASSERT_TRUE(project.open(op.mainScript(), L1("dev")));
    EXPECT_TRUE(QFileInfo(op.shared + L1("_q7viewmodels.prg")).isFile());
    EXPECT_EQ(project.programNames(), QStringList({L1("_q7viewmodels")}));
    // The source is the script and not a cache, so this also proves that the generated file can be
    // read by the loader.
    EXPECT_EQ(project.programs().prg_importExecute(L1("_q7viewmodels")).source, ProgramSource::GlobalScript);
}

// Closes with a program loaded and marked as changed, then opens again with the same objects.
TEST(Project, CloseEmptiesTheRepositoryAndAllowsAnotherOpen)
{
    OpenableProject op;
    auto dm = makeRepository();
    Project project(*dm);
    project.tempDir = op.temp.path();
    ASSERT_TRUE(project.open(op.mainScript(), L1("dev")));
    ASSERT_TRUE(project.programs().prg_importExecute(L1("orders")).loaded());
    // Simulates unsaved work. The close must still leave the shared script untouched and must not
    // create a working copy in the developer's folder.
    dm->program_modified = true;

    project.close();
    EXPECT_FALSE(project.isOpen());
    // The list mixes tables of the application with tables of a loaded program, since close has to
    // empty both kinds.
    for (const char *t : {"t_applicazione", "t_servers", "t_databases", "t_tabelle", "t_campi", "t_menu",
                          "t_modelli", "t_variabili_app", "t_programmi", "t_task", "t_select", "t_azioni",
                          "t_operazioni", "t_espressioni", "t_form", "t_controlliform", "t_printdef"})
        EXPECT_EQ(dm->tableRef(L1(t)).totalRowCount(), 0) << t;
    // Nothing was written back.
    EXPECT_EQ(fileBytes(op.shared + L1("orders.prg")), fileBytes(fixturePath(L1("program_full/orders.prg"))));
    EXPECT_FALSE(QFileInfo::exists(op.priv + L1("orders.prg")));

    ASSERT_TRUE(project.open(op.mainScript(), L1("dev")));
    // Two rows again, not four: the second open starts from empty tables instead of adding to the
    // earlier rows.
    EXPECT_EQ(dm->t_servers->totalRowCount(), 2);
}

// With the main script gone, the first two steps still run and the open throws while reading the
// project properties.
TEST(Project, FailedOpenStopsAtTheStepAndStaysOpenUntilClosed)
{
    OpenableProject op;
    QFile::remove(op.mainScript());
    auto dm = makeRepository();
    Project project(*dm);
    project.tempDir = op.temp.path();
    QStringList steps;
    project.onProgress = [&](const QString &s) { steps << s; };
    EXPECT_THROW(project.open(op.mainScript(), L1("dev")), ScriptError);
    EXPECT_EQ(steps.last(), L1("Project properties"));
    EXPECT_TRUE(project.isOpen());
    // The failed open still counts as open, so a retry returns false instead of throwing again. A
    // caller has to close the project before another attempt.
    EXPECT_FALSE(project.open(op.mainScript(), L1("dev")));
    project.close();
    EXPECT_FALSE(project.isOpen());
}

// The name is checked before the project counts as open, so unlike a failure in a later step this
// one needs no close and leaves the storage folder empty.
TEST(Project, BadDeveloperNameIsRefusedBeforeAnythingIsWritten)
{
    OpenableProject op;
    auto dm = makeRepository();
    Project project(*dm);
    project.tempDir = op.temp.path();
    EXPECT_THROW(project.open(op.mainScript(), L1("../evil")), FileError);
    EXPECT_FALSE(project.isOpen());
    EXPECT_TRUE(QDir(op.temp.path()).entryList(QDir::Files).isEmpty());
}

// --- the round-trip tool -----------------------------------------------------------

namespace {

struct RunResult {
    // Starts at a value that no test accepts as success, so a result that was never filled in
    // cannot pass for a good run.
    int exitCode = -1;
    QString err;
};

// Puts the exit code and the error text, which the tool hands back through a reference, into one
// value that a test can check and print.
RunResult runRoundtrip(const QStringList &args)
{
    RunResult r;
    r.exitCode = runRoundtripTool(args, r.err);
    return r;
}

} // namespace

// Prepares a project with private and shared parts, runs the tool into an empty folder, and
// compares both the set of written files and their bytes with the project.
TEST(RoundtripTool, ProjectWrittenBackByteForByte)
{
    OpenableProject op;
    // A view-models program with views, checked out by the developer.
    {
        // The inner block ends this session before the tool runs, so the tool can only work from
        // what the export left on disk.
        auto dm = makeRepository();
        Project project(*dm);
        project.tempDir = op.temp.path();
        ASSERT_TRUE(project.open(op.mainScript(), L1("dev")));
        ProgramLoader &loader = project.programs();
        ASSERT_TRUE(loader.prg_importExecute(L1("_q7viewmodels")).loaded());
        // The row is added straight to the task table, and its prg value ties it to the
        // view-models program. Without it the program would have no view of this test's making to
        // carry through the round trip.
        RowBuilder b(ProgramTable::Task);
        b.text(programColumn(ProgramTable::Task, "prg"), L1("_q7viewmodels"));
        b.integer(programColumn(ProgramTable::Task, "id"), 1);
        b.text(programColumn(ProgramTable::Task, "nome"), L1("customers"));
        b.integer(programColumn(ProgramTable::Task, "righevis"), 10);
        b.integer(programColumn(ProgramTable::Task, "matchpos"), 0);
        b.integer(programColumn(ProgramTable::Task, "righevisexp"), 0);
        b.boolean(programColumn(ProgramTable::Task, "post_auto"), false);
        b.boolean(programColumn(ProgramTable::Task, "autoaggregate"), true);
        b.boolean(programColumn(ProgramTable::Task, "prepared_read"), false);
        b.boolean(programColumn(ProgramTable::Task, "prepared_write"), false);
        dm->t_task->appendRows({b.take()});
        // The export writes into the developer's folder. The expected list below therefore has the
        // view-models script and view_repository.inc under prgs/dev/.
        loader.prg_exportExecute();
        // The caches of that session are no input of the round trip.
        deleteFolder(op.shared + L1("__source__"));
        deleteFolder(op.priv + L1("__source__"));
    }
    // The developer's working copy of the menus is the one read and written.
    putFile(op.priv + L1("menu_repository.inc"), fileBytes(op.shared + L1("menu_repository.inc")));
    QTemporaryDir out;
    const RunResult r = runRoundtrip({op.mainScript(), L1("dev"), out.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    const QStringList written = relativeFiles(out.path());
    // Each file goes back to the place it was read from. The menus appear only under prgs/dev/
    // because the private copy replaces the shared one, while the other repositories stay in
    // prgs/.
    EXPECT_EQ(written, QStringList({L1("htdocs/small.php"), L1("prgs/db_repository.inc"),
                                    L1("prgs/dev/_q7viewmodels.prg"), L1("prgs/dev/menu_repository.inc"), L1("prgs/dev/ordini.prf"),
                                    L1("prgs/dev/ordini.prg"), L1("prgs/dev/view_repository.inc"),
                                    L1("prgs/file_repository.inc"), L1("prgs/mod_repository.inc"), L1("prgs/orders.prf"),
                                    L1("prgs/orders.prg"), L1("prgs/var_repository.inc"), L1("small.ini")}))
        << written.join(L1(", ")).toStdString();
    // The relative path is the same on both sides, so each written file is compared with its own
    // source.
    for (const QString &f : written)
        EXPECT_EQ(fileBytes(out.path() + L1("/") + f), fileBytes(op.home + f)) << f.toStdString();

    // Named programs only.
    QTemporaryDir out2;
    // Arguments after the output folder name the programs to write. A fresh folder is needed,
    // since the first run already left ordini in the other one.
    const RunResult r2 = runRoundtrip({op.mainScript(), L1("dev"), out2.path(), L1("orders")});
    ASSERT_EQ(r2.exitCode, 0) << r2.err.toStdString();
    EXPECT_TRUE(QFileInfo(out2.path() + L1("/prgs/orders.prf")).isFile());
    EXPECT_FALSE(QFileInfo::exists(out2.path() + L1("/prgs/dev/ordini.prg")));
}

// Runs the tool into four different failures. The blocks share one project, and the second damages
// orders for good, so a case that needs it intact has to come earlier.
TEST(RoundtripTool, FailuresExitNonZeroWithTheErrorText)
{
    OpenableProject op;
    QTemporaryDir out;
    {
        const RunResult r = runRoundtrip({op.mainScript(), L1("dev"), out.path(), L1("nothere")});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.contains(L1("Unknown program nothere"))) << r.err.toStdString();
    }
    {
        QByteArray prf = fileBytes(op.shared + L1("orders.prf"));
        const qsizetype at = prf.indexOf("$task_ord->");
        // Cuts the file just after the start of a quoted value: the quote and two characters after
        // it stay. With the quote at index 120, the file keeps 123 bytes. The fixture must contain
        // the searched text for the cut to fall there.
        prf.truncate(prf.indexOf('"', at) + 3);
        putFile(op.shared + L1("orders.prf"), prf);
        const RunResult r = runRoundtrip({op.mainScript(), L1("dev"), out.path(), L1("orders")});
        EXPECT_NE(r.exitCode, 0);
        // The message has to name the file at fault, not only report that reading failed.
        EXPECT_TRUE(r.err.contains(L1("orders.prf"))) << r.err.toStdString();
    }
    {
        const RunResult r = runRoundtrip({op.home + L1("htdocs/missing.php"), L1("dev"), out.path()});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.contains(L1("missing.php"))) << r.err.toStdString();
    }
    {
        // The output folder is missing from the arguments. This case has a fixed exit code of 2,
        // while the failures above only have to be non-zero.
        const RunResult r = runRoundtrip({op.mainScript(), L1("dev")});
        EXPECT_EQ(r.exitCode, 2);
    }
}
