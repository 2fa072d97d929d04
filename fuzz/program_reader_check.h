// The checks of the program script reader's fuzz targets. A read either
// fails with a ScriptError, and the repository keeps what it held, or fills
// the sixteen tables with exactly the rows read. Rows read are written again;
// for programs whose names are plain identifiers and whose values hold no
// line ends, writing and reading settles: the text written a second time is
// written unchanged from then on.
#pragma once

#include "fuzz_check.h"

#include "platform/table.h"
#include "platform/text.h"
#include "repository/tables/dm_form.h"
#include "repository/program/program_script.h"
#include "repository/tables/schema.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace kvfuzz {

using namespace kv;

using kvfuzz::plainName;
#define check KV_FUZZ_CHECK

// Names that become parts of function and variable names, and values
// without line ends: the rows a script can carry unchanged.
inline bool writable(const ProgramRows &rows)
{
    const struct {
        ProgramTable t;
        const char *column;
    } names[] = {{ProgramTable::Task, "nome"},     {ProgramTable::Azioni, "azione"},
                 {ProgramTable::Report, "alias"},  {ProgramTable::Form, "nomeform"},
                 {ProgramTable::Controlliform, "nomecontrollo"}};
    for (const auto &n : names) {
        const int c = programColumn(n.t, n.column);
        for (const QVariantList &r : rows[n.t])
            if (!plainName(r[c].toString()))
                return false;
    }
    for (int i = 0; i < kProgramTableCount; ++i)
        for (const QVariantList &r : rows[ProgramTable(i)])
            for (const QVariant &v : r)
                if (v.typeId() == QMetaType::QString) {
                    const QString s = v.toString();
                    if (s.contains(u'\r') || s.contains(u'\n'))
                        return false;
                }
    return true;
}

// The rows of every table in one order of their own (the tables keep theirs).
inline ProgramRows sorted(ProgramRows rows)
{
    for (Rows &t : rows.tables) {
        auto key = [](const QVariantList &r) {
            QString k;
            for (const QVariant &v : r)
                k += (v.isNull() ? QString() : v.toString()) + QChar(0);
            return k;
        };
        std::stable_sort(t.begin(), t.end(), [&](const QVariantList &a, const QVariantList &b) { return key(a) < key(b); });
    }
    return rows;
}

inline ProgramRows parse(const QString &program, const QString &prg, const QString &prf)
{
    ProgramReadOptions o;
    o.program = program;
    o.prgFile = program + QStringLiteral(".prg");
    o.prfFile = program + QStringLiteral(".prf");
    return parseProgramScripts(prg, prf, o);
}

// One input read as the scripts of program: the declaration script, a NUL
// byte and the definition script (without a NUL, both scripts are the input).
inline int readProgram(const QString &program, const uint8_t *data, size_t size)
{
    static Tdm_form *dm = [] {
        auto *m = new Tdm_form;
        m->createTables();
        return m;
    }();
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const qsizetype nul = bytes.indexOf('\0');
    const QString prg = toCrLf(decodeAnsi(nul < 0 ? bytes : bytes.left(nul)));
    const QString prf = toCrLf(decodeAnsi(nul < 0 ? bytes : bytes.mid(nul + 1)));

    const ProgramRows before = programRowsFromRepository(*dm);
    ProgramRows rows;
    try {
        rows = parse(program, prg, prf);
    } catch (const ScriptError &e) {
        check(!e.message().isEmpty());
        check(sameRows(sorted(programRowsFromRepository(*dm)), sorted(before)));
        return 0;
    }
    try {
        fillProgramTables(*dm, rows);
    } catch (const TableError &) {
        // Rows the tables refuse (a duplicate key): nothing changed.
        check(sameRows(sorted(programRowsFromRepository(*dm)), sorted(before)));
        check(!dm->program_loading);
        return 0;
    }
    check(sameRows(sorted(programRowsFromRepository(*dm)), sorted(rows)));
    check(!dm->program_loading && !dm->program_modified);

    ProgramScripts first;
    try {
        first = writeProgramScripts(rows);
    } catch (const ScriptError &) {
        return 0;   // a value the form writer refuses
    }
    if (!writable(rows))
        return 0;
    // Values a script cannot carry as they are (an end condition of "0" is
    // written as True) settle after one more cycle.
    auto cycle = [&program](const ProgramScripts &s) {
        return writeProgramScripts(parse(program, toCrLf(decodeAnsi(s.prgBytes())), toCrLf(decodeAnsi(s.prfBytes()))));
    };
    ProgramScripts second, third;
    try {
        second = cycle(first);
        third = cycle(second);
    } catch (const ScriptError &e) {
        fprintf(stderr, "written script does not read back: %s\n", e.what());
        check(false);
    }
    if (third.prf != second.prf || third.prg != second.prg) {
        const QStringList &a = third.prf != second.prf ? second.prf : second.prg;
        const QStringList &b = third.prf != second.prf ? third.prf : third.prg;
        for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
            if (a[i] != b[i]) {
                fprintf(stderr, "second: %s\nthird:  %s\n", encodeAnsi(a[i]).constData(), encodeAnsi(b[i]).constData());
                break;
            }
    }
    check(third.prf == second.prf && third.prg == second.prg);
    return 0;
}

} // namespace kvfuzz

#undef check
