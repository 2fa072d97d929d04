/*
 * Converts colours to and from their stored text, using one table for both directions so that a
 * written name reads back as the same colour. The table holds red in the high byte while the
 * numeric text holds it in the low byte, so both numeric paths swap the bytes. Alpha is not kept.
 */
#include "workbench/colour_text.h"

#include "platform/text.h"

namespace kv {
namespace {

struct NamedColour { const char *name; QRgb rgb; };

// The standard named colours, as red-green-blue values.
const NamedColour kNamed[] = {
    {"clBlack", 0x000000},   {"clMaroon", 0x800000}, {"clGreen", 0x008000},
    {"clOlive", 0x808000},   {"clNavy", 0x000080},   {"clPurple", 0x800080},
    {"clTeal", 0x008080},    {"clGray", 0x808080},   {"clSilver", 0xC0C0C0},
    {"clRed", 0xFF0000},     {"clLime", 0x00FF00},   {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},    {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF},
    {"clWhite", 0xFFFFFF},   {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xA6CAF0},
    {"clCream", 0xFFFBF0},   {"clMedGray", 0xA0A0A4},
};
// Other spellings that read as a named colour but are never written.
const NamedColour kAliases[] = {
    {"clLtGray", 0xC0C0C0}, {"clDkGray", 0x808080},
};

// QRgb carries alpha in its top byte; without the mask no opaque colour would equal a table entry.
QRgb rgbOf(const QColor &c) { return c.rgb() & 0xFFFFFF; }

} // namespace

QString colourToText(const QColor &c)
{
    const QRgb v = rgbOf(c);
    for (const auto &n : kNamed)
        if (n.rgb == v)
            return QString::fromLatin1(n.name);
    // Red 0x12, green 0x34, blue 0x56 gives 0x563412, written as "$00563412".
    const quint32 bgr = (qBlue(v) << 16) | (qGreen(v) << 8) | qRed(v);
    return QStringLiteral("$%1").arg(bgr, 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<QColor> colourFromText(const QString &text)
{
    const QString t = trimBlanks(text);
    if (t.isEmpty())
        return std::nullopt;
    for (const auto &n : kNamed)
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return QColor::fromRgb(n.rgb);
    for (const auto &n : kAliases)
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return QColor::fromRgb(n.rgb);
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // A bare "$" or "0x" fails here too, since converting the empty rest clears ok. The upper
    // limit admits eight hex digits, so a set high byte is accepted.
    if (!ok || v < 0 || v > 0xFFFFFFFFLL)
        return std::nullopt;
    // The stored number is blue-green-red; the high byte (system colour
    // flags) is ignored.
    const quint32 bgr = quint32(v) & 0xFFFFFF;
    // Decimal "255" has only its low byte set and so reads as pure red.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QStringList namedColourNames()
{
    QStringList l;
    for (const auto &n : kNamed)
        l << QString::fromLatin1(n.name);
    return l;
}

} // namespace kv
