// A drop-down of colours: the named colours with a swatch each, plus the
// colour set from outside when it has no name.
#pragma once

#include <QColor>
#include <QComboBox>

namespace kv {

class ColourBox : public QComboBox {
    Q_OBJECT
public:
    explicit ColourBox(QWidget *parent = nullptr);
    QColor colour() const;
    void setColour(const QColor &c);
Q_SIGNALS:
    void colourChanged(const QColor &c);
private:
    int addColourItem(const QString &text, const QColor &c);
};

} // namespace kv
