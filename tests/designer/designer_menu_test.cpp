// The designer window's pop-up menu and commands on real widgets, and new
// controls completed on the created signal with fake dialogs.
#include "designer/areaform.h"
#include "designer/designer_menu.h"
#include "designer_model/design_clipboard.h"

#include "../designer_model/fake_services.h"
#include "designer_fixture.h"
#include "mouse_helper.h"
#include "repository/seams/scripted_chooser.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::design;
using namespace kvtest;

namespace {

// Drives a designer window through menu commands, key presses and mouse clicks, then reads the
// outcome from the document's nodes, the surface's widgets and grabbed pixels. The repository
// starts with one form of 700 by 500. Each test adds its own controls or forms first and then
// calls show(), which builds the window over the repository, hands it the scripted chooser and the
// fake services and runs FormShow. The node, surface and menu helpers go through the window
// pointer, so they can be used only after show().
struct Designer : DesignerFixture {
    ScriptedChooser chooser;
    FakeServices services;
    Designer()
    {
        repo.addForm("f", {{"larghezza", 700}, {"altezza", 500}});
    }
    void show()
    {
        form = std::make_unique<Tf_areaform>(*repo.dm, ctx, host);
        form->setServices(&chooser, &services);
        form->FormShow();
    }
    DesignSurface *surface() const { return form->surface(); }
    DesignerMenu *menu() const { return form->designerMenu(); }
    // An action's isVisible is its own flag and does not say whether the menu is on the screen, so
    // this works with the menu closed. Separators are actions too and are listed by their object
    // names, in menu order.
    QStringList shownItems() const
    {
        QStringList out;
        for (QAction *a : menu()->menu()->actions())
            if (a->isVisible())
                out << a->objectName();
        return out;
    }
};

} // namespace

TEST(DesignerMenuUi, MenuItemsFollowTheSelectionAndShowOnScreen)
{
    Designer d;
    d.repo.addControl("f", "lab", "label", {}, {{"left", 20}, {"top", 20}});
    d.show();
    d.surface()->select(d.node("lab"));
    // The popup handler is called by hand because it fits the items to the selection. For a lone
    // label the list lacks Nextpage1, Selectchildren1 and Arrangechildren1, which the tests below
    // run on a multipage or a grid.
    d.menu()->PopupMenu1Popup();
    EXPECT_EQ(d.shownItems(),
              (QStringList{"Copy1", "Cut1", "Paste1", "sepmenuSend", "back", "front", "sepmenuExit", "Exit1"}));
    QAction *copy = d.menu()->action("Copy1");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->text(), "Copy");
    EXPECT_EQ(copy->shortcut(), QKeySequence("Ctrl+C"));
    // With this context the shortcut fires only while the focus is in the action's widget or one
    // of its children, which leaves Ctrl+C to text fields elsewhere in the window.
    EXPECT_EQ(copy->shortcutContext(), Qt::WidgetWithChildrenShortcut);

    // popup() returns at once, where exec() would wait for a choice and hang the test. The events
    // are processed so that the menu is laid out and painted before the grab.
    d.menu()->menu()->popup(QPoint(100, 100));
    QApplication::processEvents();
    QDir().mkpath(KV_BUILD_DIR "/screenshots");
    d.menu()->menu()->grab().save(KV_BUILD_DIR "/screenshots/designer_popup_menu.png");
    d.menu()->menu()->hide();
}

TEST(DesignerMenuUi, NextPageShowsOnlyThatPagesChildrenAndStaysOnTheLast)
{
    Designer d;
    // Three pages, one for each line of extra1, starting on page 0. The labels c0, c1 and c2 go on
    // pages 0, 1 and 2 through their parent_info.
    d.repo.addControl("f", "mp", "multipage", {}, {{"left", 20}, {"top", 20}, {"larghezza", 300}, {"altezza", 200},
                                                   {"extra1", "P0\r\nP1\r\nP2"}, {"extra2", "0"}});
    for (int p = 0; p < 3; ++p)
        d.repo.addControl("f", QString("c%1").arg(p), "label", "mp", {{"parent_info", QString::number(p)}});
    d.show();
    d.surface()->select(d.node("mp"));
    int targets = 0;
    // Connected after the select above, so that the signals of the selection itself are not
    // counted.
    QObject::connect(d.surface(), &DesignSurface::targetsChanged, [&] { ++targets; });
    d.menu()->run("Nextpage1");
    EXPECT_FALSE(d.surface()->widgetOf(d.node("c0"))->isVisible());
    EXPECT_TRUE(d.surface()->widgetOf(d.node("c1"))->isVisible());
    EXPECT_FALSE(d.surface()->widgetOf(d.node("c2"))->isVisible());
    d.menu()->run("Nextpage1");
    // The pages go from 0 to 1, then to 2, and this third run finds no further page: TabIndex
    // stays 2 and does not wrap to 0.
    d.menu()->run("Nextpage1");
    EXPECT_EQ(d.node("mp")->intProperty("TabIndex"), 2);
    EXPECT_TRUE(d.surface()->widgetOf(d.node("c2"))->isVisible());
    // Three runs give three signals in total, although the last one could not turn the page.
    EXPECT_EQ(targets, 3);
    // Select children takes the current page's children.
    d.menu()->run("Selectchildren1");
    EXPECT_EQ(d.surface()->selection(), std::vector<ControlNode *>{d.node("c2")});
}

// Arrange children lays a grid's columns in a row and selects them: their
// handles are painted where they now stand, none where they stood.
TEST(DesignerMenuUi, PixelProbesFindTheHandlesOnArrangedChildren)
{
    Designer d;
    d.repo.addControl("f", "g", "table", {}, {{"left", 20}, {"top", 20}, {"larghezza", 400}, {"altezza", 150}});
    d.repo.addControl("f", "a", "edit", "g", {{"left", 200}, {"top", 60}, {"larghezza", 100}, {"altezza", 20}});
    d.repo.addControl("f", "b", "edit", "g", {{"left", 50}, {"top", 90}, {"larghezza", 80}, {"altezza", 20}});
    d.repo.addControl("f", "c", "label", "g", {{"left", 120}, {"top", 40}, {"larghezza", 60}, {"altezza", 20}});
    d.show();
    d.surface()->select(d.node("g"));
    // The columns are taken by their left edge, not by the order they were added: b at 50, c at
    // 120, a at 200. Laid end to end they start at 0, at 80 (the width of b) and at 140 (80 plus
    // the 60 of c).
    d.menu()->run("Arrangechildren1");
    ASSERT_EQ(d.surface()->selection(), (std::vector<ControlNode *>{d.node("b"), d.node("c"), d.node("a")}));
    QApplication::processEvents();
    const QImage img = d.surface()->stageOf("f")->grab().toImage();
    // The first control of a selection has black handles and the others dark grey ones, so the
    // colour also proves which control leads the selection.
    const QRgb first = QColor(Qt::black).rgb(), other = QColor(Qt::darkGray).rgb();
    struct Probe { const char *name; int left; QRgb colour; };
    for (const Probe &p : {Probe{"b", 0, first}, Probe{"c", 80, other}, Probe{"a", 140, other}}) {
        SCOPED_TRACE(p.name);
        ControlNode *n = d.node(p.name);
        EXPECT_EQ(n->left, p.left);
        EXPECT_EQ(n->top, 10);
        // A node's left and top count from its parent, the probes from the stage. The grid stands
        // at 20, 20, so c with left 80 and top 10 is at 100, 30.
        const QPoint at = d.surface()->stagePos(n);
        EXPECT_EQ(at, QPoint(20 + p.left, 20 + 10));
        // Top left, top middle and bottom middle handles (a neighbour's
        // handles cover the shared corners).
        EXPECT_EQ(img.pixel(at.x() - 1, at.y() - 1), p.colour);
        // For b, at 20, 30 with a size of 80 by 20, the three probes fall on 19, 29, on 60, 28 and
        // on 60, 50.
        EXPECT_EQ(img.pixel(at.x() + n->width / 2, at.y() - 2), p.colour);
        EXPECT_EQ(img.pixel(at.x() + n->width / 2, at.y() + n->height), p.colour);
    }
    // Where they stood before: no handle.
    for (const QPoint old : {QPoint(20 + 200 - 1, 20 + 60 - 1), QPoint(20 + 50 - 1, 20 + 90 - 1),
                             QPoint(20 + 120 + 60, 20 + 40 + 20)}) {
        EXPECT_NE(img.pixel(old), first);
        EXPECT_NE(img.pixel(old), other);
    }
    QDir().mkpath(KV_BUILD_DIR "/screenshots");
    img.save(KV_BUILD_DIR "/screenshots/designer_arranged_children.png");
}

TEST(DesignerMenuUi, ClipboardKeysActOnTheDesignAreaOnly)
{
    Designer d;
    d.repo.addControl("f", "g", "table", {}, {{"left", 20}, {"top", 20}, {"larghezza", 300}, {"altezza", 150}});
    d.repo.addControl("f", "col", "edit", "g", {{"left", 10}, {"top", 10}});
    d.show();
    d.form->show();
    // Key shortcuts and keyboard focus need an active window, and showing the form alone does not
    // make sure of that.
    QApplication::setActiveWindow(d.form.get());
    d.surface()->select(d.node("g"));
    DesignStage *stage = d.surface()->stageOf("f");
    stage->setFocus();
    QTest::keyClick(stage, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(kClipboardMime));
    QTest::keyClick(stage, Qt::Key_V, Qt::ControlModifier);
    // The names g and col are taken, so the pasted grid becomes g1 and its column col1. A copy
    // that kept its names would make find() ambiguous.
    ControlNode *copy = d.node("g1");
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->children.size(), 1u);
    EXPECT_EQ(copy->children[0]->name, "col1");
    EXPECT_TRUE(d.surface()->widgetOf(d.node("col1")));
    EXPECT_EQ(d.surface()->selection(), std::vector<ControlNode *>{copy});
    // The paste left the copy selected, so Delete acts on g1 and not on the original. The column
    // goes with its grid.
    QTest::keyClick(stage, Qt::Key_Delete);
    EXPECT_FALSE(d.node("g1"));
    EXPECT_FALSE(d.node("col1"));

    // Outside the design area Ctrl+C is the widget's own.
    auto *edit = new QLineEdit("abc", d.form->inspectorDock());
    edit->show();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "abc");
    // New clipboard content replaces all formats of the old one. The designer's format from the
    // first copy must therefore be gone, which it would not be had the grid been copied again.
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasFormat(kClipboardMime));
}

TEST(DesignerMenuUi, AnEditDroppedInAGridIsBoundThroughTheSelector)
{
    Designer d;
    // The reference is the character 0x7F followed by the view's name. The view reaches the
    // chooser as its filter, so that only fields of the grid's own view are offered.
    d.repo.addControl("f", "g", "table", {}, {{"left", 20}, {"top", 20}, {"larghezza", 300}, {"altezza", 150},
                                              {"riferimento", QVariant(QString(QChar(0x7F)) + "orders")}});
    d.show();
    d.surface()->setCreateTool(Kind::Edit);
    const QPoint at = d.surface()->stagePos(d.node("g")) + QPoint(40, 60);
    click(d.surface()->stageOf("f"), at);
    EXPECT_EQ(d.chooser.lastFieldRequest.viewFilter, "orders");
    EXPECT_FALSE(d.chooser.lastFieldRequest.sessionVars);
    EXPECT_FALSE(d.chooser.lastFieldRequest.parameters);
    ASSERT_EQ(d.surface()->selection().size(), 1u);
    ControlNode *e = d.surface()->selection().front();
    EXPECT_EQ(e->parent, d.node("g"));
    EXPECT_EQ(e->textProperty("View"), "orders");
    // The chooser was given no answer, so no field is set. The control is still created and keeps
    // the view taken from the grid.
    EXPECT_TRUE(e->textProperty("Field").isEmpty());
    EXPECT_EQ(e->width, 100);
    EXPECT_TRUE(d.surface()->widgetOf(e)->unbound());
    // A list box left unbound shows its sample rows.
    d.surface()->setCreateTool(Kind::ListBox);
    click(d.surface()->stageOf("f"), d.surface()->stagePos(d.node("g")) + QPoint(160, 60));
    ControlNode *list = d.surface()->selection().front();
    ASSERT_EQ(list->kind, Kind::ListBox);
    // The size is fixed before the first grab, so that the two pictures compared below differ by
    // the binding and not by their dimensions.
    d.form->document()->form("f")->setGeometry(list, list->left, list->top, 100, 40);
    d.surface()->refresh();
    const QImage unboundList = d.surface()->widgetOf(list)->grab().toImage();
    QDir().mkpath(KV_BUILD_DIR "/screenshots");
    unboundList.save(KV_BUILD_DIR "/screenshots/designer_new_listbox.png");
    d.form->document()->form("f")->setProperty(list, "Field", QStringLiteral("qty"));
    d.surface()->refresh();
    EXPECT_NE(d.surface()->widgetOf(list)->grab().toImage(), unboundList);

    // A button dropped on an image becomes a selected map area.
    d.surface()->setCreateTool(Kind::Image);
    click(d.surface()->stageOf("f"), QPoint(400, 300));
    ControlNode *img = d.surface()->selection().front();
    // Enlarged so that the click at 30, 40 from its corner lands inside the image, whatever size
    // it was created with.
    d.form->document()->form("f")->setGeometry(img, img->left, img->top, 150, 150);
    d.surface()->refresh();
    d.surface()->setCreateTool(Kind::Button);
    click(d.surface()->stageOf("f"), d.surface()->stagePos(img) + QPoint(30, 40));
    ASSERT_EQ(d.surface()->selection().size(), 1u);
    ControlNode *map = d.surface()->selection().front();
    // The tool was Button, but the parent decides the kind: inside an image the new control is a
    // Map.
    EXPECT_EQ(map->kind, Kind::Map);
    EXPECT_EQ(map->parent, img);
    EXPECT_TRUE(d.surface()->widgetOf(map));
}

TEST(DesignerMenuUi, AWiderDockWidensTheWindowAndKeepsTheSavedValues)
{
    Designer d;
    // A centred form is placed by the width of the area around it, so it would move if the design
    // area changed its width.
    d.repo.addForm("h", {{"orizzalign", "Center"}, {"left", 100}});
    d.show();
    // 1254 is the design width of 1024 plus the 230 of the dock.
    d.form->resize(1254, 768);
    QApplication::processEvents();
    const QVariantList before = d.form->document()->formRowOf(*d.form->document()->form("h"));
    const int x = d.surface()->frameOf("h")->mapTo(d.form.get(), QPoint(0, 0)).x();
    const int w = d.form->width();
    const int areaWidth = d.form->findChild<QWidget *>("DesignArea")->width();
    ASSERT_EQ(d.form->contentDock()->width(), 230);
    // The splitter's handle dragged 20 px to the right by the mouse.
    QSplitterHandle *handle = d.form->splitter()->handle(1);
    ASSERT_TRUE(handle);
    const QPoint grip = handle->mapTo(d.form.get(), handle->rect().center());
    press(d.form.get(), grip);
    moveTo(d.form.get(), grip + QPoint(10, 0));
    moveTo(d.form.get(), grip + QPoint(20, 0));
    release(d.form.get(), grip + QPoint(20, 0));
    QApplication::processEvents();
    // The window takes up the 20 pixels, so the design area keeps its width. The frame moves right
    // with the area, but only on the screen: the form's row must equal the one read before the
    // drag.
    EXPECT_EQ(d.form->width(), w + 20);
    EXPECT_EQ(d.form->contentDock()->width(), 250);
    EXPECT_EQ(d.form->findChild<QWidget *>("DesignArea")->width(), areaWidth);
    EXPECT_EQ(d.surface()->frameOf("h")->mapTo(d.form.get(), QPoint(0, 0)).x(), x + 20);
    EXPECT_EQ(d.form->document()->formRowOf(*d.form->document()->form("h")), before);
    // The next showing puts the dock back to its width.
    ASSERT_TRUE(d.form->close());
    d.form->FormShow();
    QApplication::processEvents();
    EXPECT_EQ(d.form->contentDock()->width(), 230);
}
