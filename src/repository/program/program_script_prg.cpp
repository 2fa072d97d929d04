// The program declaration script.
#include "repository/program/program_script_prg.h"

#include "platform/text.h"
#include "repository/program/prf_index.h"
#include "repository/tables/schema.h"

#include <QHash>
#include <QSet>

namespace kv::progscript {

namespace {

using T = ProgramTable;

// Turns a program's rows into its declaration script and back. Writing sorts most tables and emits
// one q7def statement per row, under the names that WriteNames gives. View ids and form positions
// are not written: reading numbers them by order of declaration, so the writer's sorting is what
// carries their order. Reading first makes sure that strings and statements end, then takes the
// statements of the index by head, one section after another, and appends to the rows without
// clearing them. A ScriptError thrown midway leaves the rows of the earlier sections in place.
const QString kToolVersion = QStringLiteral("3.0");

// Program "shop" and number 7 give "shop_exp_7()", the form callNumber takes apart when reading;
// the two must stay in step.
QString expCall(const QString &p, int n) { return p + QStringLiteral("_exp_") + QString::number(n) + QStringLiteral("()"); }

} // namespace

QStringList writeDeclarationScript(const ProgramRows &rows, const WriteNames &names)
{
    // The name written under, not the stored one: in a copy, each expression call has to name the
    // copy's own functions.
    const QString &P = names.program;
    const bool vm = P == viewModelsProgram();
    QStringList out;

    static const int pRef = programColumn(T::Programmi, "ref");
    static const int pFolder = programColumn(T::Programmi, "folder");
    static const int pModule = programColumn(T::Programmi, "modulo");
    static const int pNote = programColumn(T::Programmi, "note");
    // Only the first program row counts. Without one the header is still written, with empty
    // module, folder, notes and reference.
    const QVariantList *prog = rows[T::Programmi].empty() ? nullptr : &rows[T::Programmi].front();
    auto progText = [&](int c) { return prog ? rowText(*prog, c) : QString(); };

    // Module and folder stand in line comments, so their line ends are escaped and each stays on
    // its line. The notes stand in a block comment and may run over several lines. The reader
    // finds all three by head although they are commented.
    out << QStringLiteral("<?php") << QStringLiteral("//") + kToolVersion
        << QStringLiteral("//q7def::module(") + commentQuote(progText(pModule), true) + QStringLiteral(");")
        << QStringLiteral("//q7def::folder(") + commentQuote(progText(pFolder), true) + QStringLiteral(");")
        << QStringLiteral("/*")
        << QStringLiteral("q7def::prgnotes(") + commentQuote(progText(pNote), false) + QStringLiteral(");")
        << QStringLiteral("*/") << QString()
        << QStringLiteral("q7def::prg(") + quote(P) + QStringLiteral(", ") + quote(progText(pRef))
               + QStringLiteral(", \"\", __FILE__);")
        << QString();

    // Stands for the program's variables and not for a row of the view table. The reader skips
    // this name, so the line neither makes a view nor uses up a number.
    if (!rows[T::Variabili].empty())
        out << QStringLiteral("q7def::view('") + programVarsView() + QStringLiteral("');");

    // Views by id.
    {
        // The column numbers are looked up by name once, on the first call. Being static, they can
        // also be used by the sort lambdas, which capture nothing.
        static const int cId = programColumn(T::Task, "id");
        static const int cName = programColumn(T::Task, "nome");
        static const int cPre = programColumn(T::Task, "recordprefix");
        static const int cSuf = programColumn(T::Task, "recordsufix");
        static const int cAgg = programColumn(T::Task, "autoaggregate");
        static const int cPr = programColumn(T::Task, "prepared_read");
        static const int cPw = programColumn(T::Task, "prepared_write");
        // The id itself is not written, only the order it gives: views with ids 1, 3 and 7 are
        // read back as 1, 2 and 3. A view without a name is left out and leaves no gap.
        for (const QVariantList *r : sortedRows(rows[T::Task], [](const QVariantList &x) { return rowInt(x, cId); })) {
            const QString name = rowText(*r, cName);
            if (name.isEmpty())
                continue;
            const bool pr = rowBool(*r, cPr), pw = rowBool(*r, cPw);
            // Read counts 1 and write counts 2, so both give "3" and neither gives "0". The reader
            // takes the digit apart into the same two columns.
            const char *prepared = pr && pw ? "3" : pr ? "1" : pw ? "2" : "0";
            out << QStringLiteral("q7def::view(") + quote(name) + QStringLiteral(", false, ")
                       + quote(rowText(*r, cPre)) + QStringLiteral(", ") + quote(rowText(*r, cSuf))
                       + QStringLiteral(", ") + (rowBool(*r, cAgg) ? u'1' : u'0') + QStringLiteral(", ")
                       + QLatin1String(prepared) + QStringLiteral(");");
        }
    }

    // Actions by name.
    {
        static const int cName = programColumn(T::Azioni, "azione");
        static const int cEnd = programColumn(T::Azioni, "fine");
        // Sorted by the bytes of the code page, not by the rules of a language: "Z" (0x5A) comes
        // before "a" (0x61).
        for (const QVariantList *r : sortedRows(rows[T::Azioni], [](const QVariantList &x) { return orderKey(rowText(x, cName)); })) {
            const QString name = rowText(*r, cName);
            if (name.isEmpty())
                continue;
            const QString end = rowText(*r, cEnd);
            // An empty end value drops the whole argument. The reader gets "" for an absent
            // argument, so the value survives the round trip.
            out << QStringLiteral("q7def::act(") + quote(name)
                       + (end.isEmpty() ? QString() : QStringLiteral(", ") + quote(end)) + QStringLiteral(");");
        }
    }

    // Forms by position.
    int formCount = 0;
    {
        static const int cName = programColumn(T::Form, "nomeform");
        static const int cPos = programColumn(T::Form, "posizione");
        static const int cParent = programColumn(T::Form, "parentform");
        static const int cMenu = programColumn(T::Form, "menu");
        static const int cVis = programColumn(T::Form, "visibile");
        static const int cUrl = programColumn(T::Form, "url");
        // As with views, only the order is kept: forms at positions 10 and 20 come back at 1 and
        // 2.
        for (const QVariantList *r : sortedRows(rows[T::Form], [](const QVariantList &x) { return rowInt(x, cPos); })) {
            const QString name = rowText(*r, cName);
            if (name.isEmpty())
                continue;
            // Counted after the test for a name, so that the padding at the end goes by the forms
            // written and not by the rows in the table.
            ++formCount;
            const int vis = rowInt(*r, cVis), url = rowInt(*r, cUrl);
            const QString parent = rowText(*r, cParent);
            // Expression numbers below 1 mean that there is no expression. In program "shop",
            // visibility 4 and url 0 give "shop_exp_4()" in quotes and a bare false; visibility 0
            // gives "true", also in quotes. The reader turns both words back into 0.
            out << QStringLiteral("q7def::form(") + quote(names.formName(name)) + QStringLiteral(", ")
                       + quote(parent.isEmpty() ? parent : names.formName(parent)) + QStringLiteral(", ")
                       + (rowBool(*r, cMenu) ? QStringLiteral("True") : QStringLiteral("False"))
                       + QStringLiteral(", \"") + (vis < 1 ? QStringLiteral("true") : expCall(P, vis))
                       + QStringLiteral("\", ")
                       + (url < 1 ? QStringLiteral("false") : u'"' + expCall(P, url) + u'"')
                       + QStringLiteral(");");
        }
    }

    // I/O resources in the order of the table.
    {
        static const int cName = programColumn(T::InputOutput, "nome");
        static const int cType = programColumn(T::InputOutput, "tipo");
        static const int cDir = programColumn(T::InputOutput, "direction");
        static const int cFile = programColumn(T::InputOutput, "outputfile");
        // Not sorted: the reader appends these rows in script order, so the table's own order
        // survives a save and a load.
        for (const QVariantList &r : rows[T::InputOutput]) {
            const QString name = rowText(r, cName);
            if (name.isEmpty())
                continue;
            // An unset target file is written as null: the call of an empty
            // number would not be PHP and could not be read back.
            const QString file = rowIsNull(r, cFile) ? QStringLiteral("null") : expCall(P, rowInt(r, cFile));
            // Type and direction are cut to their first letter, "File" to "F" and "Output" to "O".
            // The reader expands these two letters and takes any other for "Spool" and "Input".
            out << QStringLiteral("q7def::io(") + quote(name) + QStringLiteral(", ")
                       + quote(rowText(r, cType).left(1)) + QStringLiteral(", ") + file
                       + QStringLiteral(", ") + quote(rowText(r, cDir).left(1)) + QStringLiteral(");");
        }
    }

    // Protocols by alias.
    int protocolCount = 0;
    {
        static const int cAlias = programColumn(T::Report, "alias");
        static const int cType = programColumn(T::Report, "tipo");
        for (const QVariantList *r : sortedRows(rows[T::Report], [](const QVariantList &x) { return orderKey(rowText(x, cAlias)); })) {
            const QString alias = rowText(*r, cAlias);
            if (alias.isEmpty())
                continue;
            ++protocolCount;
            out << QStringLiteral("q7def::protocol(") + quote(alias) + QStringLiteral(", ")
                       + quote(rowText(*r, cType)) + QStringLiteral(");");
        }
    }

    // Parameters by id.
    {
        static const int cId = programColumn(T::Parametri, "id");
        static const int cName = programColumn(T::Parametri, "nome");
        static const int cModel = programColumn(T::Parametri, "modello");
        for (const QVariantList *r : sortedRows(rows[T::Parametri], [](const QVariantList &x) { return rowInt(x, cId); })) {
            const int id = rowInt(*r, cId);
            // Number 0 is not written as a parameter. Other ids are written out, unlike those of
            // views, so gaps between them survive.
            if (id == 0)
                continue;
            out << QStringLiteral("q7def::par(") + QString::number(id) + QStringLiteral(", ")
                       + quote(rowText(*r, cName)) + QStringLiteral(", ") + quote(rowText(*r, cModel))
                       + QStringLiteral(");");
        }
    }

    // One blank line for each protocol and form written: two protocols and three forms give five.
    // The view models program gets none.
    if (!vm)
        for (int i = 0; i < protocolCount + formCount; ++i)
            out << QString();
    out << QStringLiteral("?>");
    return out;
}

// --- reading ------------------------------------------------------------------

namespace {

// First statement with the head, commented or not; -1 when none.
int firstWithHead(const ScriptIndex &ix, const char *head)
{
    const auto &l = ix.withHead(QString::fromLatin1(head));
    return l.empty() ? -1 : l.front();
}

// Code statements (not commented) with the head.
template <typename F>
void forEachCode(const ScriptIndex &ix, const char *head, F &&fn)
{
    // Skipping commented statements keeps a declaration that was commented out from making a row,
    // using up a number or counting as a duplicate.
    for (int s : ix.withHead(QString::fromLatin1(head)))
        if (!ix.statements()[size_t(s)].commented)
            fn(s);
}

// An object whose name goes into function and variable names must have a
// name PHP takes there.
void checkName(const StatementArgs &a, const char *what, const QString &name)
{
    if (!isPhpNameTail(name))
        throw a.error(QStringLiteral("%1 name \"%2\" is not a PHP name").arg(QLatin1String(what), name));
}

} // namespace

void readDeclarationScript(const QString &text, const QString &program, const QString &file,
                           ProgramRows &rows)
{
    // The index is built for this one call and lives until it returns. A caller that already has
    // one uses the other overload and saves the second pass over the text.
    readDeclarationScript(ScriptIndex(text), program, file, rows);
}

void readDeclarationScript(const ScriptIndex &ix, const QString &program, const QString &file,
                           ProgramRows &rows)
{
    const QString &P = program;
    const QString &text = ix.text();
    // A string or a statement that never ends swallows the statements after
    // it: report it.
    checkStringsClosed(text, 0, ix, file);
    // The search starts behind the last statement found, or at 0 when there is none. It follows
    // the check for strings because a missing quote often leaves such a tail too, and the first
    // check can name the place of the quote.
    checkTail(ix, file, ix.statements().empty() ? 0 : ix.statements().back().offset + ix.statements().back().length);

    // Program, with folder, module and notes from their (commented) lines.
    {
        auto commentValue = [&](const char *head) {
            // forEachCode would pass over these lines, as they stand in comments; the first one
            // found counts. No line, or a line without an argument, gives an empty value and no
            // error.
            const int s = firstWithHead(ix, head);
            return s < 0 ? QString() : StatementArgs(ix, file, s, 0).commentText(0);
        };
        const QString folder = commentValue("q7def::folder");
        const QString module = commentValue("q7def::module");
        const QString notes = commentValue("q7def::prgnotes");
        // Only the statement's number is kept here, so a second declaration is reported at its own
        // line before any program row is made.
        int prgStatement = -1;
        forEachCode(ix, "q7def::prg", [&](int s) {
            if (prgStatement >= 0)
                throw statementError(ix, file, s, QStringLiteral("The program is declared twice"));
            prgStatement = s;
        });
        if (prgStatement < 0)
            throw ScriptError(QStringLiteral("The script declares no program (q7def::prg)"), file, 1, QString());
        // Only the first argument has to be there, and its value is not used: the row takes its
        // name from the program parameter. An absent reference is read as "".
        const StatementArgs a(ix, file, prgStatement, 1);
        // The program's name begins every function name of its scripts.
        if (!isPhpName(P))
            throw a.error(QStringLiteral("Program name \"%1\" is not a PHP name").arg(P));
        static const int cName = programColumn(T::Programmi, "nome");
        static const int cRef = programColumn(T::Programmi, "ref");
        static const int cFolder = programColumn(T::Programmi, "folder");
        static const int cModule = programColumn(T::Programmi, "modulo");
        static const int cType = programColumn(T::Programmi, "tipo");
        static const int cNote = programColumn(T::Programmi, "note");
        RowBuilder b(T::Programmi);
        // The type is not written in the script but derived here: "Interface" when q7def::form
        // occurs anywhere in the text, commented lines included, otherwise "Batch".
        b.text(cName, P).text(cRef, a.text(1)).text(cFolder, folder).text(cModule, module)
            .text(cType, text.contains(QLatin1String("q7def::form")) ? QStringLiteral("Interface")
                                                                      : QStringLiteral("Batch"))
            .text(cNote, notes);
        rows[T::Programmi].push_back(b.take());
    }

    // Views, numbered 1, 2, ... in order of declaration.
    {
        static const int cPrg = programColumn(T::Task, "prg");
        static const int cId = programColumn(T::Task, "id");
        static const int cName = programColumn(T::Task, "nome");
        static const int cRows = programColumn(T::Task, "righevis");
        static const int cMatch = programColumn(T::Task, "matchpos");
        static const int cPre = programColumn(T::Task, "recordprefix");
        static const int cSuf = programColumn(T::Task, "recordsufix");
        static const int cPost = programColumn(T::Task, "post_auto");
        static const int cRowsExp = programColumn(T::Task, "righevisexp");
        static const int cAgg = programColumn(T::Task, "autoaggregate");
        static const int cPr = programColumn(T::Task, "prepared_read");
        static const int cPw = programColumn(T::Task, "prepared_write");
        const QString vars = programVarsView();
        QSet<QString> seen;
        int id = 0;
        forEachCode(ix, "q7def::view", [&](int s) {
            const StatementArgs a(ix, file, s, 1);
            // The variables view has to leave before the checks and before ++id. If it were
            // counted, the views declared after it would each get a number one too high.
            const QString name = a.text(0);
            if (name == vars)
                return;
            if (name.isEmpty())
                throw a.error(QStringLiteral("A view without a name"));
            // Names are compared with letter case, so "Order" and "order" are two views.
            if (seen.contains(name))
                throw a.error(QStringLiteral("View %1 is declared twice").arg(name));
            checkName(a, "View", name);
            seen.insert(name);
            // Aggregation is on unless the argument is 0 or false, so a short declaration without
            // it gets true. The prepared flags work the other way: an absent or unknown value
            // leaves both off.
            const QString agg = a.lower(4);
            const QString prep = a.text(5);
            RowBuilder b(T::Task);
            // The script has no arguments for the visible rows, their expression and the match
            // position, so these get fixed starting values. ++id runs only after every check has
            // passed, which keeps the numbers free of gaps.
            b.text(cPrg, P).integer(cId, ++id).text(cName, name).integer(cRows, 10).integer(cMatch, 0)
                .text(cPre, a.text(2)).text(cSuf, a.text(3)).boolean(cPost, a.lower(1) == QLatin1String("true"))
                .integer(cRowsExp, 0)
                .boolean(cAgg, !(agg == QLatin1String("0") || agg == QLatin1String("false")))
                .boolean(cPr, prep == QLatin1String("3") || prep == QLatin1String("1"))
                .boolean(cPw, prep == QLatin1String("3") || prep == QLatin1String("2"));
            rows[T::Task].push_back(b.take());
        });
    }

    // Actions.
    {
        static const int cPrg = programColumn(T::Azioni, "prg");
        static const int cName = programColumn(T::Azioni, "azione");
        static const int cEnd = programColumn(T::Azioni, "fine");
        QSet<QString> seen;
        forEachCode(ix, "q7def::act", [&](int s) {
            const StatementArgs a(ix, file, s, 1);
            const QString name = a.text(0);
            if (name.isEmpty())
                throw a.error(QStringLiteral("An action without a name"));
            if (seen.contains(name))
                throw a.error(QStringLiteral("Action %1 is declared twice").arg(name));
            checkName(a, "Action", name);
            seen.insert(name);
            RowBuilder b(T::Azioni);
            // The end value is optional; a declaration with the name alone stores "", the case in
            // which the writer leaves the argument out.
            b.text(cPrg, P).text(cName, name).text(cEnd, a.text(1));
            rows[T::Azioni].push_back(b.take());
        });
    }

    // Parameters.
    {
        static const int cPrg = programColumn(T::Parametri, "prg");
        static const int cId = programColumn(T::Parametri, "id");
        static const int cName = programColumn(T::Parametri, "nome");
        static const int cModel = programColumn(T::Parametri, "modello");
        QSet<int> seen;
        forEachCode(ix, "q7def::par", [&](int s) {
            const StatementArgs a(ix, file, s, 2);
            int id = 0;
            // An error from phpInt does not know the statement being read. It is thrown again
            // through the arguments, so that the message carries the file, the line and the
            // statement.
            try {
                id = phpInt(a.raw(0));
            } catch (const ScriptError &e) {
                throw a.error(e.message());
            }
            // Compared as numbers after conversion, not as the text in the script.
            if (seen.contains(id))
                throw a.error(QStringLiteral("Parameter %1 is declared twice").arg(id));
            seen.insert(id);
            RowBuilder b(T::Parametri);
            b.text(cPrg, P).integer(cId, id).text(cName, a.text(1)).text(cModel, a.text(2));
            rows[T::Parametri].push_back(b.take());
        });
    }

    // I/O resources.
    {
        static const int cPrg = programColumn(T::InputOutput, "prg");
        static const int cName = programColumn(T::InputOutput, "nome");
        static const int cType = programColumn(T::InputOutput, "tipo");
        static const int cDir = programColumn(T::InputOutput, "direction");
        static const int cFile = programColumn(T::InputOutput, "outputfile");
        forEachCode(ix, "q7def::io", [&](int s) {
            const StatementArgs a(ix, file, s, 4);
            RowBuilder b(T::InputOutput);
            b.text(cPrg, P).text(cName, a.text(0))
                .text(cType, a.text(1) == QLatin1String("F") ? QStringLiteral("File") : QStringLiteral("Spool"))
                .text(cDir, a.text(3) == QLatin1String("O") ? QStringLiteral("Output") : QStringLiteral("Input"));
            // Has to be tested before expressionArgument, which gives 0 for null: an unset target
            // file would come back as expression 0, and the next save would write a call instead
            // of null.
            if (a.lower(2) == QLatin1String("null"))
                b.null(cFile);
            else
                b.integer(cFile, expressionArgument(a, 2, P));
            rows[T::InputOutput].push_back(b.take());
        });
    }

    // Protocols.
    {
        static const int cPrg = programColumn(T::Report, "prg");
        static const int cAlias = programColumn(T::Report, "alias");
        static const int cType = programColumn(T::Report, "tipo");
        forEachCode(ix, "q7def::protocol", [&](int s) {
            const StatementArgs a(ix, file, s, 1);
            checkName(a, "Protocol", a.text(0));
            RowBuilder b(T::Report);
            // Only the alias is required; an absent type is stored as "".
            b.text(cPrg, P).text(cAlias, a.text(0)).text(cType, a.text(1));
            rows[T::Report].push_back(b.take());
        });
    }

    // Forms, counted from 1; the first one is the designer's selected form.
    {
        static const int cPrg = programColumn(T::Form, "prg");
        static const int cName = programColumn(T::Form, "nomeform");
        static const int cPos = programColumn(T::Form, "posizione");
        static const int cParent = programColumn(T::Form, "parentform");
        static const int cMenu = programColumn(T::Form, "menu");
        static const int cVis = programColumn(T::Form, "visibile");
        static const int cUrl = programColumn(T::Form, "url");
        static const int cSel = programColumn(T::Form, "tmpselez");
        QSet<QString> seen;
        int pos = 0;
        forEachCode(ix, "q7def::form", [&](int s) {
            const StatementArgs a(ix, file, s, 1);
            const QString name = a.text(0);
            if (name.isEmpty())
                throw a.error(QStringLiteral("A form without a name"));
            if (seen.contains(name))
                throw a.error(QStringLiteral("Form %1 is declared twice").arg(name));
            checkName(a, "Form", name);
            seen.insert(name);
            // Raised only for a form that passed the checks, so positions run 1, 2, 3 without
            // gaps, and the first form gets the selected flag below.
            ++pos;
            int vis = 0, url = 0;
            // Unquoted first, since the writer puts this argument in quotes even for true. True in
            // any letter case, an empty text and an absent argument all leave 0, meaning no
            // expression. Any other text must be a call of this program: for "shop", shop_exp_4()
            // gives 4.
            const QString visText = a.text(3);
            if (visText.compare(QLatin1String("true"), Qt::CaseInsensitive) != 0 && !visText.isEmpty()) {
                const auto v = callNumber(visText, P);
                if (!v)
                    throw a.error(QStringLiteral("'%1' is not an expression of program %2 (argument 4)").arg(visText, P));
                vis = *v;
            }
            const QString urlText = a.text(4);
            // The same rule with false as the word for no expression. expressionArgument would not
            // do for either argument, as the word it takes for 0 is null.
            if (urlText.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0 && !urlText.isEmpty()) {
                const auto v = callNumber(urlText, P);
                if (!v)
                    throw a.error(QStringLiteral("'%1' is not an expression of program %2 (argument 5)").arg(urlText, P));
                url = *v;
            }
            RowBuilder b(T::Form);
            // Columns the form functions fill start as a blank row would.
            QVariantList &v = b.values();
            const TableSchema &sch = programTableSchema(T::Form);
            for (int c = 0; c < int(sch.columns.size()); ++c) {
                const ColumnSchema &col = sch.columns[c];
                // Columns that are not stored, and Layer, are left as the builder made them. Of
                // the others only the number and yes/no columns get a default here; the remaining
                // kinds are not touched.
                if (col.name == QLatin1String("Layer") || !col.isStored())
                    continue;
                if (col.kind == ColumnKind::Int || col.kind == ColumnKind::SmallInt)
                    v[c] = 0;
                else if (col.kind == ColumnKind::Bool)
                    v[c] = false;
            }
            // The menu flag is judged from the argument as written, where the writer puts True or
            // False. The parent is stored as read, without looking it up among the forms seen so
            // far, so a form may name a parent declared after it.
            b.text(cPrg, P).text(cName, name).integer(cPos, pos).text(cParent, a.text(1))
                .boolean(cMenu, scriptTruth(a.raw(2))).integer(cVis, vis).integer(cUrl, url)
                .boolean(cSel, pos == 1);
            rows[T::Form].push_back(b.take());
        });
    }
}

} // namespace kv::progscript
