#include "workbench/model_pages.h"

#include "dataaware/data_grid.h"
#include "dataaware/grid_model.h"
#include "platform/error.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "platform/table_model.h"
#include "repository/tables/dm_form.h"
#include "workbench/main_window.h"
#include "workbench/record_navigator.h"
#include "workbench/zoom_grid.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <functional>

namespace kv {

namespace {

using Col = TableModel::Column;
QString S(const char *s) { return QString::fromLatin1(s); }

// A cell with an edit button ("...") at its right edge, shown whether or
// not the cell is being edited; a click on it makes the row current and
// runs the button's function instead of editing the cell.
class EditButtonDelegate : public QStyledItemDelegate {
public:
    EditButtonDelegate(DataGrid *grid, std::function<void()> clicked)
        : QStyledItemDelegate(grid), grid_(grid), clicked_(std::move(clicked))
    {
    }

    static QRect buttonRect(const QRect &cell)
    {
        const int w = qMin(cell.height(), cell.width());
        return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem text = option;
        text.rect.setRight(buttonRect(option.rect).left() - 1);
        QStyledItemDelegate::paint(painter, text, index);
        QStyleOptionButton button;
        button.rect = buttonRect(option.rect);
        button.text = QStringLiteral("...");
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
            || event->type() == QEvent::MouseButtonDblClick) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (buttonRect(option.rect).contains(mouse->position().toPoint())) {
                if (event->type() == QEvent::MouseButtonRelease) {
                    grid_->setCurrentIndex(index);
                    clicked_();
                    grid_->viewport()->update();
                }
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    DataGrid *grid_;
    std::function<void()> clicked_;
};

void addToPage(QWidget *page, QWidget *grid)
{
    if (!page->layout())
        page->setLayout(new QVBoxLayout);
    page->layout()->addWidget(grid);
}

int columnOf(const DataGrid *grid, const char *name)
{
    const auto &cols = grid->tableModel()->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols.at(i).name == QLatin1String(name))
            return i;
    return -1;
}

// Runs a zoom; a refusal of the table (a value it does not take) is shown.
template <typename Fn>
void guarded(Fn fn)
{
    try {
        fn();
    } catch (const Error &e) {
        prompter().error(e.text());
    } catch (const SilentAbort &) {
    }
}

} // namespace

// --- Data models ----------------------------------------------------------------------

ModelsPage::ModelsPage(Tf_work &work, Tdm_form &dm, DataDefZooms &zooms) : QObject(&work), zooms_(zooms)
{
    auto *model = new GridModel(dm.t_modelli,
                                 {Col{S("idmodello"), S("Alias")}, Col{S("tipo_dato"), S("Type")},
                                  Col{S("maschera"), S("Mask")}, Col{S("nomeprgscelta"), S("Selection program")}},
                                 this);
    dbgrid_models = makeZoomGrid(work, work.ts_models(), "dbgrid_models", model, [this] { zoom(); });
    dbgrid_models->setItemDelegateForColumn(columnOf(dbgrid_models, "nomeprgscelta"),
                                            new EditButtonDelegate(dbgrid_models, [this] { editButton(); }));
    dbgrid_models->setColumnWidth(columnOf(dbgrid_models, "nomeprgscelta"), 160);
    work.dbnav()->setAppending(dm.t_modelli);
    addToPage(work.ts_models(), dbgrid_models);
}

void ModelsPage::zoom()
{
    guarded([this] { zooms_.zoomModels(currentGridColumn(dbgrid_models)); });
}

void ModelsPage::editButton()
{
    guarded([this] { zooms_.zoomModels(S("nomeprgscelta")); });
}

// --- Application variables --------------------------------------------------------------

AppVarsPage::AppVarsPage(Tf_work &work, Tdm_form &dm, DataDefZooms &zooms) : QObject(&work)
{
    auto *model = new GridModel(dm.t_variabili_app,
                                 {Col{S("alias"), S("Variable")}, Col{S("tipo"), S("Data type"), true}}, this);
    dbgrid_appvars = makeZoomGrid(work, work.ts_appvars(), "dbgrid_appvars", model, [&zooms] {
        guarded([&zooms] { zooms.zoomAppVars(); });
    });
    addToPage(work.ts_appvars(), dbgrid_appvars);
}

// --- program variables ------------------------------------------------------------------

ProgramVarsPage::ProgramVarsPage(Tf_work &work, Tdm_form &dm, DataDefZooms &zooms)
    : QObject(&work), dm_(dm), zooms_(zooms)
{
    auto *model = new GridModel(dm.t_variabili_prg,
                                 {Col{S("alias"), S("Alias")}, Col{S("picture"), S("Model"), true}}, this);
    dbgrid_varprg = makeZoomGrid(work, work.ts_variabili_prg(), "dbgrid_varprg", model, [this] { zoom(); });
    addToPage(work.ts_variabili_prg(), dbgrid_varprg);
    connect(qApp, &QApplication::focusChanged, this, &ProgramVarsPage::focusMoved);
}

void ProgramVarsPage::zoom()
{
    guarded([this] { zooms_.zoomProgramVars(currentGridColumn(dbgrid_varprg)); });
}

void ProgramVarsPage::focusMoved(QWidget *old, QWidget *now)
{
    const auto inGrid = [this](const QWidget *w) { return w && (w == dbgrid_varprg || dbgrid_varprg->isAncestorOf(w)); };
    if (!inGrid(old) || inGrid(now))
        return;
    Table &t = *dm_.t_variabili_prg;
    if (!t.isEditing())
        return;
    try {
        t.post();
    } catch (const Error &e) {
        prompter().error(e.text());
    } catch (const SilentAbort &) {
    }
}

// --- Application properties -------------------------------------------------------------

ApplicationZoomKeys::ApplicationZoomKeys(Tf_work &work, DataDefZooms &zooms)
    : QObject(&work), w_(work), zooms_(zooms)
{
    for (QLineEdit *e : {work.db_startprg(), work.db_reqprg(), work.db_default_menu()})
        if (e)
            e->installEventFilter(this);
}

bool ApplicationZoomKeys::eventFilter(QObject *watched, QEvent *event)
{
    const bool f5 = event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F5;
    if (!f5 && event->type() != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, event);
    if (watched == w_.db_default_menu())
        guarded([this] { zooms_.zoomDefaultMenu(); });
    else if (watched == w_.db_startprg())
        guarded([this] { zooms_.zoomApplicationProgram(S("startprg"), w_.db_startprg()->text()); });
    else if (watched == w_.db_reqprg())
        guarded([this] { zooms_.zoomApplicationProgram(S("reqprg"), w_.db_reqprg()->text()); });
    else
        return QObject::eventFilter(watched, event);
    return true;
}

DataDefinitionPages::DataDefinitionPages(Tf_work &work, Tdm_form &dm, Chooser &chooser, WorkbenchHost &host,
                                         DataDefDialogs dialogs)
    : zooms(dm, chooser, host, std::move(dialogs))
{
    models = new ModelsPage(work, dm, zooms);
    appVars = new AppVarsPage(work, dm, zooms);
    programVars = new ProgramVarsPage(work, dm, zooms);
    applicationKeys = new ApplicationZoomKeys(work, zooms);
}

} // namespace kv
