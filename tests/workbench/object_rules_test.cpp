// New, copy and delete of programs, views and actions over the repository
// and the project folders, without the main window: the fixture program
// orders in a temporary project, the name boxes answered by a scripted
// prompter, the scripts written checked by the real php -l.
#include "repository/program_save_support.h"
#include "support/php_lint.h"

#include "designer/action_factory.h"
#include "platform/prompter.h"
#include "repository/load_save/program_io.h"
#include "repository/tables/repository_setup.h"
#include "workbench/object_rules.h"

#include <QDirIterator>

#include <map>
#include <optional>

using namespace kv;
using namespace kvtest;

namespace {

// Member order matters here: loader is built from *dm and the two folder paths, and scope from
// answers, so each is declared after what it uses and is destroyed before it.
struct ObjectsProject {
    ShopFolders folders;
    std::unique_ptr<Tdm_form> dm = makeRepository();
    ProgramLoader loader{*dm, folders.shared, folders.priv};
    ScriptedPrompter answers;
    PrompterScope scope{answers};

    // orders (and the other names) in the shared folder, orders loaded.
    explicit ObjectsProject(bool loadOrders = true)
    {
        // The orders files are written in both cases. A test built with false therefore starts
        // with orders on disk but with no program imported.
        putOrdersProgram(folders.shared);
        if (loadOrders) {
            loader.prg_importExecute(L1("orders"));
            // Import alone is not enough for the editing tests. After the same call with false,
            // the tests below expect copyView, deleteView and copyAction to throw TableError.
            dm->attiva_disattiva_prg(true);
        }
    }
    // Queues one answer, so call it before the function that opens the name box. No value is
    // queued as a null QString, the cancelled box, while a typed L1("") is an empty text.
    void type(const std::optional<QString> &text) { answers.textAnswers.push_back(text ? *text : QString()); }
    QStringList errors() const
    {
        // The log also holds the titles of the name boxes, which tests read with log.front().
        // Filtering by kind lets an empty list mean that nothing was refused.
        QStringList l;
        for (const auto &e : answers.log)
            if (e.kind == L1("error"))
                l << e.text;
        return l;
    }
    // Moves the current row of t_task to the view, although the method is const, because asInt
    // reads from the row that locate found. EXPECT is used since the ASSERT macros cannot return
    // from a function with a result.
    int viewId(const QString &name) const
    {
        EXPECT_TRUE(dm->t_task->locate({L1("prg"), L1("nome")}, {L1("orders"), name})) << name.toStdString();
        return dm->t_task->asInt(L1("id"));
    }
};

// Every file under folder with its bytes.
std::map<QString, QByteArray> snapshot(const QString &folder)
{
    std::map<QString, QByteArray> m;
    // Hidden files and subfolders are included so that a stray dot file or something left below
    // __source__ also makes two snapshots differ.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        // The key is the path with the folder prefix cut off, so the program file is found as
        // "orders.prg" whatever the temporary folder is called.
        m[p.mid(folder.size())] = fileBytes(p);
    }
    return m;
}


// The rows of a view part, without the view id, in the table's order.
std::vector<QVariantList> viewRows(const Table &t, int idtask)
{
    std::vector<QVariantList> out;
    const int c = t.col(L1("idtask"));
    for (int r : t.allRowsInOrder()) {
        QVariantList v = t.storedValues(r);
        if (v[c].toInt() != idtask)
            continue;
        // The view id is the one value in which a copy must differ from its source. With it
        // removed, the rows of both can be compared with ==.
        v.removeAt(c);
        out.push_back(v);
    }
    return out;
}

// Gives the operations of one action as comparable rows. The action name is left out of cols, so a
// copied action gives the same rows as its source. Positions count from 0: operazione is at 1 and
// q7ref at 6, which the test of the default actions relies on.
std::vector<QVariantList> operationRows(const Table &t, const QString &action)
{
    static const QStringList cols = {L1("id"), L1("operazione"), L1("callparam"), L1("exp1"), L1("exp2"),
                                     L1("exp3"), L1("q7ref"), L1("deferred"), L1("tipologia"), L1("service")};
    std::vector<QVariantList> out;
    for (int r : t.allRowsInOrder()) {
        if (t.rowValue(r, t.col(L1("azione"))).toString() != action)
            continue;
        QVariantList v;
        for (const QString &c : cols)
            v << t.rowValue(r, t.col(c));
        out.push_back(v);
    }
    return out;
}

// Each comparison adds 1 or 0 to the count. It is case sensitive, unlike the name checks of the
// functions under test.
int countRows(const Table &t, const QString &column, const QString &value)
{
    int n = 0;
    for (int r : t.allRowsInOrder())
        n += t.rowValue(r, t.col(column)).toString() == value;
    return n;
}

} // namespace

// --- programs ----------------------------------------------------------------

TEST(NewProgram, NamesAndExistingFiles)
{
    // A case with made filled expects success, one with error filled expects a refusal, and one
    // with both empty expects that nothing happens and nothing is reported.
    struct Case {
        const char *label;
        std::optional<QString> typed;
        const char *sharedFile;    // put in the shared folder first
        const char *privateFile;   // put in the private folder first
        QString made;
        QString error;
    };
    // A name counts as taken when it differs only in case, as with SALES_2024 against
    // Sales_2024.prg, or when a single .prf in the private folder has it. The blank in "sales
    // 2024" becomes an underscore before the files are made.
    const Case cases[] = {
        {"blank made _", QString(L1("sales 2024")), nullptr, nullptr, L1("sales_2024"), QString()},
        {"shared other case", QString(L1("SALES_2024")), "Sales_2024.prg", nullptr, QString(), L1("File already exists")},
        {"private only", QString(L1("sales_2024")), nullptr, "sales_2024.prf", QString(), L1("File already exists")},
        {"cancel", std::nullopt, nullptr, nullptr, QString(), QString()},
        {"empty", QString(L1("")), nullptr, nullptr, QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ObjectsProject p(false);
        if (c.sharedFile)
            putFile(p.folders.shared + L1(c.sharedFile), "<?php ?>");
        if (c.privateFile)
            putFile(p.folders.priv + L1(c.privateFile), "<?php ?>");
        // Taken after the existing file is planted, so a refusal has to leave that file and the
        // orders files unchanged byte for byte.
        const auto before = snapshot(p.folders.shared);
        p.type(c.typed);
        // No program has been imported and none is marked modified here, so the last argument, the
        // save callback, can be nullptr.
        const QString made = newProgram(*p.dm, p.loader, L1("sales/"), nullptr);
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(p.errors(), c.error.isEmpty() ? QStringList() : QStringList{c.error});
        if (c.made.isEmpty()) {
            EXPECT_EQ(snapshot(p.folders.shared), before);
            continue;
        }
        ASSERT_EQ(p.answers.log.front().text, L1("New program: Program name"));
        EXPECT_EQ(p.answers.lastPreset, L1("Newprogram"));
        // Success means four files: .prg and .prf in both the shared and the private folder.
        // phpLintFile gives an empty string when php finds no error.
        for (const QString &dir : {p.folders.shared, p.folders.priv})
            for (const char *ext : {".prg", ".prf"}) {
                const QString path = dir + made + L1(ext);
                ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
                EXPECT_EQ(phpLintFile(path), QString()) << path.toStdString();
            }
        // The new program is left as the current one: its row in t_programmi carries the folder
        // passed in, and its tables can be written at once.
        EXPECT_EQ(p.dm->t_programmi->text(L1("folder")), L1("sales/"));
        EXPECT_FALSE(p.dm->t_task->isReadOnly());
        EXPECT_EQ(p.loader.loadedProgram(), made);
    }
}

TEST(NewProgram, AModifiedLoadedProgramIsSavedBeforeTheTablesAreEmptied)
{
    ObjectsProject p;
    // Marks orders as having unsaved changes, which is what makes newProgram call the save
    // callback in this test.
    p.dm->program_modified = true;
    QString heldWhenSaved;
    p.type(L1("fresh"));
    // The callback notes which program the loader holds at the moment of the save. It must still
    // be orders, since a save after the tables were emptied would lose the changes. The flag is
    // cleared by hand because nothing is really written here.
    const QString made = newProgram(*p.dm, p.loader, QString(), [&] {
        heldWhenSaved = p.loader.loadedProgram();
        p.dm->program_modified = false;
    });
    EXPECT_EQ(made, L1("fresh"));
    EXPECT_EQ(heldWhenSaved, L1("orders"));
    EXPECT_TRUE(p.dm->t_task->isEmpty());
}

TEST(NewProgram, FolderPathOfTheSelectedFolders)
{
    // Each folder name gets a slash after it, so {sales, east} gives "sales/east/". No selection
    // gives an empty path and not a lone slash, which lets the result be put straight before a
    // program name.
    EXPECT_EQ(programFolderPath({}), QString());
    EXPECT_EQ(programFolderPath({L1("sales")}), L1("sales/"));
    EXPECT_EQ(programFolderPath({L1("sales"), L1("east")}), L1("sales/east/"));
}

TEST(CopyProgram, WritesTheLoadedProgramUnderTheNewName)
{
    ObjectsProject p;
    // The state before the copy, used further down to show that the source files keep their exact
    // bytes.
    const auto orders = snapshot(p.folders.shared);
    p.type(L1("orders copy"));
    EXPECT_EQ(copyProgram(*p.dm, p.loader), L1("orders_copy"));
    EXPECT_EQ(p.answers.log.front().text, L1("New Program name: Name"));
    EXPECT_EQ(p.answers.lastPreset, L1(""));
    for (const QString &dir : {p.folders.shared, p.folders.priv})
        for (const char *ext : {".prg", ".prf"}) {
            const QString path = dir + L1("orders_copy") + L1(ext);
            ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
            EXPECT_EQ(phpLintFile(path), QString());
        }
    for (const char *f : {"orders.prg", "orders.prf"})
        EXPECT_EQ(fileBytes(p.folders.shared + L1(f)), orders.at(L1(f)));
    // Copying does not switch programs: orders stays loaded, and only the files of orders_copy are
    // new.
    EXPECT_EQ(p.loader.loadedProgram(), L1("orders"));
}

TEST(CopyProgram, ANameThatExistsOrNoNameWritesNothing)
{
    // The result is an empty name in all these cases, so refused tells the two kinds apart: a name
    // already taken reports an error, while a cancelled or empty box ends silently.
    struct Case { const char *label; std::optional<QString> typed; const char *privateFile; bool refused; };
    const Case cases[] = {
        {"same name", QString(L1("orders")), nullptr, true},
        {"other case", QString(L1("ORDERS")), nullptr, true},
        {"private only", QString(L1("mine")), "MINE.prg", true},
        {"cancel", std::nullopt, nullptr, false},
        {"empty", QString(L1("")), nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ObjectsProject p;
        if (c.privateFile)
            putFile(p.folders.priv + L1(c.privateFile), "<?php ?>");
        const auto before = snapshot(p.folders.shared);
        p.type(c.typed);
        EXPECT_EQ(copyProgram(*p.dm, p.loader), QString());
        EXPECT_EQ(snapshot(p.folders.shared), before);
        EXPECT_EQ(p.errors(), c.refused ? QStringList{L1("File already exists")} : QStringList());
    }
}

// "ord" is chosen because it is the beginning of "orders". A deletion that matched by prefix would
// take the files of orders too, so both programs are put on both sides and the second must
// survive.
TEST(DeleteProgram, RemovesOnlyThatProgramsFilesOnBothSides)
{
    ObjectsProject p(false);
    for (const QString &dir : {p.folders.shared, p.folders.priv}) {
        putOrdersProgram(dir, L1("ord"));
        putOrdersProgram(dir, L1("orders"));
        putFile(dir + L1("__source__/ord/view.cds"), "x");
        putFile(dir + L1("__source__/ord/save.pending"), "x");
        putFile(dir + L1("__source__/orders/view.cds"), "x");
    }
    const QStringList deleted = deleteProgramFiles(p.folders.shared, p.folders.priv, L1("ord"));
    // Three entries on each of the two sides: ord.prg, ord.prf and the folder __source__/ord. The
    // folder counts once, although two files were put in it.
    EXPECT_EQ(deleted.size(), 6);
    for (const QString &dir : {p.folders.shared, p.folders.priv}) {
        EXPECT_FALSE(QFileInfo::exists(dir + L1("ord.prg")));
        EXPECT_FALSE(QFileInfo::exists(dir + L1("ord.prf")));
        EXPECT_FALSE(QFileInfo::exists(dir + L1("__source__/ord")));
        EXPECT_TRUE(QFileInfo::exists(dir + L1("orders.prg")));
        EXPECT_TRUE(QFileInfo::exists(dir + L1("orders.prf")));
        EXPECT_TRUE(QFileInfo::exists(dir + L1("__source__/orders/view.cds")));
    }
}

TEST(DeleteProgram, AnEmptyOrUnsafeNameDeletesNothing)
{
    ObjectsProject p(false);
    // These are files that plain joining of paths would reach: an empty name plus the extension
    // gives ".prg", and "__source__/" plus an empty name gives the folder that holds the sources
    // of all programs.
    putFile(p.folders.shared + L1(".prg"), "<?php ?>");
    putFile(p.folders.shared + L1("__source__/orders/view.cds"), "x");
    putFile(p.folders.priv + L1("__source__/x/view.cds"), "x");
    const auto shared = snapshot(p.folders.shared);
    // Besides the empty name, the list has names that point at a folder itself or its parent,
    // contain a slash, or begin with a dot. Each must throw before the first file is removed, so
    // the snapshot is compared after every name.
    for (const char *name : {"", ".", "..", "../prgs", "a/b", ".hidden"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(deleteProgramFiles(p.folders.shared, p.folders.priv, L1(name)), Error);
        EXPECT_EQ(snapshot(p.folders.shared), shared);
    }
}

// --- views ---------------------------------------------------------------------

TEST(NewView, NormalisedNameFlagsAndDuplicates)
{
    ObjectsProject p;
    // One view is made and three attempts fail, so the count at the end must be exactly one
    // higher.
    const int before = p.dm->t_task->recordCount();
    p.type(L1("sales 2024"));
    const ViewMade made = newView(*p.dm);
    EXPECT_EQ(made.name, L1("sales_2024"));
    EXPECT_EQ(p.answers.log.front().text, L1("New view name: Name"));
    EXPECT_EQ(p.answers.lastPreset, L1(""));
    EXPECT_EQ(p.dm->t_task->text(L1("nome")), L1("sales_2024"));
    // newView leaves t_task on the new row, so the caller can go on filling its fields without
    // locating it.
    EXPECT_EQ(p.dm->t_task->asInt(L1("id")), made.id);
    for (const char *flag : {"autoaggregate", "prepared_read", "prepared_write"})
        EXPECT_FALSE(p.dm->t_task->asBool(L1(flag))) << flag;

    // Both names are taken in another case. "Sales 2024" is first normalised to Sales_2024 and
    // then found equal to sales_2024, and the message shows the normalised name with the capitals
    // as typed.
    for (const char *dup : {"ORD", "Sales 2024"}) {
        p.type(L1(dup));
        EXPECT_EQ(newView(*p.dm).name, QString());
    }
    EXPECT_EQ(p.errors(), (QStringList{L1("View ORD already exists!"), L1("View Sales_2024 already exists!")}));
    p.type(std::nullopt);
    EXPECT_EQ(newView(*p.dm).name, QString());
    EXPECT_EQ(p.dm->t_task->recordCount(), before + 1);
}

TEST(CopyView, EveryPartOfTheViewUnderOneFreshId)
{
    ObjectsProject p;
    const int source = p.viewId(L1("ord"));
    // The four tables whose rows belong to a view through idtask. A copy has to take the rows of
    // all of them and give them the new id.
    const std::vector<Table *> parts = {p.dm->t_usa_file, p.dm->t_select, p.dm->t_union, p.dm->t_aggreg};
    std::vector<std::vector<QVariantList>> expected;
    int rows = 0;
    for (Table *t : parts) {
        expected.push_back(viewRows(*t, source));
        rows += int(expected.back().size());
    }
    // Without any source rows the comparisons below would hold for a copy that did nothing.
    ASSERT_GT(rows, 0);
    // The largest id in use. A copy whose id is not above it could share rows with an existing
    // view, since the parts are tied to views by id alone.
    int highest = 0;
    for (int r : p.dm->t_task->allRowsInOrder())
        highest = std::max(highest, p.dm->t_task->rowValue(r, p.dm->t_task->col(L1("id"))).toInt());

    p.type(L1("ord copy"));
    const ViewMade made = copyView(*p.dm, source);
    ASSERT_EQ(made.name, L1("ord_copy"));
    EXPECT_GT(made.id, highest);
    EXPECT_EQ(p.dm->last_view_id, made.id);
    // The bulk flag has to be down again after the copy, while program_modified has to be up so
    // that the new view counts as an unsaved change.
    EXPECT_FALSE(p.dm->bulk_loading);
    EXPECT_TRUE(p.dm->program_modified);
    EXPECT_EQ(p.dm->t_task->text(L1("nome")), L1("ord_copy"));
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_EQ(viewRows(*parts[i], made.id), expected[i]) << parts[i]->name().toStdString();
    // The source is checked as well, since a copy that moved rows to the new id would pass the
    // loop above and leave the source empty.
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_EQ(viewRows(*parts[i], source), expected[i]) << parts[i]->name().toStdString();

    // Written and read back, the copy still equals the source row for row.
    p.loader.prg_exportExecute();
    EXPECT_EQ(phpLintFile(p.folders.priv + L1("orders.prf")), QString());
    p.loader.prg_importExecute(L1("orders"));
    // Both ids are looked up again by name, because the tables were filled anew by the import and
    // the earlier ids need not hold.
    const int copy = p.viewId(L1("ord_copy"));
    const int again = p.viewId(L1("ord"));
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_EQ(viewRows(*parts[i], copy), viewRows(*parts[i], again)) << parts[i]->name().toStdString();
}

TEST(CopyView, ARefusedOrUnheldCopyWritesNothing)
{
    ObjectsProject p;
    const int source = p.viewId(L1("ord"));
    // Counts the rows of the view table and its four parts, so that a copy that stopped halfway
    // would show up in at least one number.
    auto counts = [&] {
        QList<int> n;
        for (Table *t : {p.dm->t_task, p.dm->t_usa_file, p.dm->t_select, p.dm->t_union, p.dm->t_aggreg})
            n << t->totalRowCount();
        return n;
    };
    const QList<int> before = counts();
    // The view lines exists, so LINES is refused by name with a message. The unheld program
    // further down is a different failure and throws instead.
    p.type(L1("LINES"));
    EXPECT_EQ(copyView(*p.dm, source).name, QString());
    EXPECT_EQ(p.errors(), QStringList{L1("View LINES already exists!")});
    p.dm->attiva_disattiva_prg(false);
    p.type(L1("other"));
    EXPECT_THROW(copyView(*p.dm, source), TableError);
    // copyViewAs gets the name as an argument and needs no queued answer. It is tried separately
    // because it can be called without going through copyView.
    EXPECT_THROW(copyViewAs(*p.dm, source, L1("other")), TableError);
    EXPECT_EQ(counts(), before);
}

TEST(DeleteView, TakesItsTablesFieldsJoinsAndAggregations)
{
    ObjectsProject p;
    const int id = p.viewId(L1("ord"));
    p.dm->attiva_disattiva_prg(false);
    EXPECT_THROW(deleteView(*p.dm, id), TableError);
    // After the failed deletion the view must still be found. The check comes before the program
    // is held again, so it sees the state the exception left.
    EXPECT_TRUE(locateView(*p.dm, id));
    p.dm->attiva_disattiva_prg(true);
    ASSERT_TRUE(deleteView(*p.dm, id));
    EXPECT_FALSE(locateView(*p.dm, id));
    for (Table *t : {p.dm->t_usa_file, p.dm->t_select, p.dm->t_union, p.dm->t_aggreg})
        EXPECT_TRUE(viewRows(*t, id).empty()) << t->name().toStdString();
}

// --- actions -----------------------------------------------------------------------

TEST(NewAction, NameRestoredRowsAndDuplicates)
{
    ObjectsProject p;
    // Puts t_azioni on oops, so that the checks below can tell whether newAction brought the
    // current row back.
    ASSERT_TRUE(p.dm->t_azioni->locate({L1("prg"), L1("azione")}, {L1("orders"), L1("oops")}));
    p.type(L1("fresh one"));
    EXPECT_EQ(newAction(*p.dm, false), L1("fresh_one"));
    EXPECT_EQ(p.answers.log.front().text, L1("New action: Action name"));
    EXPECT_EQ(p.answers.lastPreset, L1(""));
    EXPECT_EQ(p.dm->t_azioni->text(L1("azione")), L1("oops"));
    // The lookup ignores case and returns the name as stored, so FRESH_ONE gives fresh_one.
    EXPECT_EQ(findAction(*p.dm, L1("FRESH_ONE")), L1("fresh_one"));

    p.type(L1("shown"));
    // With true the new action becomes the current row, whereas the call with false above returned
    // to oops.
    EXPECT_EQ(newAction(*p.dm, true), L1("shown"));
    EXPECT_EQ(p.dm->t_azioni->text(L1("azione")), L1("shown"));

    p.type(L1("START"));
    EXPECT_EQ(newAction(*p.dm, false), QString());
    EXPECT_EQ(p.errors(), QStringList{L1("Action START already exists!")});
    p.type(L1(""));
    EXPECT_EQ(newAction(*p.dm, false), QString());
}

TEST(CopyAction, CopiesTheOperationsOfTheGivenAction)
{
    for (bool actionsSelected : {false, true}) {
        SCOPED_TRACE(actionsSelected);
        ObjectsProject p;
        QString source;
        // Takes the last of the three actions that has operations, since copying an action without
        // any would prove nothing.
        for (const char *a : {"start", "after", "oops"})
            if (!operationRows(*p.dm->t_operazioni, L1(a)).empty())
                source = L1(a);
        ASSERT_FALSE(source.isEmpty());
        const auto expected = operationRows(*p.dm->t_operazioni, source);
        p.type(L1("copied"));
        EXPECT_EQ(copyAction(*p.dm, source, actionsSelected), L1("copied"));
        EXPECT_EQ(operationRows(*p.dm->t_operazioni, L1("copied")), expected);
        // t_ope_x_copia holds the rows being copied, and after the call it contains just those of
        // the source action, not a mixture with other rows.
        EXPECT_EQ(p.dm->t_ope_x_copia->totalRowCount(), int(expected.size()));
        EXPECT_FALSE(p.dm->bulk_loading);
        EXPECT_FALSE(p.dm->t_operazioni->controlsDisabled());
    }
}

TEST(CopyAction, FlagsComeBackAfterARefusalAndAnUnheldProgramGetsNothing)
{
    ObjectsProject p;
    const int ops = p.dm->t_operazioni->totalRowCount();
    p.type(L1("Start"));
    // A refused name leaves copyAction early, and this path too must lower the bulk flag and
    // enable the controls of t_operazioni again. If they stayed set, later edits would run in the
    // wrong mode.
    EXPECT_EQ(copyAction(*p.dm, L1("start"), false), QString());
    EXPECT_FALSE(p.dm->bulk_loading);
    EXPECT_FALSE(p.dm->t_operazioni->controlsDisabled());

    p.dm->attiva_disattiva_prg(false);
    p.type(L1("copied"));
    EXPECT_THROW(copyAction(*p.dm, L1("start"), false), TableError);
    EXPECT_THROW(copyOperations(*p.dm, L1("start"), L1("after")), TableError);
    EXPECT_FALSE(p.dm->bulk_loading);
    EXPECT_FALSE(p.dm->t_operazioni->controlsDisabled());
    EXPECT_EQ(p.dm->t_operazioni->totalRowCount(), ops);
    // The exception must come before the action row is written, otherwise an action without
    // operations would remain.
    EXPECT_TRUE(findAction(*p.dm, L1("copied")).isEmpty());
}

TEST(CatchAction, MadeOnceAndKeptWhenUnticked)
{
    ObjectsProject p;
    insertAction(*p.dm, L1("save"));
    const CatchChange first = setCatchAction(*p.dm, L1("save"), true);
    // The name is the action name plus "_catch_". The link is kept in the field fine of the
    // action, which stays the current row.
    EXPECT_EQ(first.catchName, L1("save_catch_"));
    EXPECT_TRUE(first.created);
    EXPECT_EQ(p.dm->t_azioni->text(L1("azione")), L1("save"));
    EXPECT_EQ(p.dm->t_azioni->text(L1("fine")), L1("save_catch_"));

    setCatchAction(*p.dm, L1("save"), false);
    EXPECT_EQ(p.dm->t_azioni->text(L1("fine")), QString());
    // Unticking only empties the link. The catch action stays with whatever operations it has, so
    // ticking again finds it instead of making a second one.
    EXPECT_EQ(findAction(*p.dm, L1("save_catch_")), L1("save_catch_"));

    const CatchChange again = setCatchAction(*p.dm, L1("save"), true);
    EXPECT_FALSE(again.created);
    EXPECT_EQ(p.dm->t_azioni->text(L1("fine")), L1("save_catch_"));
    EXPECT_EQ(countRows(*p.dm->t_azioni, L1("azione"), L1("save_catch_")), 1);

    p.dm->attiva_disattiva_prg(false);
    EXPECT_THROW(setCatchAction(*p.dm, L1("oops"), true), TableError);
    // The throw must precede the creation of the catch action, or it would stay behind with no
    // action pointing to it.
    EXPECT_TRUE(findAction(*p.dm, L1("oops_catch_")).isEmpty());
}

TEST(DeleteAction, TakesItsOperationsUnlessNotHeld)
{
    ObjectsProject p;
    QString source;
    for (const char *a : {"start", "after", "oops"})
        if (!operationRows(*p.dm->t_operazioni, L1(a)).empty())
            source = L1(a);
    p.dm->attiva_disattiva_prg(false);
    EXPECT_THROW(deleteAction(*p.dm, source), TableError);
    EXPECT_FALSE(findAction(*p.dm, source).isEmpty());
    p.dm->attiva_disattiva_prg(true);
    EXPECT_TRUE(deleteAction(*p.dm, source));
    EXPECT_TRUE(findAction(*p.dm, source).isEmpty());
    EXPECT_TRUE(operationRows(*p.dm->t_operazioni, source).empty());
    // An unknown name is an ordinary false and not an exception, which is kept for a program that
    // is not held.
    EXPECT_FALSE(deleteAction(*p.dm, L1("nothing")));
}

TEST(DesignerActions, DefaultActionsOfAView)
{
    ObjectsProject p;
    // Made beforehand, so the call below must pass over orders_post: it is absent from the
    // returned names and later still has no operation.
    insertAction(*p.dm, L1("orders_post"));
    const QStringList made = crea_azioni_default_view(*p.dm, L1("orders"), QString(), true, true, true, true);
    EXPECT_EQ(made, (QStringList{L1("orders_insert"), L1("orders_delete"), L1("orders_undo")}));
    const std::map<QString, QString> refs = {
        {L1("orders_insert"), L1("::Prepare insert")}, {L1("orders_delete"), L1("::Delete row")},
        {L1("orders_undo"), L1("::Undo")}};
    for (const auto &[action, ref] : refs) {
        const auto ops = operationRows(*p.dm->t_operazioni, action);
        ASSERT_EQ(ops.size(), 1u) << action.toStdString();
        EXPECT_EQ(ops[0][1].toString(), L1("Recordset"));
        // The reference is the character 0x7F, the view name, "::" and the item, so the insert
        // action gets orders::Prepare insert after that character.
        EXPECT_EQ(ops[0][6].toString(), QString(QChar(0x7F)) + L1("orders") + ref);
    }
    EXPECT_TRUE(operationRows(*p.dm->t_operazioni, L1("orders_post")).empty());
    // orders_insert exists from the first call, so asking for it again makes nothing and returns
    // an empty list.
    EXPECT_TRUE(crea_azioni_default_view(*p.dm, L1("orders"), QString(), true, false, false, false).isEmpty());
    // A typed name: the default action under that name, with its operation;
    // made once.
    EXPECT_EQ(crea_azioni_default_view(*p.dm, L1("orders"), L1("add_order"), true, false, false, false),
              QStringList{L1("add_order")});
    const auto typed = operationRows(*p.dm->t_operazioni, L1("add_order"));
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0][6].toString(), QString(QChar(0x7F)) + L1("orders::Prepare insert"));
    EXPECT_TRUE(crea_azioni_default_view(*p.dm, L1("orders"), L1("add_order"), true, false, false, false).isEmpty());

    // This function takes the name as an argument, so no answer is queued for it.
    nuova_azione_prg(*p.dm, L1("button1"));
    EXPECT_EQ(findAction(*p.dm, L1("button1")), L1("button1"));
}
