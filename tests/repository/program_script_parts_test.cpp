// The readers of a definition script's parts run side by side: a reader that
// works on a table another one also fills still sees and keeps what the
// readers before it in the file did, as a read from the top would.
#include "repository/program/program_script.h"

#include "../../bench/program_generator.h"

#include "platform/text.h"
#include "repository/program/prf_index.h"
#include "repository/program/program_script_actions.h"
#include "repository/program/program_script_prg.h"
#include "repository/text/script_text.h"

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

TEST(ProgramScriptParts, ActionsReadInSlicesComeOutAsOneReaderGivesThem)
{
    // Enough actions to be read in slices side by side.
    const ProgramRows generated = kvbench::generate(1, QStringLiteral("big"));
    ASSERT_GE(generated[T::Azioni].size(), 256u);
    const ProgramScripts s = writeProgramScripts(generated);
    const QString prg = scriptTextFromBytes(s.prgBytes()), prf = scriptTextFromBytes(s.prfBytes());
    ProgramReadOptions o;
    o.program = QStringLiteral("big");
    const ProgramRows read = parseProgramScripts(prg, prf, o);
    for (int t = 0; t < kProgramTableCount; ++t)
        EXPECT_EQ(read.tables[size_t(t)].size(), generated.tables[size_t(t)].size()) << t;

    // The operations in the order one reader of every action gives them.
    ProgramRows one;
    progscript::readDeclarationScript(prg, o.program, QString(), one);
    progscript::readActionFunctions(PrfIndex(prf, o.program, QString()), one);
    EXPECT_EQ(read[T::Operazioni], one[T::Operazioni]);
}

} // namespace
