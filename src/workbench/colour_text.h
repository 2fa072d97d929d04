// Colours in the text form the configuration file stores them in: a colour
// name such as "clTeal" for a named colour, else "$00BBGGRR" (blue, green,
// red). Reading also accepts a decimal number and "0x" hexadecimal.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

namespace kv {

// The text form of a colour: its name when it has one, else the hex form.
QString colourToText(const QColor &c);

// The colour a text names; nullopt when the text is not a colour.
std::optional<QColor> colourFromText(const QString &text);

// The named colours in the order a colour box lists them.
QStringList namedColourNames();

} // namespace kv
