// The navigator's image list: one small picture per image number, drawn
// once. Only the numbers matter to the rest of the program.
#pragma once

#include <QIcon>

namespace kv {

QIcon navigatorIcon(int image);

} // namespace kv
