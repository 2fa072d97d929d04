// Completing a control dropped from the palette: default sizes, the page of
// a paged container, data binding through the Selector, a grid's view, the
// image's picture, a button on an image, and the navigator wizard's
// expression and actions.
#include "designer_model/new_control.h"

#include "fake_services.h"
#include "model_support.h"
#include "platform/prompter.h"
#include "repository/seams/scripted_chooser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::design;
using namespace kvtest;

namespace {

struct Fixture {
    ModelRepo m;
    DesignDocument doc;
    FormDesign *f = nullptr;
    ScriptedChooser chooser;
    FakeServices services;
    NewControlContext ctx;
    std::vector<QString> removed, added;

    Fixture()
    {
        m.dm->attiva_disattiva_prg(true);
        m.addForm("f");
        // The form's row must exist by now, or the lookup on the next line would have no form f to
        // find.
        doc.load(*m.dm, {1254, 768, 230});
        f = doc.form("f");
        ctx.dm = m.dm.get();
        ctx.program = "p";
        ctx.programHeld = true;
        ctx.homeDir = "/home/proj/";
        ctx.chooser = &chooser;
        ctx.services = &services;
        ctx.document = &doc;
        // The callbacks log names rather than node pointers, so the log can still be compared
        // after a removed node is gone.
        ctx.removing = [this](ControlNode *n) { removed.push_back(n->name); };
        ctx.added = [this](ControlNode *n) { added.push_back(n->name); };
    }
    // Adds the control as the palette would, then completes it. Use the returned node, not the one
    // added: a button dropped on an image comes back as a different node. A null container means
    // the stage, and a size of 0 leaves the choice to the defaults.
    ControlNode *drop(Kind k, ControlNode *in, const QString &name, int l = 10, int t = 10, int w = 0,
                      int h = 0)
    {
        ControlNode *n = f->addControl(k, in ? in : f->stage(), name, l, t, w, h);
        return nuovo_controllo(ctx, *f, n);
    }
    // Counts the rows of program p with number 9999 that return "false". A 9999 with another
    // return value is not counted, which the last test relies on.
    int expressions9999() const
    {
        const Table &t = *m.dm->t_espressioni;
        int n = 0;
        for (int r : t.allRowsInOrder())
            if (t.rowValue(r, t.col("idexp")).toInt() == 9999 &&
                t.rowValue(r, t.col("return")).toString() == "false" &&
                t.rowValue(r, t.col("prg")).toString() == "p")
                ++n;
        return n;
    }
};

// An accepted answer that names all six actions. The include flags keep their defaults; a test
// switches one off to see its button hidden.
NavigatorWizardAnswer allIncluded()
{
    NavigatorWizardAnswer a;
    a.ok = true;
    a.view = "v";
    a.insertAction = "v_insert";
    a.postAction = "v_post";
    a.deleteAction = "v_delete";
    a.undoAction = "v_undo";
    a.detailAction = "v_detail";
    a.selectAction = "v_select";
    return a;
}

} // namespace

TEST(NewControl, DefaultSizesByKind)
{
    Fixture x;
    // The label row shows that width and height are judged apart: its drawn 5 stays and only the
    // height of 0 becomes 20. The second grid row keeps 7, just above the limit of 6.
    struct Case {
        Kind kind;
        int w, h;            // as drawn
        int wantW, wantH;
    } cases[] = {
        {Kind::Table, 5, 5, 500, 200},     // a grid at most 6 takes its size
        {Kind::Table, 7, 300, 7, 300},
        {Kind::Label, 5, 0, 5, 20},        // others only when 0
        {Kind::Edit, 0, 0, 100, 20},
        {Kind::TextArea, 0, 0, 400, 40},
        {Kind::Multipage, 0, 0, 300, 200},
        {Kind::Tree, 0, 0, 100, 200},
        {Kind::Progress, 0, 0, 150, 20},
        {Kind::Frame, 0, 0, 0, 0},         // no default
    };
    // The counter gives each control its own name, since all of them go into the same form.
    int i = 0;
    for (const Case &c : cases) {
        ControlNode *n = x.drop(c.kind, nullptr, QString("c%1").arg(i++), 10, 10, c.w, c.h);
        EXPECT_EQ(n->width, c.wantW) << n->type.toStdString();
        EXPECT_EQ(n->height, c.wantH) << n->type.toStdString();
    }
}

TEST(NewControl, DataControlInAGridAsksTheSelectorForTheGridsView)
{
    Fixture x;
    // One view answer is queued, and the first grid uses it up. The grid g2 at the end finds the
    // queue empty, which counts as a cancelled dialog.
    x.services.views.push_back({true, "orders"});
    ControlNode *grid = x.drop(Kind::Table, nullptr, "g");
    EXPECT_EQ(grid->textProperty("View"), "orders");
    EXPECT_EQ(x.services.lastView.views_only, true);

    // Cancelled: bound to the grid's view, no field (painted red).
    ControlNode *e = x.drop(Kind::Edit, grid, "e1");
    // ASSERT, because the next line reads calls[0]. That call passes the grid's view as its last
    // argument, so the selector is asked within "orders".
    ASSERT_EQ(x.chooser.calls.size(), 1);
    EXPECT_EQ(x.chooser.calls[0], "call_scelta_campoprg(,0,0,1,1,orders)");
    EXPECT_EQ(e->textProperty("View"), "orders");
    EXPECT_TRUE(e->textProperty("Field").isEmpty());
    EXPECT_EQ(e->textProperty("Parentname"), "g");

    // Chosen: the item's view and field.
    FieldChoice c = ScriptedChooser::field("qty(lines)");
    // The binding is taken from these two item fields, and the chosen view "lines" replaces the
    // grid's own "orders".
    c.itemField = "qty";
    c.itemView = "lines";
    x.chooser.fields.push_back(c);
    ControlNode *l = x.drop(Kind::ListBox, grid, "l1");
    EXPECT_EQ(l->textProperty("View"), "lines");
    EXPECT_EQ(l->textProperty("Field"), "qty");
    EXPECT_EQ(l->intProperty("Rows"), 1);
    EXPECT_FALSE(l->props.contains(kShownItems));
    // Unbound, a list box shows its sample items, which are never saved.
    ControlNode *l2 = x.drop(Kind::ListBox, grid, "l2");
    EXPECT_TRUE(l2->textProperty("Field").isEmpty());
    EXPECT_EQ(l2->props.value(kShownItems).toStringList(), (QStringList{"row1", "row2"}));
    // Every cell of every row is searched rather than one column, so sample items leaking into any
    // column would fail.
    for (const QVariantList &row : x.doc.controlRows(*x.f))
        for (const QVariant &v : row)
            EXPECT_FALSE(v.toString().contains("row1"));

    // A grid whose view is cancelled stays without one.
    EXPECT_TRUE(x.drop(Kind::Table, nullptr, "g2")->textProperty("View").isEmpty());
}

TEST(NewControl, FlowboxPanelsAndPlacementOnTheCurrentPage)
{
    Fixture x;
    // Added without drop, because the tabs must be set before nuovo_controllo runs: it makes one
    // frame for each tab.
    ControlNode *fb = x.f->addControl(Kind::Flowbox, x.f->stage(), "fb", 0, 0, 300, 230);
    x.f->setProperty(fb, "Tabs", QStringList{"Panel1", "Panel2"});
    nuovo_controllo(x.ctx, *x.f, fb);
    ASSERT_EQ(fb->children.size(), 2u);
    for (int p = 0; p < 2; ++p) {
        const ControlNode *fr = fb->children[p];
        // The frame's name counts pages from 0 and does not use the tab's text, so "Panel1" gets
        // fb_Panel0. Parentinfo holds the same page number.
        EXPECT_EQ(fr->name, QString("fb_Panel%1").arg(p));
        EXPECT_EQ(fr->kind, Kind::Frame);
        EXPECT_EQ(fr->textProperty("Parentinfo"), QString::number(p));
        EXPECT_EQ((std::vector<int>{fr->left, fr->top, fr->width, fr->height}),
                  (std::vector<int>{2, 22, 200, 100}));
    }
    // The made frames are reported in page order; the flowbox itself is not.
    EXPECT_EQ(x.added, (std::vector<QString>{"fb_Panel0", "fb_Panel1"}));

    // An edit dropped 300 down while page 1 shows lands in page 1's frame.
    x.f->setProperty(fb, "TabIndex", 1);
    ControlNode *e = x.drop(Kind::Edit, fb, "e", 30, 300);
    // The flowbox was given as the container, but the control is moved into the current page's
    // frame. Its top of 300 lies beyond that frame, so it is pulled up to 80: frame height 100
    // less the edit's default height 20.
    EXPECT_EQ(e->parent, fb->children[1]);
    EXPECT_EQ(e->top, 100 - 20);
    EXPECT_EQ(e->textProperty("Parentname"), "fb_Panel1");
    EXPECT_TRUE(e->shownOnPage());

    // Panel sizes: a low flowbox gives lower frames, never negative ones.
    struct Case {
        // The results fit a height of h - 30, at most 100, and a width of w - 10, at most 200,
        // neither below 0. So 90 gives 60, 150 gives 140, and 10 by 3 gives 0 by 0. Note the order
        // here, height first, while addControl takes the width first.
        int h, w, wantH, wantW;
    } cases[] = {{90, 300, 60, 200}, {10, 3, 0, 0}, {2000, 150, 100, 140}};
    int i = 0;
    for (const Case &c : cases) {
        ControlNode *b = x.f->addControl(Kind::Flowbox, x.f->stage(), QString("b%1").arg(i++), 0, 0,
                                         c.w, c.h);
        x.f->setProperty(b, "Tabs", QStringList{"Panel1"});
        // Called directly to get the list of frames it made. A second call returns none, so
        // running it again on a finished flowbox adds no duplicates.
        const auto made = flowbox_panels(*x.f, b, &x.doc);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->height, c.wantH);
        EXPECT_EQ(made[0]->width, c.wantW);
        EXPECT_TRUE(flowbox_panels(*x.f, b, &x.doc).empty());   // a page's frame is made once
    }
}

TEST(NewControl, ButtonOnAnImageBecomesAMapArea)
{
    Fixture x;
    // Added without the completion step, which would ask for a picture.
    ControlNode *img = x.f->addControl(Kind::Image, x.f->stage(), "img", 0, 0, 200, 200);
    ControlNode *m = x.drop(Kind::Button, img, "Button1", 30, 40);
    EXPECT_EQ(m->kind, Kind::Map);
    EXPECT_EQ(m->name, "Button1");
    EXPECT_EQ(m->parent, img);
    EXPECT_EQ(m->textProperty("Parentname"), "img");
    // The drop position is kept, and the missing size becomes 90 by 30.
    EXPECT_EQ((std::vector<int>{m->left, m->top, m->width, m->height}),
              (std::vector<int>{30, 40, 90, 30}));
    // The map area takes over the button's name, so the button has to be reported as removed and
    // leave the form. Afterwards the name finds the new node, and the image has one child, not
    // two.
    EXPECT_EQ(x.removed, std::vector<QString>{"Button1"});
    EXPECT_EQ(x.f->find("button1"), m);
    EXPECT_EQ(img->children.size(), 1u);
}

TEST(NewControl, ImagePictureOnlyFromTheImageFolder)
{
    Fixture x;
    QTemporaryDir home;
    // The home folder ends in a slash, since the picture folder is formed by appending to it.
    x.ctx.homeDir = home.path() + "/";
    const QString dir = home.path() + "/htdocs/img/";
    x.services.pictures = {dir + "logo.png", dir + "sub/deep.png", home.path() + "/other/x.png",
                           dir + "../escape.png"};
    ScriptedPrompter p;
    // The prompter is set globally and p is a local object, so it is taken back before the test
    // ends; otherwise a dangling pointer would stay behind for later tests.
    setPrompter(&p);
    // The stored name is relative to the image folder and keeps a subfolder. The last path begins
    // with the folder's text but climbs out through "..", so comparing the beginning alone would
    // wrongly accept it.
    const char *want[] = {"logo.png", "sub/deep.png", "", ""};
    for (int i = 0; i < 4; ++i) {
        ControlNode *n = x.drop(Kind::Image, nullptr, QString("i%1").arg(i));
        EXPECT_EQ(n->textProperty("ImageFile"), QString(want[i])) << i;
        // The folder is stored even when the picture was refused.
        EXPECT_EQ(n->textProperty("ImageDir"), dir);
    }
    setPrompter(nullptr);
    EXPECT_EQ(x.services.lastPictureFolder, dir);
    EXPECT_EQ(p.log.size(), 2u);   // the two outside the folder are refused with a message
}

TEST(NewControl, NavigatorWizardExpressionAndActions)
{
    Fixture x;
    // An existing insert action is only stored; every other is created.
    x.m.dm->t_azioni->appendRows({rowOf(*x.m.dm->t_azioni, {{"prg", "p"}, {"azione", "v_insert"}})});
    x.services.wizards.push_back(allIncluded());
    ControlNode *n1 = x.drop(Kind::Navigator, nullptr, "n1");
    // Nothing was left out in the wizard, so no hiding expression is needed.
    EXPECT_EQ(x.expressions9999(), 0);
    EXPECT_EQ(n1->textProperty("InsertAction"), "v_insert");
    EXPECT_EQ(n1->textProperty("View"), "v");
    // v_insert is missing from the calls because its row already exists. Post, delete and undo are
    // created as default view actions, detail and select as plain new ones.
    EXPECT_EQ(x.services.calls,
              (QStringList{"navigatorWizard(,1)", "crea_azioni_default_view(v,v_post,0100,1)",
                           "crea_azioni_default_view(v,v_delete,0010,1)",
                           "crea_azioni_default_view(v,v_undo,0001,1)", "nuova_azione_prg(v_detail,1)",
                           "nuova_azione_prg(v_select,1)"}));

    // Detail unchecked in two navigators: one expression 9999, DetailVisible 9999.
    NavigatorWizardAnswer a = allIncluded();
    a.detail = false;
    x.m.dm->t_azioni->appendRows({rowOf(*x.m.dm->t_azioni, {{"prg", "p"}, {"azione", "v_post"}})});
    for (const char *name : {"n2", "n3"}) {
        x.services.wizards.push_back(a);
        ControlNode *n = x.drop(Kind::Navigator, nullptr, name);
        // The number refers to the expression that returns "false", which hides the button. The
        // action is left empty although the answer named v_detail.
        EXPECT_EQ(n->intProperty("DetailVisible"), 9999);
        EXPECT_TRUE(n->textProperty("DetailAction").isEmpty());
    }
    // Both navigators share the expression: the second finds the one made for the first.
    EXPECT_EQ(x.expressions9999(), 1);
    EXPECT_TRUE(x.m.dm->program_modified);

    // Inside a grid the wizard shows the grid's view, disabled; the
    // navigation block left out is hidden by 9999 too.
    ControlNode *g = x.f->addControl(Kind::Table, x.f->stage(), "g", 0, 0, 400, 200);
    x.f->setProperty(g, "View", "orders");
    a = allIncluded();
    a.view = "orders";
    a.navigation = false;
    x.services.wizards.push_back(a);
    ControlNode *n4 = x.drop(Kind::Navigator, g, "n4");
    // The fake keeps the last request, so this shows what the wizard was opened with, not what it
    // answered.
    EXPECT_EQ(x.services.lastWizard.view, "orders");
    EXPECT_FALSE(x.services.lastWizard.viewEnabled);
    EXPECT_EQ(n4->intProperty("NavigationBlockVisible"), 9999);

    // A cancelled wizard changes nothing more.
    ControlNode *n5 = x.drop(Kind::Navigator, nullptr, "n5");
    // No answer was queued for this drop, so the wizard counts as cancelled.
    EXPECT_TRUE(n5->textProperty("InsertAction").isEmpty());
}

TEST(NewControl, NavigatorWritesNothingIntoAProgramNotHeldAndReportsABad9999)
{
    Fixture x;
    x.ctx.programHeld = false;
    NavigatorWizardAnswer a = allIncluded();
    a.select = false;
    x.services.wizards.push_back(a);
    ControlNode *n = x.drop(Kind::Navigator, nullptr, "n1");
    // The property is set on the control even though the program may not be written to. Only the
    // expression row and the new actions are withheld, so the wizard is the single call logged.
    EXPECT_EQ(n->intProperty("SelectVisible"), 9999);
    EXPECT_EQ(x.expressions9999(), 0);
    EXPECT_EQ(x.services.calls, QStringList{"navigatorWizard(,1)"});

    // An existing 9999 that does not return "false" is kept and reported.
    x.ctx.programHeld = true;
    x.m.dm->t_espressioni->appendRows(
        {rowOf(*x.m.dm->t_espressioni, {{"prg", "p"}, {"idexp", 9999}, {"return", "true"}})});
    ScriptedPrompter p;
    setPrompter(&p);
    x.services.wizards.push_back(a);
    x.drop(Kind::Navigator, nullptr, "n2");
    setPrompter(nullptr);
    // ASSERT protects the read of p.log[0] on the next line.
    ASSERT_EQ(p.log.size(), 1u);
    EXPECT_TRUE(p.log[0].text.contains("9999"));
    // Still 0, because the existing row keeps its "true" and no second 9999 returning "false" was
    // added beside it.
    EXPECT_EQ(x.expressions9999(), 0);
}
