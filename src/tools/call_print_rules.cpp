/*
 * Turns declaration scripts, call lines and report templates into the data the dialogs show, and
 * edited rows back into call lines. A declaration read by readProgramDeclaration supplies both the
 * parameters for callParameterRows and the resources collected by outputResourceTree. Rows go back
 * through composeCallParameters, which depends on the display form made by referenceDisplay: the
 * two directions must agree on the "::" separator and the names in brackets. The functions keep no
 * state between calls apart from one constant name.
 */
#include "tools/call_print_rules.h"

#include "platform/file_util.h"
#include "platform/parallel.h"
#include "platform/text.h"
#include "repository/program/program_script_prg.h"
#include "repository/text/script_text.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <algorithm>
#include <functional>

namespace kv {

namespace {
QString S(const char *s) { return QString::fromLatin1(s); }
const QString &localView()
{
    // The stored name of the view shown as "(Local)", with the character 0xA7 on both sides of the
    // underscore. referenceDisplay compares with it and parameterOfRow writes it back, so both
    // must use this one value.
    static const QString v = S("prg") + QChar(0xA7) + S("_") + QChar(0xA7) + S("var");
    return v;
}
} // namespace

QString programOfFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // The first dot counts, not the last: "orders.old.prg" gives "orders", and a name without a
    // dot is returned whole.
    const int dot = int(name.indexOf(QLatin1Char('.')));
    return dot < 0 ? name : name.left(dot);
}

ProgramDeclaration readProgramDeclaration(const QString &path)
{
    const QString text = decodeAnsi(readFileBytes(path));
    ProgramRows rows;
    // The reader fills one list of rows per table; the columns are then found by name, so this
    // code does not depend on their order.
    progscript::readDeclarationScript(text, programOfFile(path), path, rows);
    ProgramDeclaration d;
    const int pId = programColumn(ProgramTable::Parametri, "id");
    const int pName = programColumn(ProgramTable::Parametri, "nome");
    const int pModel = programColumn(ProgramTable::Parametri, "modello");
    for (const QVariantList &r : rows[ProgramTable::Parametri])
        d.parameters.push_back({rowInt(r, pId), rowText(r, pName), rowText(r, pModel)});
    // Callers match parameters with call lines by position, so the order has to be that of the
    // ids. Being stable, the sort keeps parameters with equal ids in script order.
    std::stable_sort(d.parameters.begin(), d.parameters.end(),
                     [](const DeclaredParameter &a, const DeclaredParameter &b) { return a.id < b.id; });
    const int cNote = programColumn(ProgramTable::Programmi, "note");
    // Only the first program row supplies the notes; without one they stay empty.
    if (!rows[ProgramTable::Programmi].empty())
        d.notes = rowText(rows[ProgramTable::Programmi].front(), cNote);
    const int ioName = programColumn(ProgramTable::InputOutput, "nome");
    const int ioDir = programColumn(ProgramTable::InputOutput, "direction");
    for (const QVariantList &r : rows[ProgramTable::InputOutput])
        if (rowText(r, ioDir) == QLatin1String("Output"))
            d.outputs << rowText(r, ioName);
    return d;
}

QString referenceDisplay(const QString &view, const QString &field)
{
    // Any view other than the two special ones is shown under its own name. parameterOfRow undoes
    // this mapping, so a new display name here needs its counterpart there.
    const QString shown = view == localView() ? S("(Local)") : view == QLatin1String("_q7SESSION") ? S("(Session)") : view;
    return shown + S(" :: ") + field;
}

namespace {
void fillFromLine(CallParamRow &row, const CallParameter *p)
{
    // The row keeps its empty type, exp 0 and empty field, which parameterOfRow turns back into a
    // parameter that is not passed.
    if (!p || p->kind == CallParameter::Kind::Null)
        return;
    if (p->kind == CallParameter::Kind::Expression) {
        row.type = S("Exp");
        row.exp = p->expression;
    } else if (p->kind == CallParameter::Kind::Field) {
        row.type = S("Ref");
        row.field = referenceDisplay(p->view, p->field);
    } else {
        // A literal line: kept as it stands.
        row.type = S("Ref");
        // Sharing the type "Ref" with real references works because parameterOfRow tells them
        // apart by the "::": text without it goes back as a literal line.
        row.field = p->text;
    }
}

CallParameter parameterOfRow(const CallParamRow &row)
{
    CallParameter p;
    // The type alone is not enough: "Exp" with number 0 or "Ref" with an empty field leaves p as
    // newly made, and no value is passed.
    if (row.type == QLatin1String("Exp") && row.exp != 0) {
        p.kind = CallParameter::Kind::Expression;
        p.expression = row.exp;
    } else if (row.type == QLatin1String("Ref") && !row.field.isEmpty()) {
        const int cut = int(row.field.indexOf(S("::")));
        if (cut < 0) {
            p.kind = CallParameter::Kind::Text;
            p.text = row.field;
            return p;
        }
        p.kind = CallParameter::Kind::Field;
        // For "(Local) :: total" the cut is at 8; the left part trims to "(Local)" and the part
        // from 10 on to "total". Only the first "::" separates, so a later one stays in the field
        // name.
        p.view = row.field.left(cut).trimmed();
        p.field = row.field.mid(cut + 2).trimmed();
        if (p.view == QLatin1String("(Local)"))
            p.view = localView();
        else if (p.view == QLatin1String("(Session)"))
            p.view = S("_q7SESSION");
    }
    return p;
}
} // namespace

std::vector<CallParamRow> callParameterRows(const QString &callparam, const ProgramDeclaration *declared)
{
    const std::vector<CallParameter> lines = ops::parseCallParameterLines(callparam);
    std::vector<CallParamRow> rows;
    if (declared) {
        for (size_t i = 0; i < declared->parameters.size(); ++i) {
            CallParamRow r;
            // The row is numbered by its position and not by the declared id, so ids with gaps
            // such as 10, 20, 30 become 1, 2, 3.
            r.id = int(i) + 1;
            r.name = declared->parameters[i].name;
            r.model = declared->parameters[i].model;
            // Lines are matched by position, not by name. With three declared parameters and two
            // lines the third gets a null pointer and stays empty.
            fillFromLine(r, i < lines.size() ? &lines[i] : nullptr);
            rows.push_back(r);
        }
        return rows;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        CallParamRow r;
        r.id = int(i) + 1;
        r.name = S("(Anonymous parameter)");
        r.model = S("(Unknown)");
        fillFromLine(r, &lines[i]);
        rows.push_back(r);
    }
    return rows;
}

CallParamResult composeCallParameters(const std::vector<CallParamRow> &rows)
{
    std::vector<CallParamRow> ordered = rows;
    // The ID decides the place in the call, and rows with the same ID keep the order in which they
    // came.
    std::stable_sort(ordered.begin(), ordered.end(), [](const CallParamRow &a, const CallParamRow &b) { return a.id < b.id; });
    std::vector<CallParameter> params;
    CallParamResult out;
    for (const CallParamRow &r : ordered) {
        params.push_back(parameterOfRow(r));
        // Empty parameters are not counted, so passedCount can be smaller than the number of
        // lines: for a value, a gap and another value it is 2 while three lines remain.
        if (params.back().kind != CallParameter::Kind::Null)
            ++out.passedCount;
    }
    out.callparam = ops::composeEditorCallParameterLines(params);
    for (const CallParameter &p : params)
        out.lines << ops::callParameterLine(p);
    // Only trailing "null" lines are dropped. One in the middle must stay, since it holds the
    // place of the parameters after it: a, null, b, null becomes a, null, b. callparam was
    // composed before this and from the full list.
    while (!out.lines.isEmpty() && out.lines.last() == QLatin1String("null"))
        out.lines.removeLast();
    return out;
}

std::vector<OutputProgram> outputResourceTree(const QString &privateDir, const QString &sharedDir,
                                              QStringList *unreadable)
{
    // The files to read: the private folder's, then the shared folder's
    // whose program is not held privately.
    struct Entry {
        QString program, folder, path;
        ProgramDeclaration declaration;
        QString error;
    };
    std::vector<Entry> entries;
    std::vector<size_t> groupEnd;
    // Shared by both folders, so a program found in the private one hides its namesake in the
    // shared one. This happens before any file is read, so a private file that cannot be read
    // still hides the shared one.
    QSet<QString> seen;
    for (const QString &folder : {privateDir, sharedDir}) {
        // An empty name is skipped because QDir would take it as the current directory.
        if (!folder.isEmpty())
            for (const QString &name : QDir(folder).entryList({S("*.prg")}, QDir::Files, QDir::Name)) {
                const QString program = programOfFile(name);
                if (seen.contains(program))
                    continue;
                seen.insert(program);
                entries.push_back({program, folder, joinPath(folder, name), {}, {}});
            }
        // Pushed for an empty or missing folder too, so there is always one end per folder: with
        // three private and two shared files the ends are 3 and 5.
        groupEnd.push_back(entries.size());
    }
    // Each declaration is read on its own; the reads run side by side in
    // slices, every failure kept with its file.
    const size_t slices = std::min<size_t>(entries.size(), 32);
    std::vector<std::function<void()>> tasks;
    // Task k reads entries k, k + slices and so on: with 70 entries there are 32 tasks, and task 0
    // reads 0, 32 and 64. Each entry is written by one task only and the vector does not grow
    // meanwhile, so no lock is needed. With no entries no task is made, and the step is never 0.
    for (size_t k = 0; k < slices; ++k)
        tasks.push_back([&entries, k, slices] {
            for (size_t i = k; i < entries.size(); i += slices) {
                try {
                    entries[i].declaration = readProgramDeclaration(entries[i].path);
                } catch (const Error &e) {
                    entries[i].error = e.message();
                }
            }
        });
    // The tasks hold a reference to the local entries, and the loop below reads their results, so
    // all of them must have finished when this returns.
    runAll(tasks);

    std::vector<OutputProgram> out;
    size_t begin = 0;
    for (size_t end : groupEnd) {
        std::vector<OutputProgram> group;
        // Each folder's part is collected and sorted by itself, so private programs stay ahead of
        // shared ones whatever their names. Failures are reported here and not in the tasks, which
        // keeps unreadable in entry order and written from one thread.
        for (size_t i = begin; i < end; ++i) {
            const Entry &e = entries[i];
            if (!e.error.isEmpty()) {
                if (unreadable)
                    *unreadable << e.path + S(": ") + e.error;
            } else if (!e.declaration.outputs.isEmpty()) {
                group.push_back({e.program, e.declaration.outputs, e.folder});
            }
        }
        std::stable_sort(group.begin(), group.end(),
                         [](const OutputProgram &a, const OutputProgram &b) { return a.program < b.program; });
        out.insert(out.end(), group.begin(), group.end());
        begin = end;
    }
    return out;
}

bool printValueRefused(const QString &value)
{
    // The stored list uses these two characters as separators, so a value containing one could not
    // be split back correctly.
    return value.contains(QLatin1Char('|')) || value.contains(QChar(0xA7));
}

QByteArray reportFromTemplate(const QByteArray &templ, const QStringList &aliases)
{
    QByteArray out;
    qsizetype pos = 0;
    while (pos < templ.size()) {
        qsizetype nl = templ.indexOf('\n', pos);
        // The line is taken with its line break, so a line that needs no change can be copied byte
        // for byte. A last line without a break ends at the end of the template.
        const qsizetype end = nl < 0 ? templ.size() : nl + 1;
        const QByteArray line = templ.mid(pos, end - pos);
        pos = end;
        QByteArray body = line;
        QByteArray eol;
        if (body.endsWith('\n')) {
            body.chop(1);
            eol = "\n";
            if (body.endsWith('\r')) {
                body.chop(1);
                eol = "\r\n";
            }
        }
        if (body.trimmed() != "DataInfo = <>") {
            out += line;
            continue;
        }
        // A marker on the last line has no line break to copy, so the new lines inside the block
        // use CR LF. The closing ">" gets the original ending, which leaves such a file without a
        // final break.
        const QByteArray e = eol.isEmpty() ? QByteArray("\r\n") : eol;
        out += "  DataInfo = <" + e;
        // With no aliases the block is just the opening line and ">", an empty list spread over
        // two lines.
        for (const QString &alias : aliases) {
            out += "    item" + e;
            out += "      Alias = '" + encodeAnsi(alias) + "'" + e;
            out += "      DatabaseAlias = 'Q7'" + e;
            out += "    end" + e;
        }
        out += ">" + eol;
    }
    return out;
}

QStringList reportTemplates(const QString &folder)
{
    QStringList out;
    for (const QString &name : QDir(folder).entryList({S("*.rep")}, QDir::Files, QDir::Name))
        out << joinPath(folder, name);
    // Sorts the full paths by plain string comparison, which sets the final order whatever order
    // the directory listing gave.
    out.sort();
    return out;
}

QString reportDesignerMissingText() { return S("Report manager not found. Check path in the settings area"); }

QString startReportDesigner(const QString &designer, const QString &reportFile)
{
    const QFileInfo info(designer);
    if (designer.isEmpty() || !info.exists())
        return reportDesignerMissingText();
    // The file test is needed as well, because a directory can also carry the executable
    // permission.
    if (!info.isFile() || !info.isExecutable())
        return S("Cannot start the report designer %1: it is not an executable file").arg(designer);
    QProcess p;
    p.setProgram(designer);
    // Passed as a list and not as a command line, so a path with spaces stays one argument.
    p.setArguments({reportFile});
    // Detached, so the designer goes on running after p is destroyed. The result only tells
    // whether it could be launched; how it ends is not seen here. Both texts go into one arg call,
    // so a "%2" within the path is not replaced.
    if (!p.startDetached())
        return S("Cannot start the report designer %1: %2").arg(designer, p.errorString());
    return QString();
}

} // namespace kv
