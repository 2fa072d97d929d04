/*
 * Draws the forms of a design document as nested widgets and turns mouse drags into changes of its
 * model. Each form gets a frame holding a stage, and each control node a widget inside the stage
 * or its container's widget, which reads position and text from the node. In design mode the
 * control widgets let the mouse through to the stage, and the surface runs one operation from
 * press through move to release. An overlay on each stage paints handles and rubber bands above
 * the controls. The document is borrowed and must stay alive until clear.
 */
#include "designer/design_surface.h"

#include "designer_model/new_control.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace kv::design {

namespace {

// Rounds to the nearest multiple of kMoveGrid, halves away from zero. With a grid of 8, 11 gives
// 8, 13 gives 16 and -12 gives -16.
int snap(int v) { return int(std::lround(double(v) / kMoveGrid)) * kMoveGrid; }

constexpr int kHandle = 6;

bool isDataControl(Kind k)
{
    return k == Kind::Edit || k == Kind::ListBox || k == Kind::CheckBox || k == Kind::TextArea;
}

QColor colourOf(unsigned rgb) { return QColor(QRgb(0xFF000000u | rgb)); }

} // namespace

// Walks down one folder for each part of the name and gives the path of the file, or an empty
// string as soon as a part is missing. Backslashes count as slashes and empty parts are skipped,
// so /a//b.png is looked up as a and then b.png.
QString findPicture(const QString &folder, const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty())
        return QString();
    // The name may hold folders below the picture folder: each part is
    // matched without regard to case, and never leaves the folder.
    QDir dir(folder);
    const QStringList parts = n.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        if (parts[i] == QLatin1String("..") || parts[i] == QLatin1String("."))
            return QString();
        const bool last = i == parts.size() - 1;
        QString found;
        for (const QString &e : dir.entryList(last ? QDir::Files : QDir::Dirs | QDir::NoDotAndDotDot))
            if (e.compare(parts[i], Qt::CaseInsensitive) == 0) {
                // Keeps looking after a match that differs in case, because an exact match later
                // in the list must win where the folder holds both Logo.png and logo.png.
                found = e;
                if (e == parts[i])
                    break;
            }
        if (found.isEmpty())
            return QString();
        if (last)
            return dir.filePath(found);
        dir.cd(found);
    }
    return QString();
}

// Asks the reader for the size alone, so the picture need not be decoded where the format stores
// its size. An empty path, an unreadable file or a format that gives no size yields an invalid
// QSize.
QSize pictureSize(const QString &path)
{
    if (path.isEmpty())
        return QSize();
    QImageReader r(path);
    const QSize s = r.size();
    return s.isValid() ? s : QSize();
}

// Handles and rubber band above a stage's controls.
class StageOverlay : public QWidget {
public:
    // Lets the mouse through to the stage below and paints no background of its own, so the
    // controls stay visible under the handles.
    StageOverlay(DesignSurface *s, DesignStage *stage) : QWidget(stage), surface(s), st(stage)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        surface->paintOverlay(st, p);
    }

private:
    DesignSurface *surface;
    DesignStage *st;
};

// ---------------------------------------------------------------- DesignControl

DesignControl::DesignControl(ControlNode *node, QWidget *parent) : QWidget(parent), n(node)
{
    setObjectName(node->name);
    // A table's children sit on an inner widget that can be wider than the table; scrolling shifts
    // that widget. The bar's position is written to scrollX in the node, where stagePos reads it,
    // so hit tests and handles follow the scrolled children.
    if (node->kind == Kind::Table) {
        inner = new QWidget(this);
        inner->setObjectName(QStringLiteral("content"));
        bar = new QScrollBar(Qt::Horizontal, this);
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, [this](int v) {
            n->scrollX = v;
            placeInner();
        });
    }
    sync();
}

QWidget *DesignControl::content() const { return inner ? inner : const_cast<DesignControl *>(this); }

bool DesignControl::unbound() const
{
    return isDataControl(n->kind) && n->textProperty(QStringLiteral("Field")).isEmpty();
}

// Fits the inner widget and the bar to the children. In a table 200 wide with a child ending at
// 260, reach is 260, the bar runs from 0 to 60, and at 60 the inner widget stands at -60, so the
// child ends at the table's right edge.
void DesignControl::placeInner()
{
    if (!inner)
        return;
    int reach = width();
    for (const ControlNode *c : n->children)
        reach = std::max(reach, c->left + c->width);
    const bool needBar = reach > width();
    bar->setVisible(needBar);
    const int barH = needBar ? bar->sizeHint().height() : 0;
    bar->setGeometry(0, height() - barH, width(), barH);
    bar->setRange(0, std::max(0, reach - width()));
    bar->setPageStep(std::max(1, width()));
    // setValue reports back through valueChanged, which calls placeInner again; the comparison
    // ends that round because scrollX and the bar then agree.
    if (bar->value() != n->scrollX)
        bar->setValue(std::clamp(n->scrollX, 0, bar->maximum()));
    inner->setGeometry(-n->scrollX, 0, reach, height() - barH);
    bar->raise();
}

// Copies geometry and visibility from the node to the widget, not the other way. placeInner is
// called here as well as from resizeEvent, since a child can move without the table changing size.
void DesignControl::sync()
{
    setGeometry(n->left, n->top, std::max(0, n->width), std::max(0, n->height));
    setVisible(n->shownOnPage());
    placeInner();
    update();
}

void DesignControl::resizeEvent(QResizeEvent *) { placeInner(); }

void DesignControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    const KindDef &d = n->def();
    const QString text = n->textProperty(QStringLiteral("Text"));
    auto box = [&](const QColor &fill) {
        p.fillRect(rect(), fill);
        p.setPen(QColor(120, 120, 120));
        p.drawRect(r);
    };
    switch (n->kind) {
    case Kind::Label:
        p.setPen(Qt::black);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
        break;
    case Kind::Edit: case Kind::ListBox: case Kind::TextArea: case Kind::CheckBox: {
        box(unbound() ? QColor(kUnboundColour) : QColor(Qt::white));
        const Binding b{n->textProperty(QStringLiteral("View")), n->textProperty(QStringLiteral("Field"))};
        p.setPen(Qt::black);
        // A new list box shows its sample items until it gets a field.
        const QStringList items = b.field.isEmpty() ? n->props.value(QLatin1String(kShownItems)).toStringList()
                                                    : QStringList();
        p.drawText(rect().adjusted(3, 0, -3, 0),
                   (n->kind == Kind::TextArea || n->kind == Kind::ListBox ? Qt::AlignTop : Qt::AlignVCenter) |
                       Qt::AlignLeft,
                   items.isEmpty() ? bindingLine(b) : items.join(QLatin1Char('\n')));
        break;
    }
    case Kind::Button:
        box(colourOf(d.colour));
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, text);
        break;
    case Kind::Separator: {
        p.setPen(QPen(QColor(90, 90, 90), 2));
        if (n->property(QStringLiteral("Vertical")).toBool())
            p.drawLine(width() / 2, 0, width() / 2, height());
        else
            p.drawLine(0, height() / 2, width(), height() / 2);
        break;
    }
    case Kind::GroupBox:
        p.setPen(QColor(120, 120, 120));
        p.drawRect(rect().adjusted(0, 7, -1, -1));
        p.fillRect(QRect(8, 0, p.fontMetrics().horizontalAdvance(text) + 4, 14), palette().window());
        p.setPen(Qt::black);
        p.drawText(QPoint(10, 11), text);
        break;
    case Kind::HtmlArea:
        p.fillRect(rect(), Qt::white);
        p.fillRect(rect(), QBrush(Qt::black, Qt::BDiagPattern));
        p.drawRect(r);
        break;
    case Kind::Multipage: case Kind::Flowbox: {
        box(colourOf(d.colour));
        const QStringList pages = n->property(QStringLiteral("Tabs")).toStringList();
        const int current = n->intProperty(QStringLiteral("TabIndex"));
        int x = 2;
        // Each tab is as wide as its text plus 12, with a gap of 1. A first text 40 wide gives a
        // tab 52 wide at 2, and the next one starts at 55.
        for (int i = 0; i < pages.size(); ++i) {
            const int w = p.fontMetrics().horizontalAdvance(pages[i]) + 12;
            const QRect tab(x, 1, w, 18);
            p.fillRect(tab, i == current ? QColor(Qt::white) : QColor(200, 200, 200));
            p.setPen(Qt::black);
            p.drawRect(tab);
            p.drawText(tab, Qt::AlignCenter, pages[i]);
            x += w + 1;
        }
        break;
    }
    case Kind::Image: {
        box(colourOf(d.colour));
        const QPixmap pic(findPicture(n->textProperty(QStringLiteral("ImageDir")), n->textProperty(QStringLiteral("ImageFile"))));
        if (!pic.isNull())
            p.drawPixmap(0, 0, pic);
        break;
    }
    case Kind::Navigator: {
        box(QColor(220, 220, 220));
        p.setPen(Qt::black);
        p.drawText(rect(), Qt::AlignCenter,
                   n->property(QStringLiteral("Kind")).toBool() ? QStringLiteral("|<\n<\n>\n>|")
                                                                 : QStringLiteral("|<  <  >  >|"));
        break;
    }
    case Kind::Map:
        p.setPen(QPen(QColor(60, 60, 60), 1, Qt::DashLine));
        p.drawRect(r);
        break;
    case Kind::Frame:
        box(colourOf(d.colour));
        break;
    default:
        box(d.colour ? colourOf(d.colour) : QColor(235, 235, 235));
        p.setPen(QColor(60, 60, 60));
        p.drawText(rect(), Qt::AlignCenter,
                   n->kind == Kind::Placeholder ? n->type : n->textProperty(QStringLiteral("CtrlType")));
        break;
    }
}

// ---------------------------------------------------------------- DesignStage

DesignStage::DesignStage(FormDesign *form, DesignSurface *s, QWidget *parent)
    : QWidget(parent), f(form), surface(s)
{
    setObjectName(form->stage()->name);
    // Created before the controls, so the overlay starts below them; build and addDesignable raise
    // it after making widgets.
    overlay = new StageOverlay(s, this);
    setMouseTracking(false);
}

void DesignStage::setActive(bool on)
{
    active = on;
    update();
}

void DesignStage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), active ? QColor(kActiveStageColour) : QColor(Qt::white));
}

void DesignStage::resizeEvent(QResizeEvent *) { overlay->setGeometry(rect()); }

void DesignStage::mousePressEvent(QMouseEvent *e) { surface->stagePress(this, e); }
void DesignStage::mouseMoveEvent(QMouseEvent *e) { surface->stageMove(this, e); }
void DesignStage::mouseReleaseEvent(QMouseEvent *e) { surface->stageRelease(this, e); }
void DesignStage::contextMenuEvent(QContextMenuEvent *e) { Q_EMIT surface->popupRequested(e->globalPos()); }

// ---------------------------------------------------------------- FormFrame

FormFrame::FormFrame(FormDesign *form, DesignSurface *s, QWidget *parent) : QWidget(parent), f(form), surface(s)
{
    setObjectName(form->name);
    st = new DesignStage(form, s, this);
    sync();
}

// Frame positions include the dock width D, while the surface starts to the right of the dock.
// With D at 230, a frame whose left is 250 stands at 20 on the surface.
void FormFrame::sync()
{
    const int D = surface->document() ? surface->document()->area.D : 0;
    setGeometry(f->frame.left - D, f->frame.top, std::max(0, f->frame.width), std::max(0, f->frame.height));
    setVisible(f->selected);
}

void FormFrame::resizeEvent(QResizeEvent *)
{
    // A border of kFrameBorder pixels around the stage takes the sizing drags.
    st->setGeometry(kFrameBorder, kCaptionHeight, std::max(0, width() - 2 * kFrameBorder),
                    std::max(0, height() - kCaptionHeight - kFrameBorder));
}

void FormFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(160, 160, 160));
    p.fillRect(QRect(0, 0, width(), kCaptionHeight), QColor(10, 36, 106));
    p.setPen(Qt::white);
    p.drawText(QRect(4, 0, width() - 8, kCaptionHeight), Qt::AlignLeft | Qt::AlignVCenter, f->caption());
}

void FormFrame::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !surface->designMode() || !surface->editable())
        return;
    const QPoint p = e->position().toPoint();
    const bool right = p.x() >= width() - kFrameBorder, bottom = p.y() >= height() - kFrameBorder;
    drag = right && bottom ? Drag::Corner : right ? Drag::Right : bottom ? Drag::Bottom
         : p.y() < kCaptionHeight ? Drag::Move : Drag::None;
    // Global coordinates are kept because the frame moves under the pointer during the drag, which
    // would shift local ones.
    pressGlobal = e->globalPosition().toPoint();
    pressFrame = f->frame;
}

void FormFrame::mouseMoveEvent(QMouseEvent *e)
{
    if (drag == Drag::None)
        return;
    const QPoint d = e->globalPosition().toPoint() - pressGlobal;
    // Each step starts from the frame at the press and the whole distance since then, so nothing
    // adds up from step to step and dragging back restores the old frame.
    FrameRect r = pressFrame;
    if (drag == Drag::Move) {
        r.left += d.x();
        r.top += d.y();
    }
    if (drag == Drag::Right || drag == Drag::Corner)
        r.width = std::max(kCaptionHeight, pressFrame.width + d.x());
    if (drag == Drag::Bottom || drag == Drag::Corner)
        r.height = std::max(kCaptionHeight, pressFrame.height + d.y());
    f->frame = r;
    sync();
}

void FormFrame::mouseReleaseEvent(QMouseEvent *)
{
    if (drag != Drag::None && !(f->frame == pressFrame))
        Q_EMIT surface->frameChanged(f->name);
    drag = Drag::None;
}

// ---------------------------------------------------------------- DesignSurface

DesignSurface::DesignSurface(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("DesignSurface")); }

DesignSurface::~DesignSurface() = default;

// The control widgets are children of the frames' stages and go with them, so the lists that point
// to them are emptied first. The document is only let go of, not deleted.
void DesignSurface::clear()
{
    selected.clear();
    widgets.clear();
    for (FormFrame *f : frames)
        delete f;
    frames.clear();
    doc = nullptr;
    op = Op::None;
}

// Makes the widgets for a node and everything below it and records them in widgets, the map that
// leads from a node to its widget. The current mode is applied at once, because setDesignMode
// reaches only widgets that exist.
DesignControl *DesignSurface::makeWidget(ControlNode *node, QWidget *parent)
{
    auto *w = new DesignControl(node, parent);
    widgets.insert(node, w);
    applyModeTo(w);
    // Child order: widgets made later paint over earlier ones.
    for (ControlNode *c : node->children)
        makeWidget(c, w->content());
    return w;
}

void DesignSurface::build(DesignDocument *document)
{
    clear();
    // Set before the frames are made, since FormFrame::sync reads the dock width from it.
    doc = document;
    int maxRight = 0, maxBottom = 0;
    for (const auto &f : doc->forms) {
        auto *frame = new FormFrame(f.get(), this, this);
        frames.push_back(frame);
        for (ControlNode *c : f->stage()->children)
            makeWidget(c, frame->stage());
        frame->stage()->overlay->raise();
        maxRight = std::max(maxRight, frame->geometry().right());
        maxBottom = std::max(maxBottom, frame->geometry().bottom());
    }
    // QRect::right() is left + width - 1, hence the + 1: a frame at 20 and 100 wide has right()
    // 119 and needs 120. Frames of forms that are not selected count too.
    setMinimumSize(std::max(maxRight + 1, doc->area.W - doc->area.D), std::max(maxBottom + 1, doc->area.H));
}

// With the attribute set, a press on a control reaches the stage instead, where hit works out from
// the model which control was meant.
void DesignSurface::applyModeTo(QWidget *w) { w->setAttribute(Qt::WA_TransparentForMouseEvents, design); }

void DesignSurface::setDesignMode(bool on)
{
    design = on;
    for (DesignControl *w : std::as_const(widgets))
        applyModeTo(w);
    if (!on)
        op = Op::None;
}

// Activates the stage of that name and turns the others off. An empty or unknown name leaves no
// stage active, and stagePress then ignores presses.
void DesignSurface::setActiveForm(const QString &form)
{
    for (FormFrame *f : frames)
        f->stage()->setActive(f->form()->name == form);
}

QString DesignSurface::activeForm() const
{
    for (FormFrame *f : frames)
        if (f->stage()->isActive())
            return f->form()->name;
    return QString();
}

FormFrame *DesignSurface::frameOf(const QString &form) const
{
    for (FormFrame *f : frames)
        if (f->form()->name == form)
            return f;
    return nullptr;
}

DesignStage *DesignSurface::stageOf(const QString &form) const
{
    FormFrame *f = frameOf(form);
    return f ? f->stage() : nullptr;
}

DesignControl *DesignSurface::widgetOf(const ControlNode *node) const { return widgets.value(node, nullptr); }

void DesignSurface::select(ControlNode *node) { select(std::vector<ControlNode *>{node}); }

// Drops nulls, stages and duplicates but keeps the order, which matters: the first control has the
// black handles and leads a move. The signal goes out even when the selection is unchanged.
void DesignSurface::select(const std::vector<ControlNode *> &nodes)
{
    selected.clear();
    for (ControlNode *n : nodes)
        if (n && !n->isStage && std::find(selected.begin(), selected.end(), n) == selected.end())
            selected.push_back(n);
    updateOverlays();
    Q_EMIT selectionChanged();
}

void DesignSurface::clearSelection() { select(std::vector<ControlNode *>{}); }

QWidget *DesignSurface::containerWidget(const ControlNode *container, DesignStage *stage) const
{
    if (container->isStage)
        return stage;
    DesignControl *w = widgetOf(container);
    return w ? w->content() : stage;
}

// The node must already stand in a form of the document with its parent set, as the form decides
// the stage and the parent decides the widget it goes into. Without a document or such a form the
// result is null.
DesignControl *DesignSurface::addDesignable(ControlNode *node)
{
    if (!doc)
        return nullptr;
    DesignStage *stage = nullptr;
    for (FormFrame *f : frames)
        if (f->form()->find(node->name) == node)
            stage = f->stage();
    if (!stage)
        return nullptr;
    DesignControl *w = makeWidget(node, containerWidget(node->parent, stage));
    w->show();
    w->setVisible(node->shownOnPage());
    stage->overlay->raise();
    return w;
}

// Forgets the map entries of the whole subtree before the delete, because deleting the widget
// destroys its child widgets too. It walks node->children, so call it while the children are still
// attached; the node itself stays in the model.
void DesignSurface::removeDesignable(ControlNode *node)
{
    std::erase(selected, node);
    std::function<void(const ControlNode *)> forget = [&](const ControlNode *n) {
        for (const ControlNode *c : n->children)
            forget(c);
        widgets.remove(n);
    };
    DesignControl *w = widgetOf(node);
    forget(node);
    delete w;
    updateOverlays();
}

// Call it after the model was changed from outside: it re-reads the nodes that have widgets, but
// neither makes nor removes widgets.
void DesignSurface::refresh()
{
    for (DesignControl *w : std::as_const(widgets))
        w->sync();
    for (FormFrame *f : frames)
        f->sync();
    updateOverlays();
}

void DesignSurface::setCreateTool(std::optional<Kind> kind, const QVariantHash &prototype)
{
    tool = kind;
    toolPrototype = kind ? prototype : QVariantHash();
}

// Adds up the offsets from the node to the stage. A child at 150 in a table at 20 that is scrolled
// by 60 stands at 150 - 60 + 20 = 110.
QPoint DesignSurface::stagePos(const ControlNode *node) const
{
    QPoint p;
    for (const ControlNode *n = node; n && !n->isStage; n = n->parent) {
        p += QPoint(n->left, n->top);
        if (n->parent && n->parent->kind == Kind::Table)
            p.rx() -= n->parent->scrollX;
    }
    return p;
}

QRect DesignSurface::stageRect(const ControlNode *node) const
{
    return QRect(stagePos(node), QSize(node->width, node->height));
}

// Finds the deepest shown control under the point. Once a child contains it, the search goes on
// only inside that child, so siblings below are not tried and a part reaching outside its
// container cannot be hit.
ControlNode *DesignSurface::hit(DesignStage *stage, const QPoint &p) const
{
    ControlNode *found = nullptr;
    std::function<void(ControlNode *)> walk = [&](ControlNode *container) {
        // Back to front: the last child in child order is on top.
        for (auto it = container->children.rbegin(); it != container->children.rend(); ++it) {
            ControlNode *c = *it;
            if (!c->shownOnPage())
                continue;
            if (stageRect(c).contains(p)) {
                found = c;
                if (c->isContainer())
                    walk(c);
                return;
            }
        }
    };
    walk(stage->form()->stage());
    return found;
}

ControlNode *DesignSurface::containerAt(DesignStage *stage, const QPoint &p) const
{
    ControlNode *n = hit(stage, p);
    while (n && !n->isContainer())
        n = n->parent;
    return n ? n : stage->form()->stage();
}

std::vector<QRect> DesignSurface::handleRects(const ControlNode *node) const
{
    const QRect r = stageRect(node);
    // The squares are centred on the edges, so about half of each lies outside the control. For a
    // control at 10 and 100 wide they start at x 7, 56 and 107.
    const int h = kHandle, x0 = r.left() - h / 2, x1 = r.center().x() - h / 2, x2 = r.left() + r.width() - h / 2;
    const int y0 = r.top() - h / 2, y1 = r.center().y() - h / 2, y2 = r.top() + r.height() - h / 2;
    // Clockwise from the top left corner.
    return {QRect(x0, y0, h, h), QRect(x1, y0, h, h), QRect(x2, y0, h, h), QRect(x2, y1, h, h),
            QRect(x2, y2, h, h), QRect(x1, y2, h, h), QRect(x0, y2, h, h), QRect(x0, y1, h, h)};
}

// Gives the index into handleRects, by which stageMove tells the edges that move, or -1. Only a
// single selected control can be resized.
int DesignSurface::handleAt(DesignStage *stage, const QPoint &p) const
{
    if (selected.size() != 1 || !stage->form()->find(selected.front()->name))
        return -1;
    const auto rects = handleRects(selected.front());
    for (int i = 0; i < int(rects.size()); ++i)
        if (rects[size_t(i)].contains(p))
            return i;
    return -1;
}

void DesignSurface::updateOverlays()
{
    for (FormFrame *f : frames)
        f->stage()->overlay->update();
}

void DesignSurface::paintOverlay(DesignStage *stage, QPainter &p)
{
    for (size_t i = 0; i < selected.size(); ++i) {
        const ControlNode *n = selected[i];
        if (stage->form()->find(n->name) != n || !n->shownOnPage())
            continue;
        const QColor c = i == 0 ? QColor(Qt::black) : QColor(Qt::darkGray);
        for (const QRect &h : handleRects(n))
            p.fillRect(h, c);
    }
    if (op == Op::Band && opStage == stage) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(band.normalized());
    }
    if (op == Op::Create && opStage == stage && tool) {
        p.setPen(QPen(Qt::blue, 1, Qt::DashLine));
        p.drawRect(QRect(pressPos, lastPos).normalized());
    }
}

void DesignSurface::stagePress(DesignStage *stage, QMouseEvent *e)
{
    if (!design || !stage->isActive() || e->button() != Qt::LeftButton)
        return;
    const QPoint p = e->position().toPoint();
    opStage = stage;
    pressPos = lastPos = p;
    changed = false;
    const bool writable = editable();
    // The program may have been given up since the tool was picked; the tool is then dropped and
    // the press goes on as a plain selection.
    if (tool && !writable)
        setCreateTool(std::nullopt);
    if (tool) {
        op = Op::Create;
        opContainer = containerAt(stage, p);
        return;
    }
    // Handles are tested before controls because they reach outside their control and may lie over
    // a neighbour.
    resizeHandle = writable ? handleAt(stage, p) : -1;
    if (resizeHandle >= 0) {
        op = Op::Resize;
        const ControlNode *n = selected.front();
        startRects = {QRect(n->left, n->top, n->width, n->height)};
        return;
    }
    ControlNode *n = hit(stage, p);
    if (!n) {
        op = Op::Band;
        opContainer = stage->form()->stage();
        band = QRect(p, p);
        if (!(e->modifiers() & Qt::ShiftModifier))
            clearSelection();
        return;
    }
    if (e->modifiers() & Qt::ShiftModifier) {
        std::vector<ControlNode *> s = selected;
        const auto it = std::find(s.begin(), s.end(), n);
        if (it != s.end())
            s.erase(it);
        else
            s.push_back(n);
        select(s);
        op = Op::None;
        return;
    }
    if (std::find(selected.begin(), selected.end(), n) == selected.end())
        select(n);
    else if (selected.front() != n) {
        // The pressed control leads the move.
        std::vector<ControlNode *> s = selected;
        std::erase(s, n);
        s.insert(s.begin(), n);
        select(s);
    }
    op = writable ? Op::Move : Op::None;
    // Holds one rectangle for each selected control in the same order, so it is filled after the
    // last call to select.
    startRects.clear();
    for (const ControlNode *c : selected)
        startRects.push_back(QRect(c->left, c->top, c->width, c->height));
}

void DesignSurface::stageMove(DesignStage *stage, QMouseEvent *e)
{
    if (op == Op::None || stage != opStage || !(e->buttons() & Qt::LeftButton))
        return;
    const QPoint p = e->position().toPoint();
    lastPos = p;
    const QPoint d = p - pressPos;
    FormDesign *f = stage->form();
    if (op == Op::Move && !selected.empty()) {
        const QRect lead = startRects.front();
        // Only the leading control is snapped; the others move by the same distance and keep their
        // spacing. With a grid of 8, a leader at 13 dragged by 5 goes to 16, so one at 30 goes to
        // 33.
        const QPoint moved(snap(lead.left() + d.x()) - lead.left(), snap(lead.top() + d.y()) - lead.top());
        for (size_t i = 0; i < selected.size() && i < startRects.size(); ++i) {
            const QRect r = startRects[i].translated(moved);
            if (r.topLeft() != QPoint(selected[i]->left, selected[i]->top)) {
                f->setGeometry(selected[i], r.left(), r.top(), r.width(), r.height());
                changed = true;
                if (DesignControl *w = widgetOf(selected[i]))
                    w->sync();
            }
        }
    } else if (op == Op::Resize && !selected.empty()) {
        QRect r = startRects.front();
        int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
        const int h = resizeHandle;
        // The handle index picks the edges: 0, 6 and 7 the left one, 2, 3 and 4 the right, 0 to 2
        // the top and 4 to 6 the bottom.
        if (h == 0 || h == 6 || h == 7) left = snap(left + d.x());
        if (h == 2 || h == 3 || h == 4) right = snap(right + d.x());
        if (h == 0 || h == 1 || h == 2) top = snap(top + d.y());
        if (h == 4 || h == 5 || h == 6) bottom = snap(bottom + d.y());
        ControlNode *n = selected.front();
        // An edge dragged past its opposite turns the rectangle over: with the left at 20 and the
        // right at 8, the control gets left 8 and width 12.
        f->setGeometry(n, std::min(left, right), std::min(top, bottom), std::abs(right - left), std::abs(bottom - top));
        changed = true;
        if (DesignControl *w = widgetOf(n))
            w->sync();
    } else if (op == Op::Band) {
        band = QRect(pressPos, p);
    }
    updateOverlays();
}

void DesignSurface::stageRelease(DesignStage *stage, QMouseEvent *e)
{
    if (op == Op::None || stage != opStage || e->button() != Qt::LeftButton)
        return;
    const QPoint p = e->position().toPoint();
    FormDesign *f = stage->form();
    const Op was = op;
    // Ended before the signals below, so a handler that opens a dialog finds no operation still
    // running.
    op = Op::None;
    if (was == Op::Band) {
        // The + 1 makes a click without movement a band of 1 by 1; an empty rectangle would
        // intersect nothing.
        const QRect b(std::min(pressPos.x(), p.x()), std::min(pressPos.y(), p.y()), std::abs(p.x() - pressPos.x()) + 1,
                      std::abs(p.y() - pressPos.y()) + 1);
        std::vector<ControlNode *> s = (e->modifiers() & Qt::ShiftModifier) ? selected : std::vector<ControlNode *>{};
        // The band selects inside the container where it started.
        ControlNode *container = containerAt(stage, pressPos);
        for (ControlNode *c : container->children)
            if (c->shownOnPage() && stageRect(c).intersects(b))
                s.push_back(c);
        select(s);
    } else if (was == Op::Create && tool) {
        const QPoint origin = stagePos(opContainer);
        // A drag gives the drawn size as it is, off the grid.
        const QRect r(std::min(pressPos.x(), p.x()), std::min(pressPos.y(), p.y()), std::abs(p.x() - pressPos.x()),
                      std::abs(p.y() - pressPos.y()));
        const QString name = doc->uniqueControlName(QString::fromLatin1(kindDef(*tool).type));
        ControlNode *n = f->addControl(*tool, opContainer, name, r.left() - origin.x(), r.top() - origin.y(),
                                       r.width(), r.height());
        // Copied before the widget is made and the signal sent, so both meet the control with
        // these properties.
        for (auto it = toolPrototype.cbegin(); it != toolPrototype.cend(); ++it)
            n->props.insert(it.key(), it.value());
        addDesignable(n);
        select(n);
        // The receiver may replace or remove n, so n is not used after this.
        Q_EMIT controlCreated(n, opContainer);
        Q_EMIT targetsChanged();
    } else if (changed) {
        Q_EMIT targetsChanged();
    }
    updateOverlays();
}

} // namespace kv::design
