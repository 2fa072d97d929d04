// Template and reader of the application main script.
#include "repository/app/main_script.h"

#include "repository/text/script_text.h"

#include <QRegularExpression>

namespace kv {

// Built once and shared, so callers work on copies of the lines. The two bracketed marks are
// filled in by mainScriptLines. The lines that hold them must keep a form that the patterns in
// parseMainScript recognize, or a script written here could not be read back.
const QStringList &mainScriptTemplate()
{
    static const QStringList lines = {
        QStringLiteral("<?php"),
        QString(),
        QStringLiteral("/**"),
        QStringLiteral(" * Main script of the application."),
        QStringLiteral(" *"),
        QStringLiteral(" * This is the entry point of the application: the web server and the"),
        QStringLiteral(" * command line run this file, which loads the runtime script kvrnt.php"),
        QStringLiteral(" * and then starts the application declared at the end of the file."),
        QStringLiteral(" *"),
        QStringLiteral(" * The runtime script is looked for in this order:"),
        QStringLiteral(" *"),
        QStringLiteral(" *  1. in batch runs, the command-line parameter"),
        QStringLiteral(" *        kvrnt=path/to/kvrnt.php"),
        QStringLiteral(" *     given to the PHP interpreter after the name of this script;"),
        QStringLiteral(" *"),
        QStringLiteral(" *  2. the variable $kvrnt below, written by the development"),
        QStringLiteral(" *     environment from the application properties;"),
        QStringLiteral(" *"),
        QStringLiteral(" *  3. the environment variable KVRNT, holding the path of kvrnt.php."),
        QStringLiteral(" *"),
        QStringLiteral(" * When none of them names a runtime script that can be included, the"),
        QStringLiteral(" * script stops with an error message."),
        QStringLiteral(" *"),
        QStringLiteral(" * This file is written again when the application properties are saved."),
        QStringLiteral(" */"),
        QString(),
        QStringLiteral("// ______________ Runtime script path"),
        QStringLiteral("$kvrnt = \"[_klvrnt_]\";"),
        QString(),
        QStringLiteral("// ______________ Runtime script from the command line"),
        QStringLiteral("if ($_SERVER[\"argc\"] > 1) {"),
        QStringLiteral(" foreach ($_SERVER[\"argv\"] as $single_param) {"),
        QStringLiteral("  list($par_name, $par_val) = explode(\"=\", $single_param, 2);"),
        QStringLiteral("  if ($par_name == \"kvrnt\") (@include $par_val) ||"),
        QString(29, QLatin1Char(' ')) + QStringLiteral("die(\"Wrong Kelvo Runtime \".$par_val.\"\\n\");"),
        QStringLiteral("  }"),
        QStringLiteral(" }"),
        QStringLiteral("// ______________ $q7_runtime is set when this script runs inside the runtime"),
        QStringLiteral("if (!$q7_runtime) {"),
        QStringLiteral(" // ______________ Runtime script from the variable above"),
        QStringLiteral(" if ($kvrnt) (@include $kvrnt) || die(\"Wrong Kelvo Runtime \".$kvrnt.\"\\n\");"),
        QStringLiteral(" // ______________ Runtime script from the environment"),
        QStringLiteral(" elseif (getenv(\"KVRNT\")) (@include getenv(\"KVRNT\")) ||"),
        QString(27, QLatin1Char(' ')) + QStringLiteral("die(\"Wrong Kelvo Runtime \".getenv(\"KVRNT\").\"\\n\");"),
        QStringLiteral(" // ______________ No runtime script found"),
        QStringLiteral(" else die(\"Missing Kelvo Runtime\\n\");"),
        QStringLiteral(" }"),
        QString(),
        QStringLiteral("// ______________ Application start"),
        QStringLiteral("q7def::app(\"[_klvver_]\");"),
        QString(),
        QStringLiteral("?>"),
    };
    return lines;
}

QStringList mainScriptLines(const QString &runtimeScript, const QString &version)
{
    QStringList out;
    // Both values land inside double-quoted PHP strings, so they are escaped first; quotedValue
    // undoes this when reading. An empty runtime path gives $kvrnt = "", which PHP takes as false,
    // so the script goes on to the environment variable.
    const QString rt = escapeDoubleQuoted(runtimeScript);
    const QString ver = escapeDoubleQuoted(version);
    // The loop variable is a copy on purpose: replacing in place would alter the shared template
    // for later calls.
    for (QString line : mainScriptTemplate()) {
        line.replace(QStringLiteral("[_klvrnt_]"), rt);
        line.replace(QStringLiteral("[_klvver_]"), ver);
        out << line;
    }
    // Adds an empty line after the closing tag.
    out << QString();
    return out;
}

namespace {
// A PHP string in single or double quotes, escapes included; group 1 holds
// a double-quoted value, group 2 a single-quoted one.
const char *kQuotedValue = R"re((?:"((?:[^"\\]|\\.)*?)"|'((?:[^'\\]|\\.)*?)'))re";

// The choice depends on which group took part in the match, not on its length: for "" group 1 is
// empty but has a start position, so it still counts as double-quoted. The two kinds of quotes
// have different escape rules.
QString quotedValue(const QRegularExpressionMatch &m)
{
    if (m.capturedStart(1) >= 0)
        return unescapeDoubleQuoted(m.capturedView(1));
    return unescapeSingleQuoted(m.capturedView(2));
}
} // namespace

MainScriptInfo parseMainScript(const QString &text)
{
    MainScriptInfo info;
    // Letter case and blanks around the brackets do not matter, but the argument must be a single
    // quoted text: a call with a variable or a second argument is not recognized.
    static const QRegularExpression version(
        QStringLiteral(R"(q7def::app\s*\(\s*)") + QLatin1String(kQuotedValue) + QStringLiteral(R"(\s*\)\s*;)"),
        QRegularExpression::CaseInsensitiveOption);
    // The quote must follow a single equals sign, so a comparison with == does not match. The
    // dollar sign is not part of the pattern.
    static const QRegularExpression runtime(
        QStringLiteral(R"(kvrnt\s*=\s*)") + QLatin1String(kQuotedValue) + QStringLiteral(R"(\s*;)"),
        QRegularExpression::CaseInsensitiveOption);
    // Only code counts: a commented-out line (an older version kept for
    // reference) declares nothing.
    const ScriptIndex ix(text);
    QRegularExpressionMatch v, r;
    // The first match of each kind wins, in either order, and the loop stops as soon as both are
    // found.
    for (size_t i = 0; i < ix.statements().size() && !(v.hasMatch() && r.hasMatch()); ++i) {
        if (ix.statements()[i].commented)
            continue;
        // Matching against a QString lets the match object keep its own share of the text, so the
        // captured views are still valid after the loop, when stmt is gone.
        const QString stmt = ix.statementText(int(i)).toString();
        if (!v.hasMatch())
            v = version.match(stmt);
        if (!r.hasMatch())
            r = runtime.match(stmt);
    }
    // Without a match the version stays empty, which compareVersions ranks below any other.
    if (v.hasMatch())
        info.version = quotedValue(v);
    if (r.hasMatch()) {
        QString folder = quotedValue(r);
        // Backslashes are turned first, or the file name after one would not be found by the
        // removal: C:\kv\kvrnt.php becomes C:/kv/kvrnt.php and then C:/kv.
        folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
        folder.remove(QStringLiteral("/kvrnt.php"));
        // Tells an assignment of an empty path, which gives an empty folder, from a script with no
        // assignment; appini_import fills its columns only when this is set.
        info.hasRuntime = true;
        info.runtimeFolder = folder;
    }
    return info;
}

} // namespace kv
