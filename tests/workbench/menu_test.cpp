// The main menu as the developer sees it: items, captions, keys and enabled
// states, written out by hand, compared with what walking the menu bar finds.
#include "workbench/login_box.h"
#include "workbench/main_menu.h"
#include "workbench/main_window.h"

#include "workbench_fixture.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

using namespace kv;
using kvtest::writeFile;

namespace {

// One row per menu item, in menu order, as check() compares row by row. The three enabled columns
// belong to phases 0, 1 and 2 of check().
struct Expected {
    const char *menu;
    const char *caption;
    // Written in Qt's portable form, so that the comparison does not depend on the platform or
    // language; empty for an item without a key.
    const char *key;
    bool visible;
    bool enabledNoProject;     // after Start, "Recent projects" page
    bool enabledProject;       // a project open, no program loaded, no object shown
    bool enabledHeld;          // a program loaded, its object held by the developer
};

// By hand, item by item.
const Expected kMenu[] = {
    {"&File", "New project", "", true, true, false, false},
    {"&File", "&Open project", "", true, true, false, false},
    {"&File", "&Close project", "", true, false, true, true},
    {"&File", "&Recent projects", "", true, true, false, false},
    {"&File", "E&xit", "", true, true, true, true},
    {"&Edit", "Create record", "F4", true, false, true, true},
    {"&Edit", "Delete record", "F3", true, false, true, true},
    {"&Edit", "Cancel", "F6", true, false, true, true},
    {"&Edit", "Preferences...", "Ctrl+P", true, true, true, true},
    {"&Edit", "Editing object", "", true, true, true, true},
    {"&Tools", "Check program", "F8", true, false, false, true},
    {"&Tools", "Cross reference", "F10", true, true, true, true},
    // Not visible, and so never enabled.
    {"&Tools", "Get tables definition", "", false, false, false, false},
    {"&CVS", "Check &out", "F11", true, false, false, false},
    {"&CVS", "&Save", "Ctrl+S", true, false, false, true},
    {"&CVS", "Check &in", "F12", true, false, false, true},
    {"&CVS", "Uncheck", "", true, false, false, true},
    {"&CVS", "Checked objects", "", true, false, true, true},
    {"&Help", "&About...", "", true, true, true, true},
};

// Holds copies of the texts and states at the moment of the walk, so a later change of the menu
// does not alter a result already taken.
struct Walked {
    QString menu, caption, key;
    bool visible, enabled;
};

// Goes one level deep: an item that opens a submenu would count as one row. Separators are left
// out, because kMenu has no rows for them and the positions would shift. Hidden items stay in,
// since actions() returns them too.
std::vector<Walked> walk(QMenuBar *bar)
{
    std::vector<Walked> out;
    for (QAction *top : bar->actions()) {
        QMenu *m = top->menu();
        if (!m)
            continue;
        for (QAction *a : m->actions()) {
            if (a->isSeparator())
                continue;
            out.push_back({top->text(), a->text(), a->shortcut().toString(QKeySequence::PortableText),
                           a->isVisible(), a->isEnabled()});
        }
    }
    return out;
}

class MenuTest : public kvtest::WorkbenchFixture {
protected:
    void check(int phase)
    {
        const std::vector<Walked> got = walk(wb->f_work().menuBar());
        // An ASSERT, because the loop indexes kMenu with the positions found; with more items than
        // rows it would read past the end.
        ASSERT_EQ(got.size(), std::size(kMenu));
        for (size_t i = 0; i < got.size(); ++i) {
            const Expected &e = kMenu[i];
            const bool enabled = phase == 0 ? e.enabledNoProject : phase == 1 ? e.enabledProject : e.enabledHeld;
            EXPECT_EQ(got[i].menu, QString::fromLatin1(e.menu)) << i;
            EXPECT_EQ(got[i].caption, QString::fromLatin1(e.caption)) << i;
            EXPECT_EQ(got[i].key, QString::fromLatin1(e.key)) << e.caption;
            EXPECT_EQ(got[i].visible, e.visible) << e.caption;
            EXPECT_EQ(got[i].enabled, enabled) << e.caption << " in phase " << phase;
        }
    }
};

// Takes one frame through the three phases in order. The frame's setters are called directly, so
// no real project or program is needed; the states build on each other, and phase 2 relies on the
// project still being open from phase 1.
TEST_F(MenuTest, ItemsCaptionsKeysAndStatesThroughALogin)
{
    writeCompletionLists();
    writeFile(exeDir + QStringLiteral("kvstudio.ini"), "[Q7_ENV]\r\n");
    Workbench &w = make();
    w.f_login().prepare();
    w.f_login().start();
    ASSERT_TRUE(w.f_login().started);
    // Exactly five menus.
    QStringList tops;
    for (QAction *a : w.f_work().menuBar()->actions())
        tops << a->text();
    // The order counts too, and a menu without items would show up here, while walk() would not
    // report it.
    EXPECT_EQ(tops, QStringList({"&File", "&Edit", "&Tools", "&CVS", "&Help"}));
    check(0);

    // What the project open does to the frame.
    Tf_work &f = w.f_work();
    f.setProjectOpen(true);
    f.setRecordCommandsEnabled(true);
    check(1);

    // A program loaded, its object checked out by this developer.
    f.setProgramLoaded(true);
    // In this phase Check out stays off while Save, Check in and Uncheck come on, because an
    // object already held cannot be taken again.
    f.setCheckoutCommands(true, true, true);
    check(2);
}

// A single hint feeds two places: the short part is the tool tip and the long part the status bar
// text.
TEST_F(MenuTest, ExitHintHasItsShortAndLongParts)
{
    Workbench &w = make();
    QAction *exit = w.f_work().menuAction(Command::esci);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->toolTip(), QStringLiteral("Exit"));
    EXPECT_EQ(exit->statusTip(), QStringLiteral("Quits the application"));
}

// Tests the rule by itself: menuEnabledStates() takes a plain FrameState, so no window or fixture
// is involved.
TEST(MenuRules, CheckoutStates)
{
    // Three inputs, then the four expected states. Holding an object oneself is checkedOut
    // together with editable; checkedOut alone means that somebody else has it, and then all four
    // commands are off.
    struct Case { bool object, editable, checkedOut; bool out, save, in, un; };
    const Case cases[] = {
        {false, false, false, false, false, false, false},   // nothing shown
        {true, false, false, true, false, false, false},     // free object
        {true, false, true, false, false, false, false},     // held by another developer
        {true, true, true, false, true, true, true},         // held by me
    };
    for (const Case &c : cases) {
        FrameState s;
        s.projectOpen = true;
        s.objectShown = c.object;
        s.editable = c.editable;
        s.checkedOut = c.checkedOut;
        const auto e = menuEnabledStates(s);
        EXPECT_EQ(e.value(Command::check_out), c.out);
        EXPECT_EQ(e.value(Command::salva), c.save);
        EXPECT_EQ(e.value(Command::check_in), c.in);
        EXPECT_EQ(e.value(Command::un_check), c.un);
    }
}

// Checked objects follows projectWasOpened, which stays set when projectOpen goes back to false.
// The commands for opening or creating a project follow projectOpen and come back, while closing
// goes off.
TEST(MenuRules, CheckedObjectsStaysOnAfterTheProjectCloses)
{
    FrameState s;
    EXPECT_FALSE(menuEnabledStates(s).value(Command::checked_objects));
    s.projectOpen = true;
    s.projectWasOpened = true;
    EXPECT_TRUE(menuEnabledStates(s).value(Command::checked_objects));
    s.projectOpen = false;
    const auto e = menuEnabledStates(s);
    EXPECT_TRUE(e.value(Command::checked_objects));
    EXPECT_FALSE(e.value(Command::chiusuraprogetto));
    EXPECT_TRUE(e.value(Command::apri_progetto));
    EXPECT_TRUE(e.value(Command::nuovoprogetto));
    EXPECT_TRUE(e.value(Command::recent_projects));
}

} // namespace
