// The menu tree of the "Menus" page: building it from t_menu and writing it
// back (every position changed, as after a read), side by side with
// menu_import of the same menus script. Menus of 1,000 to 20,000 items, ten
// items to a menu, so the parent search runs over a deep and wide tree.
#include <benchmark/benchmark.h>

#include "workbench/menu_tree_rules.h"

#include "platform/table.h"
#include "repository/app/repo_scripts.h"
#include "repository/tables/dm_form.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace {

struct MenuProject {
    QTemporaryDir tmp;
    kv::Tdm_form dm;
    std::unique_ptr<kv::RepositoryScripts> repo;

    explicit MenuProject(int items)
    {
        const QString shared = tmp.path() + QStringLiteral("/prgs/");
        QDir().mkpath(shared);
        dm.createTables();
        dm.attiva_disattiva_menu(true);
        repo = std::make_unique<kv::RepositoryScripts>(dm, kv::ScriptCaches(shared, shared + QStringLiteral("dev/")));
        kv::Table &m = *dm.t_menu;
        m.appendRecord({QStringLiteral("base"), QString(), 0, QStringLiteral("Main"), QStringLiteral("Menu")});
        // Item i hangs under item i / 10: a menu of ten items each.
        for (int i = 1; i < items; ++i) {
            const bool menu = i * 10 < items;
            m.appendRecord({QStringLiteral("item%1").arg(i),
                            i < 10 ? QStringLiteral("base") : QStringLiteral("item%1").arg(i / 10), i,
                            QStringLiteral("Item %1").arg(i), menu ? QStringLiteral("Menu") : QStringLiteral("Program"),
                            menu ? QString() : QStringLiteral("prg%1").arg(i)});
        }
        repo->menu_export();
    }
};

void BM_MenuImport(benchmark::State &state)
{
    MenuProject p(int(state.range(0)));
    for (auto _ : state)
        p.repo->menu_import();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MenuTreeBuildAndWriteBack(benchmark::State &state)
{
    MenuProject p(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        p.repo->menu_import();  // positions from 1: the write back changes every row
        state.ResumeTiming();
        const std::vector<kv::MenuBuildNode> nodes = kv::buildMenuTree(*p.dm.t_menu);
        kv::writeMenuTree(*p.dm.t_menu, kv::menuOutline(nodes));
        benchmark::DoNotOptimize(nodes.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_MenuImport)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuTreeBuildAndWriteBack)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
