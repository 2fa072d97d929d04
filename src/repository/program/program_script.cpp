// Reader and writer of a program's declaration and definition scripts.
#include "repository/program/program_script.h"

#include "platform/file_util.h"
#include "platform/parallel.h"
#include "platform/table.h"
#include "platform/text.h"
#include "repository/tables/dm_form.h"
#include "repository/program/form_script_reader.h"
#include "repository/program/form_script_writer.h"
#include "repository/program/program_script_actions.h"
#include "repository/program/program_script_prg.h"
#include "repository/program/program_script_views.h"
#include "repository/tables/schema.h"
#include "repository/text/script_text.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <memory>

namespace kv {

using progscript::WriteNames;
using progscript::viewModelsProgram;

const ProgramScriptHooks &formScriptHooks()
{
    static const ProgramScriptHooks hooks = [] {
        ProgramScriptHooks h;
        h.readForms = [](const PrfIndex &prf, ProgramRows &rows) {
            static const forms::ColumnMap formCols(programTableSchema(ProgramTable::Form));
            static const forms::ColumnMap controlCols(programTableSchema(ProgramTable::Controlliform));
            forms::FormReadOptions o;
            o.program = prf.program();
            o.file = prf.file();
            forms::readFormFunctions(prf.script(), o, formCols, rows[ProgramTable::Form], controlCols,
                                     rows[ProgramTable::Controlliform]);
        };
        h.writeForms = [](QStringList &lines, const ProgramRows &rows, const WriteNames &names) {
            static const forms::ColumnMap formCols(programTableSchema(ProgramTable::Form));
            static const forms::ColumnMap controlCols(programTableSchema(ProgramTable::Controlliform));
            forms::FormWriteOptions o;
            o.program = names.program;
            o.storedProgram = names.stored;
            forms::appendFormFunctions(lines, formCols, rows[ProgramTable::Form], controlCols,
                                       rows[ProgramTable::Controlliform], o);
        };
        return h;
    }();
    return hooks;
}

const ProgramScriptHooks &noFormHooks()
{
    static const ProgramScriptHooks hooks = [] {
        ProgramScriptHooks h;
        h.readForms = [](const PrfIndex &, ProgramRows &) {};
        h.writeForms = [](QStringList &, const ProgramRows &, const WriteNames &) {};
        return h;
    }();
    return hooks;
}

namespace {

// Strings that never end cut functions short and drop the statements after
// them: a definition function that did not close, and the text after the
// last function, are checked for one (expressions are free PHP: not checked).
void checkUnterminatedStrings(const PrfIndex &prf)
{
    const ScriptIndex &ix = prf.script();
    const auto &funcs = ix.functions();
    const QString &t = ix.text();
    for (const DefinitionFunction &d : prf.definitions()) {
        if (d.kind == DefinitionKind::Expression)
            continue;
        const ScriptFunction &f = funcs[size_t(d.function)];
        if (!f.closed)
            progscript::checkStringsClosed(QStringView(t).mid(f.offset, f.endOffset - f.offset), f.offset, ix,
                                           prf.file());
    }
    int tail = 0;
    if (!funcs.empty())
        tail = std::max(tail, funcs.back().endOffset);
    if (!prf.expressions().empty()) {
        const ExpressionExtent &x = prf.expressions().back();
        tail = std::max(tail, x.endOffset);
    }
    if (!ix.statements().empty()) {
        const ScriptStatement &s = ix.statements().back();
        if (!prf.insideExpression(s.offset))
            tail = std::max(tail, s.offset + s.length);
    }
    progscript::checkTail(ix, prf.file(), tail);
}

} // namespace

namespace {

// A reader of the definition script. Readers of one group (group > 0) are
// slices of one reader that only add rows: what they add to a table is put
// together in their order.
struct DefinitionReader {
    std::function<void(ProgramRows &)> read;
    int group = 0;
};

// The readers of the definition script, in the order of the file's parts.
// Each reads the index and the rows of the declaration script, and adds
// rows to (or completes the rows of) tables of its own. The action
// functions, the bulk of a program, are read in slices.
std::vector<DefinitionReader> definitionReaders(const PrfIndex &prf, const ProgramScriptHooks &hooks,
                                                const ProgramRows &declared)
{
    std::vector<DefinitionReader> readers;
    readers.push_back({[&](ProgramRows &) { checkUnterminatedStrings(prf); }});
    readers.push_back({[&](ProgramRows &rows) { progscript::readViewFunctions(prf, rows); }});
    readers.push_back({[&](ProgramRows &rows) { progscript::readProtocolFunctions(prf, rows); }});
    if (hooks.readForms)
        readers.push_back({[&](ProgramRows &rows) { hooks.readForms(prf, rows); }});
    const int cores = int(coreCount());
    const int slices = std::clamp(int(declared[ProgramTable::Azioni].size()) / 32, 1, std::min(8, cores));
    for (int i = 0; i < slices; ++i)
        readers.push_back({[&, i, slices](ProgramRows &rows) { progscript::readActionFunctionSlice(prf, rows, i, slices); },
                           1});
    readers.push_back({[&](ProgramRows &rows) { progscript::readExpressionFunctions(prf, rows); }});
    return readers;
}

// Whether a reader changed a table of its copy of the declaration's rows: a
// row added, taken away or written to (a written row no longer shares its
// values with the declaration's).
bool changedBy(const Rows &mine, const Rows &base)
{
    if (mine.size() != base.size())
        return true;
    for (size_t i = 0; i < mine.size(); ++i)
        if (mine[i].constData() != base[i].constData())
            return true;
    return false;
}

// Whether a reader only added rows after the declaration's, leaving those.
bool onlyAdded(const Rows &mine, const Rows &base)
{
    if (mine.size() < base.size())
        return false;
    for (size_t i = 0; i < base.size(); ++i)
        if (mine[i].constData() != base[i].constData())
            return false;
    return true;
}

// Runs the readers side by side, each on its own copy of the declaration's
// rows, and takes each table from the reader that changed it (or the rows
// the slices of one reader added, in their order). Should two readers ever
// work on one table otherwise, they are run again one after the other on
// shared rows, as their order in the file has them.
ProgramRows readDefinitions(const PrfIndex &prf, const ProgramScriptHooks &hooks, ProgramRows declared)
{
    const auto readers = definitionReaders(prf, hooks, declared);
    std::vector<ProgramRows> own(readers.size(), declared);
    std::vector<std::function<void()>> tasks;
    for (size_t i = 0; i < readers.size(); ++i)
        tasks.push_back([&, i] { readers[i].read(own[i]); });
    runAll(tasks);

    auto oneAfterTheOther = [&] {
        ProgramRows shared = declared;
        for (const DefinitionReader &r : readers)
            r.read(shared);
        return shared;
    };
    ProgramRows rows = declared;
    for (int t = 0; t < kProgramTableCount; ++t) {
        const Rows &base = declared.tables[size_t(t)];
        std::vector<size_t> changers;
        for (size_t i = 0; i < own.size(); ++i)
            if (changedBy(own[i].tables[size_t(t)], base))
                changers.push_back(i);
        if (changers.empty())
            continue;
        if (changers.size() == 1) {
            rows.tables[size_t(t)] = std::move(own[changers.front()].tables[size_t(t)]);
            continue;
        }
        const int group = readers[changers.front()].group;
        for (size_t i : changers)
            if (group == 0 || readers[i].group != group || !onlyAdded(own[i].tables[size_t(t)], base))
                return oneAfterTheOther();
        Rows &out = rows.tables[size_t(t)];
        for (size_t i : changers) {
            Rows &mine = own[i].tables[size_t(t)];
            out.insert(out.end(), std::make_move_iterator(mine.begin() + std::ptrdiff_t(base.size())),
                       std::make_move_iterator(mine.end()));
        }
    }
    disposeLater(std::move(own));
    return rows;
}

} // namespace

QString declaredProgramName(const ScriptIndex &prg)
{
    for (int s : prg.withHead(QStringLiteral("q7def::prg"))) {
        if (prg.statements()[size_t(s)].commented)
            continue;
        return prg.argument(s, 0);
    }
    return QString();
}

QString declaredProgramName(const QString &prgText)
{
    return declaredProgramName(ScriptIndex(prgText));
}

ProgramRows parseProgramScripts(const QString &prgText, const QString &prfText, const ProgramReadOptions &options)
{
    const ProgramScriptHooks &hooks = options.hooks ? *options.hooks : formScriptHooks();
    const QString &P = options.program;
    // The declaration script is indexed once: for the name it declares and
    // for its rows.
    const ScriptIndex prgIndex(prgText);
    // Scripts copied under another file name still declare, and name their
    // functions after, the program they were written for. They are read
    // under that name and then written and read again under the file's
    // name, the way a save under another name renames a program: the rows
    // then belong to the file's program throughout, and a save writes the
    // same file back.
    if (!isPhpName(P)) {
        // The file's name begins every function name the program is written
        // with (also for scripts copied from a program of another name).
        const ScriptIndex &ix = prgIndex;
        int line = 1;
        QString statement;
        for (int s : ix.withHead(QStringLiteral("q7def::prg")))
            if (!ix.statements()[size_t(s)].commented) {
                line = ix.statements()[size_t(s)].line;
                statement = ix.statementText(s).toString();
                break;
            }
        throw ScriptError(QStringLiteral("Program name \"%1\" is not a PHP name").arg(P), options.prgFile, line,
                          statement);
    }
    const QString declared = declaredProgramName(prgIndex);
    if (options.declaredName)
        *options.declaredName = declared;
    if (!declared.isEmpty() && declared != P && isSafeName(declared) && P != viewModelsProgram()
        && declared != viewModelsProgram()) {
        ProgramReadOptions asDeclared = options;
        asDeclared.program = declared;
        asDeclared.declaredName = nullptr;
        const ProgramRows read = parseProgramScripts(prgText, prfText, asDeclared);
        ProgramWriteOptions w;
        w.program = P;
        w.hooks = options.hooks;
        const ProgramScripts renamed = writeProgramScripts(read, w);
        ProgramReadOptions asFile = options;
        asFile.declaredName = nullptr;
        return parseProgramScripts(scriptTextFromBytes(renamed.prgBytes()), scriptTextFromBytes(renamed.prfBytes()),
                                   asFile);
    }
    const bool vm = P == viewModelsProgram();
    // The declaration script is read while the definition script is indexed.
    ProgramRows declarations;
    std::unique_ptr<PrfIndex> prf;
    runAll({
        [&] { progscript::readDeclarationScript(prgIndex, P, options.prgFile, declarations); },
        [&] {
            prf = std::make_unique<PrfIndex>(vm ? progscript::stripViewModelPrefixes(prfText) : prfText, P,
                                             options.prfFile);
        },
    });
    ProgramRows rows = readDefinitions(*prf, hooks, std::move(declarations));
    disposeLater(std::move(prf));
    return rows;
}

namespace {

// PHP does not tell letter case apart in function names, so two objects
// whose functions would differ only in case (views "Clienti" and "clienti",
// or view "x_form" and form "x") make a definition script PHP refuses.
// Checked before anything is written; the error names both objects.
void checkFunctionNames(const ProgramRows &rows, const QString &P, bool vm, bool forms)
{
    struct Source {
        ProgramTable table;
        const char *column;
        const char *what;
        QString (*function)(const QString &, const QString &);
        bool written;
    };
    const Source sources[] = {
        {ProgramTable::Task, "nome", "view", viewDefName, true},
        {ProgramTable::Report, "alias", "protocol", protocolDefName, !vm},
        {ProgramTable::Form, "nomeform", "form", formDefName, !vm && forms},
        {ProgramTable::Azioni, "azione", "action", actionDefName, !vm},
    };
    if (!isPhpName(P))
        throw ScriptError(QStringLiteral("Cannot write program \"%1\": its name is not a PHP name").arg(P));
    QHash<QString, QString> seen; // function name in lower case -> the object it is written for
    seen.insert(viewDefName(P, programVarsView()).toLower(), QStringLiteral("the program variables"));
    for (const Source &src : sources) {
        if (!src.written)
            continue;
        const int col = programColumn(src.table, src.column);
        for (const QVariantList &r : rows[src.table]) {
            const QString name = rowText(r, col);
            if (name.isEmpty())
                continue;
            const QString fn = src.function(P, name);
            const QString object = QStringLiteral("%1 \"%2\"").arg(QLatin1String(src.what), name);
            if (!isPhpNameTail(name))
                throw ScriptError(QStringLiteral("Cannot write program \"%1\": %2 is not a PHP name; rename it")
                                      .arg(P, object));
            const auto it = seen.constFind(fn.toLower());
            if (it == seen.cend()) {
                seen.insert(fn.toLower(), object);
            } else if (*it != object) {
                throw ScriptError(QStringLiteral("Cannot write program \"%1\": %2 and %3 would be written as "
                                                 "functions of the same name (PHP does not tell letter case apart "
                                                 "in function names); rename one of them")
                                      .arg(P, *it, object));
            }
        }
    }
}

} // namespace

ProgramScripts writeProgramScripts(const ProgramRows &rows, const ProgramWriteOptions &options)
{
    const ProgramScriptHooks &hooks = options.hooks ? *options.hooks : formScriptHooks();
    static const int cName = programColumn(ProgramTable::Programmi, "nome");
    WriteNames names;
    names.stored = rows[ProgramTable::Programmi].empty() ? QString() : rowText(rows[ProgramTable::Programmi].front(), cName);
    names.program = options.program.isEmpty() ? names.stored : options.program;
    const bool vm = names.program == viewModelsProgram();
    checkFunctionNames(rows, names.program, vm, bool(hooks.writeForms));

    // The two scripts' parts are written side by side, each into lines of
    // its own, and put together in the file's order.
    ProgramScripts out;
    std::array<QStringList, 5> parts;
    // In the file's order, so that a failure reports what a write from the
    // top would.
    std::vector<std::function<void()>> tasks;
    tasks.push_back([&] { out.prg = progscript::writeDeclarationScript(rows, names); });
    tasks.push_back([&] { progscript::appendViewFunctions(parts[0], rows, names); });
    if (!vm) {
        tasks.push_back([&] { progscript::appendProtocolFunctions(parts[1], rows, names); });
        if (hooks.writeForms)
            tasks.push_back([&] { hooks.writeForms(parts[2], rows, names); });
        tasks.push_back([&] { progscript::appendActionFunctions(parts[3], rows, names); });
    }
    tasks.push_back([&] { progscript::appendExpressionFunctions(parts[4], rows, names); });
    runAll(tasks);
    qsizetype total = 2;
    for (const QStringList &p : parts)
        total += p.size();
    out.prf.reserve(total);
    out.prf << QStringLiteral("<?php");
    for (const QStringList &p : parts)
        out.prf += p;
    out.prf << QStringLiteral("?>");
    return out;
}

// --- the repository -----------------------------------------------------------

namespace {

std::vector<Table *> programTables(const Tdm_form &dm)
{
    std::vector<Table *> out;
    for (int i = 0; i < kProgramTableCount; ++i) {
        const ProgramTable t = ProgramTable(i);
        Table &table = dm.tableRef(programTableName(t));
        if (table.columnCount() != int(programTableSchema(t).columns.size()))
            throw TableError(QString("The columns of " + programTableName(t) + " differ from its declaration").toStdString());
        out.push_back(&table);
    }
    return out;
}

} // namespace

ProgramRows programRowsFromRepository(const Tdm_form &dm)
{
    const std::vector<Table *> tables = programTables(dm);
    ProgramRows rows;
    // The rows' stored values (an empty text reads as null) are taken in
    // slices of a table's order side by side: reading stored values only
    // reads the rows. Calculated and lookup columns stay null.
    constexpr size_t kSlice = 2048;
    std::vector<std::vector<int>> orders(tables.size());
    std::vector<std::function<void()>> tasks;
    for (size_t i = 0; i < tables.size(); ++i) {
        orders[i] = tables[i]->allRowsInOrder();
        Rows &out = rows.tables[i];
        out.resize(orders[i].size());
        for (size_t from = 0; from < orders[i].size(); from += kSlice) {
            const size_t to = std::min(orders[i].size(), from + kSlice);
            tasks.push_back([&, i, from, to] {
                const Table &table = *tables[i];
                for (size_t k = from; k < to; ++k)
                    rows.tables[i][k] = table.storedValues(orders[i][k]);
            });
        }
    }
    runAll(tasks);
    return rows;
}

void fillProgramTables(Tdm_form &dm, const ProgramRows &rows)
{
    const std::vector<Table *> tables = programTables(dm);
    LoadingGuard guard(dm, LoadFlag::Program, tables, tables);
    // Each table's rows are checked and converted on a task of their own,
    // apart from the tables; only when every table's are ready do they
    // replace what the tables hold, a step that does not fail on the rows.
    std::vector<TableContent> contents(tables.size());
    std::vector<std::function<void()>> tasks;
    for (size_t i = 0; i < tables.size(); ++i)
        tasks.push_back([&, i] { contents[i] = tables[i]->prepareRows(rows[ProgramTable(i)]); });
    runAll(tasks);
    for (size_t i = 0; i < tables.size(); ++i)
        tables[i]->replaceRows(std::move(contents[i]));
    dm.last_view_id = int(rows[ProgramTable::Task].size()) + 1;
    dm.program_modified = false;
}

void loadProgramFiles(Tdm_form &dm, const QString &program, const QString &prgPath, const QString &prfPath,
                      const ProgramScriptHooks *hooks)
{
    ProgramReadOptions o;
    o.program = program;
    o.prgFile = prgPath;
    o.prfFile = prfPath;
    o.hooks = hooks;
    const QString prg = readScriptText(prgPath);
    const QString prf = readScriptText(prfPath);
    ProgramRows rows = parseProgramScripts(prg, prf, o);
    fillProgramTables(dm, rows);
    disposeLater(std::move(rows));
}

void saveProgramFiles(const Tdm_form &dm, const QString &prgPath, const QString &prfPath, const QString &asName,
                      const ProgramScriptHooks *hooks)
{
    ProgramWriteOptions o;
    o.program = asName;
    o.hooks = hooks;
    ProgramRows rows = programRowsFromRepository(dm);
    ProgramScripts s = writeProgramScripts(rows, o);
    disposeLater(std::move(rows));
    writeScriptFile(prgPath, s.prg);
    writeScriptFile(prfPath, s.prf);
    disposeLater(std::move(s));
}

} // namespace kv
