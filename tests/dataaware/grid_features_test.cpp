// The features the editors' grids share: the grid's and the columns' enter
// and exit signals, a lookup drop-down with its row count, a font colour per
// row, grey read-only columns, F5 and double click routed to the zoom, and a
// key hook that takes keys before the grid.
#include <gtest/gtest.h>

#include "dataaware/data_grid.h"
#include "dataaware/grid_model.h"
#include "platform/prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace kv;

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

struct GridForm {
    Table t{S("t_ops"), {intCol(S("id")), textCol(S("kind"), 30), textCol(S("ref"), 40)}};
    ScriptedPrompter answers;
    PrompterScope scope{answers};
    GridModel model{&t, {{S("id"), S("#"), true}, {S("kind"), S("Statement")}, {S("ref"), S("Object")}}};
    DataGrid grid;
    GridForm()
    {
        t.open();
        t.appendRows({{1, S("Message"), S("Box")}, {2, S("Block"), QString()}, {3, S("Remark"), S("x")}});
        t.first();
        grid.setTableModel(&model);
        grid.resize(500, 300);
        grid.show();
        QApplication::processEvents();
    }
};

} // namespace

TEST(GridFeatures, ColumnEnterAndExitAndGridEnter)
{
    GridForm f;
    QSignalSpy entered(&f.grid, &DataGrid::columnEntered);
    QSignalSpy exited(&f.grid, &DataGrid::columnExited);
    f.grid.setCurrentIndex(f.model.index(0, 0));
    entered.clear();
    exited.clear();
    f.grid.setCurrentIndex(f.model.index(0, 2));
    ASSERT_EQ(exited.size(), 1);
    EXPECT_EQ(exited[0][0].toInt(), 0);
    ASSERT_EQ(entered.size(), 1);
    EXPECT_EQ(entered[0][0].toInt(), 2);
    // A row move in the same column is no column change.
    f.grid.setCurrentIndex(f.model.index(1, 2));
    EXPECT_EQ(entered.size(), 1);
    // A handler moving the focus on sends no second pair.
    QObject::connect(&f.grid, &DataGrid::columnEntered, &f.grid, [&](int c) {
        if (c == 1)
            f.grid.focusColumn(2);
    });
    f.grid.setCurrentIndex(f.model.index(1, 1));
    EXPECT_EQ(f.grid.focusedColumn(), 2);
    EXPECT_EQ(entered.size(), 2);

    QWidget window;
    auto *other = new QLineEdit(&window);
    f.grid.setParent(&window);
    f.grid.move(0, 40);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    other->setFocus();
    QApplication::processEvents();
    QSignalSpy gridEntered(&f.grid, &DataGrid::entered);
    f.grid.setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    f.grid.setParent(nullptr);
    EXPECT_EQ(gridEntered.size(), 1);
}

TEST(GridFeatures, LookupDropDownShowsItsRowsAndStoresAChosenItem)
{
    GridForm f;
    QStringList items;
    for (int i = 0; i < 14; ++i)
        items << S("k%1").arg(i);
    items[3] = S("Remark");
    f.grid.setLookupColumn(1, items, 14);
    f.grid.setCurrentIndex(f.model.index(2, 1));
    f.grid.edit(f.model.index(2, 1));
    auto *box = f.grid.viewport()->findChild<QComboBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 14);
    EXPECT_EQ(box->maxVisibleItems(), 14);
    EXPECT_EQ(box->currentText(), S("Remark"));
    box->setCurrentIndex(5);
    f.grid.setCurrentIndex(f.model.index(2, 2));   // leaves the cell: committed
    QApplication::processEvents();
    EXPECT_EQ(f.t.text(S("kind")), S("k5"));
    // A value that is no item is shown as text.
    EXPECT_EQ(f.model.data(f.model.index(1, 1)).toString(), S("Block"));
}

TEST(GridFeatures, RowColoursAndGreyReadOnlyColumns)
{
    GridForm f;
    f.model.setRowForeground([&](int row) {
        const QString kind = f.model.data(f.model.index(row, 1)).toString();
        return kind == S("Message") ? QColor(Qt::red) : QColor();
    });
    EXPECT_EQ(f.model.data(f.model.index(0, 2), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_FALSE(f.model.data(f.model.index(1, 2), Qt::ForegroundRole).isValid());
    EXPECT_TRUE(f.model.data(f.model.index(0, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(f.model.data(f.model.index(0, 1), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(f.model.flags(f.model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(f.model.setData(f.model.index(0, 0), 7));
    EXPECT_EQ(f.t.asInt(S("id")), 1);
}

TEST(GridFeatures, F5AndDoubleClickGoToTheZoomAndTheKeyHookComesFirst)
{
    GridForm f;
    f.grid.setZoomEnabled(true);
    QSignalSpy zoom(&f.grid, &DataGrid::zoomRequested);
    f.grid.setFocus();
    f.grid.setCurrentIndex(f.model.index(1, 2));
    QTest::keyClick(&f.grid, Qt::Key_F5);
    ASSERT_EQ(zoom.size(), 1);
    EXPECT_EQ(zoom[0][0].toInt(), 2);
    const QRect r = f.grid.visualRect(f.model.index(2, 1));
    QTest::mouseDClick(f.grid.viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    ASSERT_EQ(zoom.size(), 2);
    EXPECT_EQ(zoom[1][0].toInt(), 1);
    EXPECT_EQ(f.t.asInt(S("id")), 3);
    EXPECT_FALSE(f.grid.isEditingCell());   // no editor opened

    QStringList hooked;
    f.grid.setKeyHook([&](QKeyEvent *e) {
        if (e->text() != S("7"))
            return false;
        hooked << e->text();
        return true;
    });
    QTest::keyClick(&f.grid, Qt::Key_7);
    EXPECT_EQ(hooked, QStringList{S("7")});
    EXPECT_FALSE(f.grid.isEditingCell());
}
