// What the workbench adds for the data-definition editors once the
// operation dialogs exist: the "Data models", "Application variables" and
// program "Variables" pages with the application properties' zooms over
// Select type, Program selection and Menu selection; "Program selection"
// behind F5 on the menu item's "Value:" and "Icon:"; and the find dialog
// behind F7 (filtro) unless another piece installed it.
#pragma once

#include "workbench/model_pages.h"

#include <memory>

namespace kv {

class Chooser;
class MenuTreeEditor;
class OperationDialogs;
class Tdm_form;
class Tf_find;
class Tf_selecttype;
class Tf_work;
class WorkbenchHost;

class DataDefinitionModule {
public:
    DataDefinitionModule(Tf_work &work, Tdm_form &dm, Chooser &chooser, WorkbenchHost &host,
                         OperationDialogs &dialogs, MenuTreeEditor *menus);
    ~DataDefinitionModule();

    DataDefinitionPages &pages() { return *pages_; }
    Tf_selecttype *f_selecttype = nullptr;
    Tf_find *f_find = nullptr;

    // The column last focused in the "Tables" grid (the main window's
    // find_field, kept by that grid).
    static QString findField(const Tf_work &work);

private:
    std::unique_ptr<DataDefinitionPages> pages_;
};

} // namespace kv
