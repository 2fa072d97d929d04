#include "workbench/zoom_grid.h"

#include "dataaware/data_grid.h"
#include "platform/table_model.h"
#include "workbench/main_window.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>

namespace kv {

namespace {

// F5 on the grid itself (a key the grid would otherwise take as its own).
class ZoomKey : public QObject {
public:
    ZoomKey(QObject *parent, std::function<void()> zoom) : QObject(parent), zoom_(std::move(zoom)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_F5 && key->modifiers() == Qt::NoModifier) {
                zoom_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> zoom_;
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
    auto run = [grid, zoom] {
        zoom();
        grid->viewport()->update();
    };
    auto *zoomAction = new QAction(QStringLiteral("Zoom"), grid);
    zoomAction->setShortcut(Qt::Key_F5);
    zoomAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    grid->addAction(zoomAction);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    QObject::connect(zoomAction, &QAction::triggered, grid, run);
    grid->installEventFilter(new ZoomKey(grid, run));
    return grid;
}

QString currentGridColumn(const DataGrid *grid)
{
    const int c = grid->currentIndex().column();
    const auto &cols = grid->tableModel()->columns();
    return c < 0 || c >= cols.size() ? QString() : cols.at(c).name;
}

} // namespace kv
