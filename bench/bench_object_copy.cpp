// Copy view (40 tables, 300 fields, their joins and aggregations, times the
// argument) and copy action (2,000 operations times the argument), each
// beside appending the same rows with Table::appendRows in the same run: the
// copies should stay within a small factor of the bare append, and linear.
#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/repository_setup.h"
#include "workbench/object_rules.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

using namespace kv;

namespace {

// Times copyViewAs and copyOperations, and beside each a bare append of equally many rows. Every
// iteration starts with the clock paused: it builds a new repository through program() and fills
// it with generated rows. The clock then runs over the copy or append alone. Rows are matched to
// their columns by name, and their "P", "A" and view number 1 have to agree with what program()
// creates.
QString S(const char *s) { return QString::fromLatin1(s); }

// A row as wide as the table, every cell an invalid QVariant, so the callers can assign by column
// index. The parentheses matter: braces would make a list of one element holding the count.
QVariantList blank(const Table &t)
{
    return QVariantList(t.columnCount());
}

// Holds the generated rows apart from any table, so that building them can stay outside the timed
// append.
struct ViewRows {
    std::vector<QVariantList> tables, fields, joins, aggregations;
};

// The rows of view idtask of program P: 40 tables, 300 fields, 40 joins
// and 10 aggregations per unit of scale.
ViewRows viewRows(const Tdm_form &dm, int idtask, int scale)
{
    // Scale 1 gives 40 + 300 + 40 + 10 = 390 rows, scale 4 gives 1,560.
    ViewRows r;
    const Table &u = *dm.t_usa_file, &s = *dm.t_select, &j = *dm.t_union, &a = *dm.t_aggreg;
    for (int i = 1; i <= 40 * scale; ++i) {
        QVariantList v = blank(u);
        v[u.col(S("prg"))] = S("P");
        v[u.col(S("idtask"))] = idtask;
        v[u.col(S("idriga"))] = i;
        // Exactly one table row of the view is "Main", whatever the scale.
        v[u.col(S("tipo"))] = i == 1 ? S("Main") : S("Link");
        v[u.col(S("con_nome"))] = S("t%1").arg(i);
        v[u.col(S("tabella"))] = S("table_%1").arg(i);
        r.tables.push_back(v);
        QVariantList w = blank(j);
        w[j.col(S("prg"))] = S("P");
        w[j.col(S("idtask"))] = idtask;
        w[j.col(S("idrigatab"))] = i;
        w[j.col(S("idcampo"))] = 1;
        w[j.col(S("campo"))] = S("id");
        w[j.col(S("sql"))] = S("t1.id = t%1.id").arg(i);
        r.joins.push_back(w);
    }
    for (int i = 1; i <= 300 * scale; ++i) {
        QVariantList v = blank(s);
        v[s.col(S("prg"))] = S("P");
        v[s.col(S("idtask"))] = idtask;
        v[s.col(S("idcampo"))] = i;
        v[s.col(S("tipo"))] = S("Select");
        v[s.col(S("con_nome"))] = S("f%1").arg(i);
        // Spreads the fields over t1 to t40: field 1 goes to t2, field 39 to t40 and field 40 back
        // to t1.
        v[s.col(S("tabella"))] = S("t%1").arg(1 + i % 40);
        v[s.col(S("campo"))] = S("field_%1").arg(i);
        r.fields.push_back(v);
    }
    for (int i = 1; i <= 10 * scale; ++i) {
        QVariantList v = blank(a);
        v[a.col(S("prg"))] = S("P");
        v[a.col(S("idtask"))] = idtask;
        v[a.col(S("operatore"))] = S("SUM");
        v[a.col(S("campo_view"))] = S("f%1").arg(i);
        r.aggregations.push_back(v);
    }
    return r;
}

// Builds operations numbered 1 to count for one action. Rows built for "A" and "B" differ only in
// the action column.
std::vector<QVariantList> operationRows(const Tdm_form &dm, const QString &action, int count)
{
    const Table &o = *dm.t_operazioni;
    std::vector<QVariantList> rows;
    for (int i = 1; i <= count; ++i) {
        QVariantList v = blank(o);
        v[o.col(S("prg"))] = S("P");
        v[o.col(S("azione"))] = action;
        v[o.col(S("id"))] = i;
        v[o.col(S("operazione"))] = S("Remark");
        v[o.col(S("callparam"))] = S("text of statement %1").arg(i);
        rows.push_back(v);
    }
    return rows;
}

// A repository holding program P, held, with view 1 (name V) and actions A
// and B.
std::unique_ptr<Tdm_form> program()
{
    auto dm = makeRepository();
    dm->attiva_disattiva_prg(true);
    // The program row is posted before its view and actions are added.
    dm->t_programmi->append();
    dm->t_programmi->setValue(S("nome"), S("P"));
    dm->t_programmi->post();
    dm->t_task->append();
    dm->t_task->setValue(S("nome"), S("V"));
    dm->t_task->post();
    insertAction(*dm, S("A"));
    insertAction(*dm, S("B"));
    return dm;
}

// Serves both as untimed setup and as the measured work of BM_AppendViewRows.
void fillView(Tdm_form &dm, const ViewRows &r)
{
    dm.t_usa_file->appendRows(r.tables);
    dm.t_select->appendRows(r.fields);
    dm.t_union->appendRows(r.joins);
    dm.t_aggreg->appendRows(r.aggregations);
}

void BM_CopyView(benchmark::State &state)
{
    const int scale = int(state.range(0));
    int n = 0;
    std::unique_ptr<Tdm_form> dm;
    for (auto _ : state) {
        state.PauseTiming();
        // Assigning here also destroys the previous iteration's repository while the clock is
        // paused. Each copy therefore starts from one view, not from a table grown by earlier
        // copies.
        dm = program();
        fillView(*dm, viewRows(*dm, 1, scale));
        state.ResumeTiming();
        const ViewMade made = copyViewAs(*dm, 1, S("copy%1").arg(++n));
        benchmark::DoNotOptimize(made.id);
    }
    state.SetComplexityN(scale);
}
// Complexity() without an argument lets the library pick the best fitting curve over scales 1, 2
// and 4.
BENCHMARK(BM_CopyView)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Complexity();

// The same rows appended to the tables of a view of their own.
void BM_AppendViewRows(benchmark::State &state)
{
    const int scale = int(state.range(0));
    std::unique_ptr<Tdm_form> dm;
    ViewRows again;
    for (auto _ : state) {
        state.PauseTiming();
        dm = program();
        fillView(*dm, viewRows(*dm, 1, scale));
        // View 2 gets rows only, with no t_task record. View 1 already fills the tables, so the
        // append meets the same starting size as the copy does.
        again = viewRows(*dm, 2, scale);
        state.ResumeTiming();
        fillView(*dm, again);
        benchmark::DoNotOptimize(dm->t_select->totalRowCount());
    }
    state.SetComplexityN(scale);
}
BENCHMARK(BM_AppendViewRows)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Complexity();

void BM_CopyAction(benchmark::State &state)
{
    const int count = int(state.range(0));
    std::unique_ptr<Tdm_form> dm;
    for (auto _ : state) {
        state.PauseTiming();
        dm = program();
        // Only "A" receives operations; "B" is still empty when the copy starts.
        dm->t_operazioni->appendRows(operationRows(*dm, S("A"), count));
        state.ResumeTiming();
        copyOperations(*dm, S("A"), S("B"));
        benchmark::DoNotOptimize(dm->t_operazioni->totalRowCount());
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_CopyAction)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_AppendOperations(benchmark::State &state)
{
    const int count = int(state.range(0));
    std::unique_ptr<Tdm_form> dm;
    std::vector<QVariantList> rows;
    for (auto _ : state) {
        state.PauseTiming();
        dm = program();
        dm->t_operazioni->appendRows(operationRows(*dm, S("A"), count));
        // Built before the clock resumes, so the timing covers appendRows and not the making of
        // the rows.
        rows = operationRows(*dm, S("B"), count);
        state.ResumeTiming();
        dm->t_operazioni->appendRows(rows);
        benchmark::DoNotOptimize(dm->t_operazioni->totalRowCount());
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_AppendOperations)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char **argv)
{
    // The application object outlives all the benchmarks. Initialize then removes the flags it
    // recognises from argv; leftover arguments are ignored, as nothing here checks them.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
