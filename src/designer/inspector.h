// The object inspector in the designer's InspectorDock ("Object Inspector",
// never closed): PropertyGrid, a three-column grid (hidden name column,
// "Property" and "Value", rows 18 high, the header row bold on the button
// face), and InspectorController, which fills it from the selection, opens
// the value editor on a row (a line edit, a drop-down of enumeration names,
// or a read-only edit with "..." for the properties edited by a dialog) and
// writes a value back through the model when the editor moves or loses the
// focus. A program not held is shown read-only.
#pragma once

#include "designer_model/inspector_model.h"

#include <QObject>
#include <QTableWidget>

#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace kv::design {

class DesignSurface;

class PropertyGrid : public QTableWidget {
    Q_OBJECT
public:
    inline static constexpr int kRowHeight = 18;
    explicit PropertyGrid(QWidget *parent = nullptr);
    // Row 0 the header, then one row per property with its value.
    void setRows(const std::vector<InspectorRow> &rows, const QStringList &values);
    QString propertyAt(int row) const;
    // Column 1 gets 2/5, column 2 3/5 of (width - 30), halves to even.
    void layoutColumns();

protected:
    void resizeEvent(QResizeEvent *e) override;
};

// The "..." handler: the selected controls, the property and its value;
// gives the new value.
using InspectorButtonHandler =
    std::function<QString(const std::vector<ControlNode *> &, const QString &, const QString &)>;

class InspectorController : public QObject {
    Q_OBJECT
public:
    InspectorController(DesignSurface *surface, QWidget *dock);

    PropertyGrid *grid() const { return table; }
    QLineEdit *edit() const { return editor; }
    QComboBox *combo() const { return choices; }
    QToolButton *button() const { return dots; }

    InspectorButtonHandler onButton;          // until set, the value comes back unchanged
    std::function<bool()> editable = [] { return true; };

    // Rows from the selection; the editor reopens on the current property.
    void refresh();
    void openEditor(int row, bool focus);
    void closeEditor();
    // The pending edit into the selected controls; false when it was refused
    // or dropped.
    bool commit();
    // Presses "...".
    void pressButton();
    QString currentProperty() const { return current; }
    void forgetCurrentProperty() { current.clear(); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    DesignSurface *surface;
    PropertyGrid *table;
    QLineEdit *editor;
    QComboBox *choices;
    QToolButton *dots;
    QString current;        // the current property's name
    QString editingControl; // the control the open editor belongs to
    int editorRow = -1;
    bool buttonProperty = false;
    bool refreshing = false;
    void step(int delta);
    FormDesign *formOf(const ControlNode *n) const;
};

} // namespace kv::design
