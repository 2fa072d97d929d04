// Protocol, action and expression functions of the program definition script.
#include "repository/program/program_script_actions.h"

#include "platform/parallel.h"

#include "platform/text.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>

#include <climits>

namespace kv::progscript {

using namespace kv::ops;

namespace {

using T = ProgramTable;

// Builds the call text for expression n of the program: "demo" and 4 give demo_exp_4(). When a
// script is read, callNumber and decodedNumber turn such a call back into its number, so the rows
// hold numbers and the program's name enters only on writing.
QString expCall(const QString &p, int n) { return p + QStringLiteral("_exp_") + QString::number(n) + QStringLiteral("()"); }

// Positions of the operation columns in a row, looked up by column name. Both directions,
// operationFromRow and operationToRow, use this one set, so a column added here has to be handled
// in both or its value is lost in a save and reload.
struct OpCols {
    int prg = programColumn(T::Operazioni, "prg"), action = programColumn(T::Operazioni, "azione"),
        id = programColumn(T::Operazioni, "id"), ref = programColumn(T::Operazioni, "q7ref"),
        deferred = programColumn(T::Operazioni, "deferred"), callparam = programColumn(T::Operazioni, "callparam"),
        exp1 = programColumn(T::Operazioni, "exp1"), exp2 = programColumn(T::Operazioni, "exp2"),
        exp3 = programColumn(T::Operazioni, "exp3"), kind = programColumn(T::Operazioni, "operazione"),
        tipologia = programColumn(T::Operazioni, "tipologia"), service = programColumn(T::Operazioni, "service"),
        exp4 = programColumn(T::Operazioni, "exp4"), exp5 = programColumn(T::Operazioni, "exp5"),
        exp6 = programColumn(T::Operazioni, "exp6");
};

const OpCols &opCols()
{
    // Built on first use and constant afterwards. The initialisation of a function's static is
    // thread-safe in C++, which matters because the slices of appendActionFunctions reach this
    // function from several threads through operationFromRow.
    static const OpCols c;
    return c;
}

// A call parameter line as a script argument.
QString callParameterArgument(const QString &line, const QString &P)
{
    // A stored line takes one of three forms: the word null, written bare; an expression
    // reference, written as a call; anything else, written as a quoted field reference. The word
    // test is case-sensitive here, while the reader accepts null in any case.
    const QString t = trimBlanks(line);
    if (t == QLatin1String("null"))
        return QStringLiteral("null");
    // The prefix is 7 characters long and the closing bracket 1, hence mid(7, size - 8):
    // "[q7exp_12]" has 10 characters, so 2 are taken and give 12. If what lies between is no
    // number, the line falls through and is quoted like a field reference.
    if (t.startsWith(QLatin1String("[q7exp_")) && t.endsWith(u']')) {
        bool ok = false;
        const int n = t.mid(7, t.size() - 8).toInt(&ok);
        if (ok)
            return expCall(P, n);
    }
    return quote(trimBlanks(fieldRefScriptForm(t)));
}

QString callParameters(const QString &callparam, const QString &P)
{
    // Every parameter brings its own leading comma, so the result can be put straight after the
    // fixed arguments of a call, and a list without parameters adds nothing. Empty lines are
    // dropped, which means they do not hold a position among the arguments.
    QString s;
    for (const QString &line : splitLines(callparam))
        if (!line.isEmpty())
            s += QStringLiteral(", ") + callParameterArgument(line, P);
    return s;
}

void splitRef(const QString &ref, QString &view, QString &field)
{
    // On a reference that cannot be split both parts are emptied, so that the caller writes two
    // empty strings and never a half-filled pair.
    if (!splitFieldRef(ref, view, field)) {
        view.clear();
        field.clear();
    }
}

} // namespace

// Takes the operation's own values out of a table row. The program and action columns are left
// behind, because OperationRow does not carry them; operationToRow gets them as arguments.
ops::OperationRow operationFromRow(const QVariantList &r)
{
    const OpCols &c = opCols();
    OperationRow op;
    op.id = rowInt(r, c.id);
    op.q7ref = rowText(r, c.ref);
    op.deferred = rowInt(r, c.deferred);
    op.callparam = rowText(r, c.callparam);
    op.exp1 = rowInt(r, c.exp1);
    op.exp2 = rowInt(r, c.exp2);
    op.exp3 = rowInt(r, c.exp3);
    op.kind = rowText(r, c.kind);
    op.tipologia = rowText(r, c.tipologia);
    op.service = rowText(r, c.service);
    op.exp4 = rowInt(r, c.exp4);
    op.exp5 = rowInt(r, c.exp5);
    op.exp6 = rowInt(r, c.exp6);
    return op;
}

// The inverse of operationFromRow. The values are set by column position, so the order of the
// calls below does not matter, but every field of the operation has to appear once.
QVariantList operationToRow(const ops::OperationRow &op, const QString &program, const QString &action)
{
    const OpCols &c = opCols();
    RowBuilder b(T::Operazioni);
    b.text(c.prg, program).text(c.action, action).integer(c.id, op.id).text(c.ref, op.q7ref)
        .integer(c.deferred, op.deferred).text(c.callparam, op.callparam).integer(c.exp1, op.exp1)
        .integer(c.exp2, op.exp2).integer(c.exp3, op.exp3).text(c.kind, op.kind)
        .text(c.tipologia, op.tipologia).text(c.service, op.service).integer(c.exp4, op.exp4)
        .integer(c.exp5, op.exp5).integer(c.exp6, op.exp6);
    return b.take();
}

// --- writing ------------------------------------------------------------------

namespace {
// Declared ahead because operationLines, which is visible outside, stands before the definition.
void appendOperationLines(QStringList &out, const OperationRow &op, const QString &P, const QString &stored);
} // namespace

// The lines of a single operation. P is the name the expression calls are written under; stored is
// the name that may still stand inside saved key text (see the Recordset case). The list can hold
// no line, one line, or two, as for a block.
QStringList operationLines(const OperationRow &op, const QString &P, const QString &stored)
{
    QStringList out;
    appendOperationLines(out, op, P, stored);
    return out;
}

namespace {

void appendOperationLines(QStringList &out, const OperationRow &op, const QString &P, const QString &stored)
{
    // An exp2 of 0 means "no condition" and is written as True. Otherwise the expression is joined
    // with $q7exe->e(): for exp2 = 4 in "demo" the text is (demo_exp_4() || $q7exe->e()).
    // readStatement relies on this shape, taking what stands before the first bar as the
    // expression call.
    const QString cond = op.exp2 == 0 ? QStringLiteral("True")
                                      : u'(' + expCall(P, op.exp2) + QStringLiteral(" || $q7exe->e())");
    // The operation's number, its condition and the verb are joined by && at the top level.
    // readStatement splits the line at the first two of these, so whatever is put into the
    // condition has to keep its own operators inside brackets.
    const QString head = QStringLiteral("\t$q7exe->s(") + QString::number(op.id) + QStringLiteral(") && ") + cond
                       + QStringLiteral(" && q7act::");
    const QString tail = QStringLiteral(" && $q7exe->e();");
    auto one = [&](const QString &verbCall) { out.append(head + verbCall + tail); };

    switch (kindFromName(op.kind)) {
    case OperationKind::CallProgram:
        // The second argument is the cached flag, True only when service equals kCached; the
        // reader turns it back into kCached or an empty text. The call parameters follow from the
        // third argument on.
        return one(QStringLiteral("call(") + prepara_expression(op.q7ref, P, false) + QStringLiteral(", ")
                   + (op.service == QLatin1String(kCached) ? QStringLiteral("True") : QStringLiteral("False"))
                   + callParameters(op.callparam, P) + u')');
    case OperationKind::GoTo:
        // Two kinds of jump share this operation kind and tipologia tells them apart. The program
        // jump carries service as its second argument, with the bare word false standing for an
        // empty one; the URL jump needs just its expression. With any other tipologia no line is
        // written.
        if (op.tipologia == QLatin1String(kGotoProgram))
            return one(QStringLiteral("gotoprg(") + prepara_expression(op.q7ref, P, false) + QStringLiteral(", ")
                       + (op.service.isEmpty() ? QStringLiteral("false") : quote(op.service))
                       + callParameters(op.callparam, P) + u')');
        if (op.tipologia == QLatin1String(kGotoUrl))
            return one(QStringLiteral("gotourl(") + expCall(P, op.exp1) + u')');
        return;
    case OperationKind::CloseProgram:
        // Written without the common tail, since this line has no blank before its &&. The reader
        // is not affected: it takes the verb call up to its closing bracket and ignores what
        // follows.
        out.append(head + QStringLiteral("close()&& $q7exe->e();"));
        return;
    case OperationKind::Confirm:
    case OperationKind::Update: {
        QString view, field;
        splitRef(op.q7ref, view, field);
        // Both kinds have the same three arguments (view, field, value expression) and differ in
        // the verb alone. The field name is cut to 50 characters before its blanks are trimmed.
        const bool confirm = kindFromName(op.kind) == OperationKind::Confirm;
        return one((confirm ? QStringLiteral("confirm(") : QStringLiteral("set(")) + quote(view)
                   + QStringLiteral(", ") + quote(trimBlanks(field.left(50))) + QStringLiteral(", ")
                   + expCall(P, op.exp1) + u')');
    }
    case OperationKind::ExecuteAction: {
        const ActionReference ref = parseActionReference(op.q7ref);
        // End conditions that have a fixed literal are written as that literal. Any other is taken
        // as an expression number and written as a call inside double quotes, so 7 becomes
        // "demo_exp_7()". Text that is no number converts to 0 and yields the call of expression
        // 0.
        const auto literal = endConditionLiteral(ref.endCondition);
        return one(QStringLiteral("exe(") + quote(ref.action) + QStringLiteral(", ")
                   + (literal ? *literal : u'"' + expCall(P, trimBlanks(ref.endCondition).toInt()) + u'"')
                   + QStringLiteral(", ") + quote(ref.loopView) + u')');
    }
    case OperationKind::ExecuteScript:
        return one(QStringLiteral("script(") + expCall(P, op.exp1) + u')');
    case OperationKind::InputOutput: {
        QString alias, resource;
        if (!splitIoRef(op.q7ref, alias, resource))
            alias.clear();
        // The flag is inverted between row and script: a nonzero exp3 is written as false and 0 as
        // true. The reader applies the same inversion, so the two must be changed together.
        return one(QStringLiteral("io(") + quote(alias) + QStringLiteral(", ")
                   + quote(trimBlanks(resource.left(50))) + QStringLiteral(", ")
                   + (op.exp3 != 0 ? QStringLiteral("false") : QStringLiteral("true")) + u')');
    }
    case OperationKind::Message:
        return one(QStringLiteral("alert(") + expCall(P, op.exp1) + QStringLiteral(", ")
                   + QString::number(messageCode(op.q7ref)) + u')');
    case OperationKind::Print: {
        // The expression numbers come from the composed reference in q7ref and not from exp4, exp5
        // and exp6, which the reader fills with the same numbers. A change made to those three
        // columns alone would not reach the script.
        const PrintReference ref = parsePrintReference(op.q7ref);
        QStringList entries;
        for (const PrintResource &r : parsePrintResourceList(op.callparam)) {
            const QString id = trimBlanks(r.id);
            // The order of these six values is part of the format: printResources reads them by
            // position and ignores the key names. A value moved or inserted here would end up in
            // another field when the script is read again.
            entries << quote(id) + QStringLiteral(" => array(\"id\" => ") + quote(id)
                           + QStringLiteral(",\"padre\" => ") + quote(trimBlanks(r.parent))
                           + QStringLiteral(", \"prg\" => ") + quote(trimBlanks(r.program))
                           + QStringLiteral(", \"risorsa\" => ") + quote(trimBlanks(r.resource))
                           + QStringLiteral(", \"index_padre\" => ") + quote(trimBlanks(r.masterFields))
                           + QStringLiteral(", \"index_figlio\" => ") + quote(trimBlanks(r.indexFields)) + u')';
        }
        // Arguments 0, 1 and 3 are expressions and argument 2 is the resource array. A printer of
        // 0 is written as an empty string instead of a call, and the last argument is always an
        // empty string, which the reader does not look at.
        return one(QStringLiteral("report(") + expCall(P, ref.model) + QStringLiteral(", ") + expCall(P, ref.pdf)
                   + QStringLiteral(", array(") + entries.join(QStringLiteral(", ")) + QStringLiteral("), ")
                   + (ref.printer != 0 ? expCall(P, ref.printer) : QStringLiteral("\"\""))
                   + QStringLiteral(", \"\")"));
    }
    case OperationKind::Recordset: {
        const RecordsetReference ref = parseRecordsetReference(op.q7ref);
        QString third;
        if (!op.callparam.isEmpty()) {
            // The locate keys are kept as script text, so they contain expression calls with the
            // program's name in them. When the program is saved under another name these must
            // follow: with stored "old" and P "new", old_exp_3() becomes new_exp_3(). Without this
            // the keys would call expressions the new script does not define.
            QString keys = op.callparam;
            if (!stored.isEmpty() && stored != P)
                keys.replace(stored + QStringLiteral("_exp"), P + QStringLiteral("_exp"));
            third = QStringLiteral("array(") + keys + u')';
        } else if ((ref.command == QLatin1String(kSnapshotStart) || ref.command == QLatin1String(kSnapshotAttach))
                   && op.exp1 >= 1) {
            third = expCall(P, op.exp1);
        } else {
            third = QStringLiteral("\"\"");
        }
        return one(QStringLiteral("view(") + quote(ref.view) + QStringLiteral(", ") + quote(recordsetCode(ref.command))
                   + QStringLiteral(", ") + third + u')');
    }
    case OperationKind::ReturnParameter:
        // Only the id part of the reference is written. The reader looks the name up again among
        // the program's parameters, so a renamed parameter shows up under its new name after a
        // reload.
        return one(QStringLiteral("ret(") + returnParameterId(op.q7ref) + QStringLiteral(", ") + expCall(P, op.exp1) + u')');
    case OperationKind::SetMenu:
        return one(QStringLiteral("menu(") + quote(op.q7ref) + u')');
    case OperationKind::Debugger:
        return one(QStringLiteral("debug()"));
    case OperationKind::Remark:
        // A remark is a whole operation line behind a comment sign, so it keeps its number and
        // condition but is not run. It is the one verb readStatement accepts in a commented
        // statement; all others are skipped there.
        out.append(QStringLiteral("//") + head + QStringLiteral("remark(") + commentQuote(op.q7ref, true) + u')' + tail);
        return;
    case OperationKind::Block: {
        const QString c = op.exp2 == 0 ? QStringLiteral("True") : expCall(P, op.exp2);
        out.append(QStringLiteral("if (") + c + QStringLiteral(") {"));
        out.append(QStringLiteral("\t// q7act::block(\"") + QString::number(op.id) + QStringLiteral("\", ") + c
                   + QStringLiteral(")/*") + QString::number(op.exp2) + QStringLiteral("*/; "));
        return;
    }
    case OperationKind::BlockEnd:
        out.append(QStringLiteral("\t// q7act::block_end(\"") + QString::number(op.id) + QStringLiteral("\")/*")
                   + QString::number(op.exp2) + QStringLiteral("*/; "));
        out.append(QStringLiteral("}"));
        return;
    case OperationKind::None:
        break;
    }
}

} // namespace

void appendProtocolFunctions(QStringList &out, const ProgramRows &rows, const WriteNames &names)
{
    static const int rAlias = programColumn(T::Report, "alias");
    static const int fReport = programColumn(T::Reportfield, "nomereport");
    static const int fId = programColumn(T::Reportfield, "id");
    static const int fField = programColumn(T::Reportfield, "campo");
    static const int fModel = programColumn(T::Reportfield, "model");
    static const int fAlias = programColumn(T::Reportfield, "alias");
    const QString &P = names.program;
    // The fields are grouped by protocol once, so that each protocol need not search the whole
    // field table. The groups hold pointers into rows, which therefore has to stay unchanged until
    // the function returns.
    QHash<QString, std::vector<const QVariantList *>> lines;
    for (const QVariantList &f : rows[T::Reportfield])
        lines[rowText(f, fReport)].push_back(&f);
    // Protocols are written in the order of their sort key and not in table order, so the script
    // does not depend on how the rows happen to lie. A protocol without an alias is skipped, since
    // its function could not be named.
    for (const QVariantList *r : sortedRows(rows[T::Report], [](const QVariantList &x) { return orderKey(rowText(x, rAlias)); })) {
        const QString R = rowText(*r, rAlias);
        if (R.isEmpty())
            continue;
        out << QStringLiteral("function ") + protocolDefName(P, R) + QStringLiteral("($protocollo_") + R + QStringLiteral(") {");
        // A copy of the group, so it can be sorted freely; a protocol without fields gets an empty
        // one and its function is written with no body lines. The sort is stable: fields with
        // equal ids keep their table order.
        auto fs = lines.value(R);
        std::stable_sort(fs.begin(), fs.end(), [id = fId](auto *a, auto *b) { return rowInt(*a, id) < rowInt(*b, id); });
        for (const QVariantList *f : fs) {
            const QString ref = rowText(*f, fField);
            if (ref.isEmpty())
                continue;
            QString view, field;
            splitRef(ref, view, field);
            // The argument order is alias, view, field, model, and readProtocolFunctions takes
            // them by these positions. Fields without a reference were passed over above and so
            // are missing after a reload.
            out << QStringLiteral("\t$protocollo_") + R + QStringLiteral("->usa(") + quote(rowText(*f, fAlias))
                       + QStringLiteral(", ") + quote(view) + QStringLiteral(", ") + quote(field.left(200))
                       + QStringLiteral(", ") + quote(rowText(*f, fModel)) + QStringLiteral(");");
        }
        out << QStringLiteral("\t\t}");
    }
}

void appendActionFunctions(QStringList &out, const ProgramRows &rows, const WriteNames &names)
{
    static const int aName = programColumn(T::Azioni, "azione");
    static const int aEnd = programColumn(T::Azioni, "fine");
    const OpCols &c = opCols();
    const QString &P = names.program;
    // Operations grouped by action name, as pointers into rows. The grouping is finished before
    // any slice starts, so the threads share the table without a lock.
    QHash<QString, std::vector<const QVariantList *>> opsOf;
    for (const QVariantList &o : rows[T::Operazioni])
        opsOf[rowText(o, c.action)].push_back(&o);
    const auto &ops = opsOf; // only read from here on, also by the slices' threads
    const std::vector<const QVariantList *> actions =
        sortedRows(rows[T::Azioni], [](const QVariantList &x) { return orderKey(rowText(x, aName)); });
    // Writes the actions from `from` up to, but not including, `to` into a list of its own
    // choosing. It changes nothing but that list, which is what allows several calls to run at
    // once.
    auto write = [&](QStringList &lines, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const QVariantList *a = actions[i];
            const QString A = rowText(*a, aName);
            if (A.isEmpty())
                continue;
            // An action with a text in "fine" has its operations wrapped in try and catch. The
            // extra lines pass through the reader unnoticed, because it picks statements that
            // begin with $q7exe->s and the commented block marks.
            const bool guarded = !rowText(*a, aEnd).isEmpty();
            lines << QString() << QStringLiteral("function ") + actionDefName(P, A) + QStringLiteral("($q7exe) {");
            if (guarded)
                lines << QStringLiteral("\ttry {");
            // Each call sorts its own copy, so the shared groups stay as they are. The order of
            // the ids is the order of execution in the script, and equal ids keep their table
            // order.
            auto list = ops.value(A);
            std::stable_sort(list.begin(), list.end(), [&](auto *x, auto *y) { return rowInt(*x, c.id) < rowInt(*y, c.id); });
            for (const QVariantList *o : list)
                appendOperationLines(lines, operationFromRow(*o), P, names.stored);
            if (guarded)
                lines << QStringLiteral("\t}") << QStringLiteral("\tcatch (Throwable $error) {")
                      << QStringLiteral("\t\t$q7exe->e();") << QStringLiteral("\t\tq7act::catch($error, $q7exe);")
                      << QStringLiteral("\t\t}");
            // This marker is required on reading: readAction refuses an action function that does
            // not end with it, so its text must match there to the letter.
            lines << QStringLiteral("\t} //|q7_fine_act|");
        }
    };
    // Many actions are written in slices side by side, put together in order.
    const size_t n = actions.size();
    const size_t cores = coreCount();
    // One slice for each full 32 actions, at least 1 and at most 8 or the number of cores. With
    // fewer than 64 actions everything is written directly. std::clamp needs its upper bound to be
    // no lower than 1, so coreCount has to return at least 1.
    const size_t slices = std::clamp<size_t>(n / 32, 1, std::min<size_t>(8, cores));
    if (slices == 1) {
        out.reserve(out.size() + qsizetype(rows[T::Operazioni].size() + 4 * n));
        write(out, 0, n);
        return;
    }
    // The lists are created at full count before any task runs, so none of them moves while a task
    // holds a reference to it, and each task writes to its own.
    std::vector<QStringList> parts(slices);
    std::vector<std::function<void()>> tasks;
    // The bounds join without gap or overlap: 100 actions in 3 slices give 0-33, 33-66 and 66-100.
    // k is captured by value because each task needs its own; the rest is captured by reference,
    // so the tasks have to be finished before this function goes on.
    for (size_t k = 0; k < slices; ++k)
        tasks.push_back([&, k] { write(parts[k], n * k / slices, n * (k + 1) / slices); });
    runAll(tasks);
    qsizetype total = out.size();
    for (const QStringList &p : parts)
        total += p.size();
    out.reserve(total);
    // Joined by slice number and not by finishing time, so the script is the same as one written
    // in a single pass.
    for (const QStringList &p : parts)
        out += p;
}

void appendExpressionFunctions(QStringList &out, const ProgramRows &rows, const WriteNames &names)
{
    static const int eId = programColumn(T::Espressioni, "idexp");
    static const int eExpr = programColumn(T::Espressioni, "expr");
    static const int eRet = programColumn(T::Espressioni, "return");
    const QString &P = names.program;
    // Expressions go out in numeric order. Number 0 gets no function, though the blank line that
    // precedes each entry is still written for it.
    for (const QVariantList *e : sortedRows(rows[T::Espressioni], [](const QVariantList &x) { return rowInt(x, eId); })) {
        out << QString();
        const int n = rowInt(*e, eId);
        if (n == 0)
            continue;
        // The second list entry contains a line break of its own, so that return begins a line.
        // readExpressionFunctions looks for the last such return first, and the expression text
        // ahead of it may well contain others.
        out << QStringLiteral("function ") + expressionFunctionName(P, n) + QStringLiteral("() {")
            << u'\t' + rowText(*e, eExpr) + QStringLiteral("\nreturn (") + rowText(*e, eRet) + QStringLiteral(");")
            << QStringLiteral("\t} //|q7_fine_exp|");
    }
}

// --- reading ------------------------------------------------------------------

void readProtocolFunctions(const PrfIndex &prf, ProgramRows &rows)
{
    static const int rAlias = programColumn(T::Report, "alias");
    static const int fPrg = programColumn(T::Reportfield, "prg");
    static const int fReport = programColumn(T::Reportfield, "nomereport");
    static const int fId = programColumn(T::Reportfield, "id");
    static const int fField = programColumn(T::Reportfield, "campo");
    static const int fModel = programColumn(T::Reportfield, "model");
    static const int fAlias = programColumn(T::Reportfield, "alias");
    const ScriptIndex &ix = prf.script();
    const Rows reports = rows[T::Report];
    for (const QVariantList &r : reports) {
        const QString R = rowText(r, rAlias);
        // Field ids are not in the script. They are counted from 1 in each protocol, in statement
        // order, so gaps in the ids of the saved rows close up on a reload.
        int id = 0;
        for (int s : prf.protocolStatements(R)) {
            // Commented statements and calls of anything but usa are passed over and take no id.
            if (ix.statements()[size_t(s)].commented
                || prf.verbView(s).compare(QLatin1StringView("usa"), Qt::CaseInsensitive) != 0)
                continue;
            // Arguments 0 to 3 are alias, view, field and model. View and field are joined again
            // into one reference, undoing the split made on writing.
            const StatementArgs a(ix, prf.file(), s, 3);
            RowBuilder b(T::Reportfield);
            b.text(fPrg, prf.program()).text(fReport, R).integer(fId, ++id).text(fAlias, a.text(0))
                .text(fField, fieldRef(a.text(1), a.text(2))).text(fModel, a.text(3));
            rows[T::Reportfield].push_back(b.take());
        }
    }
}

namespace {

// The number of an expression call argument: a call of the program, or
// what the decoder makes of it ("0" for anything else).
int decodedNumber(const StatementArgs &a, int n, const QString &P)
{
    const QStringView raw = a.view(n);
    // A plain call of this program is recognised directly, without making a string of it; only
    // other text goes through the slower general decoder.
    if (const auto v = callNumber(raw, P))
        return *v;
    try {
        // A failed conversion is raised again through the argument list's own error, so that the
        // message gets the position of the statement it came from.
        return scriptInt(decodifica_expression_num(raw.toString(), P));
    } catch (const ScriptError &e) {
        throw a.error(e.message());
    }
}

// The verbs of operation statements.
enum class Verb { Unknown, Set, Confirm, Io, Report, Ret, Call, GotoPrg, GotoUrl, Exe, View, Close, Alert,
                  Script, Menu, Remark, Debug, Block, BlockEnd };

Verb verbOf(QStringView verb)
{
    // Verbs are matched with their exact letter case, unlike the $q7exe->s head, which readAction
    // accepts in any case. An unmatched verb is an error in a live statement and is ignored in a
    // commented one.
    static constexpr QLatin1StringView kPrefix("q7act::");
    if (!verb.startsWith(kPrefix))
        return Verb::Unknown;
    static const struct {
        QLatin1StringView name;
        Verb verb;
    } kVerbs[] = {
        {QLatin1StringView("set"), Verb::Set},         {QLatin1StringView("confirm"), Verb::Confirm},
        {QLatin1StringView("io"), Verb::Io},           {QLatin1StringView("report"), Verb::Report},
        {QLatin1StringView("ret"), Verb::Ret},         {QLatin1StringView("call"), Verb::Call},
        {QLatin1StringView("gotoprg"), Verb::GotoPrg}, {QLatin1StringView("gotourl"), Verb::GotoUrl},
        {QLatin1StringView("exe"), Verb::Exe},         {QLatin1StringView("view"), Verb::View},
        {QLatin1StringView("close"), Verb::Close},     {QLatin1StringView("alert"), Verb::Alert},
        {QLatin1StringView("script"), Verb::Script},   {QLatin1StringView("menu"), Verb::Menu},
        {QLatin1StringView("remark"), Verb::Remark},   {QLatin1StringView("debug"), Verb::Debug},
        {QLatin1StringView("block"), Verb::Block},     {QLatin1StringView("block_end"), Verb::BlockEnd},
    };
    const QStringView name = verb.mid(kPrefix.size());
    for (const auto &v : kVerbs)
        if (name.size() == v.name.size() && name == v.name)
            return v.verb;
    return Verb::Unknown;
}

// The stored name of an operation kind, made once.
#define KV_KIND(k) ([]() -> const QString & { static const QString s = QString::fromLatin1(k); return s; }())

// Turns action functions into operation rows, one action per readAction call, appending to the
// rows it was given. It keeps references to the index and the rows, so both must outlive it.
class ActionReader {
public:
    ActionReader(const PrfIndex &prf, ProgramRows &rows) : prf(prf), ix(prf.script()), rows(rows), P(prf.program())
    {
        static const int pId = programColumn(T::Parametri, "id");
        static const int pName = programColumn(T::Parametri, "nome");
        // Parameter names are collected once, for the Ret verb. The parameter rows must be in
        // place before the reader is built, as rows added later would not be seen; of two
        // parameters with the same id the later one counts.
        for (const QVariantList &p : rows[T::Parametri])
            paramNames.insert(rowInt(p, pId), rowText(p, pName));
    }

    void readAction(const QString &A)
    {
        // An action declared without a function in the definition script is no error: it simply
        // gets no operations.
        const int f = prf.actionFunction(A);
        if (f < 0)
            return;
        const ScriptFunction &fn = ix.functions()[size_t(f)];
        const QString &text = ix.text();
        if (!fn.closed) {
            // A string that does not end cuts the function short.
            checkStringsClosed(QStringView(text).mid(fn.offset, fn.endOffset - fn.offset), fn.offset, ix,
                               prf.file());
        }
        // The function ends at its end marker: the closing brace followed by
        // the marker comment, or (when a block left a brace open) a brace in
        // code followed by it. Without one its operations cannot be told
        // from what follows: refused, so that a save never drops them.
        const bool marked = fn.closed ? fn.trailer.startsWith(QLatin1String("//|q7_fine_act|"))
                                      : findEndMarker(text, fn.bodyOffset, fn.endOffset,
                                                      u"//|q7_fine_act|") >= 0;
        if (!marked)
            throw prf.errorAtOffset(fn.offset, QStringLiteral("Action function %1 does not end with its end marker "
                                                              "\"} //|q7_fine_act|\"").arg(fn.name));
        // The number inside $q7exe->s(...) is not read. Operations are counted from 1 as they are
        // accepted, so s(10) followed by s(20) become 1 and 2, and a skipped statement uses up no
        // number.
        int id = 0;
        for (int s = fn.firstStatement; s < fn.firstStatement + fn.statementCount; ++s) {
            const ScriptStatement &st = ix.statements()[size_t(s)];
            OperationRow op;
            const QString &head = st.head;
            if (head.compare(QLatin1StringView("$q7exe->s"), Qt::CaseInsensitive) == 0) {
                if (!readStatement(s, op))
                    continue;
            } else if (st.commented && (head.compare(QLatin1StringView("q7act::block"), Qt::CaseInsensitive) == 0
                                        || head.compare(QLatin1StringView("q7act::block_end"), Qt::CaseInsensitive) == 0)) {
                // Block marks count only when commented, as the writer makes them. The two heads
                // differ in length: "q7act::block" has 12 characters and "q7act::block_end" has
                // 16, so the length is enough to tell which one matched.
                op.kind = head.size() == 12 ? KV_KIND(kBlock) : KV_KIND(kBlockEnd);
                op.exp2 = blockCondition(s);
            } else {
                continue;
            }
            op.id = ++id;
            rows[T::Operazioni].push_back(operationToRow(op, P, A));
        }
    }

private:
    const PrfIndex &prf;
    const ScriptIndex &ix;
    ProgramRows &rows;
    const QString P;
    QHash<int, QString> paramNames;

    ScriptError error(int s, const QString &m) const { return prf.errorAt(s, m); }

    // exp2 of a Block line: the number in its trailing /*N*/ note, else its condition.
    int blockCondition(int s) const
    {
        const QStringView t = ix.statementText(s);
        const qsizetype b = t.lastIndexOf(u"/*"), e = t.lastIndexOf(u"*/");
        if (b >= 0 && e > b) {
            qint64 v = 0;
            if (tryScriptInt(t.mid(b + 2, e - b - 2), v) && v >= INT_MIN && v <= INT_MAX)
                return int(v);
        }
        // Without a usable note the condition is argument 1, argument 0 being the operation's
        // number. A missing argument or True means no condition, which is stored as 0.
        const StatementArgs a(ix, prf.file(), s, 0);
        if (a.count() < 2 || a.view(1).compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0)
            return 0;
        return decodedNumber(a, 1, P);
    }

    // One operation statement; false for a commented statement that is no remark.
    bool readStatement(int s, OperationRow &op)
    {
        const ScriptStatement &st = ix.statements()[size_t(s)];
        QStringView text = ix.statementText(s);
        if (text.endsWith(u';'))
            text.chop(1);
        QStringView parts[3];
        // The three parts are the $q7exe->s call, the condition and the verb call. Splitting at
        // the top level only leaves an && inside brackets or arguments alone. Too few parts is an
        // error in live code, but a comment may hold any text and is skipped.
        if (splitTopLevelViews(text, u"&&", parts, 3) < 3) {
            if (st.commented)
                return false;
            throw error(s, QStringLiteral("An operation needs a condition and a verb"));
        }
        // The verb call.
        const QStringView call = parts[2];
        const qsizetype open = call.indexOf(u'(');
        if (open < 0) {
            if (st.commented)
                return false;
            throw error(s, QStringLiteral("The operation has no verb call"));
        }
        const QStringView verbText = trimmedBlanks(call.left(open));
        const Verb verb = verbOf(verbText);
        // Tested before the arguments are looked at, so a commented-out operation with broken
        // arguments cannot stop the load.
        if (st.commented && verb != Verb::Remark)
            return false;
        // The call ends at the bracket that matches its own opening one. What follows, normally &&
        // $q7exe->e(), is left out without being checked.
        const int close = matchingBracket(call, int(open));
        if (close < 0)
            throw error(s, QStringLiteral("Unterminated call of %1").arg(verbText.toString()));
        const QStringView argText = call.mid(open + 1, close - open - 1);

        // The condition.
        const QStringView cond = parts[1];
        // With True, exp2 keeps its initial value. Otherwise the text is cut at the first bar and
        // loses its opening bracket: (demo_exp_4() || $q7exe->e()) becomes demo_exp_4(), which
        // gives 4.
        if (cond.compare(QLatin1StringView("true"), Qt::CaseInsensitive) != 0) {
            const qsizetype bar = cond.indexOf(u'|');
            QStringView first = trimmedBlanks(bar < 0 ? cond : cond.left(bar));
            if (first.startsWith(u'('))
                first = first.mid(1);
            if (const auto v = callNumber(first, P)) {
                op.exp2 = *v;
            } else {
                try {
                    op.exp2 = scriptInt(decodifica_expression_num(first.toString(), P));
                } catch (const ScriptError &e) {
                    throw error(s, e.message());
                }
            }
        }
        readVerb(s, verb, verbText, argText, op);
        return true;
    }

    void readVerb(int s, Verb verb, QStringView verbText, QStringView argText, OperationRow &op)
    {
        const QString &file = prf.file();
        auto args = [&](int required) { return StatementArgs(ix, file, s, argText, required, verbText.toString()); };
        // The call's name is needed for a message only.
        auto argsAtLeast = [&](int required) {
            // The first attempt asks for no minimum and makes no string for the name, which spares
            // that work for every well-formed statement. Only when arguments are missing is the
            // list built again with the required count and the verb's name.
            StatementArgs a(ix, file, s, argText, 0, QString());
            return a.count() < required ? args(required) : a;
        };
        switch (verb) {
        case Verb::Set:
        case Verb::Confirm: {
            const StatementArgs a = argsAtLeast(3);
            op.kind = verb == Verb::Set ? KV_KIND(kUpdate) : KV_KIND(kConfirm);
            op.q7ref = fieldRef(a.text(0), a.text(1));
            op.exp1 = decodedNumber(a, 2, P);
            break;
        }
        case Verb::Io: {
            const StatementArgs a = argsAtLeast(3);
            op.kind = KV_KIND(kInputOutput);
            op.q7ref = ioRef(a.text(0), a.text(1));
            // Inverted as on writing: a true argument is stored as 0, a false one as 1.
            op.exp3 = scriptTruth(a.view(2)) ? 0 : 1;
            break;
        }
        case Verb::Report: {
            const StatementArgs a = argsAtLeast(4);
            op.kind = KV_KIND(kPrint);
            // Argument 2 is the resource array, so the printer is argument 3. The three numbers
            // are stored twice, composed into q7ref and singly in exp4 to exp6; the writer goes by
            // q7ref.
            const int n = decodedNumber(a, 0, P), m = decodedNumber(a, 1, P), k = decodedNumber(a, 3, P);
            op.q7ref = composePrintReference(n, m, k);
            op.exp4 = n;
            op.exp5 = m;
            op.exp6 = k;
            op.callparam = printResources(a, 2);
            break;
        }
        case Verb::Ret: {
            const StatementArgs a = argsAtLeast(2);
            op.kind = KV_KIND(kReturnParameter);
            int id = 0;
            try {
                id = phpInt(a.view(0));
            } catch (const ScriptError &e) {
                throw a.error(e.message());
            }
            // The name is looked up by id, because the script holds the id alone. For an id the
            // program does not declare the name is empty, so 5 gives "5::" and the operation is
            // still kept.
            op.q7ref = QString::number(id) + QStringLiteral("::") + paramNames.value(id);
            op.exp1 = decodedNumber(a, 1, P);
            break;
        }
        case Verb::Call:
        case Verb::GotoPrg: {
            const bool call = verb == Verb::Call;
            const StatementArgs a = argsAtLeast(2);
            op.kind = call ? KV_KIND(kCallProgram) : KV_KIND(kGoTo);
            op.q7ref = programArgument(a.view(0));
            if (call) {
                // The second argument means different things for the two verbs: a truth value for
                // call, a text for gotoprg, where the bare word false stands for none. This
                // mirrors the two cases of the writer.
                op.service = scriptTruth(a.view(1)) ? KV_KIND(kCached) : QString();
            } else {
                op.service = a.view(1).compare(QLatin1StringView("false"), Qt::CaseInsensitive) == 0 ? QString() : a.text(1);
                op.tipologia = KV_KIND(kGotoProgram);
            }
            QString lines;
            int count = 0;
            // The call parameters start at argument 2 and become one stored line each: a quoted
            // text as a field reference, null as the word itself, anything containing "exp" as an
            // expression reference.
            for (int i = 2; i < a.count(); ++i) {
                const QStringView raw = a.view(i);
                QString line;
                if (isQuoted(raw)) {
                    line = fieldRefFromScriptForm(unquote(raw));
                } else if (raw.compare(QLatin1StringView("null"), Qt::CaseInsensitive) == 0) {
                    line = QStringLiteral("null");
                } else if (raw.contains(QLatin1StringView("exp"))) {
                    line = expressionRef(decodedNumber(a, i, P));
                } else {
                    continue;   // anything else has no stored form: it is passed over
                }
                // The line break goes before every line but the first, so the list has no empty
                // line at its end. The count includes only the arguments kept.
                if (count++)
                    lines += QLatin1StringView("\r\n");
                lines += line;
            }
            op.callparam = lines;
            // Both columns receive the number of parameters, not an expression number: a field, a
            // null and an expression give 3 in each.
            op.exp1 = op.exp3 = count;
            break;
        }
        case Verb::GotoUrl: {
            const StatementArgs a = argsAtLeast(1);
            op.kind = KV_KIND(kGoTo);
            op.exp1 = decodedNumber(a, 0, P);
            op.tipologia = KV_KIND(kGotoUrl);
            break;
        }
        case Verb::Exe: {
            const StatementArgs a = argsAtLeast(2);
            op.kind = KV_KIND(kExecuteAction);
            // The end condition is stored as True or False in exactly this spelling, or as a bare
            // expression number; other text stays as it is. A call such as exe("save", "True", "")
            // gives save::True:: with nothing after it.
            QString end = a.text(1);
            if (end.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0)
                end = QStringLiteral("True");
            else if (end.compare(QLatin1StringView("false"), Qt::CaseInsensitive) == 0)
                end = QStringLiteral("False");
            else if (const auto v = callNumber(a.view(1), P))
                end = QString::number(*v);
            op.q7ref = a.text(0) + QStringLiteral("::") + end + QStringLiteral("::");
            const QString loop = a.text(2);
            // The loop part is added only when a view is named. It starts with the field reference
            // mark and ends with the fourth argument, empty if there is none.
            if (!loop.isEmpty())
                op.q7ref += QString(kFieldRefMark) + loop + QStringLiteral("::") + a.text(3);
            break;
        }
        case Verb::View: {
            const StatementArgs a = argsAtLeast(2);
            op.kind = KV_KIND(kRecordset);
            // What the third argument means depends on the command, so the code is translated
            // first. Locate expects an array of keys and the two snapshot commands an expression;
            // for the others the argument is not read.
            const QString command = recordsetCommandForCode(a.text(1));
            op.q7ref = composeRecordsetReference(a.text(0), command);
            if (command == QLatin1String(kLocate)) {
                const QStringView third = a.view(2);
                if (third.startsWith(QLatin1StringView("array("), Qt::CaseInsensitive)) {
                    const int close = matchingBracket(third, 5);
                    // "array(" is 6 characters long with its bracket at index 5, so the keys begin
                    // at 6: array("k" => demo_exp_2()) is stored as "k" => demo_exp_2(). The text
                    // stays undecoded, program name included, which is why the writer has to
                    // rename it.
                    op.callparam = third.mid(6, (close < 0 ? third.size() : close) - 6).toString();
                    op.exp1 = op.exp3 = locateKeyCount(op.callparam);
                }
            } else if (command == QLatin1String(kSnapshotStart) || command == QLatin1String(kSnapshotAttach)) {
                op.exp1 = a.count() > 2 ? decodedNumber(a, 2, P) : 0;
            }
            break;
        }
        case Verb::Close:
            op.kind = KV_KIND(kCloseProgram);
            break;
        case Verb::Alert: {
            const StatementArgs a = argsAtLeast(2);
            op.kind = KV_KIND(kMessage);
            op.exp1 = decodedNumber(a, 0, P);
            op.q7ref = messageKindForCode(a.raw(1));
            break;
        }
        case Verb::Script: {
            const StatementArgs a = argsAtLeast(1);
            op.kind = KV_KIND(kExecuteScript);
            op.exp1 = decodedNumber(a, 0, P);
            break;
        }
        case Verb::Menu: {
            const StatementArgs a = argsAtLeast(1);
            op.kind = KV_KIND(kSetMenu);
            op.q7ref = a.text(0);
            break;
        }
        case Verb::Remark: {
            const StatementArgs a = argsAtLeast(1);
            op.kind = KV_KIND(kRemark);
            // The text is taken with commentText because the writer puts it in with commentQuote,
            // the quoting meant for text inside a comment, and not with the plain quoting of the
            // other verbs.
            op.q7ref = a.commentText(0);
            break;
        }
        case Verb::Debug: {
            const StatementArgs a = argsAtLeast(0);
            op.kind = KV_KIND(kDebugger);
            op.q7ref = a.raw(0);
            break;
        }
        case Verb::Block:
            op.kind = KV_KIND(kBlock);
            break;
        case Verb::BlockEnd:
            op.kind = KV_KIND(kBlockEnd);
            break;
        case Verb::Unknown:
            // A live statement with an unknown verb stops the whole load. Passing over it would
            // lose the operation at the next save.
            throw error(s, QStringLiteral("Unknown operation %1").arg(verbText.toString()));
        }
    }

    // The called program: a name, or the expression reference of a call.
    QString programArgument(QStringView raw) const
    {
        // Tried from the plainest form to the general one: a quoted name is stored as it is, a
        // call of this program as an expression reference, and the rest as whatever the decoder
        // returns.
        if (isQuoted(raw))
            return unquote(raw);
        if (const auto v = callNumber(raw, P))
            return expressionRef(*v);
        return decodifica_expression(raw.toString(), P);
    }

    // The print resource list of a report statement's array argument.
    QString printResources(const StatementArgs &a, int n) const
    {
        // Yields an empty list when the argument is no array. Otherwise each entry, written as
        // "id" => array(...), gives its inner values, each followed by a bar, and then the section
        // mark. The keys are dropped, so the position of a value is all that identifies it.
        const QString arr = a.raw(n);
        if (!arr.startsWith(QLatin1String("array("), Qt::CaseInsensitive))
            return QString();
        const int close = matchingBracket(arr, 5);
        QString list;
        for (const QString &entry : splitArguments(QStringView(arr).mid(6, (close < 0 ? arr.size() : close) - 6))) {
            const qsizetype inner = entry.indexOf(QLatin1String("array("), 0, Qt::CaseInsensitive);
            if (inner < 0)
                continue;
            const int ic = matchingBracket(entry, int(inner + 5));
            const QStringView values = QStringView(entry).mid(inner + 6, (ic < 0 ? entry.size() : ic) - inner - 6);
            for (const QString &part : splitArguments(values)) {
                const qsizetype arrow = part.indexOf(QLatin1String("=>"));
                QString v = unquote(arrow < 0 ? part : part.mid(arrow + 2));
                // An empty value is stored as one blank, so a padre of "" after the id "a" gives
                // "a| |". The writer trims the blank off again.
                if (v.isEmpty())
                    v = QStringLiteral(" ");
                list += v + u'|';
            }
            list += kSection;
        }
        return list;
    }
};

} // namespace

// The whole list as a single slice: part 0 of 1 covers every action.
void readActionFunctions(const PrfIndex &prf, ProgramRows &rows) { readActionFunctionSlice(prf, rows, 0, 1); }

void readActionFunctionSlice(const PrfIndex &prf, ProgramRows &rows, int part, int parts)
{
    static const int aName = programColumn(T::Azioni, "azione");
    ActionReader reader(prf, rows);
    const Rows actions = rows[T::Azioni];
    const size_t n = actions.size();
    // Requires parts above 0 and part from 0 to parts - 1. The slices meet without overlap, 10
    // actions in 3 parts giving 0-3, 3-6 and 6-10, so their results joined in part order equal a
    // full read. Slices run at the same time each need their own rows, because the reader appends
    // to them.
    const size_t from = n * size_t(part) / size_t(parts), to = n * size_t(part + 1) / size_t(parts);
    for (size_t i = from; i < to; ++i)
        reader.readAction(rowText(actions[i], aName));
}

namespace {
// The last "return" (in any letter case) of text that starts at or before
// `from`; -1 when none.
qsizetype lastReturnWord(QStringView text, qsizetype from)
{
    static constexpr char16_t word[] = u"return";
    const char16_t *p = text.utf16();
    // Starting no later than size - 6 keeps all six characters inside the text; a shorter text
    // gives a negative start and so -1. Setting bit 0x20 turns an ASCII capital into its small
    // letter, which makes the comparison ignore case.
    for (qsizetype i = std::min(from, text.size() - 6); i >= 0; --i) {
        if ((p[i] | 0x20) != u'r')
            continue;
        qsizetype k = 1;
        while (k < 6 && (p[i + k] | 0x20) == word[k])
            ++k;
        if (k == 6)
            return i;
    }
    return -1;
}
} // namespace

void readExpressionFunctions(const PrfIndex &prf, ProgramRows &rows)
{
    static const int ePrg = programColumn(T::Espressioni, "prg");
    static const int eId = programColumn(T::Espressioni, "idexp");
    static const int eExpr = programColumn(T::Espressioni, "expr");
    static const int eRet = programColumn(T::Espressioni, "return");
    const QString &text = prf.text();
    // Numbers that already have a row. An expression passed over further down for want of a usable
    // return is not entered here.
    QSet<int> seen;
    for (const ExpressionExtent &x : prf.expressions()) {
        const ScriptFunction &fn = prf.script().functions()[size_t(x.function)];
        // Other code calls the expression: one that does not end is refused
        // rather than left out.
        if (!x.hasEndMarker)
            throw prf.errorAtOffset(fn.offset, QStringLiteral("Expression function %1 does not end with its end "
                                                              "marker \"} //|q7_fine_exp|\"").arg(fn.name));
        const QStringView body = QStringView(text).mid(x.bodyOffset, x.bodyLength);
        // The returned value: the last "return (" that begins a line (the
        // writer puts it there), else the last one anywhere.
        qsizetype ret = -1, anyRet = -1;
        // Searches backwards from the end. A match must be followed by a bracket, with blanks or
        // line breaks allowed between, and must not be the tail of a longer name such as $return
        // or myreturn.
        for (qsizetype p = lastReturnWord(body, body.size() - 6); p >= 0; p = lastReturnWord(body, p - 1)) {
            qsizetype q = p + 6;
            while (q < body.size() && body[q].unicode() <= 0x20)
                ++q;
            if (q >= body.size() || body[q] != u'(')
                continue;
            if (p > 0 && (body[p - 1].isLetterOrNumber() || body[p - 1] == u'_' || body[p - 1] == u'$'))
                continue;
            // Going backwards, the first match is the last in the text. It serves only if no
            // return begins a line. The line start is preferred because the returned value can
            // hold a function with its own return (, which comes later in the text but is not the
            // expression's.
            if (anyRet < 0)
                anyRet = p;
            if (p == 0 || body[p - 1] == u'\n' || body[p - 1] == u'\r') {
                ret = p;
                break;
            }
        }
        if (ret < 0)
            ret = anyRet;
        if (ret < 0)
            continue;
        QStringView rest = QStringView(body).mid(ret + 6);
        while (!rest.isEmpty() && rest.front().unicode() <= 0x20)
            rest = rest.mid(1);
        // With the outer blanks gone, the rest must be exactly one bracketed value with its
        // semicolon. An expression of any other shape is passed over without a row and without an
        // error.
        while (!rest.isEmpty() && rest.back().unicode() <= 0x20)
            rest.chop(1);
        if (!rest.startsWith(u'(') || !rest.endsWith(u");"))
            continue;
        const ExpressionExtent &d = x;
        // The number is checked while still in its wider type, before the cast to int could change
        // its value. Accepted are 0 up to INT_MAX.
        if (d.number < INT_MIN || d.number > INT_MAX || d.number < 0)
            throw prf.errorAtOffset(fn.offset, QStringLiteral("'%1' is not a valid expression number").arg(d.numberText));
        const int n = int(d.number);
        // Operations refer to expressions by number alone, so two functions with the same number
        // would leave it open which one is meant. The load is refused instead of picking one.
        if (seen.contains(n))
            throw prf.errorAtOffset(fn.offset, QStringLiteral("Expression %1 is defined twice").arg(n));
        seen.insert(n);
        RowBuilder b(T::Espressioni);
        // The part before the return is stored without its outer blanks, since the writer adds the
        // tab and the line break again. The value loses one character in front and two behind:
        // "($a + 1);" has 9, so mid(1, 6) leaves $a + 1.
        b.text(ePrg, prf.program()).integer(eId, n)
            .text(eExpr, trimmedBlanks(body.left(ret)).toString())
            .text(eRet, rest.mid(1, rest.size() - 3).toString());
        rows[T::Espressioni].push_back(b.take());
    }
}

} // namespace kv::progscript
