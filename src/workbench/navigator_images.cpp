/*
 * Paints the tree's small icons in code: an image number picks a colour and a letter, and these
 * become a rounded square held in a QIcon. navigatorIcon keeps each finished icon and hands it out
 * again on later calls, while letterIcon paints anew every time for whatever colour and letter it
 * is given.
 */
#include "workbench/navigator_images.h"

#include "workbench/navigator_model.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace kv {

namespace {

struct Look {
    QColor colour;
    char letter;
};

// Numbers without a case, such as 3 and 7, get the grey "?" so that an icon always comes back.
Look lookOf(int image)
{
    using namespace nav_image;
    switch (image) {
    case Application: return {QColor(0x2e, 0x6d, 0xb4), 'A'};
    case Properties: return {QColor(0x80, 0x80, 0x80), 'p'};
    case View: return {QColor(0x3a, 0x9a, 0x5b), 'v'};
    // Shares its letter with Views; only the darker green tells the two apart.
    case PreparedView: return {QColor(0x1d, 0x6b, 0x3a), 'V'};
    case Programs: return {QColor(0x8a, 0x5a, 0x2b), 'P'};
    case Actions: return {QColor(0xc0, 0x60, 0x20), 'a'};
    case Action: return {QColor(0xe0, 0x80, 0x30), 'a'};
    case CatchAction: return {QColor(0xb0, 0x30, 0x30), 'c'};
    case Forms: return {QColor(0x60, 0x40, 0xa0), 'f'};
    case Views: return {QColor(0x3a, 0x9a, 0x5b), 'V'};
    case DataModels: return {QColor(0x50, 0x70, 0x90), 'm'};
    case Tables: return {QColor(0x30, 0x50, 0x80), 't'};
    case Servers: return {QColor(0x40, 0x40, 0x70), 's'};
    case Menus: return {QColor(0x70, 0x70, 0x30), 'M'};
    case Parameters: return {QColor(0x90, 0x60, 0x90), '#'};
    case Variables: return {QColor(0x20, 0x80, 0x80), 'x'};
    case Expressions: return {QColor(0xa0, 0x80, 0x00), 'e'};
    case InterfaceProgram: return {QColor(0x2b, 0x5a, 0x8a), 'I'};
    case BatchProgram: return {QColor(0x55, 0x55, 0x55), 'B'};
    case Protocols: return {QColor(0x70, 0x50, 0x30), 'r'};
    case IoFiles: return {QColor(0x50, 0x50, 0x50), 'o'};
    case Connectivity: return {QColor(0x30, 0x60, 0x60), 'C'};
    default: return {QColor(0xb0, 0xb0, 0xb0), '?'};
    }
}

QIcon draw(int image)
{
    const Look look = lookOf(image);
    return letterIcon(look.colour, look.letter);
}

} // namespace

QIcon letterIcon(const QColor &colour, char letter)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(colour.darker(140));
    // The half-pixel inset centres the one-pixel outline on whole pixels: it covers 0 to 1 and 15
    // to 16, so nothing is cut off at the edge.
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QLatin1Char(letter)));
    return QIcon(pm);
}

QIcon navigatorIcon(int image)
{
    // Lives until the program ends and has no lock, so calls belong on the GUI thread, like the
    // painting itself.
    static QHash<int, QIcon> cache;
    auto it = cache.find(image);
    if (it == cache.end())
        it = cache.insert(image, draw(image));
    return it.value();
}

} // namespace kv
