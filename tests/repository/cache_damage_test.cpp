// Damaged caches are never taken for rows: every file of a program cache
// (.cds) and of the repository caches (XML) with a flipped byte, cut short,
// or replaced by the same file of another program or table set. Each load
// parses the scripts and gives exactly the rows of a load without a cache.
#include "program_save_support.h"

#include "platform/prompter.h"
#include "repository/load_save/program_io.h"
#include "repository/tables/repository_setup.h"

#include <QDir>

#include <functional>

using namespace kv;
using namespace kvtest;

namespace {

// Every row of the tables, every column as type and text.
QStringList dumpTables(const std::vector<const Table *> &tables)
{
    QStringList out;
    for (const Table *t : tables) {
        out << QStringLiteral("== ") + t->name();
        for (int r : t->allRowsInOrder()) {
            QStringList cells;
            for (int c = 0; c < t->columnCount(); ++c) {
                const QVariant v = t->rowValue(r, c);
                cells << (v.isNull() ? QStringLiteral("null") : QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString());
            }
            out << cells.join(QChar(1));
        }
    }
    return out;
}

enum class Damage { FlippedByte, Truncated, Foreign };
const struct {
    Damage kind;
    const char *what;
} kDamages[] = {{Damage::FlippedByte, "flipped byte"}, {Damage::Truncated, "cut short"}, {Damage::Foreign, "foreign file"}};

// A byte in the middle changed: for XML a letter becomes the next one, so
// the packet stays well formed and only a name or value changes.
QByteArray flipped(QByteArray b, bool xml)
{
    qsizetype at = b.size() / 2;
    if (xml) {
        while (at < b.size() && !(b[at] >= 'a' && b[at] < 'z'))
            ++at;
        if (at == b.size())
            at = b.size() / 2;
        b[at] = char(b[at] + 1);
    } else {
        b[at] = char(b[at] ^ 0x20);
    }
    return b;
}

void damage(const QString &path, Damage kind, const QString &foreign, bool xml)
{
    const QByteArray old = fileBytes(path);
    QByteArray now;
    switch (kind) {
    case Damage::FlippedByte: now = flipped(old, xml); break;
    case Damage::Truncated: now = old.left(old.size() / 2); break;
    case Damage::Foreign: now = fileBytes(foreign); break;
    }
    putFile(path, now);
}

struct TwoPrograms : ShopFolders {
    TwoPrograms()
    {
        putOrdersProgram(shared);
        putOrdersProgram(shared, L1("other"));
    }
    QString cacheFile(const QString &program, const QString &file) const
    {
        return shared + L1("__source__/") + program + L1("/") + file;
    }
};

// Loads a program with a fresh repository: its source and its rows.
std::pair<ProgramSource, QStringList> loadProgram(const TwoPrograms &p, const QString &program)
{
    auto dm = makeRepository();
    ProgramLoader loader(*dm, p.shared, p.priv);
    const ProgramSource source = loader.prg_importExecute(program).source;
    std::vector<const Table *> tables;
    for (const CacheTable &ct : loader.cacheTables())
        tables.push_back(ct.table);
    return {source, dumpTables(tables)};
}

} // namespace

TEST(CacheDamage, ADamagedProgramCacheFileIsParsedFromTheScripts)
{
    ScriptedPrompter quiet;
    PrompterScope scope(quiet);
    TwoPrograms p;
    const auto [firstSource, parsed] = loadProgram(p, L1("orders"));
    ASSERT_EQ(firstSource, ProgramSource::GlobalScript);
    ASSERT_EQ(loadProgram(p, L1("orders")), std::make_pair(ProgramSource::GlobalCache, parsed));
    ASSERT_EQ(loadProgram(p, L1("other")).first, ProgramSource::GlobalScript);

    for (const QString &file : programCacheFileNames()) {
        for (const auto &d : kDamages) {
            SCOPED_TRACE(file.toStdString() + ": " + d.what);
            // A fresh cache of orders, then one of its files damaged.
            QFile::remove(p.cacheFile(L1("orders"), kProgramDigestFile));
            ASSERT_EQ(loadProgram(p, L1("orders")).first, ProgramSource::GlobalScript);
            const QString path = p.cacheFile(L1("orders"), file);
            const QByteArray good = fileBytes(path);
            damage(path, d.kind, p.cacheFile(L1("other"), file), false);
            const auto [source, rows] = loadProgram(p, L1("orders"));
            // (a file of the other program may hold the same bytes: an
            // empty table is the same table)
            if (fileBytes(path) != good) {
                EXPECT_EQ(source, ProgramSource::GlobalScript);
            }
            EXPECT_EQ(rows, parsed);
        }
    }
}

TEST(CacheDamage, ARecordOfTheOldFormIsParsedAgainAndRewritten)
{
    ScriptedPrompter quiet;
    PrompterScope scope(quiet);
    TwoPrograms p;
    const QStringList parsed = loadProgram(p, L1("orders")).second;
    const QString record = p.cacheFile(L1("orders"), kProgramDigestFile);
    const QStringList lines = readDigestRecord(record);
    ASSERT_EQ(lines.size(), 2 + programCacheFileNames().size());
    // The scripts' two lines alone, as a cache made before vouches for them.
    putFile(record, digestRecordBytes(lines.mid(0, 2)));
    EXPECT_EQ(loadProgram(p, L1("orders")), std::make_pair(ProgramSource::GlobalScript, parsed));
    EXPECT_EQ(readDigestRecord(record), lines);
    EXPECT_EQ(loadProgram(p, L1("orders")), std::make_pair(ProgramSource::GlobalCache, parsed));
}

// A save rewrites only the cache files of the tables that changed: the
// others are vouched for by the record (a missing file or one of another
// size is written again). A file damaged in place after it was written is
// kept by the save, caught by the next load, which parses and rewrites
// every file, so the load after that takes the cache again.
TEST(CacheDamage, ASaveKeepsVouchedFilesAndALoadHealsADamagedOne)
{
    ScriptedPrompter quiet;
    PrompterScope scope(quiet);
    TwoPrograms p;
    auto dm = makeRepository();
    ProgramLoader loader(*dm, p.shared, p.priv);
    std::vector<const Table *> tables;
    for (const CacheTable &ct : loader.cacheTables())
        tables.push_back(ct.table);
    ASSERT_EQ(loader.prg_importExecute(L1("orders")).source, ProgramSource::GlobalScript);
    ASSERT_TRUE(loader.prg_exportExecute().cacheWritten);
    const QString cache = p.priv + L1("__source__/orders/");
    const QByteArray record = fileBytes(cache + kProgramDigestFile);
    // A save of unchanged tables leaves the whole cache as it is.
    const QByteArray damaged = flipped(fileBytes(cache + L1("view.cds")), false);
    putFile(cache + L1("view.cds"), damaged);
    ASSERT_TRUE(loader.prg_exportExecute().cacheWritten);
    EXPECT_EQ(fileBytes(cache + L1("view.cds")), damaged);
    EXPECT_EQ(fileBytes(cache + kProgramDigestFile), record);

    // One table changed: its file and the record are written, the rest kept.
    Table &prg = *dm->t_programmi;
    prg.first();
    prg.edit();
    prg.setValue(L1("note"), L1("Changed since the load."));
    prg.post();
    const QByteArray action = fileBytes(cache + L1("action.cds"));
    const QByteArray program = fileBytes(cache + L1("program.cds"));
    ASSERT_TRUE(loader.prg_exportExecute().cacheWritten);
    const QStringList saved = dumpTables(tables);
    EXPECT_NE(fileBytes(cache + L1("program.cds")), program);
    EXPECT_EQ(fileBytes(cache + L1("action.cds")), action);
    EXPECT_EQ(fileBytes(cache + L1("view.cds")), damaged);
    EXPECT_NE(fileBytes(cache + kProgramDigestFile), record);
    // The save encoded only the changed table again; every file it wrote
    // holds what its table gives now.
    for (const CacheTable &ct : loader.cacheTables())
        if (ct.fileName != L1("view.cds")) {
            EXPECT_EQ(fileBytes(cache + ct.fileName), ct.table->saveToBinary()) << ct.fileName.toStdString();
        }

    EXPECT_EQ(loadProgram(p, L1("orders")), std::make_pair(ProgramSource::UserScript, saved));
    EXPECT_NE(fileBytes(cache + L1("view.cds")), damaged);
    EXPECT_EQ(loadProgram(p, L1("orders")), std::make_pair(ProgramSource::UserCache, saved));
}

TEST(CacheDamage, ADamagedRepositoryCacheFileIsParsedFromTheScript)
{
    ScriptedPrompter quiet;
    PrompterScope scope(quiet);
    // Another table set: its cache files stand in for the foreign ones.
    TestProject other;
    putFile(other.shared + L1("file_repository.inc"),
            scriptBytes({L1("<?php"), L1("q7def::tab(\"t1\", \"db\", \"t1\", \"k\");"), QString(),
                         L1("\tq7def::field(\"a\", \"a\", \"m\");"), QString(), L1("\tq7def::index(\"k\", \"a\",\"A\");"),
                         L1("?>")}));
    putFile(other.shared + L1("mod_repository.inc"),
            scriptBytes({L1("<?php"), L1("q7def::model(\"m\", \"A\", \"C10\", \"\");"), L1("?>")}));
    ASSERT_EQ(other.repo->tables_import(), ScriptSource::SharedScript);
    ASSERT_EQ(other.repo->models_import(), ScriptSource::SharedScript);

    TestProject p(L1("project_small"));
    const std::vector<const Table *> tables = {p.dm.t_tabelle, p.dm.t_campi, p.dm.t_indicitesta, p.dm.t_indici,
                                               p.dm.t_indicitestanu, p.dm.t_indicinu, p.dm.t_modelli};
    auto importBoth = [&] { return std::make_pair(p.repo->tables_import(), p.repo->models_import()); };
    ASSERT_EQ(importBoth(), std::make_pair(ScriptSource::SharedScript, ScriptSource::SharedScript));
    const QStringList parsed = dumpTables(tables);
    ASSERT_EQ(importBoth(), std::make_pair(ScriptSource::SharedCache, ScriptSource::SharedCache));
    ASSERT_EQ(dumpTables(tables), parsed);

    const QStringList files = repositoryCacheFileNames(L1("tables")) + repositoryCacheFileNames(L1("models"));
    for (const QString &file : files) {
        for (const auto &d : kDamages) {
            SCOPED_TRACE(file.toStdString() + ": " + d.what);
            QFile::remove(p.shared + L1("__source__/tables.md5"));
            QFile::remove(p.shared + L1("__source__/models.md5"));
            ASSERT_EQ(importBoth(), std::make_pair(ScriptSource::SharedScript, ScriptSource::SharedScript));
            const QString path = p.shared + L1("__source__/") + file;
            const QByteArray good = fileBytes(path);
            damage(path, d.kind, other.shared + L1("__source__/") + file, true);
            ASSERT_NE(fileBytes(path), good);
            const bool tablesFile = file != L1("models.cache");
            const auto sources = importBoth();
            EXPECT_EQ(tablesFile ? sources.first : sources.second, ScriptSource::SharedScript);
            EXPECT_EQ(dumpTables(tables), parsed);
        }
    }
}
