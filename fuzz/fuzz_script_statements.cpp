// Statement index, tokenizer and argument splitting over arbitrary bytes:
// every offset stays inside the text, tokens cover the text without gaps, and
// quoting any value then unquoting it gives the value back. The parsers of the
// repository scripts and of the main script take the same bytes: they either
// give rows or a script error, nothing else.
#include "platform/text.h"
#include "repository/app/main_script.h"
#include "repository/app/repo_scripts.h"
#include "repository/text/script_text.h"

#include <cstdint>
#include <cstdlib>

using namespace kv;

// Ends the process on a broken rule, which the fuzzer reports as a crash. Unlike assert, it still
// works in a build with NDEBUG.
static void check(bool ok)
{
    if (!ok)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = decodeAnsi(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    // The bound for every offset below, counted in decoded characters and not in input bytes.
    const int n = int(text.size());

    const ScriptIndex ix(text);
    int prevEnd = -1;
    for (int i = 0; i < int(ix.statements().size()); ++i) {
        const ScriptStatement &s = ix.statements()[size_t(i)];
        check(s.offset >= 0 && s.length > 0 && s.offset + s.length <= n);
        check(text.at(s.offset + s.length - 1) == QLatin1Char(';'));
        check(s.line >= 1 && s.line == ix.lineAt(s.offset));
        if (s.argsOffset >= 0)
            check(s.argsOffset > s.offset && s.argsLength >= 0
                  && s.argsOffset + s.argsLength <= s.offset + s.length);
        // Only live statements must follow each other without overlap: one at offset 4 with length
        // 6 sets prevEnd to 10, so the next may start at 10 but not at 9. Commented ones are
        // neither compared nor counted.
        if (!s.commented) {
            check(s.offset >= prevEnd);
            prevEnd = s.offset + s.length;
        }
        check(s.function < int(ix.functions().size()));
        const QStringList args = ix.arguments(i);
        for (const QString &a : args) {
            check(!trimBlanks(a).isEmpty());
            (void)unquote(a);
            (void)decodifica_expression(a, QStringLiteral("P"));
            (void)decodifica_expression_num(a, QStringLiteral("P"));
            (void)decodifica_css(a);
        }
        (void)splitTopLevel(ix.statementText(i), u"&&");
        // Statement i carries this head itself, so the look-up has to find at least one.
        check(ix.withHead(s.head).size() >= 1);
    }
    for (int f = 0; f < int(ix.functions().size()); ++f) {
        const ScriptFunction &fn = ix.functions()[size_t(f)];
        check(fn.offset >= 0 && fn.bodyOffset > fn.offset && fn.bodyLength >= 0);
        check(fn.bodyOffset + fn.bodyLength <= n && fn.endOffset <= n);
        check(fn.firstStatement >= 0 && fn.statementCount >= 0
              && fn.firstStatement + fn.statementCount <= int(ix.statements().size()));
        // Asks only that the name is found, not that the result is f.
        check(ix.function(fn.name) >= 0);
    }

    const auto toks = tokenize(text);
    int pos = 0;
    for (const ScriptToken &t : toks) {
        // Each token must start where the last one ended: lengths 3 and 2 put the tokens at 0 and
        // 3 and leave pos at 5, which must then equal n.
        check(t.offset == pos && t.length > 0);
        pos += t.length;
    }
    check(pos == n);

    for (const ScriptCall &c : findCalls(text))
        check(c.argsOffset > c.offset && c.argsOffset + c.argsLength <= n);

    // Quoting round trip of the input as one value.
    const QString q = quote(text);
    check(unquote(q) == text);
    check(isQuoted(q));
    const QStringList one = splitArguments(q);
    check(one.size() == 1 && one.at(0) == q);
    // The values may hold commas and quotes of their own, yet only the comma between them may
    // split.
    const QString two = q + QStringLiteral(", ") + quote(text.left(n / 2));
    const QStringList pair = splitArguments(two);
    check(pair.size() == 2 && unquote(pair.at(0)) == text && unquote(pair.at(1)) == text.left(n / 2));
    // Swallows ScriptError alone; any other exception ends the run. parseMainScript is called
    // outside it, so there even a ScriptError would.
    auto parse = [&](auto fn) {
        try {
            fn();
        } catch (const ScriptError &) {
        }
    };
    parse([&] { (void)parseServersScript(text, QStringLiteral("f")); });
    parse([&] { (void)parseTablesScript(text, QStringLiteral("f")); });
    parse([&] { check(parseModelsScript(text, QStringLiteral("f")).size() >= 8); });
    parse([&] { (void)parseMenuScript(text, QStringLiteral("f")); });
    parse([&] { check(!parseAppVarsScript(text, QStringLiteral("f")).empty()); });
    (void)parseMainScript(text);
    return 0;
}
