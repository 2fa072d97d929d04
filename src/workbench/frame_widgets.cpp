/*
 * Builds the small widgets around the workbench pages: a header with clickable sections, a status
 * bar that sizes its own panels, and a picture drawn in code. The header keeps its texts in its
 * child widgets, reads them back from there and passes button clicks on as its own signals. The
 * status bar derives its panel widths from its texts and its own width, at construction and on
 * each resize. Setting a panel's text changes no fixed width by itself; that waits for the next
 * relayoutPanels.
 */
#include "workbench/frame_widgets.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>

namespace kv {
namespace {

QIcon checkIcon(CheckImage image)
{
    // None is -1 and has to leave here, before the value is used as an array index; the empty icon
    // removes the picture from the button.
    if (image == CheckImage::None)
        return QIcon();
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The order follows the values of CheckImage: grey for 0, green for 1, red for 2. A new state
    // needs its colour at the same position.
    const QColor colours[] = {QColor(0x9e, 0x9e, 0x9e), QColor(0x2e, 0x9d, 0x3a),
                              QColor(0xc6, 0x28, 0x28)};
    p.setBrush(colours[int(image)]);
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 12, 12);
    return QIcon(pm);
}

} // namespace

HeaderBar::HeaderBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HeaderControl1"));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(1);
    navButton = new QPushButton(QStringLiteral("Navigator"), this);
    navButton->setObjectName(QStringLiteral("header_navigator"));
    navButton->setFlat(true);
    // Without a focus policy a click on the header leaves the keyboard focus where it was in the
    // page.
    navButton->setFocusPolicy(Qt::NoFocus);
    titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("header_title"));
    titleLabel->setFrameShape(QFrame::StyledPanel);
    titleLabel->setMinimumWidth(200);
    stateButton = new QPushButton(this);
    stateButton->setObjectName(QStringLiteral("header_state"));
    stateButton->setFlat(true);
    stateButton->setFocusPolicy(Qt::NoFocus);
    stateButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    lay->addWidget(navButton);
    lay->addWidget(titleLabel);
    lay->addWidget(stateButton, 1);
    connect(navButton, &QPushButton::clicked, this, &HeaderBar::navigatorClicked);
    connect(stateButton, &QPushButton::clicked, this, &HeaderBar::stateClicked);
}

QString HeaderBar::sectionText(int section) const
{
    switch (section) {
    case 0: return navButton->text();
    case 1: return titleLabel->text();
    case 2: return stateButton->text();
    default: return QString();
    }
}

void HeaderBar::setTitle(const QString &title) { titleLabel->setText(title); }

void HeaderBar::setCheckState(const QString &text, CheckImage img)
{
    image = img;
    stateButton->setText(text);
    stateButton->setIcon(checkIcon(img));
}

// For a bar of 800 with texts of 100 and 80, project is 120 and folders is 800 - 120 - 80 - 30 =
// 570. For a bar of 200 the same sum gives -30, which is raised to 0 because a width cannot be
// negative.
PanelWidths statusPanelWidths(int barWidth, int projectTextWidth, int developerTextWidth)
{
    PanelWidths w;
    w.project = projectTextWidth + 20;
    w.folders = barWidth - w.project - developerTextWidth - 30;
    if (w.folders < 0)
        w.folders = 0;
    return w;
}

StatusPanels::StatusPanels(QWidget *parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar1"));
    setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        panels[i] = new QLabel(this);
        panels[i]->setObjectName(QStringLiteral("status_panel_%1").arg(i));
        // Names appear exactly as stored; with the label's automatic format, text that looks like
        // HTML would be rendered as markup.
        panels[i]->setTextFormat(Qt::PlainText);
        // Only the last panel stretches; the first two get fixed widths from relayoutPanels.
        addWidget(panels[i], i == 2 ? 1 : 0);
    }
    relayoutPanels();
}

void StatusPanels::setPanelText(int panel, const QString &text)
{
    if (panel < 0 || panel > 2)
        return;
    panels[panel]->setText(text);
}

QString StatusPanels::panelText(int panel) const
{
    return panel >= 0 && panel <= 2 ? panels[panel]->text() : QString();
}

int StatusPanels::panelWidth(int panel) const
{
    return panel >= 0 && panel <= 2 ? panels[panel]->width() : 0;
}

void StatusPanels::relayoutPanels()
{
    const QFontMetrics fm(font());
    const PanelWidths w = statusPanelWidths(width(), fm.horizontalAdvance(panels[0]->text()),
                                            fm.horizontalAdvance(panels[2]->text()));
    panels[0]->setFixedWidth(w.project);
    panels[1]->setFixedWidth(w.folders);
}

void StatusPanels::resizeEvent(QResizeEvent *e)
{
    QStatusBar::resizeEvent(e);
    relayoutPanels();
}

QPixmap programPicture(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything scales with size: at 96 the square is 92 wide with a corner radius of 12, and the
    // letters are 96 * 2 / 5 = 38 pixels high.
    const QRectF r(2, 2, size - 4, size - 4);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(0x1f, 0x6f, 0xa8));
    g.setColorAt(1, QColor(0x0d, 0x3b, 0x5e));
    QPainterPath path;
    path.addRoundedRect(r, size / 8.0, size / 8.0);
    p.fillPath(path, g);
    p.setPen(QColor(0xff, 0xff, 0xff));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(size * 2 / 5);
    p.setFont(f);
    p.drawText(r, Qt::AlignCenter, QStringLiteral("KM"));
    return pm;
}

} // namespace kv
