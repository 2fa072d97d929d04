// Running one rule step over the fixture program: the reference tests and
// the run built as a check builds them, the findings compared with their
// texts and targets in order.
#pragma once

#include "checker/check_run.h"
#include "checker/php_runner.h"
#include "checker_fixture.h"

namespace kvtest {

struct Expected {
    const char *text;
    const char *target;
};

// The cells given, each of more replacing the cell of its column or added.
inline Cells withCells(Cells cells, const Cells &more)
{
    for (const auto &m : more) {
        bool replaced = false;
        for (auto &x : cells)
            if (QLatin1String(x.first) == QLatin1String(m.first)) {
                x.second = m.second;
                replaced = true;
            }
        if (!replaced)
            cells.push_back(m);
    }
    return cells;
}

class RuleFixture : public CheckerFixture {
protected:
    QStringList cssClasses;
    QStringList viewModels;
    QString missingSheet;

    kv::Findings step(kv::Findings (*run)(const kv::CheckRun &)) const
    {
        kv::ReferenceTests r = refs(cssClasses);
        r.setMissingCssSheet(missingSheet);
        const kv::PhpRunner php{QString()};
        return run(kv::CheckRun{dm, ctx, r, php, viewModels});
    }

    static void expectFindings(const kv::Findings &got, const std::vector<Expected> &want)
    {
        std::vector<std::pair<QString, QString>> g, w;
        for (const kv::Finding &f : got)
            g.emplace_back(f.text, f.target);
        for (const Expected &e : want)
            w.emplace_back(B(e.text), B(e.target));
        EXPECT_EQ(g, w);
    }
};

} // namespace kvtest
