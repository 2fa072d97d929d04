// Block reading of the six table-definition tables (t_tabelle, t_campi,
// t_indicitesta, t_indici, t_indicitestanu, t_indicinu): while a reader or a
// writer walks them, the grids bound to them stop following each row.
//
// disabilitatablerep and abilitatablerep nest: each disabilitatablerep
// suspends the refresh of the six tables once more, each
// abilitatablerep resumes one level, and an abilitatablerep with no level
// open does nothing, so a stray call cannot leave the grids live inside an
// outer block. TableDefsBlockRead is the guard for code that may throw.
//
// The master-detail links of the six tables do not pause: the readers fill
// the tables in one bulk step and the writers read them through cursors and
// stored rows, so nothing moves the masters' current rows while a block is
// open, and a paused link would show every table's fields in the detail
// grids when they resume. The one signal the suspended grids get at the end
// makes them read the range that holds then.
#pragma once

#include <vector>

namespace kv {

class Table;
class Tdm_form;

class TableDefsRefresh {
public:
    explicit TableDefsRefresh(Tdm_form &dm);
    void disabilitatablerep();
    void abilitatablerep();
    int depth() const { return depth_; }
    bool active() const { return depth_ > 0; }
    const std::vector<Table *> &tables() const { return tables_; }

private:
    std::vector<Table *> tables_;
    int depth_ = 0;
};

// RAII: one level of block reading for a scope, resumed also when an error
// passes.
class TableDefsBlockRead {
public:
    explicit TableDefsBlockRead(TableDefsRefresh &r) : r_(r) { r_.disabilitatablerep(); }
    ~TableDefsBlockRead() { r_.abilitatablerep(); }
    TableDefsBlockRead(const TableDefsBlockRead &) = delete;
    TableDefsBlockRead &operator=(const TableDefsBlockRead &) = delete;

private:
    TableDefsRefresh &r_;
};

} // namespace kv
