/*
 * Builds the designer's tool window and keeps the checked palette button, the surface's create
 * tool and the lists of the active form's controls in step. A click on a class button goes through
 * arm to the surface, and the surface's controlCreated signal comes back through resetTool. The
 * map and the field list are refilled from the active design when their page is entered. A picked
 * row is turned back into a control by its stored name and selected on the surface, a path the
 * filling flag mutes while rows are being replaced. Until setSurface gives a surface, tools and
 * picks have no effect on a design.
 */
#include "designer/palette.h"

#include "designer/design_surface.h"
#include "designer_model/object_map.h"
#include "designer_model/palette_model.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace kv::design {

namespace {

constexpr int kItemHeight = 20;
constexpr int kControlRole = Qt::UserRole;   // the control's name
constexpr int kImageRole = Qt::UserRole + 1;

// A drawn glyph standing for a class: its initials on a tile whose colour
// follows the image number, so the map, the list and the palette agree.
QIcon glyph(const QString &caption, int image, int size)
{
    QString letters;
    // Takes the first letter of up to two words, so "Check box" gives "Cb". A single word is
    // topped up below with its second character, so "Edit" gives "Ed"; a one-letter caption stays
    // one letter.
    for (const QString &w : caption.split(QRegularExpression(QStringLiteral("[ /-]+")), Qt::SkipEmptyParts))
        if (letters.size() < 2)
            letters += w.at(0);
    if (letters.size() < 2 && caption.size() > 1)
        letters += caption.at(1);
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Steps of 37 degrees keep neighbouring image numbers apart in hue: image 3 gives 111, image
    // 10 gives 370 % 360 = 10. A negative number means no image and gets grey, as it would be no
    // valid hue.
    const QColor tile = image < 0 ? QColor(160, 160, 160) : QColor::fromHsv((image * 37) % 360, 90, 225);
    p.setPen(tile.darker(150));
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 6.0, size / 6.0);
    QFont f = p.font();
    // A 32 pixel tile gets 15 pixel letters and a 16 pixel one gets 7, which is also the lower
    // limit.
    f.setPixelSize(std::max(7, size / 2 - 1));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, letters);
    return QIcon(pm);
}

QIcon arrowGlyph(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    // The points below are laid out on a 32 x 32 grid; the factor is 1 at size 32 and 0.5 at size
    // 16.
    const qreal s = size / 32.0;
    const QPointF pts[] = {{10 * s, 4 * s}, {10 * s, 26 * s}, {15 * s, 21 * s}, {19 * s, 29 * s},
                           {22 * s, 27 * s}, {18 * s, 19 * s}, {25 * s, 19 * s}};
    p.drawPolygon(pts, int(std::size(pts)));
    return QIcon(pm);
}

// Rows of the map and the field list are 20 pixels high.
class RowHeight : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The width stays the one the base class measured; only the height is forced.
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(kItemHeight);
        return s;
    }
};

void setItemControl(QTreeWidgetItem *item, ControlNode *node, int image)
{
    // The name is stored, not the node pointer, so an item may outlive its control without
    // dangling. A null node leaves an empty name, which controlOf answers with nullptr.
    item->setData(0, kControlRole, node ? node->name : QString());
    item->setData(0, kImageRole, image);
}

QTreeWidgetItem *mapItem(const MapNode &n)
{
    auto *item = new QTreeWidgetItem(QStringList{n.text});
    // The glyph's caption is what follows the last "(" without its final character: "a (Edit box)"
    // gives "Edit box". At least one character must follow that bracket, because chopped(1) may
    // not cut more than there is.
    if (n.image >= 0)
        item->setIcon(0, glyph(n.text.section(QLatin1Char('('), -1).chopped(1), n.image, 16));
    setItemControl(item, n.control, n.image);
    // Recursion builds the whole subtree before it is returned; each child belongs to its parent
    // item, and the caller has to give the root to a tree.
    for (const MapNode &c : n.children)
        item->addChild(mapItem(c));
    return item;
}

} // namespace

Tf_oggettiform::Tf_oggettiform(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("f_oggettiform"));
    setWindowTitle(QStringLiteral("Controls"));

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(4, 4, 4, 4);
    l->addWidget(new QLabel(QStringLiteral("Active form"), this));
    activeForm = new QComboBox(this);
    activeForm->setObjectName(QStringLiteral("ActiveFormBox"));
    l->addWidget(activeForm);
    publishBtn = new QPushButton(QStringLiteral("&Save and publish program"), this);
    publishBtn->setObjectName(QStringLiteral("btn_publish"));
    publishBtn->setEnabled(false);
    l->addWidget(publishBtn);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    DsnPanel1 = new QWidget;
    DsnPanel1->setObjectName(QStringLiteral("DsnPanel1"));
    group = new QButtonGroup(this);
    group->setExclusive(true);
    arrow = new QToolButton(DsnPanel1);
    arrow->setObjectName(QStringLiteral("btn_arrow"));
    arrow->setToolTip(QStringLiteral("Arrow"));
    arrow->setIcon(arrowGlyph(32));
    arrow->setIconSize(QSize(32, 32));
    arrow->setFixedSize(kPaletteButtonSize, kPaletteButtonSize);
    arrow->setCheckable(true);
    arrow->setChecked(true);
    group->addButton(arrow);
    // clicked comes from the user only, not from setChecked, so resetTool can check the arrow
    // without running this slot.
    connect(arrow, &QToolButton::clicked, this, [this] {
        if (surface)
            surface->setCreateTool(std::nullopt);
    });
    for (const PaletteButton &b : paletteButtons()) {
        auto *t = new QToolButton(DsnPanel1);
        t->setObjectName(QStringLiteral("btn_") + QLatin1String(kindDef(b.kind).className));
        t->setToolTip(QLatin1String(b.hint));
        t->setIcon(glyph(QLatin1String(b.hint), mapKind(b.kind).image, 32));
        t->setIconSize(QSize(32, 32));
        t->setFixedSize(kPaletteButtonSize, kPaletteButtonSize);
        t->setCheckable(true);
        t->setAutoRaise(true);
        group->addButton(t);
        // The slot outlives the loop's reference, so it captures its own copy of the kind.
        const Kind kind = b.kind;
        connect(t, &QToolButton::clicked, this, [this, kind] { arm(kind); });
        buttons.push_back(t);
    }
    arrow->setAutoRaise(true);
    // The panel has no layout object; the Resize events caught by this filter are what place the
    // buttons.
    DsnPanel1->installEventFilter(this);
    pages->addTab(DsnPanel1, QStringLiteral("Palette"));

    map = new QTreeWidget;
    map->setObjectName(QStringLiteral("tv_map"));
    map->setHeaderHidden(true);
    map->setUniformRowHeights(true);
    map->setItemDelegate(new RowHeight(map));
    pages->addTab(map, QStringLiteral("Map"));

    fields = new QTreeWidget;
    fields->setObjectName(QStringLiteral("lv_fields"));
    fields->setColumnCount(4);
    fields->setHeaderLabels({QString(), QStringLiteral("View"), QStringLiteral("Field"), QStringLiteral("Ctrl")});
    fields->setRootIsDecorated(false);
    fields->setUniformRowHeights(true);
    fields->setItemDelegate(new RowHeight(fields));
    fields->header()->resizeSection(0, 26);
    fields->header()->resizeSection(1, 64);
    fields->header()->resizeSection(2, 64);
    pages->addTab(fields, QStringLiteral("By fields"));
    l->addWidget(pages, 1);

    // Connected after the last addTab, since adding the first page already emits currentChanged;
    // building the window therefore refreshes nothing.
    connect(pages, &QTabWidget::currentChanged, this, [this] { refreshPages(); });
    connect(map, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *i) { picked(i); });
    connect(fields, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *i) { picked(i); });
    connect(publishBtn, &QPushButton::clicked, this, [this] { publishClicked(); });

    // The designer window's activation judges the publish button again.
    if (parent)
        window()->installEventFilter(this);
}

void Tf_oggettiform::setSurface(DesignSurface *s)
{
    // Setting the same surface again must not connect a second time. When another one replaces it,
    // the old surface must still exist here, because it is disconnected first.
    if (surface == s)
        return;
    if (surface)
        disconnect(surface, nullptr, this, nullptr);
    surface = s;
    if (surface)
        connect(surface, &DesignSurface::controlCreated, this, [this] { resetTool(); });
}

void Tf_oggettiform::arm(Kind kind)
{
    // A design the developer may not change takes no new control.
    if (surface && !surface->editable())
        resetTool();
    else if (surface)
        surface->setCreateTool(kind, prototypeValues(kind, homeDir));
}

void Tf_oggettiform::resetTool()
{
    // The exclusive group releases the class button when the arrow is checked. This emits no
    // clicked signal, so the surface's tool has to be cleared separately.
    arrow->setChecked(true);
    if (surface)
        surface->setCreateTool(std::nullopt);
}

// The callback is tested first because calling an empty std::function throws; without one the
// button stays disabled.
void Tf_oggettiform::refreshPublish() { publishBtn->setEnabled(programHeld && programHeld()); }

void Tf_oggettiform::publishClicked()
{
    // The button's state is from the last activation: the program is
    // judged again by the publish itself, and the button follows.
    if (publish)
        publish();
    refreshPublish();
}

FormDesign *Tf_oggettiform::activeDesign() const
{
    // Also passes on a null form, so callers have to test the result before use.
    if (!surface || !surface->document())
        return nullptr;
    return surface->document()->form(surface->activeForm());
}

void Tf_oggettiform::refreshPages()
{
    // Only the page in front is rebuilt; the other one is refilled when the user enters it.
    if (pages->currentWidget() == map)
        rebuildMap();
    else if (pages->currentWidget() == fields)
        rebuildFields();
}

void Tf_oggettiform::rebuildMap()
{
    // Clearing and refilling can change the current item, which calls picked. The flag stops a
    // rebuild from altering the selection on the surface, and it must be reset on the way out.
    filling = true;
    map->clear();
    if (const FormDesign *f = activeDesign()) {
        map->addTopLevelItem(mapItem(objectMap(*f)));
        map->expandAll();
    }
    filling = false;
}

void Tf_oggettiform::rebuildFields()
{
    filling = true;
    fields->clear();
    if (const FormDesign *f = activeDesign()) {
        for (const FieldItem &it : fieldList(*f)) {
            auto *item = new QTreeWidgetItem(QStringList{QString(), it.view, it.field, it.control});
            // An entry with an image must have a node, as its kind is read here; setItemControl
            // itself accepts a null one.
            if (it.image >= 0)
                item->setIcon(0, glyph(mapKind(it.node->kind).caption, it.image, 16));
            setItemControl(item, it.node, it.image);
            fields->addTopLevelItem(item);
        }
    }
    filling = false;
}

ControlNode *Tf_oggettiform::controlOf(const QTreeWidgetItem *item) const
{
    // By name in the form shown: the page may be older than the surface (a
    // control cut since), and a name that is gone gives nothing.
    const FormDesign *f = activeDesign();
    const QString name = item ? item->data(0, kControlRole).toString() : QString();
    return f && !name.isEmpty() ? f->find(name) : nullptr;
}

void Tf_oggettiform::picked(QTreeWidgetItem *item)
{
    // The item may be null when the tree loses its current row; controlOf then gives nullptr and
    // the surface's selection stays.
    if (filling || !surface)
        return;
    if (ControlNode *n = controlOf(item))
        surface->select(n);
}

void Tf_oggettiform::layoutPalette()
{
    std::vector<QToolButton *> all{arrow};
    all.insert(all.end(), buttons.begin(), buttons.end());
    const int left = publishBtn->geometry().left();
    // The arrow takes the first cell and the class buttons follow in order. The rule must return
    // at least one cell per button, since the loop indexes without a check. The left edge is taken
    // from the publish button, so both line up.
    const std::vector<QPoint> cells = paletteLayout(int(all.size()), left, DsnPanel1->width());
    for (size_t i = 0; i < all.size(); ++i)
        all[i]->move(cells[i]);
}

bool Tf_oggettiform::eventFilter(QObject *watched, QEvent *event)
{
    // Both branches fall through to the base class, so the panel and the window still receive
    // their events.
    if (watched == DsnPanel1 && event->type() == QEvent::Resize)
        layoutPalette();
    else if (watched == window() && event->type() == QEvent::WindowActivate)
        refreshPublish();
    return QWidget::eventFilter(watched, event);
}

void Tf_oggettiform::closeEvent(QCloseEvent *event)
{
    // The palette goes with the designer only.
    event->ignore();
}

} // namespace kv::design
