// The actions with their operations (the catch action, then per operation
// its condition and the rules of its kind), the I/O resources and the
// protocols with their lines.
#include "checker/rule_steps.h"

#include "checker/rule_support.h"
#include "repository/tables/dm_form.h"
#include "repository/text/script_text.h"

#include <cstring>
#include <initializer_list>
#include <optional>
#include <vector>

namespace kv {

namespace {

const QString kExpRefOpen = QStringLiteral("[q7exp_");

// The operation columns the rules read, looked up once per run.
struct OperationColumns {
    // The order must match the names array in the constructor, because a column's value is its
    // index into reads: Exp1 is 5 and names[5] is "exp1". Count stays last, as it sizes both that
    // array and the cache in Operation.
    enum Column { Id, Q7ref, Q7refWide, ViewCalc, FieldCalc, Exp1, Exp2, Operazione, Callparam, Tipologia, Count };
    std::vector<ColumnRead> reads;

    explicit OperationColumns(const Table &t)
    {
        static const char *const names[Count] = {"id",   "q7ref", "q7ref_wide", "view_calc", "field_calc",
                                                 "exp1", "exp2",  "operazione", "callparam", "tipologia"};
        reads.reserve(Count);
        for (const char *n : names)
            reads.emplace_back(t, n);
    }
};

// Judges one operation row and appends what it finds to out. Apart from the row number and its own
// cached texts it holds references only, so the run, the columns and both names must outlive it;
// check_azioni uses it as a temporary within one statement.
struct Operation {
    using C = OperationColumns;
    const CheckRun &run;
    const OperationColumns &cols;
    int row;
    const QString &action, &program;
    Findings &out;
    // Each column read at most once (the calculated ones are costly); the
    // message placeholders are filled only when a finding is made.
    std::optional<QString> cache[C::Count];
    // Values for <word>, <line> and <n>, which come from no single column. They must be set before
    // the message that names them is built, since values() copies them at that moment.
    QString wordValue, lineValue, numberValue;

    Operation(const CheckRun &run, const OperationColumns &cols, int row, const QString &action,
              const QString &program, Findings &out)
        : run(run), cols(cols), row(row), action(action), program(program), out(out)
    {
    }

    // The returned reference points into cache and stays good for the life of the object, because
    // a filled entry is never replaced.
    const QString &text(C::Column c)
    {
        std::optional<QString> &v = cache[c];
        if (!v)
            v = cols.reads[c].text(row);
        return *v;
    }
    // The placeholders the messages name, each read only when named.
    Placeholders values(std::initializer_list<const char *> messages)
    {
        Placeholders v;
        const auto add = [&](const char *name, auto read) {
            // The search includes the angle brackets, so "<q7ref>" does not match inside
            // "<q7ref_wide>" and the wide column is not read by mistake. Returning at the first
            // match keeps a name used in both messages from being added twice.
            for (const char *m : messages)
                if (std::strstr(m, name)) {
                    v.emplace_back(QString::fromLatin1(name), read());
                    return;
                }
        };
        // Wraps the column read in a function, so that add runs it only after a message is found
        // to name the placeholder.
        const auto column = [this](C::Column c) { return [this, c] { return text(c); }; };
        const auto given = [](const QString &s) { return [&s] { return s; }; };
        add("<azione>", given(action));
        add("<id>", column(C::Id));
        add("<q7ref>", column(C::Q7ref));
        add("<q7ref_wide>", column(C::Q7refWide));
        add("<view_calc>", column(C::ViewCalc));
        add("<field_calc>", column(C::FieldCalc));
        add("<exp1>", column(C::Exp1));
        add("<exp2>", column(C::Exp2));
        add("<word>", given(wordValue));
        add("<line>", given(lineValue));
        add("<n>", given(numberValue));
        return v;
    }
    QString target() { return QStringLiteral("action ") + action + QStringLiteral(" operation ") + text(C::Id); }
    // A message that begins with the action and the line.
    void tail(const char *message)
    {
        // The head has no closing full stop, so messages passed to tail begin with one: action
        // Save with id 3 gives "Action: Save Line: 3" followed by ". Program ...". Messages with
        // wording of their own for the start go through whole instead.
        static const char *const head = "Action: <azione> Line: <id>";
        const Placeholders v = values({head, message});
        out.push_back({fillMessage(head, v) + fillMessage(message, v), target()});
    }
    void whole(const char *message) { out.push_back({fillMessage(message, values({message})), target()}); }

    // Each call parameter line: an expression reference judged as the
    // expression it decodes to, "null" in any case passing, any other a
    // field that must exist.
    void parameters(const char *variableTail, const char *expressionTail)
    {
        for (const QString &line : textLines(text(C::Callparam))) {
            if (line.startsWith(kExpRefOpen)) {
                // The reference is decoded with the program's name, and the result is both what
                // gets looked up and what the message shows as <n>.
                const QString n = decodifica_expression_num(line, program);
                if (run.refs.errexp(n, true)) {
                    numberValue = n;
                    tail(expressionTail);
                }
            } else if (line.compare(QLatin1String("null"), Qt::CaseInsensitive) != 0 && !run.refs.check_field(line)) {
                lineValue = line;
                tail(variableTail);
            }
        }
    }

    // The second expression is judged for every kind, then one branch is chosen by the text of
    // operazione; a kind not listed gets no further checks. The tests inside a branch are mostly
    // independent, so one row can give several findings, in the order of the code.
    void check()
    {
        if (run.refs.errexp(text(C::Exp2), false))
            tail(". Expression \"<exp2>\" not found");
        const QString &kind = text(C::Operazione);
        // The words of the reference, split only by the kinds that read them.
        std::optional<QStringList> words;
        // Splits q7ref on first use and keeps the parts for later calls. An index past the end
        // gives an empty string. Each call also overwrites wordValue, so a message with <word> has
        // to be built before the next word is asked for.
        const auto word = [&](int i) {
            if (!words)
                words = splitWords(text(C::Q7ref), QLatin1Char(':'));
            wordValue = words->value(i);
            return wordValue;
        };
        // Only some kinds judge the first expression.
        const auto exp1Missing = [this] { return run.refs.errexp(text(C::Exp1), true); };
        if (kind == QLatin1String("Recordset")) {
            if (run.refs.errview(text(C::ViewCalc)))
                tail(". View \"<view_calc>\" not found.");
            // The parameters first: the wide reference is calculated.
            if (text(C::Callparam).trimmed().isEmpty() && text(C::Q7refWide) == text(C::ViewCalc) + QStringLiteral(" :: Locate"))
                tail(". View \"<view_calc>\": missing parameters in locate.");
        } else if (kind == QLatin1String("Update")) {
            if (run.refs.errctrlref(text(C::Q7ref)))
                whole("Action:<azione> Line: <id>. Field \"<q7ref_wide>\" not found.");
            if (exp1Missing())
                tail(". Expression \"<exp1>\" not found");
        } else if (kind == QLatin1String("Return parameter")) {
            // An empty reference is a finding at once; the || then skips the split and the
            // parameter look-up.
            if (text(C::Q7ref).isEmpty() || !run.refs.hasParameter(word(0)))
                tail(". Parameter \"<q7ref_wide>\" not found.");
            if (exp1Missing())
                tail(". Expression \"<exp1>\" not found");
        } else if (kind == QLatin1String("Call program")) {
            if (run.refs.errprgname(text(C::Q7ref)))
                tail(". Program \"<q7ref>\" not found");
            parameters(". Variable <line> not found in Call program parameters",
                       ". Expression <n> not found in Call program parameters");
        } else if (kind == QLatin1String("Go to")) {
            // Only "program" and "url" have a target to judge here, but the parameters are checked
            // whatever the value is.
            const QString &how = text(C::Tipologia);
            if (how == QLatin1String("program") && run.refs.errprgname(text(C::Q7ref)))
                tail(". Program \"<q7ref>\" not found");
            if (how == QLatin1String("url") && exp1Missing())
                tail(". Url expression \"<exp1>\" not found");
            parameters(". Variable <line> not found in Go to parameters", ". Expression <n> not found in Go to parameters");
        } else if (kind == QLatin1String("I/O")) {
            if (run.refs.errio(text(C::ViewCalc)))
                tail(". I/O resource \"<view_calc>\" not found");
            if (run.refs.errprotocol(text(C::FieldCalc)))
                tail(". Protocol \"<field_calc>\" not found");
        } else if (kind == QLatin1String("Message")) {
            if (exp1Missing())
                tail(". Expression \"<exp1>\" not found");
            if (!isOneOf(text(C::Q7ref), {"Status bar", "Box", "Popup", "Report"}))
                tail(". Wrong media for message.");
        } else if (kind == QLatin1String("Set menu")) {
            // An empty reference passes; only a menu that is named must exist.
            if (!text(C::Q7ref).isEmpty() && run.refs.errmenu(text(C::Q7ref)))
                tail(". Menu \"<q7ref>\" not found");
        } else if (kind == QLatin1String("Print")) {
            // The template is judged and reported before word(1) is called, since that call
            // replaces the value shown as <word>. With parts 12 and 34, the first message names 12
            // and the second 34.
            if (run.refs.errexp(word(0), true))
                tail(". Template expression \"<word>\" not found");
            if (run.refs.errexp(word(1), true))
                tail(". Pdf file name expression \"<word>\" not found");
            if (text(C::Callparam).isEmpty())
                tail(". No resource included in print operation");
        } else if (kind == QLatin1String("Execute action")) {
            if (run.refs.errazione(word(0), true))
                tail(". Action \"<word>\" not found");
            // The end condition may be the literal True or False, which needs no look-up; anything
            // else is judged as an expression, with the flag false where the mandatory ones pass
            // true.
            const QString end = word(1);
            if (!isOneOf(end, {"True", "False"}) && run.refs.errexp(end, false))
                tail(". End expression not found");
            if (!text(C::ViewCalc).isEmpty() && run.refs.errview(text(C::ViewCalc)))
                tail(". View defined in loop \"<view_calc>\" not found");
        } else if (kind == QLatin1String("Execute script")) {
            if (exp1Missing())
                tail(". Expression not found");
        }
    }
};

// Takes the first row in table order as the program, or an empty name when the table has no rows.
// The name serves to decode expression references in call parameters.
QString programName(const Tdm_form &dm)
{
    const std::vector<int> rows = dm.t_programmi->allRowsInOrder();
    return rows.empty() ? QString() : ColumnRead(*dm.t_programmi, "nome").text(rows.front());
}

} // namespace

// Operations are grouped by action once, then visited action by action, so findings follow the
// order of the actions, with the catch action ahead of the operations. An operation whose azione
// matches no action row is not visited.
Findings check_azioni(const CheckRun &run)
{
    Findings out;
    const Table &actions = *run.dm.t_azioni;
    const ColumnRead azione(actions, "azione"), fine(actions, "fine");
    const auto operations = rowsByKey(*run.dm.t_operazioni, {"azione"});
    const QString program = programName(run.dm);
    const OperationColumns columns(*run.dm.t_operazioni);
    for (int a : actions.allRowsInOrder()) {
        const QString name = azione.text(a), catchAction = fine.text(a);
        const Placeholders v{{QStringLiteral("<azione>"), name}, {QStringLiteral("<fine>"), catchAction}};
        // An action without a catch action is fine, so the look-up runs only when one is named.
        if (!catchAction.isEmpty() && run.refs.errazione(catchAction, false))
            out.push_back({fillMessage("Action: <azione>. Action \"<fine>\" requested as catch-action not found", v),
                           QStringLiteral("action ") + name});
        for (int o : operations.value(name))
            Operation(run, columns, o, name, program, out).check();
    }
    return out;
}

// Gives at most one finding per resource, with the expression as stored in the row and the
// resource's name.
Findings check_io(const CheckRun &run)
{
    Findings out;
    const Table &t = *run.dm.t_input_output;
    const ColumnRead nome(t, "nome"), outputfile(t, "outputfile");
    for (int r : t.allRowsInOrder()) {
        // The output file's expression is mandatory.
        const QString file = outputfile.text(r);
        if (run.refs.errexp(file, true))
            out.push_back({fillMessage("I/O: Expression \"<outputfile>\" not found on I/O \"<nome>\"",
                                       {{QStringLiteral("<outputfile>"), file}, {QStringLiteral("<nome>"), nome.text(r)}}),
                           QStringLiteral("io ") + nome.text(r)});
    }
    return out;
}

// Reaches the lines through their protocol's alias, so a line whose nomereport matches no alias is
// not judged. A line can give two findings with the same target, one for its field and one for its
// model.
Findings check_protocol(const CheckRun &run)
{
    Findings out;
    const Table &reports = *run.dm.t_report;
    const Table &lines = *run.dm.t_reportfield;
    const ColumnRead alias(reports, "alias"), id(lines, "id"), campo(lines, "campo"), model(lines, "model");
    const auto linesOf = rowsByKey(lines, {"nomereport"});
    for (int r : reports.allRowsInOrder()) {
        const QString name = alias.text(r);
        for (int l : linesOf.value(name)) {
            const Placeholders v{{QStringLiteral("<alias>"), name}, {QStringLiteral("<id>"), id.text(l)}};
            const QString target = QStringLiteral("protocol ") + name + QStringLiteral(" line ") + id.text(l);
            if (run.refs.errctrlref(campo.text(l)))
                out.push_back({fillMessage("Protocol \"<alias>\": Field not found in line \"<id>\"", v), target});
            // The model is optional and judged only when set, while the field above is looked up
            // for every line, even when empty.
            if (!model.text(l).isEmpty() && run.refs.errmodello(model.text(l)))
                out.push_back({fillMessage("Protocol \"<alias>\": Model not found in line \"<id>\"", v), target});
        }
    }
    return out;
}

} // namespace kv
