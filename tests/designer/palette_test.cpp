// The "Controls" window on real widgets: the palette's cells at several dock
// widths, every button placing its class on the active stage, the stage
// colours of another active form, the map and the by-fields list picking
// controls, and "&Save and publish program" judged on activation and again
// on the click.
#include "designer/areaform.h"
#include "designer/palette.h"
#include "designer_model/object_map.h"
#include "designer_model/palette_model.h"

#include "../designer_model/fake_services.h"
#include "designer_fixture.h"
#include "mouse_helper.h"
#include "repository/seams/scripted_chooser.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::design;
using namespace kvtest;

namespace {

const QString R(QChar(0x7F)), S(QChar(0x81));
// A reference to a whole view is the mark followed by its name. A field's reference, built below,
// adds the second mark and the field, so "customers" and "name" give mark, customers, mark, name.
QVariant vref(const QString &view) { return QString(R + view); }
QVariant ref(const QString &view, const QString &field) { return QString(R + view + S + field); }
// The reference name of the program's local variables, which the by-fields list shows as
// "(Local)".
const QString localView = QStringLiteral("prg") + QChar(0xA7) + "_" + QChar(0xA7) + "var";

// A designer with a scripted chooser and fake services. Forms, controls and context folders have
// to be set up before show, which builds the window from them; the host's held flag may change
// later, because it is asked again.
struct PaletteDesigner : DesignerFixture {
    ScriptedChooser chooser;
    FakeServices services;
    PaletteDesigner() { ctx.design = QSize(1400, 900); }
    void show()
    {
        // The services are handed over before FormShow, so they are there when the window fills
        // itself. Running the event loop once lets pending layout and paint events through before
        // a test reads positions or pixels.
        form = std::make_unique<Tf_areaform>(*repo.dm, ctx, host);
        form->setServices(&chooser, &services);
        form->FormShow();
        QApplication::processEvents();
    }
    Tf_oggettiform *palette() const { return form->paletteWindow(); }
    DesignSurface *surface() const { return form->surface(); }
    void showPage(const char *title)
    {
        QTabWidget *p = palette()->pageControl();
        // Pages are found by their title and not by index. If no title matches, the current page
        // stays, and the checks that follow then run against the wrong page.
        for (int i = 0; i < p->count(); ++i)
            if (p->tabText(i) == QLatin1String(title))
                p->setCurrentIndex(i);
        QApplication::processEvents();
    }
    void screenshot(const char *name) const
    {
        QDir().mkpath(KV_BUILD_DIR "/screenshots");
        palette()->grab().save(QStringLiteral(KV_BUILD_DIR "/screenshots/") + QLatin1String(name) + ".png");
    }
};

// A stage point that no control of the stage covers, scanning rows.
QPoint freePoint(DesignSurface *s, const FormDesign &f)
{
    const QSize size = s->stageOf(f.name)->size();
    for (int y = 15; y < size.height() - 15; y += 10)
        for (int x = 15; x < size.width() - 15; x += 10) {
            bool free = true;
            for (const ControlNode *c : f.stage()->children) {
                // A control without width or height counts as one pixel, and the rectangle is
                // widened by 12 on each side. A control at (15, 15) of 100 by 20 thus blocks x
                // from 3 to 126, and the first free point in that row is x = 135.
                const QRect r(s->stagePos(c), QSize(std::max(c->width, 1), std::max(c->height, 1)));
                if (r.adjusted(-12, -12, 12, 12).contains(x, y))
                    free = false;
            }
            if (free)
                return {x, y};
        }
    // The null point means that the stage is full. It cannot be mistaken for a hit, because the
    // scan starts at 15, and callers test it with isNull.
    return {};
}

QRgb pixel(QWidget *w, QPoint at) { return w->grab().toImage().pixel(at); }

} // namespace

TEST(PaletteUi, ButtonCellsFollowTheRuleAtEachDockWidth)
{
    PaletteDesigner d;
    d.repo.addForm("f");
    d.show();
    Tf_oggettiform *p = d.palette();
    // The arrow comes first and the 18 class buttons follow, the same order in which paletteLayout
    // hands out its 19 cells. The ASSERT on the size guards the indexing of the cells below.
    std::vector<QToolButton *> all{p->arrowButton()};
    all.insert(all.end(), p->classButtons().begin(), p->classButtons().end());
    ASSERT_EQ(all.size(), 19u);
    // The buttons run parallel to the paletteButtons table, index by index. A button shows no
    // text, so its tooltip is what names it.
    for (size_t i = 0; i < paletteButtons().size(); ++i) {
        EXPECT_EQ(p->classButtons()[i]->toolTip(), QLatin1String(paletteButtons()[i].hint));
        EXPECT_EQ(p->classButtons()[i]->size(), QSize(40, 40));
        EXPECT_TRUE(p->classButtons()[i]->text().isEmpty());
    }
    d.screenshot("palette_page_palette");
    QSet<int> rowLengths;
    for (const int width : {230, 330, 150}) {
        SCOPED_TRACE(width);
        d.form->Splitter1Moved(width);
        QApplication::processEvents();
        // The expected cells are computed from the publish button's left edge and the panel's
        // present width, so both must be read after the splitter has moved and the events have
        // run.
        const int left = p->publishButton()->geometry().left();
        const std::vector<QPoint> cells = paletteLayout(19, left, p->palettePanel()->width());
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(all[i]->pos(), cells[i]) << i;
        // Every button lies inside the panel.
        EXPECT_LE(all[1]->geometry().right(), p->palettePanel()->width());
        // Counts the cells that share the first cell's y, which is the length of the first row.
        // The test against 19 comes first and keeps the index inside the vector when everything
        // fits in one row.
        int perRow = 1;
        while (perRow < 19 && cells[perRow].y() == cells[0].y())
            ++perRow;
        rowLengths.insert(perRow);
    }
    EXPECT_EQ(rowLengths.size(), 3) << "each width gives its own rows";
}

TEST(PaletteUi, EachButtonPlacesItsClassOnTheActiveStage)
{
    PaletteDesigner d;
    // The stage is made large so that 18 controls find room with the margin freePoint demands. The
    // second form is there to show that nothing lands on it.
    d.repo.addForm("f", {{"larghezza", 1100}, {"altezza", 800}});
    d.repo.addForm("h", {{"larghezza", 300}, {"altezza", 200}});
    d.show();
    FormDesign &f = *d.form->document()->form("f");
    ASSERT_EQ(d.surface()->activeForm(), "f");
    const auto &buttons = d.palette()->classButtons();
    ASSERT_EQ(buttons.size(), 18u);
    for (size_t i = 0; i < buttons.size(); ++i) {
        const Kind kind = paletteButtons()[i].kind;
        SCOPED_TRACE(paletteButtons()[i].hint);
        QTest::mouseClick(buttons[i], Qt::LeftButton);
        ASSERT_EQ(d.surface()->createTool(), std::optional<Kind>(kind));
        // The free point is looked up again for each button, because the control placed before now
        // covers the old one. A click on a covered point would go to that control and not to the
        // stage.
        const QPoint at = freePoint(d.surface(), f);
        ASSERT_FALSE(at.isNull());
        const size_t before = f.stage()->children.size();
        click(d.surface()->stageOf("f"), at);
        ASSERT_EQ(f.stage()->children.size(), before + 1);
        // The last child is just a first guess. A child of the same windowed sort whose name
        // begins with the kind's type takes its place, and the last such child wins.
        ControlNode *n = f.stage()->children.back();
        for (ControlNode *c : f.stage()->children)
            if (c->windowed() == kindDef(kind).windowed && c->name.startsWith(QLatin1String(kindDef(kind).type)))
                n = c;
        EXPECT_EQ(n->kind, kind);
        EXPECT_NE(n->kind, Kind::Frame);
        EXPECT_TRUE(n->parent->isStage);
        // Back to the arrow once placed.
        EXPECT_FALSE(d.surface()->createTool());
        EXPECT_TRUE(d.palette()->arrowButton()->isChecked());
        if (kind == Kind::Image) {
            EXPECT_EQ(n->textProperty("ImageDir"), d.ctx.home + "htdocs/img/");
        }
        if (kind == Kind::Button) {
            EXPECT_EQ(n->intProperty("Shortcut"), int(Shortcut::None));
        }
    }
    // Nothing reached the other form, and no frame stands on the stage.
    EXPECT_TRUE(d.form->document()->form("h")->stage()->children.empty());
    for (const ControlNode *c : f.stage()->children)
        EXPECT_NE(c->kind, Kind::Frame) << c->name.toStdString();
    d.surface()->grab().save(KV_BUILD_DIR "/screenshots/palette_placed_controls.png");

    // The arrow disarms a chosen button.
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    QTest::mouseClick(d.palette()->arrowButton(), Qt::LeftButton);
    EXPECT_FALSE(d.surface()->createTool());
}

TEST(PaletteUi, AnotherActiveFormSwapsTheStageColours)
{
    PaletteDesigner d;
    d.repo.addForm("f");
    d.repo.addForm("h", {{"left", 500}});
    d.show();
    // Stage widgets are held while the active form changes, so the same two widgets are probed
    // before and after. No control stands on either, so the probe reads the bare stage.
    QWidget *f = d.surface()->stageOf("f"), *h = d.surface()->stageOf("h");
    const QPoint probe(30, 30);
    EXPECT_EQ(pixel(f, probe), kActiveStageColour);
    EXPECT_EQ(pixel(h, probe), 0xFFFFFFFFu);
    // The choice in the box drives the switch. Events are run afterwards so that the colours are
    // read from the settled state.
    d.palette()->activeFormBox()->setCurrentText("h");
    QApplication::processEvents();
    EXPECT_EQ(pixel(f, probe), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(h, probe), kActiveStageColour);
    EXPECT_EQ(active_form_name(), "h");
    EXPECT_TRUE(d.surface()->designMode());
    // The palette now places on h.
    QTest::mouseClick(d.palette()->classButtons()[0], Qt::LeftButton);
    // The widget h is clicked directly; the checks on both documents show that the armed class
    // went to the newly active form.
    click(h, QPoint(40, 40));
    EXPECT_EQ(d.form->document()->form("h")->stage()->children.size(), 1u);
    EXPECT_TRUE(d.form->document()->form("f")->stage()->children.empty());
}

TEST(PaletteUi, MapListsTheActiveFormAndPickingSelects)
{
    PaletteDesigner d;
    d.repo.addForm("f");
    d.repo.addForm("h", {{"left", 500}});
    // The columns are added with the name before the city, but the map is expected to list c_city
    // first, so the order comes from sorting and not from insertion.
    d.repo.addControl("f", "grid", "table", {}, {{"riferimento", vref("customers")}, {"larghezza", 300}, {"altezza", 150}});
    d.repo.addControl("f", "c_name", "edit", "grid", {{"riferimento", ref("customers", "name")}});
    d.repo.addControl("f", "c_city", "edit", "grid", {{"riferimento", ref("customers", "city")}});
    d.repo.addControl("f", "lab", "label", {}, {{"top", 200}});
    d.repo.addControl("h", "other", "label", {});
    d.show();
    d.showPage("Map");
    QTreeWidget *t = d.palette()->mapTree();
    ASSERT_EQ(t->topLevelItemCount(), 1);
    QTreeWidgetItem *root = t->topLevelItem(0);
    EXPECT_EQ(root->text(0), "f (Form)");
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem *grid = root->child(0);
    EXPECT_EQ(grid->text(0), "grid (Grid)");
    ASSERT_EQ(grid->childCount(), 2);
    EXPECT_EQ(grid->child(0)->text(0), "c_city (Edit)");
    EXPECT_EQ(grid->child(1)->text(0), "c_name (Edit)");
    EXPECT_EQ(root->child(1)->text(0), "lab (Label)");
    EXPECT_TRUE(grid->isExpanded());
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(t->visualItemRect(grid).height(), 20);
    d.screenshot("palette_page_map");

    // A click on a column's node selects it on the surface.
    const QRect r = t->visualItemRect(grid->child(1));
    // The click goes to the viewport because visualItemRect gives its coordinates in the viewport
    // and not in the tree widget.
    click(t->viewport(), r.center());
    ASSERT_EQ(d.surface()->selection().size(), 1u);
    EXPECT_EQ(d.surface()->selection().front(), d.node("c_name"));

    EXPECT_EQ(d.palette()->controlOf(grid), d.node("grid"));
    // The root stands for the form and not for a control, so it maps to null.
    EXPECT_EQ(d.palette()->controlOf(root), nullptr);

    // A control removed while the page is shown: its node picks nothing.
    QTreeWidgetItem *city = grid->child(0);
    ControlNode *gone = d.node("c_city");
    // The control leaves the surface first, while its node is still in the document, and the
    // document drops the node afterwards. The map is not rebuilt between, so the item for c_city
    // remains and must be looked up without using the removed node.
    d.surface()->removeDesignable(gone);
    d.form->document()->form("f")->removeControl(gone);
    click(t->viewport(), t->visualItemRect(city).center());
    EXPECT_EQ(d.palette()->controlOf(city), nullptr);
    EXPECT_EQ(d.surface()->selection().front(), d.node("c_name"));

    // Rebuilt on entry: a control added meanwhile shows next time.
    d.showPage("Palette");
    QTest::mouseClick(d.palette()->classButtons()[2], Qt::LeftButton);
    // The point lies clear of the grid and the label, so the button becomes a child of the stage
    // and the root goes from two children to three.
    click(d.surface()->stageOf("f"), QPoint(500, 250));
    d.showPage("Map");
    EXPECT_EQ(d.palette()->mapTree()->topLevelItem(0)->childCount(), 3);
    // The button placed sorts first; the grid keeps only its name column.
    EXPECT_TRUE(d.palette()->mapTree()->topLevelItem(0)->child(0)->text(0).endsWith(" (Button)"));
    EXPECT_EQ(d.palette()->mapTree()->topLevelItem(0)->child(1)->childCount(), 1);

    // Another active form: its own controls only.
    d.palette()->activeFormBox()->setCurrentText("h");
    QApplication::processEvents();
    // The root is fetched again, since the switch of form fills the tree anew and the item held
    // before belongs to the old contents.
    root = d.palette()->mapTree()->topLevelItem(0);
    EXPECT_EQ(root->text(0), "h (Form)");
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->text(0), "other (Label)");
}

TEST(PaletteUi, ByFieldsPutsTheGridsRowBeforeItsColumnsAndPicks)
{
    PaletteDesigner d;
    d.repo.addForm("f");
    d.repo.addControl("f", "grid", "table", {}, {{"riferimento", vref("customers")}, {"larghezza", 300}, {"altezza", 150}});
    d.repo.addControl("f", "c_name", "edit", "grid", {{"riferimento", ref("customers", "name")}});
    d.repo.addControl("f", "c_addr", "edit", "grid", {{"riferimento", ref("customers", "address")}});
    d.repo.addControl("f", "total", "edit", {}, {{"top", 200}, {"riferimento", ref(localView, "total")}});
    // A file control with a field reference, which the expected rows leave out: not every control
    // with a reference is listed.
    d.repo.addControl("f", "up", "file", {}, {{"top", 250}, {"riferimento", ref("customers", "doc")}});
    d.show();
    d.showPage("By fields");
    QTreeWidget *l = d.palette()->fieldsList();
    ASSERT_EQ(l->columnCount(), 4);
    EXPECT_EQ(l->headerItem()->text(1), "View");
    EXPECT_EQ(l->headerItem()->text(2), "Field");
    EXPECT_EQ(l->headerItem()->text(3), "Ctrl");
    QStringList rows;
    for (int i = 0; i < l->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = l->topLevelItem(i);
        EXPECT_TRUE(it->text(0).isEmpty());
        rows << it->text(1) + "|" + it->text(2) + "|" + it->text(3);
    }
    // The local view comes first, then customers. Within it the grid's own row, with "---" for the
    // field, stands before the columns, and these are sorted by field: address before name,
    // although name was added first.
    EXPECT_EQ(rows, (QStringList{"(Local)|total|total", "customers|---|grid", "customers|address|c_addr",
                                 "customers|name|c_name"}));
    d.screenshot("palette_page_by_fields");
    const QRect row = l->visualItemRect(l->topLevelItem(3));
    EXPECT_EQ(row.height(), 20);
    // Column 0 is empty, so the click is aimed five pixels into the View column. The check on the
    // viewport's rectangle makes sure that the point can be hit at all.
    const QPoint at(l->columnViewportPosition(1) + 5, row.center().y());
    ASSERT_TRUE(l->viewport()->rect().contains(at));
    click(l->viewport(), at);
    ASSERT_EQ(d.surface()->selection().size(), 1u);
    EXPECT_EQ(d.surface()->selection().front(), d.node("c_name"));
}

TEST(PaletteUi, PublishIsJudgedOnActivationAndAgainOnTheClick)
{
    PaletteDesigner d;
    d.repo.addForm("f");
    d.ctx.shared = d.home.path() + "/prgs/";
    d.ctx.priv = d.ctx.shared + "dev/";
    // The private folder lies inside the shared one, so this one call creates both.
    QDir().mkpath(d.ctx.priv);
    d.host.held = false;
    d.show();
    QPushButton *b = d.palette()->publishButton();
    EXPECT_EQ(b->text(), "&Save and publish program");
    EXPECT_FALSE(b->isEnabled()) << "a program not held";

    // Held since: the next activation enables it.
    d.host.held = true;
    QEvent activate(QEvent::WindowActivate);
    // The event is sent by hand, so the test does not depend on the window system really
    // activating the window.
    QApplication::sendEvent(d.form.get(), &activate);
    EXPECT_TRUE(b->isEnabled());

    // Un-checked after the activation: the click looks again, writes
    // nothing and turns the button off.
    d.host.held = false;
    // The log is emptied so that the holdsUnit entry found below can come from this click alone
    // and not from the activation before it.
    d.host.calls.clear();
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(d.host.calls.contains(QStringLiteral("holdsUnit %1 ").arg(int(SaveUnit::Program))));
    EXPECT_EQ(d.prompter.texts(), QStringList{"Read Only\r\nThe program is not checked"});
    EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(QDir(d.ctx.priv).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(d.repo.forms().totalRowCount(), 1);

    // The palette cannot be closed on its own.
    EXPECT_FALSE(d.palette()->close());
    EXPECT_TRUE(d.palette()->isVisible());
}

TEST(PaletteUi, PublishWritesNothingWhenTheFormsSaveFails)
{
    PaletteDesigner d;
    d.repo.addForm("f");
    d.repo.addControl("f", "lab", "label", {});
    d.ctx.shared = d.home.path() + "/prgs/";
    d.ctx.priv = d.ctx.shared + "dev/";
    QDir().mkpath(d.ctx.priv);
    d.show();
    QPushButton *b = d.palette()->publishButton();
    ASSERT_TRUE(b->isEnabled());
    FormDesign &f = *d.form->document()->form("f");
    // A class name longer than its column: the save stops, so no script.
    f.setProperty(d.node("lab"), "Vocecss", QString(300, QLatin1Char('x')));
    d.prompter.answers = {Answer::Yes};
    QTest::mouseClick(b, Qt::LeftButton);
    // The ASSERT on the count protects the two indexed reads below. The order matters as well: the
    // question comes first and the error arises from the save that the answer started.
    ASSERT_EQ(d.prompter.log.size(), 2u);
    EXPECT_EQ(d.prompter.log[0].text, "Save changes?");
    EXPECT_EQ(d.prompter.log[1].kind, "error");
    EXPECT_TRUE(QDir(d.ctx.priv).entryList(QDir::Files).isEmpty());

    // Mended, the same click saves the forms and writes both scripts (with
    // no loader given, one over the context's folders).
    f.setProperty(d.node("lab"), "Vocecss", QStringLiteral("plain"));
    // Clearing drops the two earlier messages, so the single text expected below belongs to this
    // click. The answer is scripted again for the question it brings.
    d.prompter.clear();
    d.prompter.answers = {Answer::Yes};
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(d.prompter.texts(), QStringList{"Save changes?"});
    EXPECT_EQ(QDir(d.ctx.priv).entryList(QDir::Files), (QStringList{"p.prf", "p.prg"}));
    EXPECT_FALSE(d.repo.dm->program_modified);
    // There is still one control row after the save, so the changed label took the place of its
    // stored row and did not add a second.
    EXPECT_EQ(d.repo.controls().totalRowCount(), 1);
}
