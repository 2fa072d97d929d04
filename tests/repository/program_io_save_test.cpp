// Program save and load against the disk: every save keeps the version it
// replaces, a save that cannot write leaves the old scripts whole, scripts
// declaring another program than their file name, fixture programs that a
// save writes back byte for byte, caches that give exactly the parsed
// tables, and a repository that stays editable after a failed load.
#include "app_scripts_support.h"

#include "platform/file_util.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "platform/text.h"
#include "repository/load_save/program_io.h"
#include "repository/program/program_script.h"
#include "repository/tables/repository_setup.h"
#include "repository/text/script_text.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

using namespace kv;
using namespace kvtest;

namespace {

struct SaveProject {
    QTemporaryDir tmp;
    QString shared, priv;
    std::unique_ptr<Tdm_form> dm = makeRepository();
    std::unique_ptr<ProgramLoader> loader;

    SaveProject()
    {
        shared = tmp.path() + QStringLiteral("/shop/prgs/");
        priv = shared + QStringLiteral("dev/");
        QDir().mkpath(shared);
        loader = std::make_unique<ProgramLoader>(*dm, shared, priv);
    }
    void addProgram(const QString &folder, const QString &fixtureDir, const QString &name,
                    const QString &asName = QString())
    {
        QDir().mkpath(folder);
        for (const char *ext : {".prg", ".prf"})
            putFile(folder + (asName.isEmpty() ? name : asName) + L1(ext),
                    fileBytes(fixturePath(fixtureDir + "/" + name + L1(ext))));
    }
    ProgramRows rows() const { return programRowsFromRepository(*dm); }
    QStringList backups() const { return QDir(priv + L1("bak")).entryList(QDir::Files, QDir::Name); }
    void changeNotes(const QString &notes)
    {
        Table &prg = *dm->t_programmi;
        prg.first();
        prg.edit();
        prg.setValue(L1("note"), notes);
        prg.post();
    }
};

struct FixtureProgram {
    const char *dir;
    const char *name;
};
// Each row as one text (type and value of each column, a null text counting
// as empty), sorted.
QStringList sortedRowTexts(const Rows &rows)
{
    QStringList out;
    for (const QVariantList &row : rows) {
        QStringList cells;
        for (const QVariant &v : row) {
            const bool emptyText = v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
            cells << (emptyText ? QString() : QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString());
        }
        out << cells.join(QChar(1));
    }
    out.sort();
    return out;
}

const FixtureProgram kFixtures[] = {{"program_full", "orders"}, {"program_forms", "ordini"}};

} // namespace

TEST(ProgramSaveBackups, TwoSavesInOneSecondKeepTwoDistinctBackups)
{
    SaveProject p;
    p.addProgram(p.priv, L1("program_full"), L1("orders"));
    ASSERT_EQ(p.loader->prg_importExecute(L1("orders")).source, ProgramSource::UserScript);
    // The real clock: three saves in quick succession, most within one second.
    QList<QByteArray> versions;
    for (int i = 0; i < 3; ++i) {
        versions << fileBytes(p.priv + L1("orders.prg")) + fileBytes(p.priv + L1("orders.prf"));
        p.changeNotes(L1("Version %1.").arg(i + 2));
        const ProgramSaveResult s = p.loader->prg_exportExecute();
        ASSERT_EQ(s.backups.size(), 2);
    }
    const QStringList names = p.backups();
    ASSERT_EQ(names.size(), 6) << names.join(L1(", ")).toStdString();
    // Each pair holds the version its save replaced, under a name of the form
    // orders_<date> <time>_<ms>[_<n>].
    const QRegularExpression form(L1("^orders_\\d{4}_\\d\\d_\\d\\d \\d\\d_\\d\\d_\\d\\d_\\d{3}(_\\d+)?\\.pr[gf]\\.q7bak$"));
    QList<QByteArray> kept;
    for (int i = 0; i < names.size(); i += 2) {
        EXPECT_TRUE(form.match(names[i]).hasMatch()) << names[i].toStdString();
        const QString base = names[i].chopped(QStringLiteral(".prf.q7bak").size());
        ASSERT_EQ(names[i + 1], base + L1(".prg.q7bak"));
        kept << fileBytes(p.priv + L1("bak/") + base + L1(".prg.q7bak")) + fileBytes(p.priv + L1("bak/") + names[i]);
    }
    std::sort(kept.begin(), kept.end());
    std::sort(versions.begin(), versions.end());
    EXPECT_EQ(kept, versions);

    // A stamp that repeats exactly gets counted names.
    p.loader->clock = [] { return QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 250)); };
    for (int i = 0; i < 3; ++i) {
        p.changeNotes(L1("Fixed clock %1.").arg(i));
        p.loader->prg_exportExecute();
    }
    const QString stamp = L1("orders_2024_05_01 10_00_00_250");
    for (const QString &b : QStringList{stamp, stamp + L1("_2"), stamp + L1("_3")}) {
        EXPECT_TRUE(QFileInfo(p.priv + L1("bak/") + b + L1(".prg.q7bak")).isFile()) << b.toStdString();
        EXPECT_TRUE(QFileInfo(p.priv + L1("bak/") + b + L1(".prf.q7bak")).isFile()) << b.toStdString();
    }
    EXPECT_TRUE(fileBytes(p.priv + L1("bak/") + stamp + L1("_3.prg.q7bak")).contains("Fixed clock 1."));
}

TEST(ProgramSaveBackups, SaveThatCannotWriteLeavesTheOldScriptsWhole)
{
    struct Case {
        const char *name;
        // Blocks one of the save's targets with a folder (a rename onto a
        // folder fails for every user, root too); returns the blocked path.
        std::function<QString(SaveProject &)> block;
    };
    const std::vector<Case> cases = {
        {"private definition script",
         [](SaveProject &p) {
             // The private copy of the declaration is there, a folder stands
             // where its definition script goes.
             QFile::remove(p.priv + L1("orders.prf"));
             QDir().mkpath(p.priv + L1("orders.prf/x"));
             return p.priv + L1("orders.prf");
         }},
        {"shared copy of a new program",
         [](SaveProject &p) {
             QFile::remove(p.shared + L1("orders.prg"));
             QFile::remove(p.shared + L1("orders.prf"));
             QDir().mkpath(p.shared + L1("orders.prf/x"));
             return p.shared + L1("orders.prf");
         }},
        {"backup folder",
         [](SaveProject &p) {
             putFile(p.priv + L1("bak"), "not a folder");
             return p.priv + L1("bak");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SaveProject p;
        p.addProgram(p.shared, L1("program_full"), L1("orders"));
        p.addProgram(p.priv, L1("program_full"), L1("orders"));
        ASSERT_EQ(p.loader->prg_importExecute(L1("orders")).source, ProgramSource::UserScript);
        p.changeNotes(L1("Unsaved."));
        const QString blocked = c.block(p);
        const QDir sharedDir(p.shared);
        const QStringList sharedBefore = sharedDir.entryList(QDir::Files);
        const QByteArray oldPrg = fileBytes(p.priv + L1("orders.prg"));
        const QByteArray oldPrf = fileBytes(p.priv + L1("orders.prf"));
        try {
            p.loader->prg_exportExecute();
            ADD_FAILURE() << "the save reported success";
        } catch (const FileError &e) {
            EXPECT_TRUE(e.message().contains(blocked)) << e.message().toStdString();
        }
        EXPECT_EQ(fileBytes(p.priv + L1("orders.prg")), oldPrg);
        EXPECT_EQ(fileBytes(p.priv + L1("orders.prf")), oldPrf);
        EXPECT_FALSE(oldPrg.contains("Unsaved."));
        EXPECT_EQ(sharedDir.entryList(QDir::Files), sharedBefore) << "nothing half-published";
        // No temporary file is left next to the scripts.
        EXPECT_EQ(QDir(p.priv).entryList(QDir::Files).filter(L1("orders.pr")).size(),
                  QFileInfo(p.priv + L1("orders.prf")).isFile() ? 2 : 1);
        // The tables still hold the unsaved program.
        EXPECT_TRUE(p.rows()[ProgramTable::Programmi].front().contains(QVariant(L1("Unsaved."))));
    }
}

TEST(ProgramLoadDeclaredName, ScriptsOfAnotherProgramLoadUnderTheFileNameWithAWarning)
{
    SaveProject p;
    // The reference: orders loaded, then written as orders2 by a save under that name.
    p.addProgram(p.shared, L1("program_full"), L1("orders"));
    ASSERT_EQ(p.loader->prg_importExecute(L1("orders")).source, ProgramSource::GlobalScript);
    const ProgramRows original = p.rows();
    const ProgramScripts asCopy = p.loader->buildScripts(L1("orders2"));
    ProgramReadOptions o;
    o.program = L1("orders2");
    const ProgramRows expected = parseProgramScripts(scriptTextFromBytes(asCopy.prgBytes()),
                                                     scriptTextFromBytes(asCopy.prfBytes()), o);

    // The same files copied under another name, still declaring "orders".
    p.addProgram(p.shared, L1("program_full"), L1("orders"), L1("orders2"));
    ScriptedPrompter prompter;
    PrompterScope scope(prompter);
    const ProgramLoadResult r = p.loader->prg_importExecute(L1("orders2"));
    ASSERT_EQ(r.source, ProgramSource::GlobalScript);
    ASSERT_EQ(prompter.log.size(), 1u);
    EXPECT_EQ(prompter.log.front().kind, L1("inform"));
    EXPECT_EQ(prompter.lastText(), declaredNameMessage(L1("orders2.prg"), L1("orders"), L1("orders2")));
    EXPECT_EQ(prompter.lastText(), L1("The script \"orders2.prg\" declares program \"orders\"; it is loaded as program \"orders2\""));

    // Not an empty program: every table holds what the original holds, under the file's name.
    const ProgramRows loaded = p.rows();
    for (int t = 0; t < kProgramTableCount; ++t) {
        SCOPED_TRACE(programTableName(ProgramTable(t)).toStdString());
        EXPECT_EQ(loaded.tables[t].size(), original.tables[t].size());
    }
    EXPECT_TRUE(sameRows(loaded, expected));
    EXPECT_EQ(p.loader->loadedProgram(), L1("orders2"));
    ASSERT_FALSE(loaded[ProgramTable::Espressioni].empty());
    const int ePrg = programColumn(ProgramTable::Espressioni, "prg");
    for (const QVariantList &row : loaded[ProgramTable::Espressioni])
        EXPECT_EQ(rowText(row, ePrg), L1("orders2"));

    // A save writes the same file, now declaring its own name; it loads with no warning.
    const ProgramSaveResult s = p.loader->prg_exportExecute();
    EXPECT_EQ(s.written.front(), p.priv + L1("orders2.prg"));
    EXPECT_EQ(fileBytes(p.priv + L1("orders2.prg")), asCopy.prgBytes());
    EXPECT_EQ(fileBytes(p.priv + L1("orders2.prf")), asCopy.prfBytes());
    prompter.clear();
    ASSERT_TRUE(QFile::remove(p.priv + L1("__source__/orders2/program.md5")));
    EXPECT_EQ(p.loader->prg_importExecute(L1("orders2")).source, ProgramSource::UserScript);
    EXPECT_TRUE(prompter.log.empty());
    EXPECT_TRUE(sameRows(p.rows(), expected));
}

TEST(ProgramSaveFixtures, UneditedProgramIsWrittenBackByteForByteWithOneBackup)
{
    for (const FixtureProgram &f : kFixtures) {
        SCOPED_TRACE(f.name);
        SaveProject p;
        const QString name = L1(f.name);
        p.addProgram(p.shared, L1(f.dir), name);
        p.addProgram(p.priv, L1(f.dir), name);
        const QByteArray prg = fileBytes(fixturePath(L1(f.dir) + "/" + name + ".prg"));
        const QByteArray prf = fileBytes(fixturePath(L1(f.dir) + "/" + name + ".prf"));
        ASSERT_EQ(p.loader->prg_importExecute(name).source, ProgramSource::UserScript);
        const ProgramSaveResult s = p.loader->prg_exportExecute();
        EXPECT_EQ(s.written, QStringList({p.priv + name + ".prg", p.priv + name + ".prf"}));
        EXPECT_EQ(fileBytes(p.priv + name + ".prg"), prg);
        EXPECT_EQ(fileBytes(p.priv + name + ".prf"), prf);
        ASSERT_EQ(s.backups.size(), 2);
        EXPECT_EQ(p.backups().size(), 2);
        EXPECT_EQ(fileBytes(s.backups[0]), prg);
        EXPECT_EQ(fileBytes(s.backups[1]), prf);
        EXPECT_EQ(fileBytes(p.shared + name + ".prg"), prg);
        EXPECT_EQ(fileBytes(p.shared + name + ".prf"), prf);
    }
}

TEST(ProgramSaveFixtures, CacheGivesExactlyTheParsedTables)
{
    for (const FixtureProgram &f : kFixtures) {
        SCOPED_TRACE(f.name);
        SaveProject p;
        const QString name = L1(f.name);
        p.addProgram(p.shared, L1(f.dir), name);
        ProgramReadOptions o;
        o.program = name;
        const ProgramRows parsed = parseProgramScripts(
            scriptTextFromBytes(fileBytes(p.shared + name + ".prg")), scriptTextFromBytes(fileBytes(p.shared + name + ".prf")), o);

        ASSERT_EQ(p.loader->prg_importExecute(name).source, ProgramSource::GlobalScript);
        const ProgramRows afterParse = p.rows();
        ASSERT_EQ(p.loader->prg_importExecute(name).source, ProgramSource::GlobalCache);
        const ProgramRows fromCache = p.rows();
        for (int t = 0; t < kProgramTableCount; ++t) {
            SCOPED_TRACE(programTableName(ProgramTable(t)).toStdString());
            EXPECT_EQ(fromCache.tables[t], afterParse.tables[t]);
            // The tables keep their own order (controls by form and parent):
            // the rows, not their order, are what the parse gave.
            EXPECT_EQ(sortedRowTexts(fromCache.tables[t]), sortedRowTexts(parsed.tables[t]));
        }
        // Saving what the cache gave writes the scripts it came from.
        const ProgramScripts scripts = p.loader->buildScripts();
        EXPECT_EQ(scripts.prgBytes(), fileBytes(p.shared + name + ".prg"));
        EXPECT_EQ(scripts.prfBytes(), fileBytes(p.shared + name + ".prf"));
    }
}

TEST(ProgramLoadFailure, ProgramHeldStaysEditableWithNumberingAndCascades)
{
    SaveProject p;
    p.addProgram(p.shared, L1("program_full"), L1("orders"));
    ASSERT_EQ(p.loader->prg_importExecute(L1("orders")).source, ProgramSource::GlobalScript);
    const ProgramRows before = p.rows();
    const int lastView = p.dm->last_view_id;

    // A program whose definition script breaks off half-way, after its views.
    const QByteArray prf = fileBytes(fixturePath(L1("program_full/orders.prf")));
    const qsizetype cut = prf.indexOf("q7act::set(");
    ASSERT_GT(cut, 0);
    putFile(p.shared + L1("broken.prg"),
            QByteArray(fileBytes(fixturePath(L1("program_full/orders.prg")))).replace("\"orders\"", "\"broken\""));
    putFile(p.shared + L1("broken.prf"), QByteArray(prf.left(cut + 13)).replace("orders", "broken"));
    EXPECT_ANY_THROW(p.loader->prg_importExecute(L1("broken")));
    EXPECT_EQ(p.rows(), before);
    EXPECT_EQ(p.loader->loadedProgram(), L1("orders"));
    EXPECT_FALSE(p.dm->program_loading);

    // A cascade runs: renaming view "ord" rewrites the operations that refer to it.
    const QString oldRef = QString(kFieldRefMark) + L1("ord") + QChar(0x81);
    const QString newRef = QString(kFieldRefMark) + L1("orders_view") + QChar(0x81);
    Table &ops = *p.dm->t_operazioni;
    const int cRef = ops.col(L1("q7ref"));
    auto countRefs = [&](const QString &ref) {
        int n = 0;
        for (int r : ops.allRowsInOrder())
            n += ops.rowValue(r, cRef).toString().contains(ref) ? 1 : 0;
        return n;
    };
    const int refs = countRefs(oldRef);
    ASSERT_GT(refs, 0);
    Table &task = *p.dm->t_task;
    ASSERT_TRUE(p.dm->t_programmi->locate({L1("nome")}, {L1("orders")}));
    ASSERT_TRUE(task.locate({L1("nome")}, {L1("ord")}));
    task.edit();
    task.setText(L1("nome"), L1("orders_view"));
    task.post();
    EXPECT_EQ(countRefs(oldRef), 0);
    EXPECT_EQ(countRefs(newRef), refs);
    // Numbering: a new view gets the next number; the program is modified.
    task.append();
    task.setText(L1("nome"), L1("extra"));
    task.post();
    EXPECT_EQ(task.asInt(L1("id")), lastView + 1);
    EXPECT_TRUE(p.dm->program_modified);
}
