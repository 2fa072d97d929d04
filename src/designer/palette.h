// The "Controls" window Tf_oggettiform, docked into the designer's
// PaletteDock: the "Active form" box, "&Save and publish program", and a
// page control with "Palette" (the arrow and one 40 x 40 button per class,
// laid out by the palette rule whenever the panel is resized; a button arms
// the surface's create tool with its class and prototype values, and the
// palette goes back to the arrow once the control is placed), "Map" (the
// tree of the active form's controls) and "By fields" (its data-bound
// controls by view and field). Map and By fields are rebuilt whenever their
// page is entered; picking an entry selects its control on the surface.
//
// The window holds no logic of its own beyond its widgets: what it shows
// comes from object_map.h and palette_model.h, whether the program is held
// and the publish itself from the designer through two callbacks.
#pragma once

#include "designer_model/control_kinds.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QButtonGroup;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kv::design {

class ControlNode;
class DesignSurface;
class FormDesign;

class Tf_oggettiform : public QWidget {
    Q_OBJECT
public:
    explicit Tf_oggettiform(QWidget *parent = nullptr);

    // The surface the palette arms and selects on; the project's home folder
    // ("/" at the end) for the prototypes' picture folder.
    void setSurface(DesignSurface *surface);
    void setHomeDir(const QString &home) { homeDir = home; }

    // Whether the developer holds the program, looked at afresh each call.
    std::function<bool()> programHeld;
    // The save and publish; runs after the button's own check.
    std::function<void()> publish;

    // "&Save and publish program" enabled exactly when the program is held
    // (on every activation of the designer window and on each show).
    void refreshPublish();
    // The current page built again (after the surface or the active form changed).
    void refreshPages();
    // Back to the arrow: no create tool.
    void resetTool();

    QComboBox *activeFormBox() const { return activeForm; }
    QPushButton *publishButton() const { return publishBtn; }
    QTabWidget *pageControl() const { return pages; }
    QWidget *palettePanel() const { return DsnPanel1; }
    QToolButton *arrowButton() const { return arrow; }
    // The 18 class buttons in order.
    const std::vector<QToolButton *> &classButtons() const { return buttons; }
    QTreeWidget *mapTree() const { return map; }
    QTreeWidget *fieldsList() const { return fields; }
    // The control of the active form an item of the map or the field list
    // stands for; nullptr for the root and for a control gone since.
    ControlNode *controlOf(const QTreeWidgetItem *item) const;

    void rebuildMap();
    void rebuildFields();
    // Places the palette's buttons by the layout rule for the panel's width.
    void layoutPalette();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    DesignSurface *surface = nullptr;
    QString homeDir;
    QComboBox *activeForm = nullptr;
    QPushButton *publishBtn = nullptr;
    QTabWidget *pages = nullptr;
    QWidget *DsnPanel1 = nullptr;
    QToolButton *arrow = nullptr;
    std::vector<QToolButton *> buttons;
    QButtonGroup *group = nullptr;
    QTreeWidget *map = nullptr;
    QTreeWidget *fields = nullptr;
    bool filling = false;
    FormDesign *activeDesign() const;
    void arm(Kind kind);
    void picked(QTreeWidgetItem *item);
    void publishClicked();
};

} // namespace kv::design
