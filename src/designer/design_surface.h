// The design surface on Qt widgets: one DesignControl per control painting
// its look (no live inputs), a FormFrame per form (caption "(" + nomeform +
// ") " + dicitura, dragged by its caption, sized by its edges) holding the
// form's DesignStage (10 x 10 move grid, the active colour when active, else
// white), and the DesignSurface that lays the frames out and handles design
// input: an ordered selection with handles, Shift toggling, moves where the
// first selected control snaps to the grid and the others follow (a move
// never changes a control's container), snapped resizing from the handles,
// a rubber band inside one container, and a create tool for the palette.
//
// In design mode every mouse event of a stage goes to the surface; in scroll
// mode the controls get them (a grid's scroll bar works, the pop-up menu is
// passed through). Design input goes to the active stage only. Controls
// hidden on another page take no click and stay out of the rubber band.
#pragma once

#include "designer_model/design_model.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScrollBar;

namespace kv::design {

inline constexpr int kMoveGrid = 10;
inline constexpr int kCaptionHeight = 20;
inline constexpr int kFrameBorder = 4;   // the frame's edge around its stage
inline constexpr QRgb kActiveStageColour = 0xFFE6E2DD;   // RGB(230, 226, 221)
inline constexpr QRgb kUnboundColour = 0xFFFF0000;

class DesignSurface;

// The file of a picture in a folder: "\" read as "/", each part of the name
// matched without regard to case and never leaving the folder; empty when
// there is none.
QString findPicture(const QString &folder, const QString &name);
// The size of a picture file in pixels (invalid when it cannot be read).
QSize pictureSize(const QString &path);

class DesignControl : public QWidget {
    Q_OBJECT
public:
    DesignControl(ControlNode *node, QWidget *parent);
    ControlNode *node() const { return n; }
    // The widget the control's children sit in (a grid's content, shifted by
    // its scroll), else the control itself.
    QWidget *content() const;
    // Geometry, page visibility and scroll from the model.
    void sync();
    QScrollBar *scrollBar() const { return bar; }
    // An edit, list box, check box or text area without a field.
    bool unbound() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    ControlNode *n;
    QWidget *inner = nullptr;   // a grid's content
    QScrollBar *bar = nullptr;  // a grid's horizontal scroll bar
    void placeInner();
};

class DesignStage : public QWidget {
    Q_OBJECT
public:
    DesignStage(FormDesign *form, DesignSurface *surface, QWidget *parent);
    FormDesign *form() const { return f; }
    bool isActive() const { return active; }
    void setActive(bool on);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void contextMenuEvent(QContextMenuEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    friend class DesignSurface;
    FormDesign *f;
    DesignSurface *surface;
    bool active = false;
    QWidget *overlay;   // handles and rubber band, above the controls
};

class FormFrame : public QWidget {
    Q_OBJECT
public:
    FormFrame(FormDesign *form, DesignSurface *surface, QWidget *parent);
    DesignStage *stage() const { return st; }
    FormDesign *form() const { return f; }
    // Places the frame from the form's frame rectangle (x = Left - D).
    void sync();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    FormDesign *f;
    DesignSurface *surface;
    DesignStage *st;
    enum class Drag { None, Move, Right, Bottom, Corner } drag = Drag::None;
    QPoint pressGlobal;
    FrameRect pressFrame;
};

class DesignSurface : public QWidget {
    Q_OBJECT
public:
    explicit DesignSurface(QWidget *parent = nullptr);
    ~DesignSurface() override;

    // Builds frames, stages and controls of every form of the document
    // (frames of forms not selected stay hidden).
    void build(DesignDocument *document);
    void clear();
    DesignDocument *document() const { return doc; }

    // Design mode (the surface captures input) or scroll mode.
    void setDesignMode(bool on);
    bool designMode() const { return design; }

    void setActiveForm(const QString &form);
    QString activeForm() const;
    FormFrame *frameOf(const QString &form) const;
    DesignStage *stageOf(const QString &form) const;
    DesignControl *widgetOf(const ControlNode *node) const;

    // The ordered selection (the first one leads moves).
    const std::vector<ControlNode *> &selection() const { return selected; }
    void select(ControlNode *node);
    void select(const std::vector<ControlNode *> &nodes);
    void clearSelection();

    // A control added to the model by code becomes designable.
    DesignControl *addDesignable(ControlNode *node);
    void removeDesignable(ControlNode *node);
    // Model changed (properties, pages, geometry): repaint and re-place.
    void refresh();

    // The create tool: the next press on the active stage makes a control of
    // this kind (a click gives size 0, a drag the drawn size, unsnapped),
    // starting from the prototype's property values.
    void setCreateTool(std::optional<Kind> kind, const QVariantHash &prototype = {});
    std::optional<Kind> createTool() const { return tool; }
    const QVariantHash &createPrototype() const { return toolPrototype; }

    // The stage position of a node's top left corner.
    QPoint stagePos(const ControlNode *node) const;

    // Whether the mouse may change the design: create, move and resize
    // controls, move and size the form frames. Off for a program the
    // developer does not hold; selecting still works.
    std::function<bool()> editable = [] { return true; };

Q_SIGNALS:
    void targetsChanged();
    void selectionChanged();
    void controlCreated(ControlNode *node, ControlNode *container);
    void frameChanged(const QString &form);
    void popupRequested(const QPoint &globalPos);

private:
    friend class DesignStage;
    friend class FormFrame;
    DesignDocument *doc = nullptr;
    bool design = true;
    std::vector<FormFrame *> frames;
    QHash<const ControlNode *, DesignControl *> widgets;
    std::vector<ControlNode *> selected;
    std::optional<Kind> tool;
    QVariantHash toolPrototype;

    // The press in progress on a stage.
    enum class Op { None, Move, Resize, Band, Create } op = Op::None;
    DesignStage *opStage = nullptr;
    QPoint pressPos;          // stage coordinates
    QPoint lastPos;
    ControlNode *opContainer = nullptr;
    std::vector<QRect> startRects;   // per selected node, in container coordinates
    int resizeHandle = -1;
    bool changed = false;
    QRect band;               // stage coordinates

    DesignControl *makeWidget(ControlNode *node, QWidget *parent);
    QWidget *containerWidget(const ControlNode *container, DesignStage *stage) const;
    // The deepest shown control at a stage point (nullptr: the stage).
    ControlNode *hit(DesignStage *stage, const QPoint &p) const;
    // The deepest container at a stage point (the stage's node when none).
    ControlNode *containerAt(DesignStage *stage, const QPoint &p) const;
    int handleAt(DesignStage *stage, const QPoint &p) const;
    QRect stageRect(const ControlNode *node) const;
    std::vector<QRect> handleRects(const ControlNode *node) const;

    void stagePress(DesignStage *stage, QMouseEvent *e);
    void stageMove(DesignStage *stage, QMouseEvent *e);
    void stageRelease(DesignStage *stage, QMouseEvent *e);
    void paintOverlay(DesignStage *stage, QPainter &p);
    void applyModeTo(QWidget *w);
    void updateOverlays();
    friend class StageOverlay;
};

} // namespace kv::design
