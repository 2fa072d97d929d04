// Form functions of a large program: a definition script with filler
// functions (views, actions, expressions) gains N forms of 60 controls of
// every type. Reading (one-pass index, then the form rows) and writing are
// measured in bytes per second for growing N, so a cost that is not linear in
// the script's size shows as a falling rate. Each benchmark also times a plain
// read of the same bytes (decode and line ends) in the same process and
// reports its own time as a multiple of it ("x_plain_read").
#include "platform/text.h"
#include "repository/program/form_defs.h"
#include "repository/program/form_script_codec.h"
#include "repository/program/form_script_reader.h"
#include "repository/program/form_script_writer.h"
#include "repository/tables/schema.h"
#include "repository/text/script_text.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

using namespace kv;
using namespace kv::forms;

namespace {

const QString P = QStringLiteral("bigprog");

const ColumnMap &formCols()
{
    static const ColumnMap m(*findTableSchema(QStringLiteral("t_form")));
    return m;
}
const ColumnMap &controlCols()
{
    static const ColumnMap m(*findTableSchema(QStringLiteral("t_controlliform")));
    return m;
}

void set(const ColumnMap &m, QVariantList &row, const char *col, const QVariant &v)
{
    row[m.index(QLatin1String(col))] = v;
}
void set(const ColumnMap &m, QVariantList &row, const char *col, const QString &v)
{
    row[m.index(QLatin1String(col))] = v;
}

struct Program {
    std::vector<QVariantList> forms, controls;
    QByteArray bytes;   // the whole definition script
    qint64 formBytes = 0;   // of it, the form functions
    QString text;       // as read
};

// 60 controls per form: the containers first, their children, then the rest
// of the types in turn with typical values.
void addControls(Program &p, const QString &form)
{
    const ColumnMap &c = controlCols();
    const QString stage = designStage(form);
    const QString FR(kFieldRefMark), FS(kFieldSepMark), S(kSection);
    int n = 0;
    auto add = [&](const QString &type, const QString &parent, const QString &info) -> QVariantList & {
        QVariantList row = c.blankRow();
        const QString name = type.left(3) + QString::number(n);
        set(c, row, "prg", P);
        set(c, row, "nomeform", form);
        set(c, row, "nomecontrollo", name);
        set(c, row, "tipo", type);
        set(c, row, "parent", parent.isEmpty() ? stage : parent);
        set(c, row, "parent_info", info);
        set(c, row, "taborder", n);
        set(c, row, "left", 10 + n);
        set(c, row, "top", 20 + 2 * n);
        set(c, row, "larghezza", 100);
        set(c, row, "altezza", 20);
        set(c, row, "vocecss", QStringLiteral("css_%1").arg(n % 7));
        set(c, row, "visibile", n % 5);
        ++n;
        p.controls.push_back(row);
        return p.controls.back();
    };
    auto &grid = add(QStringLiteral("table"), {}, {});
    set(c, grid, "riferimento", FR + QStringLiteral("orders"));
    set(c, grid, "GridOptions", QStringLiteral("1,1,1,0,1,1,0,0"));
    const QString gridName = textOf(grid, c.index(QStringLiteral("nomecontrollo")));
    auto &mp = add(QStringLiteral("multipage"), {}, {});
    set(c, mp, "extra1", QStringLiteral("One\r\nTwo\r\nThree"));
    const QString mpName = textOf(mp, c.index(QStringLiteral("nomecontrollo")));
    auto &nav = add(QStringLiteral("navigator"), {}, {});
    set(c, nav, "InsertVisible", 9999);
    set(c, nav, "DeleteConfirmMessage", QStringLiteral("Delete?"));
    for (int i = 0; i < 8; ++i) {
        const QString opts = QStringLiteral("\"01\"") + S + QStringLiteral("\"%1\"").arg(i + 1, 2, 10, QLatin1Char('0')) + S
                             + QStringLiteral("\"%1\"").arg(i + 1, 2, 10, QLatin1Char('0')) + S
                             + QStringLiteral("\"Column %1, title\"").arg(i) + S + QStringLiteral("False") + S
                             + QStringLiteral("\"row\"") + S + QStringLiteral("0") + S + QStringLiteral("\"head\"");
        auto &col = add(QStringLiteral("edit"), gridName, opts);
        set(c, col, "riferimento", FR + QStringLiteral("orders") + FS + QStringLiteral("f%1").arg(i));
    }
    for (int i = 0; i < 6; ++i)
        set(c, add(QStringLiteral("label"), mpName, QString::number(i % 3)), "caption",
            QStringLiteral("Page label %1").arg(i));
    int k = 0;
    while (n < 60) {
        const ControlTypeDef &t = controlTypes()[size_t(k++ % controlTypes().size())];
        const QString type = QLatin1String(t.type);
        if (type == QLatin1String("frame") || type == QLatin1String("map"))
            continue;
        auto &row = add(type, {}, {});
        if (type == QLatin1String("label") || type == QLatin1String("button"))
            set(c, row, "caption", QStringLiteral("Caption \"%1\", with $ and }").arg(n));
        if (type == QLatin1String("edit") || type == QLatin1String("textarea") || type == QLatin1String("listbox"))
            set(c, row, "riferimento", FR + QStringLiteral("orders") + FS + QStringLiteral("code"));
        if (type == QLatin1String("listbox"))
            set(c, row, "scelte_possibili", QStringLiteral("\"a\" => \"A\",\"b\" => \"B\""));
        if (type == QLatin1String("button"))
            set(c, row, "extra1", QStringLiteral("Standard"));
        if (type == QLatin1String("image") || type == QLatin1String("htmlarea") || type == QLatin1String("document"))
            set(c, row, "extra1", QStringLiteral("12"));
        set(c, row, "azione", QStringLiteral("act_%1").arg(n % 9));
    }
}

Program makeProgram(int formCount)
{
    Program p;
    const ColumnMap &f = formCols();
    for (int i = 0; i < formCount; ++i) {
        QVariantList row = f.blankRow();
        const QString name = P + QStringLiteral("_form%1").arg(i);
        set(f, row, "prg", P);
        set(f, row, "nomeform", name);
        set(f, row, "posizione", i + 1);
        set(f, row, "left", 300);
        set(f, row, "top", 100);
        set(f, row, "larghezza", 400);
        set(f, row, "altezza", 300);
        set(f, row, "vertalign", QStringLiteral("Top"));
        set(f, row, "orizzalign", QStringLiteral("Center"));
        set(f, row, "dicitura", QStringLiteral("Form %1").arg(i));
        set(f, row, "css_body", QStringLiteral("body"));
        p.forms.push_back(row);
        addControls(p, name);
    }
    // The rest of a large program: view, action and expression functions.
    QStringList lines{QStringLiteral("<?php")};
    const QString S(kSection);
    for (int v = 0; v < 30; ++v) {
        lines << QStringLiteral("function ") + P + S + S + QStringLiteral("view%1_def($task_view%1) {").arg(v);
        for (int l = 0; l < 20; ++l)
            lines << QStringLiteral("\t$task_view%1->usa_file(\"tab%2\", \"alias%2\", \"Main\");").arg(v).arg(l);
        lines << QStringLiteral("\t\t}");
    }
    const qsizetype before = lines.size();
    appendFormFunctions(lines, f, p.forms, controlCols(), p.controls, {P, QString()});
    p.formBytes = scriptBytes(lines.mid(before)).size();
    for (int a = 0; a < 300; ++a) {
        lines << QStringLiteral("function ") + P + S + S + QStringLiteral("act%1_act() {").arg(a);
        lines << QStringLiteral("\tq7act::set(\"x\", ") + P + QStringLiteral("_exp_%1());").arg(a + 1);
        lines << QStringLiteral("\t\t}");
    }
    for (int e = 1; e <= 3000; ++e) {
        lines << QStringLiteral("function ") + P + QStringLiteral("_exp_%1() {").arg(e);
        lines << QStringLiteral("\treturn \"value %1\";").arg(e);
        lines << QStringLiteral("}//|q7_fine_exp|");
    }
    lines << QStringLiteral("?>");
    p.bytes = scriptBytes(lines);
    p.text = toCrLf(decodeAnsi(p.bytes));
    return p;
}

const Program &program(int formCount)
{
    static std::map<int, Program> cache;
    auto it = cache.find(formCount);
    if (it == cache.end())
        it = cache.emplace(formCount, makeProgram(formCount)).first;
    return it->second;
}

// Seconds of one plain read of the bytes (decode and line ends), best of a few.
double plainReadSeconds(const QByteArray &bytes)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const QString t = toCrLf(decodeAnsi(bytes));
        benchmark::DoNotOptimize(t.size());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

std::vector<QVariantList> declared(const Program &p)
{
    std::vector<QVariantList> out;
    const ColumnMap &f = formCols();
    for (const QVariantList &r : p.forms) {
        QVariantList row = f.blankRow();
        for (const char *c : {"prg", "nomeform", "posizione"})
            row[f.index(QLatin1String(c))] = r[f.index(QLatin1String(c))];
        out.push_back(row);
    }
    return out;
}

// bytes: what one iteration reads or writes (the whole script, or its forms).
void report(benchmark::State &state, const Program &p, qint64 bytes, double seconds)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["kb"] = double(bytes) / 1024.0;
    state.counters["controls"] = double(p.controls.size());
    // The plain read of as many bytes: the script's rate times the bytes.
    const double plain = plainReadSeconds(p.bytes) * double(bytes) / double(p.bytes.size());
    state.counters["x_plain_read"] = seconds / std::max(1e-12, plain);
}

void BM_PlainRead(benchmark::State &state)
{
    const Program &p = program(int(state.range(0)));
    for (auto _ : state) {
        const QString t = toCrLf(decodeAnsi(p.bytes));
        benchmark::DoNotOptimize(t.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * p.bytes.size());
}

// The whole read: decode, one-pass index of the script, form and control rows.
void BM_ReadForms(benchmark::State &state)
{
    const Program &p = program(int(state.range(0)));
    const std::vector<QVariantList> decl = declared(p);
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const ScriptIndex ix(toCrLf(decodeAnsi(p.bytes)));
        std::vector<QVariantList> forms = decl, controls;
        readFormFunctions(ix, {P, QStringLiteral("big.prf")}, formCols(), forms, controlCols(), controls);
        benchmark::DoNotOptimize(controls.size());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (controls.size() != p.controls.size())
            state.SkipWithError("control count differs");
    }
    report(state, p, p.bytes.size(), total / double(state.iterations()));
}

// The form reader alone, on a script already indexed.
void BM_ReadFormsIndexed(benchmark::State &state)
{
    const Program &p = program(int(state.range(0)));
    const std::vector<QVariantList> decl = declared(p);
    const ScriptIndex ix(p.text);
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<QVariantList> forms = decl, controls;
        readFormFunctions(ix, {P, QStringLiteral("big.prf")}, formCols(), forms, controlCols(), controls);
        benchmark::DoNotOptimize(controls.size());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    report(state, p, p.formBytes, total / double(state.iterations()));
}

// Writing the form functions and encoding them as script bytes.
void BM_WriteForms(benchmark::State &state)
{
    const Program &p = program(int(state.range(0)));
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QStringList lines;
        appendFormFunctions(lines, formCols(), p.forms, controlCols(), p.controls, {P, QString()});
        const QByteArray out = scriptBytes(lines);
        benchmark::DoNotOptimize(out.size());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    report(state, p, p.formBytes, total / double(state.iterations()));
}

} // namespace

BENCHMARK(BM_PlainRead)->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadForms)->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFormsIndexed)->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteForms)->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
