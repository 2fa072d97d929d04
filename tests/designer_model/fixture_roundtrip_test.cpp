// Every program with forms in the fixtures and the demo, loaded into the
// design model and saved back: each t_form and t_controlliform cell comes
// back but those a rule recomputes (each listed here), a second visit gives
// the first visit's rows, and the scripts written from the result pass
// php -l and read back to it.
#include "designer_model/design_model.h"

#include "model_support.h"

#include "designer_model/design_clipboard.h"
#include "platform/console_process.h"
#include "repository/program/program_script.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace kv;
using namespace kv::design;
using namespace kvtest;

namespace {

const QString R(QChar(0x7F)), S(QChar(0x81)), SEC(QChar(0xA7));

struct Program {
    const char *folder;   // below the source tree
    const char *name;
};

const Program kPrograms[] = {
    {"tests/fixtures/program_forms", "ordini"},
    {"tests/fixtures/project_nav/prgs", "cycle"},
    {"demo/prgs", "customers"},
    {"demo/prgs", "orders"},
};

QString sourcePath(const char *rel) { return QStringLiteral(KV_FIXTURES "/../../") + QLatin1String(rel) + "/"; }

void loadProgram(Tdm_form &dm, const Program &p)
{
    const QString base = sourcePath(p.folder) + QLatin1String(p.name);
    loadProgramFiles(dm, QLatin1String(p.name), base + ".prg", base + ".prf");
}

// Every form ticked for design.
void tickAll(Tdm_form &dm)
{
    Table &t = *dm.t_form;
    const int sel = t.columnIndex("tmpselez");
    std::vector<QVariantList> rows = tableRows(t);
    for (QVariantList &r : rows)
        r[sel] = true;
    t.replaceRows(t.prepareRows(rows));
}

using Key = std::pair<QString, QString>;   // form, control
std::map<Key, QVariantList> byControl(const Table &t)
{
    std::map<Key, QVariantList> out;
    for (const QVariantList &r : tableRows(t))
        out[{cell(t, r, "nomeform").toString(), cell(t, r, "nomecontrollo").toString()}] = r;
    return out;
}

QString typeOf(const std::map<Key, QVariantList> &rows, const Table &t, const QString &form, const QString &name)
{
    const auto it = rows.find({form, name});
    return it == rows.end() ? QString() : cell(t, it->second, "tipo").toString();
}

// The fields of a column options string after its three cell fields.
QString tailOf(const QString &parentInfo) { return parentInfo.split(SEC).mid(3).join(SEC); }

// Cells a rule recomputes, with the value they get; an empty optional-like
// pair (false) when the cell must come back unchanged.
struct Recomputed {
    bool listed = false;
    QString why;
};

Recomputed recomputed(const Table &t, const std::map<Key, QVariantList> &before, const Key &key,
                      const QString &column, const QVariant &was, const QVariant &now)
{
    const QVariantList &row = before.at(key);
    const QString type = cell(t, row, "tipo").toString();
    const QString parentType = typeOf(before, t, key.first, cell(t, row, "parent").toString());
    if (column == "taborder")
        return {true, "numbered per container"};
    if (column == "parent_info" && parentType == "table") {
        // Fields 1-3 are the grid cells; the rest stays.
        EXPECT_EQ(tailOf(now.toString()), tailOf(was.toString())) << key.second.toStdString();
        return {true, "grid cells"};
    }
    if (type == "frame" && parentType == "flowbox" && (column == "top" || column == "left")) {
        EXPECT_EQ(now.toInt(), column == "top" ? 22 : 2);
        return {true, "flowbox frame"};
    }
    if (column == "riferimento" && was.toString().isEmpty()) {
        EXPECT_EQ(now.toString(), QString(R + S)) << key.second.toStdString();
        return {true, "empty binding markers"};
    }
    if (column == "caption" && type == "agente") {
        EXPECT_EQ(now.toString(), cell(t, row, "riferimento").toString());
        return {true, "agente caption"};
    }
    return {};
}

// Equal rows, each differing cell named.
void expectSameRows(const Table &t, const std::vector<QVariantList> &a, const std::vector<QVariantList> &b)
{
    ASSERT_EQ(a.size(), b.size()) << t.name().toStdString();
    for (size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < a[i].size(); ++c)
            EXPECT_TRUE(a[i][c] == b[i][c]) << t.name().toStdString() << " row " << i << " "
                                            << t.column(c).name.toStdString() << ": "
                                            << a[i][c].toString().toStdString() << " / "
                                            << b[i][c].toString().toStdString();
}

// Compares the rows of the two tables before and after a visit and returns
// the recomputed cells as "form control column: old -> new".
QStringList compareVisit(const Tdm_form &dm, const std::vector<QVariantList> &formsBefore,
                         const std::map<Key, QVariantList> &before)
{
    QStringList changes;
    const Table &tf = *dm.t_form;
    expectSameRows(tf, tableRows(tf), formsBefore);
    const Table &tc = *dm.t_controlliform;
    const auto after = byControl(tc);
    EXPECT_EQ(after.size(), before.size());
    for (const auto &[key, row] : before) {
        const auto it = after.find(key);
        if (it == after.end()) {
            ADD_FAILURE() << "lost " << key.first.toStdString() << " " << key.second.toStdString();
            continue;
        }
        for (int c = 0; c < row.size(); ++c) {
            const QString column = tc.column(c).name;
            if (row[c].toString() == it->second[c].toString())
                continue;
            const Recomputed r = recomputed(tc, before, key, column, row[c], it->second[c]);
            if (!r.listed)
                ADD_FAILURE() << key.first.toStdString() << " " << key.second.toStdString() << " "
                              << column.toStdString() << ": " << row[c].toString().toStdString() << " -> "
                              << it->second[c].toString().toStdString();
            else if (column != "taborder")
                changes << key.second + " " + column + ": " + row[c].toString() + " -> " + it->second[c].toString();
        }
    }
    return changes;
}

bool phpLint(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("php"), {QStringLiteral("-l"), path});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The order of the controls within each parent and page, by taborder.
std::map<QString, QStringList> orderWithinParents(const Table &t, const std::vector<QVariantList> &rows)
{
    std::vector<QVariantList> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const QVariantList &a, const QVariantList &b) {
        return cell(t, a, "taborder").toInt() < cell(t, b, "taborder").toInt();
    });
    std::map<QString, QStringList> out;
    for (const QVariantList &r : sorted)
        out[cell(t, r, "nomeform").toString() + "/" + cell(t, r, "parent").toString() + "/" +
            cell(t, r, "parent_info").toString()]
            << cell(t, r, "nomecontrollo").toString();
    return out;
}

// The scripts the program writer makes of the rows held pass php -l and
// read back to them, but for what the scripts do not carry.
void expectScriptsReadBack(const ModelRepo &m, const char *name)
{
    QTemporaryDir tmp;
    const ProgramScripts scripts = writeProgramScripts(programRowsFromRepository(*m.dm));
    const QString prg = tmp.path() + "/" + name + ".prg", prf = tmp.path() + "/" + name + ".prf";
    for (const auto &[path, bytes] : {std::pair{prg, scripts.prgBytes()}, std::pair{prf, scripts.prfBytes()}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    EXPECT_TRUE(phpLint(prg));
    EXPECT_TRUE(phpLint(prf));
    ModelRepo back;
    loadProgramFiles(*back.dm, QLatin1String(name), prg, prf);
    const Table &t = m.controls();
    const auto saved = byControl(t);
    const auto read = byControl(back.controls());
    ASSERT_EQ(read.size(), saved.size());
    for (const auto &[key, row] : saved) {
        const QVariantList &other = read.at(key);
        for (int c = 0; c < row.size(); ++c) {
            const QString column = t.column(c).name;
            if (column == "taborder")
                continue;   // compared as the order within each parent and page below
            if (column == "riferimento" && row[c].toString() == QString(R + S) && other[c].toString().isEmpty())
                continue;   // the markers of an empty binding
            if (column == "caption" && cell(t, row, "tipo").toString() == "agente")
                continue;   // the scripts carry no agente caption
            EXPECT_EQ(other[c].toString(), row[c].toString())
                << key.second.toStdString() << " " << column.toStdString();
        }
    }
    EXPECT_EQ(orderWithinParents(back.controls(), tableRows(back.controls())),
              orderWithinParents(t, tableRows(t)));
    const int sel = m.forms().columnIndex("tmpselez");
    std::vector<QVariantList> a = tableRows(m.forms()), b = tableRows(back.forms());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        a[i][sel] = b[i][sel];   // the reader ticks the first form only
    }
    expectSameRows(m.forms(), a, b);
}

} // namespace

TEST(DesignFixtures, LoadSaveGivesBackEveryCellButTheRecomputedOnes)
{
    for (const Program &p : kPrograms) {
        SCOPED_TRACE(p.name);
        ModelRepo m;
        loadProgram(*m.dm, p);
        tickAll(*m.dm);
        ASSERT_GT(m.controls().totalRowCount(), 0);
        m.dm->program_modified = false;
        const std::vector<QVariantList> formsBefore = tableRows(m.forms());
        const auto before = byControl(m.controls());

        DesignDocument doc;
        doc.load(*m.dm, {1024 + 230, 768, 230});
        // A combobox has no design class: shown as a placeholder, kept as loaded.
        for (const QString &w : doc.warnings)
            EXPECT_TRUE(w.contains("cmb_kind")) << w.toStdString();
        const DesignSaveResult r = doc.save(*m.dm);
        ASSERT_TRUE(r.saved) << r.error.toStdString();
        EXPECT_TRUE(m.dm->program_modified);
        const QStringList changes = compareVisit(*m.dm, formsBefore, before);
        if (QLatin1String(p.name) == "ordini") {
            // The listed cells of ordini, each a rule that recomputes it.
            for (const QString &want : {
                     QString("col_desc parent_info: \"01\"" + SEC + "\"02\"" + SEC + "\"03\""),
                     QString("fr1 top: 0 -> 22"), QString("fr1 left: 0 -> 2"),
                     QString("ag1 caption:  -> " + S + "oper_ref"),
                     QString("ed_fr riferimento:  -> " + R + S)})
                EXPECT_TRUE(std::any_of(changes.begin(), changes.end(),
                                        [&](const QString &c) { return c.startsWith(want); }))
                    << want.toStdString() << "\n" << changes.join('\n').toStdString();
        }

        // A second visit gives the first visit's rows.
        const auto firstForms = tableRows(m.forms());
        const auto firstControls = tableRows(m.controls());
        DesignDocument again;
        again.load(*m.dm, {1024 + 230, 768, 230});
        ASSERT_TRUE(again.save(*m.dm).saved);
        expectSameRows(m.forms(), tableRows(m.forms()), firstForms);
        {
            const auto now = byControl(m.controls());
            std::map<Key, QVariantList> was;
            for (const QVariantList &r : firstControls)
                was[{cell(m.controls(), r, "nomeform").toString(), cell(m.controls(), r, "nomecontrollo").toString()}] = r;
            std::vector<QVariantList> a, b;
            for (const auto &[k, r] : now) a.push_back(r);
            for (const auto &[k, r] : was) b.push_back(r);
            expectSameRows(m.controls(), a, b);
        }
        expectSameRows(m.controls(), tableRows(m.controls()), firstControls);

        expectScriptsReadBack(m, p.name);
    }
}

// ordini's grid with its columns copied onto the other form: fresh names
// for every clash, the columns under the pasted grid, and rows the program
// writer turns into scripts that pass php -l and read back to them.
TEST(DesignFixtures, AGridPastedOnAnotherFormIsWrittenAndReadBack)
{
    ModelRepo m;
    loadProgram(*m.dm, kPrograms[0]);
    tickAll(*m.dm);
    DesignDocument doc;
    doc.load(*m.dm, {1024 + 230, 768, 230});
    FormDesign *from = doc.form("ordini_main"), *to = doc.form("ordini_child");
    ASSERT_TRUE(from && to);
    ControlNode *grid = from->find("grid1");
    ASSERT_TRUE(grid);
    ASSERT_GE(grid->children.size(), 2u);
    QStringList names;
    for (const ControlNode *c : from->allControls())
        names << c->name.toLower();

    const auto made = pasteClipboard(doc, *to, to->stage(), copySelection(doc, *from, {grid}));
    ASSERT_EQ(made.size(), 1u);
    ControlNode *copy = made[0];
    EXPECT_EQ(copy->kind, Kind::Table);
    EXPECT_FALSE(names.contains(copy->name.toLower())) << copy->name.toStdString();
    ASSERT_EQ(copy->children.size(), grid->children.size());
    for (size_t i = 0; i < copy->children.size(); ++i) {
        const ControlNode *c = copy->children[i];
        EXPECT_FALSE(names.contains(c->name.toLower())) << c->name.toStdString();
        EXPECT_EQ(c->kind, grid->children[i]->kind);
    }

    const DesignSaveResult r = doc.save(*m.dm);
    ASSERT_TRUE(r.saved) << r.error.toStdString();
    int under = 0;
    for (const QVariantList &row : tableRows(m.controls()))
        if (cell(m.controls(), row, "nomeform").toString() == "ordini_child"
            && cell(m.controls(), row, "parent").toString() == copy->name)
            ++under;
    EXPECT_EQ(under, int(grid->children.size()));
    expectScriptsReadBack(m, "ordini");
}

TEST(DesignFixtures, BadRowsFromTheScriptsLoadInOneWarningAndSaveBackUnchanged)
{
    ModelRepo m;
    loadProgramFiles(*m.dm, "bad", KV_FIXTURES "/program_bad_forms/bad.prg", KV_FIXTURES "/program_bad_forms/bad.prf");
    tickAll(*m.dm);
    const std::vector<QVariantList> before = tableRows(m.controls());
    ASSERT_EQ(before.size(), 10u);
    DesignDocument doc;
    doc.load(*m.dm, {1024 + 230, 768, 230});
    const QString w = doc.warnings.join('\n');
    for (const char *name : {"orphan", "cyc_", "self", "combo", "slide", "rows_bad", "TWICE"})
        EXPECT_TRUE(w.contains(QLatin1String(name))) << name << "\n" << w.toStdString();
    EXPECT_FALSE(w.contains("control ok")) << w.toStdString();
    ASSERT_TRUE(doc.save(*m.dm).saved);
    // Every row comes back; the rows shown normally get their tab order
    // numbered and an empty binding its markers, nothing else changes.
    const std::vector<QVariantList> after = tableRows(m.controls());
    ASSERT_EQ(after.size(), before.size());
    const Table &t = m.controls();
    const int tab = t.columnIndex("taborder"), rif = t.columnIndex("riferimento");
    std::multiset<QString> a, b;
    for (const auto *rows : {&before, &after})
        for (const QVariantList &r : *rows) {
            const QString name = cell(t, r, "nomecontrollo").toString();
            const bool normal =
                name == "ok" || name == "rows_bad" || name == "combo" || name == "slide" || name == "twice";
            QStringList cells;
            for (int c = 0; c < r.size(); ++c)
                cells << ((normal && (c == tab || c == rif)) ? QString() : r[c].toString());
            (rows == &before ? a : b).insert(cells.join('|'));
        }
    QStringList onlyBefore, onlyAfter;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(onlyBefore));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(onlyAfter));
    EXPECT_TRUE(onlyBefore.isEmpty() && onlyAfter.isEmpty())
        << onlyBefore.join('\n').toStdString() << "\n--\n" << onlyAfter.join('\n').toStdString();
}
