// The designer's pop-up menu PopupMenu1 (also the cover menu of every
// stage) and the commands behind it, acting on the design surface: the
// clipboard, z-order, alignment, sizing, spacing, pages, grid scroll,
// children, scroll mode and Exit. Its shortcuts act on the design area only
// (Qt::WidgetWithChildrenShortcut), so in the inspector the same keys edit
// text. Each command that changes the selection's places ends with the
// surface's targetsChanged.
#pragma once

#include "designer_model/designer_commands.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace kv::design {

class DesignSurface;

class DesignerMenu : public QObject {
    Q_OBJECT
public:
    // keyArea: the widget whose children take the shortcuts (the design area).
    DesignerMenu(DesignSurface *surface, QWidget *keyArea, QObject *parent = nullptr);
    ~DesignerMenu() override;

    QMenu *menu() const { return PopupMenu1; }
    QAction *action(const QString &item) const;

    // Whether the design takes commands (a form that did not build whole
    // takes none; a program not held takes no edit).
    std::function<bool()> editable = [] { return true; };
    // Exit1: closes the designer window.
    std::function<void()> exit;

    // PopupMenu1Popup: shows and hides the items for the current state.
    void PopupMenu1Popup();
    // Runs an item's command as its click does.
    void run(const QString &item);

private:
    DesignSurface *surface;
    QMenu *PopupMenu1;
    MenuVisibility visible;
    void copy();
    void paste();
    void removeSelected();
    void afterStructure(const std::vector<ControlNode *> &select);
    FormDesign *formOfSelection() const;
};

} // namespace kv::design
