// The menu tree as plain data over t_menu: the shape a build gives (root,
// empty parents, orphans, an empty table), the write back (positions, parent
// ids after a rename, rows without nodes), the rows of new, renamed and
// deleted items, the drop rules, and that nothing changes while the menus
// are not held.
#include "workbench/menu_tree_rules.h"

#include "platform/table.h"
#include "repository/tables/dm_form.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Checks the menu functions on the table and on plain node lists, without a widget. SetUp adds no
// rows, so a test starts from an empty table or from the six rows of fixture(). The usual path is
// buildMenuTree() from rows to nodes, menuOutline() from nodes to a top-to-bottom list, and
// writeMenuTree() from that list back to the rows. shape() and rows() turn either side into one
// string, and comparing rows() before and after a call shows that a refusal changed nothing.
class MenuRows : public ::testing::Test {
protected:
    Tdm_form dm;
    Table &menu() { return *dm.t_menu; }

    void SetUp() override
    {
        dm.createTables();
        dm.attiva_disattiva_menu(true);
    }

    void add(const QString &id, const QString &parent, int pos, const QString &type)
    {
        // The label is left empty and the value is not given, as no test here reads them.
        menu().appendRecord({id, parent, pos, QString(), type});
    }

    // base > file > open, base > help > about; "lost" names a parent nobody bears.
    void fixture()
    {
        add("base", "", 0, "Menu");
        add("file", "base", 1, "Menu");
        add("open", "file", 2, "Program");
        // Its parent is empty although it is not the first row; the build hangs it under "base"
        // all the same.
        add("help", "", 3, "Menu");
        add("lost", "nowhere", 4, "Program");
        add("about", "help", 5, "Url");
    }

    // "text(parent)" per node in top-to-bottom order, two spaces per level.
    static QString shape(const std::vector<MenuBuildNode> &nodes)
    {
        QStringList out;
        for (const MenuOutlineNode &n : menuOutline(nodes)) {
            int depth = 0;
            // Finds the node by its text and climbs the parent indexes until -1, one level per
            // step: open, file, base gives depth 2 and four spaces. Texts must be unique, or the
            // depths of namesakes would add up.
            for (int i = 0; i < int(nodes.size()); ++i)
                if (nodes[std::size_t(i)].text == n.text)
                    for (int p = nodes[std::size_t(i)].parent; p >= 0; p = nodes[std::size_t(p)].parent)
                        ++depth;
            out << QString(depth * 2, QLatin1Char(' ')) + n.text;
        }
        return out.join(QLatin1Char('\n'));
    }

    // id:id_padre:posizione of every row in table order.
    QString rows()
    {
        // An empty parent leaves nothing between the colons, so "base::0" is a row without a
        // parent at position 0.
        QStringList out;
        for (int r : menu().allRowsInOrder())
            out << menu().rowValue(r, menu().col("id")).toString() + ":" +
                       menu().rowValue(r, menu().col("id_padre")).toString() + ":" +
                       menu().rowValue(r, menu().col("posizione")).toString();
        return out.join(QLatin1Char(' '));
    }
};

TEST_F(MenuRows, BuildHangsRowsUnderTheirFirstNamedParentAndOrphansAtTopLevel)
{
    fixture();
    const std::vector<MenuBuildNode> nodes = buildMenuTree(menu());
    EXPECT_EQ(shape(nodes), "base\n  file\n    open\n  help\n    about\nlost");
    ASSERT_EQ(nodes.size(), 6u);
    // The nodes keep the order of the rows, so "lost" comes before "about" here, while the outline
    // puts it last. Parent -1 marks the top level.
    EXPECT_EQ(nodes[4].text, "lost");
    EXPECT_EQ(nodes[4].parent, -1);
    EXPECT_EQ(nodes[5].type, "Url");
}

TEST_F(MenuRows, AnEmptyTableGetsTheRootBaseOfTypeMenu)
{
    const std::vector<MenuBuildNode> nodes = buildMenuTree(menu());
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].text, "base");
    EXPECT_EQ(nodes[0].type, "Menu");
    // Building is not read-only: on an empty table it also adds the row for the root.
    EXPECT_EQ(rows(), "base::0");
}

TEST_F(MenuRows, ImagesByTypeAndTheEnabledRules)
{
    struct Case { const char *type; int image; bool subItem, value, zoom; };
    // After the type come the image, then whether sub-items, a value and the zoom are allowed.
    // "Panel" has no image but may zoom; an empty type takes a value without a zoom.
    for (const Case &c : {Case{"Menu", 1, true, false, false}, Case{"Program", 2, false, true, true},
                          Case{"Url", 3, false, true, false}, Case{"Separator", 4, false, false, false},
                          Case{"Panel", -1, false, true, true}, Case{"", -1, false, true, false}}) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(menuTypeImage(c.type), c.image);
        EXPECT_EQ(menuSubItemAllowed(c.type), c.subItem);
        EXPECT_EQ(menuValueEnabled(c.type), c.value);
        EXPECT_EQ(menuZoomAllowed(c.type), c.zoom);
    }
    EXPECT_TRUE(menuTypeEditable(false));
    EXPECT_FALSE(menuTypeEditable(true));
    EXPECT_EQ(menuItemTypes(), (QStringList{"Menu", "Url", "Separator", "Program"}));
}

TEST_F(MenuRows, WriteBackNumbersTheNodesTopToBottomAndSetsTheirParents)
{
    fixture();
    // The outline runs base, file, open, help, about, lost, so positions 0 to 5 are given in that
    // order and "about" moves from 5 to 4, ahead of "lost".
    writeMenuTree(menu(), menuOutline(buildMenuTree(menu())));
    // "help" hung under the top node: its row now names it; "lost" keeps its parent.
    EXPECT_EQ(rows(), "base::0 file:base:1 open:file:2 help:base:3 about:help:4 lost:nowhere:5");
}

TEST_F(MenuRows, RenamingTheRootRewritesItsChildrensParentAtWriteBack)
{
    fixture();
    std::vector<MenuBuildNode> nodes = buildMenuTree(menu());
    // This changes only the one row; the children still name "base" afterwards.
    EXPECT_EQ(renameMenuRow(menu(), "base", "my root"), "my_root");
    // The node list knows nothing of the rename. Without this line the outline would name "base",
    // which no longer has a row.
    nodes[0].text = "my_root";
    writeMenuTree(menu(), menuOutline(nodes));
    EXPECT_EQ(rows(), "my_root::0 file:my_root:1 open:file:2 help:my_root:3 about:help:4 lost:nowhere:5");
}

TEST_F(MenuRows, RowsWithoutANodeAreAllDeletedByTheWriteBack)
{
    fixture();
    std::vector<MenuOutlineNode> outline = menuOutline(buildMenuTree(menu()));
    // Drop "open" and "about" from the tree.
    std::erase_if(outline, [](const MenuOutlineNode &n) { return n.text == "open" || n.text == "about"; });
    writeMenuTree(menu(), outline);
    // The positions close up after the deletion: "help" goes from 3 to 2 and "lost" ends at 3.
    EXPECT_EQ(rows(), "base::0 file:base:1 help:base:2 lost:nowhere:3");
}

TEST_F(MenuRows, AnOutlineNamingANodeTwiceIsRefusedBeforeAnyChange)
{
    fixture();
    std::vector<MenuOutlineNode> outline = menuOutline(buildMenuTree(menu()));
    // Entry 1 is "file"; named twice, its one row would have to take two positions.
    outline.push_back(outline[1]);
    const QString before = rows();
    EXPECT_THROW(writeMenuTree(menu(), outline), TableError);
    EXPECT_EQ(rows(), before);
}

TEST_F(MenuRows, ATreeOutOfStepWithTheTableWritesNothing)
{
    fixture();
    const QString before = rows();
    // An empty outline must not count as "every row lacks its node", or all six rows would be
    // deleted.
    writeMenuTree(menu(), {});  // never built
    std::vector<MenuOutlineNode> outline = menuOutline(buildMenuTree(menu()));
    // Keeps "base" alone and then adds a node without a row. Written back as it stands, such a
    // list would delete the five other rows, so the whole write is skipped.
    outline.erase(outline.begin() + 1, outline.end());
    outline.push_back({"other_project", "base", true});
    writeMenuTree(menu(), outline);
    EXPECT_EQ(rows(), before);
}

TEST_F(MenuRows, RenameRefusesDuplicateAndEmptyNamesLeavingTheRow)
{
    fixture();
    const QString before = rows();
    EXPECT_THROW(renameMenuRow(menu(), "open", "file"), TableError);
    // A name of blanks counts as empty; it is not turned into underscores.
    EXPECT_THROW(renameMenuRow(menu(), "open", "  "), TableError);
    EXPECT_EQ(rows(), before);
    // The failed rename must also end its edit, or the row would stay half changed for the next
    // caller.
    EXPECT_FALSE(menu().isEditing());
    // A row's own name is no duplicate of itself.
    EXPECT_EQ(renameMenuRow(menu(), "open", "open"), "open");
}

TEST_F(MenuRows, ASubItemRowTakesItsParentFromTheTreeNotTheNewRowRule)
{
    fixture();
    // Differs from the parent passed below, so "file" in the new row shows that the argument wins
    // over this field.
    dm.current_menu_parent = "help";
    // The flag chooses the type, true for "Program" and false for "Menu"; the last argument is the
    // position, stored as given.
    EXPECT_EQ(addMenuRow(menu(), "save as", "file", true, 3), "save_as");
    ASSERT_TRUE(locateMenuRow(menu(), "save_as"));
    EXPECT_EQ(menu().text("id_padre"), "file");
    EXPECT_EQ(menu().text("tipo"), "Program");
    EXPECT_EQ(menu().asInt("posizione"), 3);

    // A null parent is stored as an empty one, which makes a row without a parent.
    EXPECT_EQ(addMenuRow(menu(), "top", QString(), false, 7), "top");
    ASSERT_TRUE(locateMenuRow(menu(), "top"));
    EXPECT_EQ(menu().text("id_padre"), "");
    EXPECT_EQ(menu().text("tipo"), "Menu");

    const int count = menu().totalRowCount();
    // The question mark becomes an underscore just like the space, so two different texts collide
    // on one id.
    EXPECT_THROW(addMenuRow(menu(), "save?as", "file", true, 4), TableError);  // "save_as" again
    EXPECT_EQ(menu().totalRowCount(), count);
    EXPECT_FALSE(menu().isEditing());
}

TEST_F(MenuRows, DeleteAndReparentTouchOnlyTheRowsNamed)
{
    fixture();
    // An id without a row is passed over without an error.
    deleteMenuRows(menu(), {"open", "about", "nosuch"});
    reparentMenuRow(menu(), "lost", "file");
    // Neither call renumbers: the gap at 2 and the old positions stay until a write back.
    EXPECT_EQ(rows(), "base::0 file:base:1 help::3 lost:file:4");
}

TEST_F(MenuRows, NothingChangesWhileTheMenusAreNotHeld)
{
    fixture();
    // Switched off only after the rows are in, so there is something to protect.
    dm.attiva_disattiva_menu(false);
    const QString before = rows();
    std::vector<MenuOutlineNode> outline = menuOutline(buildMenuTree(menu()));
    // The last entry is "lost", whose row a write back would now delete. writeMenuTree() does
    // nothing and throws nothing here, unlike the three calls after it.
    outline.pop_back();
    writeMenuTree(menu(), outline);
    EXPECT_THROW(addMenuRow(menu(), "x", "base", true, 1), TableError);
    EXPECT_THROW(renameMenuRow(menu(), "open", "x"), TableError);
    EXPECT_THROW(deleteMenuRows(menu(), {"open"}), TableError);
    EXPECT_EQ(rows(), before);

    // An empty table not held gets no row.
    deleteMenuRows(menu(), {});
    // A second form is used because this one's table has to be empty; the root that a build adds
    // elsewhere must not appear in it.
    Tdm_form other;
    other.createTables();
    other.attiva_disattiva_menu(false);
    EXPECT_TRUE(buildMenuTree(*other.t_menu).empty());
    EXPECT_EQ(other.t_menu->totalRowCount(), 0);
}

TEST(MenuDropRules, AcceptOnlyWritableDragsInsideTheTreeOutsideTheOwnSubTree)
{
    // The accepted drop: all four needed conditions hold and neither of the two self-drop
    // conditions does.
    const MenuDropCase ok{true, true, true, true, false, false, "Menu"};
    struct Case { const char *what; MenuDropCase c; MenuDrop want; };
    std::vector<Case> cases = {
        {"on a menu: last child", ok, MenuDrop::LastChild},
        {"on a program: before it", ok, MenuDrop::Before},
        {"on an url: before it", ok, MenuDrop::Before},
        {"read-only table", ok, MenuDrop::Refused},
        {"from outside", ok, MenuDrop::Refused},
        {"nothing selected", ok, MenuDrop::Refused},
        {"no target", ok, MenuDrop::Refused},
        {"onto itself", ok, MenuDrop::Refused},
        {"into its own sub-tree", ok, MenuDrop::Refused},
    };
    // Each line changes one field of one case by its index, so the order of the list and of these
    // lines must stay in step. Case 0 keeps the accepted drop.
    cases[1].c.targetType = "Program";
    cases[2].c.targetType = "Url";
    cases[3].c.writable = false;
    cases[4].c.fromTree = false;
    cases[5].c.hasDragged = false;
    cases[6].c.hasTarget = false;
    cases[7].c.sameNode = true;
    cases[8].c.targetInDragged = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(menuDrop(c.c), c.want);
    }
}

} // namespace
