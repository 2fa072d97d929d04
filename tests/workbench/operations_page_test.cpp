// The "Actions" page offscreen: a row of every kind drawn in its settings
// colour (read again only when Settings are saved), the keys and the zoom of
// the grid, the column skipping, the panel and the new row's statement
// editor, with a scripted chooser and dialogs host.
#include "operations_host_double.h"

#include "dataaware/data_grid.h"
#include "dataaware/grid_model.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/program/operations.h"
#include "repository/seams/project_context.h"
#include "repository/seams/scripted_chooser.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/repository_setup.h"
#include "workbench/colour_box.h"
#include "workbench/operations_editor.h"
#include "workbench/operations_page.h"
#include "workbench/operations_rules.h"
#include "workbench/project_state.h"
#include "workbench/settings_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv;
using namespace kvtest;

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }
const QString F(QChar(0x7F));

class OperationsPageTest : public OperationsFixture {
public:
    ProjectState state;
    Tf_config config{state};
    Table *navigated = nullptr;
    std::unique_ptr<OperationsPage> page;

    void SetUp() override
    {
        OperationsFixture::SetUp();
        add(*dm.t_espressioni, {{"idexp", 5}, {"expr", S("$x = 1;")}, {"return", S("$x + 1")}});
        page = std::make_unique<OperationsPage>(dm, config, editor, [this](Table *t) { navigated = t; });
        page->resize(900, 500);
    }
    static void add(Table &t, const std::vector<std::pair<const char *, QVariant>> &values) { append(t, values); }
    void statement(const char *kind, const QString &q7ref = QString(), int exp1 = 0, int exp2 = 0)
    {
        add(*dm.t_operazioni, {{"operazione", S(kind)}, {"q7ref", q7ref}, {"exp1", exp1}, {"exp2", exp2}});
    }
    void everyKind()
    {
        for (const QString &k : ops::choosableKinds())
            statement(k.toLatin1().constData(), k == S("Recordset") ? F + S("orders::First") : S("ref"), 5, 5);
        for (const QString &k : ops::scriptOnlyKinds())
            statement(k.toLatin1().constData());
    }
    void show()
    {
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    int rowOf(const char *kind) const
    {
        for (int r = 0; r < page->model()->rowCount(); ++r)
            if (page->model()->data(page->model()->index(r, opsgrid::ColStatement)).toString() == S(kind))
                return r;
        return -1;
    }
    void focus(const char *kind, int column)
    {
        page->dbgrid_operazioni()->setCurrentIndex(page->model()->index(rowOf(kind), column));
    }
    QColor foreground(int row) const
    {
        return page->model()->data(page->model()->index(row, opsgrid::ColObject), Qt::ForegroundRole)
            .value<QBrush>().color();
    }
    void screenshot(QWidget *w, const char *name)
    {
        const QString dir = QStringLiteral(KV_BUILD_DIR "/screenshots");
        QDir().mkpath(dir);
        EXPECT_TRUE(w->grab().save(dir + S("/") + S(name) + S(".png")));
    }
};

} // namespace

TEST_F(OperationsPageTest, EveryKindIsDrawnInItsSettingsColourUntilSettingsAreSaved)
{
    everyKind();
    show();
    for (const QString &k : ops::choosableKinds() + ops::scriptOnlyKinds()) {
        const QString key = opsgrid::statementColourKey(k);
        const QColor want = key.isEmpty() ? QColor(Qt::black) : config.statementColour(key);
        EXPECT_EQ(foreground(rowOf(k.toLatin1().constData())), want) << k.toStdString();
    }
    // Red by default for a recordset; a new colour is taken once saved.
    ASSERT_EQ(foreground(rowOf("Recordset")), QColor(Qt::red));
    config.colourBox(S("cl_box_rec"))->setColour(QColor(Qt::darkGreen));
    EXPECT_EQ(foreground(rowOf("Recordset")), QColor(Qt::red));
    config.accept();
    EXPECT_EQ(foreground(rowOf("Recordset")), QColor(Qt::darkGreen));
    EXPECT_EQ(foreground(rowOf("Block")), QColor(Qt::black));
    EXPECT_EQ(foreground(rowOf("Block end")), QColor(Qt::black));

    focus("Update", opsgrid::ColParameters);
    EXPECT_TRUE(page->Panel_expression()->isVisible());
    screenshot(page.get(), "operations_page");
}

TEST_F(OperationsPageTest, ColumnsTitlesAndTheStatementDropDown)
{
    statement("Message");
    show();
    const QStringList titles = {S("#"), S("Statement"), S("Object"), S("Parameters"), S("Condition")};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(page->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
    EXPECT_FALSE(page->model()->flags(page->model()->index(0, opsgrid::ColId)) & Qt::ItemIsEditable);
    EXPECT_TRUE(page->model()->data(page->model()->index(0, opsgrid::ColId), Qt::BackgroundRole).isValid());
    focus("Message", opsgrid::ColStatement);
    page->dbgrid_operazioni()->edit(page->model()->index(0, opsgrid::ColStatement));
    auto *box = page->dbgrid_operazioni()->viewport()->findChild<QComboBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 14);
    EXPECT_EQ(box->maxVisibleItems(), 14);
    const QStringList items = [&] { QStringList l; for (int i = 0; i < box->count(); ++i) l << box->itemText(i); return l; }();
    EXPECT_EQ(items, ops::choosableKinds());
    QStringList menu;
    for (QAction *a : page->popupMenu()->actions())
        menu << a->text() + S("\t") + a->shortcut().toString();
    EXPECT_EQ(menu, (QStringList{S("Zoom\tF5"), S("Move rows\tCtrl+M")}));
}

TEST_F(OperationsPageTest, KeysZoomAndSkipping)
{
    statement("Call program", S("prgB"));
    statement("Message", S("Box"));
    statement("Close program");
    statement("Update", S("v"), 5, 0);
    statement("Recordset", F + S("orders::Locate"));
    statement("Recordset", F + S("orders::Next row"));
    show();
    DataGrid *g = page->dbgrid_operazioni();
    g->setFocus();

    // A digit typed in "Parameters" of a Call program opens the call parameters.
    focus("Call program", opsgrid::ColParameters);
    QTest::keyClick(g, Qt::Key_3);
    EXPECT_EQ(host.shown, QStringList{S("callparams")});
    EXPECT_FALSE(g->isEditingCell());

    // F5 on "Object" runs the statement editor of the kind.
    host.shown.clear();
    focus("Message", opsgrid::ColObject);
    QTest::keyClick(g, Qt::Key_F5);
    EXPECT_EQ(host.shown, QStringList{S("message")});
    // A double click does the same.
    host.shown.clear();
    const QRect r = g->visualRect(page->model()->index(rowOf("Message"), opsgrid::ColObject));
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    EXPECT_EQ(host.shown, QStringList{S("message")});

    // Skipping (on entering a column, not on a row move in it).
    focus("Close program", opsgrid::ColStatement);
    focus("Close program", opsgrid::ColObject);
    EXPECT_EQ(g->focusedColumn(), opsgrid::ColCondition);
    g->setCurrentIndex(page->model()->index(rowOf("Message"), opsgrid::ColStatement));
    g->setCurrentIndex(page->model()->index(4, opsgrid::ColParameters));   // Locate: edited there
    EXPECT_EQ(g->focusedColumn(), opsgrid::ColParameters);
    g->setCurrentIndex(page->model()->index(5, opsgrid::ColStatement));
    g->setCurrentIndex(page->model()->index(5, opsgrid::ColParameters));   // Next row: skipped
    EXPECT_EQ(g->focusedColumn(), opsgrid::ColCondition);

    // The panel shows expression 5 for the Update's parameters.
    focus("Update", opsgrid::ColStatement);
    EXPECT_FALSE(page->Panel_expression()->isVisible());
    focus("Update", opsgrid::ColParameters);
    EXPECT_TRUE(page->Panel_expression()->isVisible());
    EXPECT_TRUE(page->DB_espress()->toPlainText().contains(S("$x + 1")));
    focus("Call program", opsgrid::ColParameters);
    EXPECT_FALSE(page->Panel_expression()->isVisible());

    // Ctrl+M asks for the rows to move.
    host.shown.clear();
    g->setFocus();
    QTest::keyClick(g, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(host.shown, QStringList{S("move")});
}

TEST_F(OperationsPageTest, EnteringTheGridPointsTheNavigatorAndANewRowOpensItsEditor)
{
    statement("Remark", S("first"));
    QWidget window;
    auto *other = new QPlainTextEdit(&window);
    page->setParent(&window);
    page->move(0, 60);
    window.resize(900, 600);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    other->setFocus();
    QApplication::processEvents();
    DataGrid *g = page->dbgrid_operazioni();
    g->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(navigated, dm.t_operazioni);
    EXPECT_EQ(g->focusedColumn(), opsgrid::ColId);

    // A new row whose kind is chosen as "Message" opens the message kind
    // dialog when the focus leaves "Statement"; "Popup" is stored.
    dm.t_operazioni->append();
    g->setCurrentIndex(page->model()->index(1, opsgrid::ColStatement));
    ASSERT_TRUE(page->model()->setData(page->model()->index(1, opsgrid::ColStatement), S("Message")));
    host.messageAnswer = S("Popup");
    g->setCurrentIndex(page->model()->index(1, opsgrid::ColObject));
    EXPECT_EQ(host.shown, QStringList{S("message")});
    EXPECT_EQ(dm.t_operazioni->text(S("q7ref")), S("Popup"));
    page->setParent(nullptr);
}

TEST_F(OperationsPageTest, ProgramNotHeldTypingWritesNothingAndSaysWhyOnce)
{
    statement("Update", S("v"), 5, 0);
    show();
    dm.attiva_disattiva_prg(false);
    DataGrid *g = page->dbgrid_operazioni();
    g->setFocus();
    focus("Update", opsgrid::ColParameters);
    EXPECT_TRUE(page->Panel_expression()->isVisible());
    prompts.clear();
    QTest::keyClick(g, Qt::Key_7);
    ASSERT_EQ(prompts.log.size(), 1u);
    EXPECT_TRUE(prompts.lastText().contains(S("The program is not checked out")));
    EXPECT_EQ(dm.t_operazioni->asInt(S("exp1")), 5);
    EXPECT_EQ(dm.t_operazioni->state(), EditState::Browse);
    EXPECT_FALSE(g->isEditingCell());
    // Showing an action hides the panel.
    page->actionShown();
    EXPECT_FALSE(page->Panel_expression()->isVisible());
}
