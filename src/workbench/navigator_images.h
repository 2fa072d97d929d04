// The navigator's image list: one small picture per image number, drawn
// once. Only the numbers matter to the rest of the program.
#pragma once

#include <QColor>
#include <QIcon>

namespace kv {

QIcon navigatorIcon(int image);
// A 16x16 rounded square of colour with a white letter.
QIcon letterIcon(const QColor &colour, char letter);

} // namespace kv
