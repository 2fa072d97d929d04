// The save units of a project: each one is written and read by its own
// writer and reader and has its own modified flag in the repository.
// Check-out, check-in and the saves name units by this enum.
#pragma once

namespace kv {

enum class SaveUnit {
    Menus,
    Models,
    Servers,
    Tables,
    AppVars,
    Application,
    Program,
    ViewModels,
};

} // namespace kv
