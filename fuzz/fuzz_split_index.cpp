// The statement index built in small pieces side by side must be the index
// of one pass over the same text. The first byte of the input gives the
// piece size (1 to 64 characters), the second the most pieces (2 to 17),
// the rest is the script.
#include "platform/text.h"
#include "repository/text/script_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace kv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const qsizetype pieceChars = 1 + data[0] % 64;
    const int maxPieces = 2 + data[1] % 16;
    const QString text = decodeAnsi(QByteArray(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2)));
    ScriptIndex::BuildReport report;
    const ScriptIndex pieces = ScriptIndex::buildInPieces(text, pieceChars, maxPieces, &report);
    const ScriptIndex whole = ScriptIndex::buildInOnePass(text);
    if (!(pieces == whole)) {
        fprintf(stderr, "index in %d pieces (%s) differs from the one-pass index\n", report.pieces,
                report.joined ? "joined" : "one pass");
        abort();
    }
    // Every look-up agrees too (the tables are built beside the lists).
    for (const ScriptFunction &f : whole.functions())
        if (pieces.function(f.name) != whole.function(f.name))
            abort();
    for (const ScriptStatement &s : whole.statements())
        if (pieces.withHead(s.head) != whole.withHead(s.head))
            abort();
    return 0;
}
