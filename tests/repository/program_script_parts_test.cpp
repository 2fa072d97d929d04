// The readers of a definition script's parts run side by side: a reader that
// works on a table another one also fills still sees and keeps what the
// readers before it in the file did, as a read from the top would.
#include "repository/program_script.h"

#include "platform/text.h"
#include "repository/script_text.h"

#include <gtest/gtest.h>

using namespace kv;
using T = ProgramTable;

namespace {

const QString kDir = QStringLiteral(KV_FIXTURES "/program_full/");

ProgramRows readFixture(const ProgramScriptHooks *hooks)
{
    ProgramReadOptions o;
    o.program = "orders";
    o.prgFile = kDir + "orders.prg";
    o.prfFile = kDir + "orders.prf";
    o.hooks = hooks;
    return parseProgramScripts(readScriptText(o.prgFile), readScriptText(o.prfFile), o);
}

TEST(ProgramScriptParts, ReaderSharingATableWithAnEarlierOneKeepsBothChanges)
{
    const ProgramRows plain = readFixture(nullptr);
    ASSERT_FALSE(plain[T::Task].empty());

    // A form reader that also marks the views: the view reader completes the
    // same rows before it in the file.
    ProgramScriptHooks hooks = formScriptHooks();
    const auto readForms = hooks.readForms;
    const int last = int(plain[T::Task].front().size()) - 1;
    hooks.readForms = [&](const PrfIndex &prf, ProgramRows &rows) {
        readForms(prf, rows);
        for (QVariantList &task : rows[T::Task])
            task[last] = QStringLiteral("marked");
    };
    const ProgramRows marked = readFixture(&hooks);

    ProgramRows expected = plain;
    for (QVariantList &task : expected[T::Task])
        task[last] = QStringLiteral("marked");
    EXPECT_EQ(marked, expected);
}

} // namespace
