/*
 * Builds table grids and equips edits so that F5 runs a zoom function given by the caller. A grid
 * gets both an action, for the pop-up menu and the shortcut, and an event filter for the key; an
 * edit gets the filter alone. The filter object is a child of the widget it watches, so both go
 * together.
 */
#include "workbench/zoom_grid.h"

#include "dataaware/data_grid.h"
#include "platform/table_model.h"
#include "workbench/main_window.h"
#include "workbench/read_only_guard.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>

namespace kv {

namespace {

// F5 on a grid or an edit itself (a key a grid would otherwise take as its
// own), and a double click on an edit that zooms on it.
class ZoomKey : public QObject {
public:
    ZoomKey(QObject *parent, std::function<void()> zoom, bool onDoubleClick = false)
        : QObject(parent), zoom_(std::move(zoom)), doubleClick_(onDoubleClick)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Without the flag a double click passes on, so a grid keeps its own handling of it.
        bool run = doubleClick_ && event->type() == QEvent::MouseButtonDblClick;
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // F5 with Shift, Ctrl or Alt is not a zoom and goes on to the widget.
            run = key->key() == Qt::Key_F5 && key->modifiers() == Qt::NoModifier;
        }
        if (run) {
            zoom_();
            // True stops the event here, so the widget does not act on it as well.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> zoom_;
    bool doubleClick_;
};

} // namespace

DataGrid *makeZoomGrid(Tf_work &work, QWidget *parent, const char *name, TableModel *model,
                       std::function<void()> zoom)
{
    auto *grid = new DataGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setTableModel(model);
    grid->setTabKeyNavigation(true);
    work.bindToNavigator(grid, model->table());
    // Captured by value because the action and the filter keep calling it after this function has
    // returned. The repaint shows what the zoom changed.
    auto run = [grid, zoom] {
        zoom();
        grid->viewport()->update();
    };
    auto *zoomAction = new QAction(QStringLiteral("Zoom"), grid);
    zoomAction->setShortcut(Qt::Key_F5);
    // The shortcut also works while a child of the grid, such as a cell editor, has the focus.
    zoomAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    grid->addAction(zoomAction);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    QObject::connect(zoomAction, &QAction::triggered, grid, run);
    grid->installEventFilter(new ZoomKey(grid, run));
    guardReadOnly(grid, model->table());
    return grid;
}

void installEditZoom(QWidget *edit, std::function<void()> zoom, bool onDoubleClick)
{
    edit->installEventFilter(new ZoomKey(edit, std::move(zoom), onDoubleClick));
}

QString currentGridColumn(const DataGrid *grid)
{
    const int c = grid->currentIndex().column();
    const auto &cols = grid->tableModel()->columns();
    // With no current cell the index is invalid and its column is -1, which gives the empty name.
    // The grid must already have its table model.
    return c < 0 || c >= cols.size() ? QString() : cols.at(c).name;
}

} // namespace kv
