// The data module with everything installed that its rules need.
#include "repository/tables/repository_setup.h"

#include "repository/load_save/calc_columns.h"
#include "repository/tables/dm_form.h"
#include "repository/load_save/rename_cascades.h"

namespace kv {

std::unique_ptr<Tdm_form> makeRepository(QObject *parent)
{
    auto dm = std::make_unique<Tdm_form>(parent);
    installCalculatedColumns(*dm);
    installRenameCascades(*dm);
    return dm;
}

} // namespace kv
