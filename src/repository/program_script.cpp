// Reader and writer of a program's declaration and definition scripts.
#include "repository/program_script.h"

#include "platform/file_util.h"
#include "platform/table.h"
#include "platform/text.h"
#include "repository/dm_form.h"
#include "repository/form_script_reader.h"
#include "repository/form_script_writer.h"
#include "repository/program_script_actions.h"
#include "repository/program_script_prg.h"
#include "repository/program_script_views.h"
#include "repository/schema.h"
#include "repository/script_text.h"

#include <memory>

namespace kv {

using progscript::WriteNames;
using progscript::viewModelsProgram;

// Gives the hooks that parseProgramScripts and writeProgramScripts use when their options carry no
// hooks. The object is a function-local static, built on the first call and shared afterwards, so
// the reference stays valid and callers must not expect a fresh copy. The column maps inside the
// two lambdas are static as well, so the schema is mapped once per lambda, at the first form read
// or write.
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
            // The form writer gets both names, since they differ when a program is saved under
            // another name than the one in its rows.
            o.storedProgram = names.stored;
            forms::appendFormFunctions(lines, formCols, rows[ProgramTable::Form], controlCols,
                                       rows[ProgramTable::Controlliform], o);
        };
        return h;
    }();
    return hooks;
}

// Both callbacks are set but do nothing: reading adds no form or control rows, and writing adds no
// form functions. Passing these hooks is not the same as passing a null pointer, which selects
// formScriptHooks().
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
        // The function's offset goes along as the base, so that positions found in the cut-out
        // text can be turned back into positions of the whole script.
        if (!f.closed)
            progscript::checkStringsClosed(QStringView(t).mid(f.offset, f.endOffset - f.offset), f.offset, ix,
                                           prf.file());
    }
    // tail becomes the furthest end of the last function, the last expression and the last
    // statement. Taking back() of each list relies on the lists being in text order. With no
    // entries at all it stays 0 and the whole text is checked.
    int tail = 0;
    if (!funcs.empty())
        tail = std::max(tail, funcs.back().endOffset);
    if (!prf.expressions().empty()) {
        const ExpressionExtent &x = prf.expressions().back();
        tail = std::max(tail, x.endOffset);
    }
    if (!ix.statements().empty()) {
        const ScriptStatement &s = ix.statements().back();
        // A statement inside an expression is left out because the end of that expression has
        // already been counted.
        if (!prf.insideExpression(s.offset))
            tail = std::max(tail, s.offset + s.length);
    }
    progscript::checkTail(ix, prf.file(), tail);
}

} // namespace

// Returns the first argument of the first q7def::prg statement that is not commented out, or a
// null string when there is none. It indexes the text by itself, so it can run before the program
// name to read under is settled.
QString declaredProgramName(const QString &prgText)
{
    const ScriptIndex ix(prgText);
    for (int s : ix.withHead(QStringLiteral("q7def::prg"))) {
        if (ix.statements()[size_t(s)].commented)
            continue;
        return ix.argument(s, 0);
    }
    return QString();
}

// Reads declarations first, then the definition functions into the same rows. That order matters:
// the view reader works from the view rows that the declarations have put in t_task, and raises an
// error for a view that is not there.
ProgramRows parseProgramScripts(const QString &prgText, const QString &prfText, const ProgramReadOptions &options)
{
    const ProgramScriptHooks &hooks = options.hooks ? *options.hooks : formScriptHooks();
    const QString &P = options.program;
    // Scripts copied under another file name still declare, and name their
    // functions after, the program they were written for. They are read
    // under that name and then written and read again under the file's
    // name, the way a save under another name renames a program: the rows
    // then belong to the file's program throughout, and a save writes the
    // same file back.
    const QString declared = declaredProgramName(prgText);
    // The detour needs a declared name that differs from P and passes isSafeName. The view-models
    // program is excluded on both sides, since its text is read and written by rules of its own.
    if (!declared.isEmpty() && declared != P && isSafeName(declared) && P != viewModelsProgram()
        && declared != viewModelsProgram()) {
        ProgramReadOptions asDeclared = options;
        asDeclared.program = declared;
        // This call does not recurse further: its program is now the declared name, so the
        // comparison above finds no difference. For text declaring "A" read as "B", the rows are
        // parsed as A, written as B, and that text is parsed as B.
        const ProgramRows read = parseProgramScripts(prgText, prfText, asDeclared);
        ProgramWriteOptions w;
        w.program = P;
        // May be null; the writer then picks the same default hooks as the reader, so forms read
        // in the first pass are written by the matching set.
        w.hooks = options.hooks;
        const ProgramScripts renamed = writeProgramScripts(read, w);
        return parseProgramScripts(scriptTextFromBytes(renamed.prgBytes()), scriptTextFromBytes(renamed.prfBytes()),
                                   options);
    }
    ProgramRows rows;
    progscript::readDeclarationScript(prgText, P, options.prgFile, rows);

    const bool vm = P == viewModelsProgram();
    // The prefixes must go before the index is built, because every offset taken from prf refers
    // to the text given here.
    const PrfIndex prf(vm ? progscript::stripViewModelPrefixes(prfText) : prfText, P, options.prfFile);
    // Must come before the readers: an open string swallows the statements after it, and the
    // readers would then just see fewer rows instead of an error.
    checkUnterminatedStrings(prf);
    progscript::readViewFunctions(prf, rows);
    progscript::readProtocolFunctions(prf, rows);
    if (hooks.readForms)
        hooks.readForms(prf, rows);
    progscript::readActionFunctions(prf, rows);
    progscript::readExpressionFunctions(prf, rows);
    return rows;
}

// Builds both scripts in memory and touches no file. The definition script is put together in a
// fixed order between the PHP tags: views, protocols, forms, actions, expressions.
ProgramScripts writeProgramScripts(const ProgramRows &rows, const ProgramWriteOptions &options)
{
    const ProgramScriptHooks &hooks = options.hooks ? *options.hooks : formScriptHooks();
    static const int cName = programColumn(ProgramTable::Programmi, "nome");
    WriteNames names;
    names.stored = rows[ProgramTable::Programmi].empty() ? QString() : rowText(rows[ProgramTable::Programmi].front(), cName);
    // An empty option keeps the stored name. With "A" in the first Programmi row and "B" in the
    // options, stored is "A" and program is "B", which is how the appenders know that they are
    // renaming. Without a Programmi row the stored name is empty.
    names.program = options.program.isEmpty() ? names.stored : options.program;
    const bool vm = names.program == viewModelsProgram();

    ProgramScripts out;
    out.prg = progscript::writeDeclarationScript(rows, names);
    out.prf << QStringLiteral("<?php");
    progscript::appendViewFunctions(out.prf, rows, names);
    // The view-models program gets view and expression functions only. The test uses the name
    // being written, not the stored one.
    if (!vm) {
        progscript::appendProtocolFunctions(out.prf, rows, names);
        if (hooks.writeForms)
            hooks.writeForms(out.prf, rows, names);
        progscript::appendActionFunctions(out.prf, rows, names);
    }
    progscript::appendExpressionFunctions(out.prf, rows, names);
    out.prf << QStringLiteral("?>");
    return out;
}

// --- the repository -----------------------------------------------------------

namespace {

// Collects the tables in enum order, so that index i in the result is ProgramTable(i); callers
// depend on this. The pointers refer to tables held by dm and must not outlive it.
std::vector<Table *> programTables(const Tdm_form &dm)
{
    std::vector<Table *> out;
    for (int i = 0; i < kProgramTableCount; ++i) {
        const ProgramTable t = ProgramTable(i);
        Table &table = dm.tableRef(programTableName(t));
        // Values are copied by column position, so a table with another number of columns would
        // put them in the wrong fields.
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
    for (int i = 0; i < kProgramTableCount; ++i) {
        const ProgramTable t = ProgramTable(i);
        const Table &table = *tables[size_t(i)];
        const TableSchema &schema = programTableSchema(t);
        const std::vector<int> order = table.allRowsInOrder();
        Rows &out = rows[t];
        out.reserve(order.size());
        for (int r : order) {
            // Starting from a null row keeps the columns that are not stored null, while every
            // value still sits at its schema position.
            QVariantList row = nullRow(t);
            for (int c = 0; c < int(schema.columns.size()); ++c) {
                const ColumnSchema &col = schema.columns[c];
                if (!col.isStored())
                    continue;
                QVariant v = table.rowValue(r, c);
                // Empty and null text become the same value, so the writer has one case for "no
                // text" in Text and Memo columns.
                if ((col.kind == ColumnKind::Text || col.kind == ColumnKind::Memo) && v.toString().isEmpty())
                    v = QVariant();
                row[c] = v;
            }
            out.push_back(std::move(row));
        }
    }
    return rows;
}

// Replaces the contents of all program tables, or of none: when a step throws, the tables changed
// so far are put back and the exception goes on to the caller.
void fillProgramTables(Tdm_form &dm, const ProgramRows &rows)
{
    const std::vector<Table *> tables = programTables(dm);
    LoadingGuard guard(dm, LoadFlag::Program, tables, tables);
    std::vector<QByteArray> saved;
    saved.reserve(tables.size());
    try {
        for (size_t i = 0; i < tables.size(); ++i) {
            // The copy is taken before the table is emptied, so saved.size() tells how many tables
            // may have changed. If appendRows fails at index 2, saved holds three entries and
            // tables 0 to 2 are restored; the later ones were never touched.
            saved.push_back(tables[i]->saveToBinary());
            tables[i]->emptyTable();
            tables[i]->appendRows(rows[ProgramTable(i)]);
        }
    } catch (...) {
        for (size_t i = 0; i < saved.size(); ++i)
            tables[i]->loadFromBinary(saved[i]);
        throw;
    }
    // Reached only when every table was filled. Four Task rows give 5.
    dm.last_view_id = int(rows[ProgramTable::Task].size()) + 1;
    dm.program_modified = false;
}

// Both files are read and parsed before any table is changed, so a read or syntax error leaves the
// loaded program as it was. The paths also go into the options, for use in error messages.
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
    fillProgramTables(dm, parseProgramScripts(prg, prf, o));
}

// Both texts are complete before the first file is written, so an error while building them leaves
// the files alone. An empty asName keeps the stored program name. dm is const here, so
// program_modified is not reset.
void saveProgramFiles(const Tdm_form &dm, const QString &prgPath, const QString &prfPath, const QString &asName,
                      const ProgramScriptHooks *hooks)
{
    ProgramWriteOptions o;
    o.program = asName;
    o.hooks = hooks;
    const ProgramScripts s = writeProgramScripts(programRowsFromRepository(dm), o);
    writeScriptFile(prgPath, s.prg);
    writeScriptFile(prfPath, s.prf);
}

} // namespace kv
