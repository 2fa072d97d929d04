/*
 * Fills a combo box with named colours and keeps each item's QColor as its item data, which both
 * colour() and setColour() work from.
 */
#include "workbench/colour_box.h"

#include "workbench/colour_text.h"

#include <QPainter>
#include <QPixmap>

namespace kv {
namespace {

QIcon swatch(const QColor &c)
{
    QPixmap pm(24, 14);
    pm.fill(c);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
    return QIcon(pm);
}

} // namespace

ColourBox::ColourBox(QWidget *parent) : QComboBox(parent)
{
    for (const QString &name : namedColourNames())
        addColourItem(name, *colourFromText(name));
    // Connected after the filling, so the first item becoming current emits no colourChanged.
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int) { Q_EMIT colourChanged(colour()); });
}

int ColourBox::addColourItem(const QString &text, const QColor &c)
{
    addItem(swatch(c), text, c);
    return count() - 1;
}

QColor ColourBox::colour() const
{
    const QVariant v = currentData();
    return v.isValid() ? v.value<QColor>() : QColor(Qt::black);
}

void ColourBox::setColour(const QColor &c)
{
    // Alpha is masked off, so colours differing only in opacity share an item.
    const QRgb want = c.rgb() & 0xFFFFFF;
    for (int i = 0; i < count(); ++i) {
        if ((itemData(i).value<QColor>().rgb() & 0xFFFFFF) == want) {
            setCurrentIndex(i);
            return;
        }
    }
    // The added item stays, so setting the same unnamed colour again finds it in the loop.
    setCurrentIndex(addColourItem(colourToText(c), c));
}

} // namespace kv
