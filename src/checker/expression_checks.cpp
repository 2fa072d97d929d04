/*
 * Checks expressions in two passes whose findings are joined, rules first. The rule pass reads
 * each row's return and statement text, picks out calls by pattern and asks the run's reference
 * tests whether what they name exists. The syntax pass writes all expressions into one php file,
 * has php lint it once, and turns the reported line back into an expression number. That last step
 * works because the line map is computed from the very bytes that are written, so any change to
 * the file's layout must go through buildLintFile.
 */
#include "checker/expression_checks.h"

#include "checker/table_read.h"
#include "platform/console_process.h"
#include "platform/file_util.h"
#include "platform/prompter.h"
#include "platform/text.h"
#include "repository/seams/project_context.h"
#include "repository/tables/dm_form.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace kv {

namespace {

// The dot must match line ends too, so that a q7par argument spread over several lines is still
// captured.
constexpr auto kOptions = QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;

// q7val / q7pre / q7zero with a quoted view (or the program-variables view)
// and a quoted field.
const QRegularExpression &fieldValueCall()
{
    // Blanks are accepted after the opening parenthesis and after the comma, nowhere else. A call
    // whose view or field is not a plain quoted word, such as a PHP variable, does not match and
    // so is not judged.
    static const QRegularExpression re(QStringLiteral("q7(val|pre|zero)\\(\\s*'(\\w*|prg") + kSection
                                           + QStringLiteral("_") + kSection + QStringLiteral("var)',\\s*'(\\w*)'\\)"),
                                       kOptions);
    return re;
}

const QRegularExpression &parameterCall()
{
    // The lazy group stops at the first closing parenthesis, so "q7par(A)+q7par(B)" gives two
    // matches, A and B, where a greedy one would give a single match "A)+q7par(B".
    static const QRegularExpression re(QStringLiteral("q7par\\((.*?)\\)"), kOptions);
    return re;
}

const QRegularExpression &viewInfoCall()
{
    // The match ends at the quote after the view name, so later arguments play no part. Group 3 is
    // the name, groups 2 and 4 are the quotes.
    static const QRegularExpression re(QStringLiteral("q7view_(\\w+)\\((\"|')(\\w+)(\"|')"), kOptions);
    return re;
}

enum class Call { FieldValue, Parameter, ViewInfo };

// Appends one finding per failing call. The order argument sets the sequence of the kinds of call,
// and within one kind the findings follow the text.
void search(const CheckRun &run, int n, const QString &text, std::initializer_list<Call> order, Findings &out)
{
    // Every call searched for begins with "q7": most expressions hold none,
    // and one scan for it is far cheaper than the three patterns.
    if (!text.contains(QLatin1String("q7"), Qt::CaseInsensitive))
        return;
    const auto found = [&out, n](const QString &what) {
        out.push_back({QStringLiteral("Expression %1: ").arg(n) + what, QStringLiteral("expression %1").arg(n)});
    };
    for (const Call c : order) {
        switch (c) {
        case Call::FieldValue:
            // The reference test gets the whole call and takes it apart itself, unlike the two
            // cases below, which pass a captured group.
            for (const auto &m : fieldValueCall().globalMatch(text))
                if (run.refs.check_q7expvalore(m.captured(0)))
                    found(QStringLiteral("Field not found: ") + m.captured(0));
            break;
        case Call::Parameter:
            for (const auto &m : parameterCall().globalMatch(text))
                if (run.refs.err_q7par(m.captured(1)))
                    found(QStringLiteral("Parameter not found: ") + m.captured(0));
            break;
        case Call::ViewInfo:
            for (const auto &m : viewInfoCall().globalMatch(text))
                if (run.refs.errview(m.captured(3)))
                    found(QStringLiteral("View not found: ") + m.captured(3));
            break;
        }
    }
}

// The line php reports for a lint error: the line an unclosed brace was
// opened on, else the line of "check_exps.tmp on line "; 0 when none.
int reportedLine(const QString &output)
{
    static const QRegularExpression unclosed(QStringLiteral("Unclosed '\\{' on line (\\d+)"));
    if (const auto m = unclosed.match(output); m.hasMatch())
        return m.captured(1).toInt();
    static const QLatin1String marker("check_exps.tmp on line ");
    const qsizetype at = output.indexOf(marker);
    if (at < 0)
        return 0;
    QString rest = output.mid(at + marker.size());
    const qsizetype lf = rest.indexOf(QLatin1Char('\n'));
    if (lf >= 0)
        rest.truncate(lf);
    bool ok = false;
    // Trimming drops the CR of a CR LF ending, so "7\r" reads as 7. Text that is no number gives
    // 0, which lintVerdict treats as no line.
    const int line = rest.left(20).trimmed().toInt(&ok);
    return ok ? line : 0;
}

QString firstOutputLine(const ProcessResult &r)
{
    for (const QString &l : r.lines)
        if (!l.trimmed().isEmpty())
            return l.trimmed();
    return QString();
}

Finding notChecked(const QString &reason)
{
    return {QStringLiteral("Expression syntax not checked: ") + reason, QStringLiteral("program")};
}

} // namespace

int LintFile::expressionAt(int line) const
{
    if (firstLines.empty() || line < firstLines.front() || line >= closingLine)
        return -1;
    const auto it = std::upper_bound(firstLines.begin(), firstLines.end(), line);
    return int(it - firstLines.begin()) - 1;
}

LintFile buildLintFile(const Table &expressions)
{
    LintFile lint;
    const ColumnRead idexp(expressions, "idexp"), expr(expressions, "expr"), ret(expressions, "return");
    // Byte offset of each function's first byte, plus a last one for "?>". Offsets are taken in
    // the encoded bytes, since those are what php reads.
    std::vector<qsizetype> starts;
    QByteArray &b = lint.bytes;
    b += "<?php\r\n";
    for (int r : expressions.allRowsInOrder()) {
        const int n = idexp.integer(r);
        lint.numbers.push_back(n);
        starts.push_back(b.size());
        b += "function kvchex_" + QByteArray::number(n) + "() {\r\n";
        b += encodeAnsi(expr.text(r));
        // The line break ahead of "return" keeps a // comment at the end of the statements from
        // swallowing it.
        b += "\r\nreturn (" + encodeAnsi(ret.text(r)) + ");\r\n}\r\n";
    }
    starts.push_back(b.size());
    b += "?>";

    // One pass over the bytes gives the line of each start, counted as
    // php's scanner counts them.
    lint.firstLines.reserve(lint.numbers.size());
    int line = 1;
    size_t next = 0;
    const char *p = b.constData();
    for (qsizetype i = 0; i <= b.size() && next < starts.size(); ++i) {
        while (next < starts.size() && starts[next] == i) {
            // The last offset is that of "?>", so it sets closingLine; the others fill firstLines
            // in step with numbers.
            if (next + 1 == starts.size())
                lint.closingLine = line;
            else
                lint.firstLines.push_back(line);
            ++next;
        }
        if (i < b.size() && (p[i] == '\n' || (p[i] == '\r' && (i + 1 >= b.size() || p[i + 1] != '\n'))))
            ++line;
    }
    return lint;
}

Findings expressionRuleFindings(const CheckRun &run)
{
    Findings out;
    const Table &t = *run.dm.t_espressioni;
    const ColumnRead idexp(t, "idexp"), expr(t, "expr"), ret(t, "return");
    for (int r : t.allRowsInOrder()) {
        const int n = idexp.integer(r);
        if (n == 0)
            out.push_back({QStringLiteral("Expression 0 not allowed"), QStringLiteral("expression 0")});
        const QString returned = ret.text(r), statements = expr.text(r);
        // The return text is searched before the statements, and the two use different orders of
        // calls. Both orders show in the list of findings.
        if (!returned.isEmpty())
            search(run, n, returned, {Call::FieldValue, Call::Parameter, Call::ViewInfo}, out);
        if (!statements.isEmpty())
            search(run, n, statements, {Call::FieldValue, Call::ViewInfo, Call::Parameter}, out);
        if (returned.isEmpty())
            out.push_back({QStringLiteral("Expression %1: Return is empty").arg(n), QStringLiteral("expression %1").arg(n)});
    }
    return out;
}

Findings lintVerdict(const LintFile &lint, const ProcessResult &result, bool *tooLong)
{
    if (tooLong)
        *tooLong = false;
    using S = ProcessResult::Status;
    // These are the cases in which php gave no answer at all, so the caller is told to show the
    // message box as well.
    if (result.status == S::TimedOut || result.status == S::FailedToStart || result.status == S::NotRun) {
        if (tooLong)
            *tooLong = true;
        // A failed start under the program name "php" is the result PhpRunner builds when it has
        // no interpreter; its errorText already holds the full reason.
        return {notChecked(result.status == S::FailedToStart && result.program == QLatin1String("php")
                               ? result.errorText : result.errorMessage())};
    }
    if (result.status == S::Crashed)
        return {notChecked(result.errorMessage())};
    const QString output = result.output();
    // Exit code 0 alone does not count as a pass: php must also have printed its verdict line,
    // otherwise the syntax is reported as not checked.
    if (result.exitCode == 0) {
        for (const QString &l : result.lines)
            if (l.startsWith(QLatin1String("No syntax errors detected")))
                return {};
        return {notChecked(QStringLiteral("php gave no verdict: ") + firstOutputLine(result))};
    }
    const int line = reportedLine(output);
    if (line <= 0)
        return {notChecked(QStringLiteral("php named no line of the lint file: ") + firstOutputLine(result))};
    // The line lies on "<?php" or from "?>" on, so no expression can be blamed and the finding
    // goes to the program.
    const int at = lint.expressionAt(line);
    if (at < 0)
        return {{QStringLiteral("Syntax error in line %1 of the expressions' lint file, outside every expression: %2")
                     .arg(line).arg(firstOutputLine(result)),
                 QStringLiteral("program")}};
    const int n = lint.numbers[size_t(at)];
    return {{QStringLiteral("Expression %1: syntax error in expression").arg(n), QStringLiteral("expression %1").arg(n)}};
}

Findings checkExpSyntax(const CheckRun &run)
{
    const LintFile lint = buildLintFile(*run.dm.t_espressioni);
    const QString tempDir = run.project.tempDir();
    // Returns before anything is written or run, and without the message box.
    if (tempDir.isEmpty())
        return {notChecked(QStringLiteral("no temporary folder"))};
    try {
        writeFileReplacing(PhpRunner::allExpressionsFile(tempDir), lint.bytes);
    } catch (const std::exception &e) {
        return {notChecked(QString::fromUtf8(e.what()))};
    }
    const QString exeDir = run.project.exeDir().isEmpty() ? QCoreApplication::applicationDirPath()
                                                          : run.project.exeDir();
    // The file must be written by now, as the arguments name it by the same allExpressionsFile
    // path.
    const ProcessResult r = run.php.run(PhpRunner::allExpressionsArguments(exeDir, tempDir));
    bool tooLong = false;
    Findings out = lintVerdict(lint, r, &tooLong);
    if (tooLong)
        prompter().inform(QString::fromLatin1(kSyntaxTooLong));
    return out;
}

Findings check_expressions(const CheckRun &run)
{
    Findings out = expressionRuleFindings(run);
    Findings syntax = checkExpSyntax(run);
    out.insert(out.end(), syntax.begin(), syntax.end());
    return out;
}

} // namespace kv
