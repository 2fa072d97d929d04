// Everything of the repository a check could change, to compare before
// and after: each table's rows, current row, state, filter and link, and
// the repository's flags.
#pragma once

#include "platform/table.h"
#include "repository/tables/dm_form.h"

#include <QByteArray>

#include <vector>

namespace kvtest {

struct Snapshot {
    std::vector<QByteArray> contents;
    std::vector<kv::Table::Bookmark> rows;
    std::vector<int> states;
    std::vector<bool> filtered, linked;
    std::vector<bool> flags;

    explicit Snapshot(const kv::Tdm_form &dm)
    {
        for (const kv::Table *t : dm.tables()) {
            contents.push_back(t->isActive() ? t->saveToXml() : QByteArray());
            rows.push_back(t->bookmark());
            states.push_back(int(t->state()));
            filtered.push_back(t->isFiltered());
            linked.push_back(t->linkActive());
        }
        flags = {dm.menu_modified, dm.application_modified, dm.appvars_modified, dm.models_modified,
                 dm.servers_modified, dm.tables_modified, dm.program_modified, dm.program_loading,
                 dm.bulk_loading};
    }
    bool operator==(const Snapshot &) const = default;
};

} // namespace kvtest
