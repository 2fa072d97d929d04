// The "Menus" page over a real t_menu: the tree a build shows with its
// images, "&Sub Item" through the real "New child" box, in-place rename,
// drops on a "Menu" and on a "Program" item, "&Delete item", the enabled
// rules, F5 on "Value:", and that nothing changes while the menus are not
// held; the write back and the page's screenshot.
#include "workbench/menu_tree_editor.h"

#include "project_fixture.h"

#include "workbench/menu_tree_rules.h"

#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/tables/dm_form.h"

#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Runs the menu page against a table of five rows. SetUp makes the tables, switches menu editing
// on and appends the rows, and only then builds the page and its tree. The tests drive the page
// through its buttons, its tree items and its methods, then compare two sides: dump() and node()
// for the tree, row() for the table. The two can differ until scarica_treemenu() writes the tree
// back, so the tests call it before they check positions after a drop or the children's parent
// after a rename.
class MenuPage : public ::testing::Test {
protected:
    Tdm_form dm;
    ScriptedPrompter said;
    // Members are destroyed in reverse order, so the page goes before the scope, the scope before
    // the prompter it refers to, and the tables last.
    std::unique_ptr<PrompterScope> scope;
    std::unique_ptr<MenuTreeEditor> page;
    std::deque<std::optional<QString>> names;

    Table &menu() { return *dm.t_menu; }

    void SetUp() override
    {
        scope = std::make_unique<PrompterScope>(said);
        dm.createTables();
        // With false the page's edits are refused as read-only, so this must be true for the tests
        // that change something.
        dm.attiva_disattiva_menu(true);
        // Values in column order: id, parent id, position, label, type and, for two rows, the
        // value. "Strange" is a type without an image.
        for (const QVariantList &r : std::vector<QVariantList>{
                 {"base", "", 0, "Main", "Menu"},
                 {"file", "base", 1, "File", "Menu"},
                 {"open", "file", 2, "Open", "Program", "p_open"},
                 {"web", "base", 3, "Web", "Url", "http://x"},
                 {"odd", "base", 4, "Odd", "Strange"}})
            menu().appendRecord(r);
        page = std::make_unique<MenuTreeEditor>(dm);
        page->askText = [this](const QString &title, const QString &label) -> std::optional<QString> {
            EXPECT_EQ(title, "New child");
            EXPECT_EQ(label, "Name");
            // An empty queue stands for Cancel, so a test that pushes no name checks the cancelled
            // box.
            if (names.empty())
                return std::nullopt;
            // Copied out first, since pop_front() destroys the element.
            auto n = names.front();
            names.pop_front();
            return n;
        };
        page->carica_treemenu();
    }

    // Looks the item up by its text on each call, so it follows renames and moves. It gives null
    // when no node bears the text.
    QTreeWidgetItem *node(const char *text) { return page->trova_nodo(QString::fromLatin1(text)); }
    QString row(const char *id, const char *column)
    {
        return locateMenuRow(menu(), id) ? menu().text(column) : QStringLiteral("<none>");
    }
};

TEST_F(MenuPage, BuildShowsTheTreeWithImagesByTypeAndSelectsTheTop)
{
    EXPECT_EQ(page->dump(), "base\n  file\n    open\n  web\n  odd");
    EXPECT_FALSE(page->loading());
    EXPECT_EQ(node("base")->data(0, Qt::UserRole).toInt(), 1);
    EXPECT_EQ(node("open")->data(0, Qt::UserRole).toInt(), 2);
    EXPECT_EQ(node("web")->data(0, Qt::UserRole).toInt(), 3);
    // The image number sits in Qt::UserRole; a type without an image gives -1 and a null icon.
    EXPECT_EQ(node("odd")->data(0, Qt::UserRole).toInt(), -1);
    EXPECT_TRUE(node("odd")->icon(0).isNull());
    EXPECT_EQ(page->tree_menu()->currentItem(), node("base"));
    EXPECT_EQ(MenuTreeEditor::trova_sottonodo(node("base"), "web"), node("web"));
    // The search covers direct children only: "open" is a grandchild of "base", so it is not
    // found.
    EXPECT_EQ(MenuTreeEditor::trova_sottonodo(node("base"), "open"), nullptr);
    EXPECT_EQ(page->trova_nodo("nosuch"), nullptr);
    node("file")->setExpanded(false);
    // The role after the image number holds the expanded state, 1 or 0, and must follow each
    // change of the node.
    EXPECT_EQ(node("file")->data(0, Qt::UserRole + 1).toInt(), 0);
    node("file")->setExpanded(true);
    EXPECT_EQ(node("file")->data(0, Qt::UserRole + 1).toInt(), 1);
}

TEST_F(MenuPage, TheEditsFollowTheSelectedItemWithTheirEnabledRules)
{
    struct Case { const char *item; const char *label; bool type, sub, value; };
    // "base" is the top item, so its type stays locked; as a "Menu" it takes sub-items but no
    // value. The other two are the reverse.
    for (const Case &c : {Case{"base", "Main", false, true, false}, Case{"open", "Open", true, false, true},
                          Case{"web", "Web", true, false, true}}) {
        SCOPED_TRACE(c.item);
        page->tree_menu()->setCurrentItem(node(c.item));
        EXPECT_EQ(page->db_label()->text(), c.label);
        EXPECT_EQ(page->db_tipo()->isEnabled(), c.type);
        EXPECT_EQ(page->bt_subitem()->isEnabled(), c.sub);
        EXPECT_EQ(page->db_valore()->isEnabled(), c.value);
    }
    // Changing the type changes the image and the sub-item button.
    page->tree_menu()->setCurrentItem(node("web"));
    page->db_tipo()->setCurrentIndex(0);
    // Qt sends activated() only for a choice by the user, not for setCurrentIndex(), so the test
    // emits it. Index 0 is "Menu".
    Q_EMIT page->db_tipo()->activated(0);
    EXPECT_EQ(row("web", "tipo"), "Menu");
    EXPECT_EQ(node("web")->data(0, Qt::UserRole).toInt(), 1);
    EXPECT_TRUE(page->bt_subitem()->isEnabled());
}

TEST_F(MenuPage, SubItemAddsANormalisedProgramUnderTheSelectedNode)
{
    // Names a different parent than the selected node, to show that the new row takes its parent
    // from the tree selection.
    dm.current_menu_parent = "web";
    page->tree_menu()->setCurrentItem(node("file"));
    names.push_back(QStringLiteral("save as"));
    page->bt_subitem()->click();
    EXPECT_EQ(page->dump(), "base\n  file\n    open\n    save_as\n  web\n  odd");
    EXPECT_EQ(page->tree_menu()->currentItem(), node("save_as"));
    EXPECT_EQ(row("save_as", "id_padre"), "file");
    EXPECT_EQ(row("save_as", "tipo"), "Program");
    // Nodes count from 0, top to bottom: base 0, file 1, open 2, so the new one gets 3.
    EXPECT_EQ(row("save_as", "posizione"), "3");
    EXPECT_EQ(node("save_as")->data(0, Qt::UserRole).toInt(), 2);

    // A name another item bears: refused by the table, no node stays.
    page->tree_menu()->setCurrentItem(node("file"));
    names.push_back(QStringLiteral("open"));
    page->subItem();
    EXPECT_EQ(page->dump(), "base\n  file\n    open\n    save_as\n  web\n  odd");
    EXPECT_FALSE(said.log.empty());
    // Cancel adds nothing.
    page->subItem();
    // Five rows from SetUp plus "save_as"; neither the duplicate nor the cancelled box left a row.
    EXPECT_EQ(menu().totalRowCount(), 6);
}

TEST_F(MenuPage, SubItemAsksThroughTheRealInputBox)
{
    // Replaces the queue with the real box. The ok flag keeps Cancel apart from an accepted empty
    // text.
    page->askText = [this](const QString &title, const QString &label) -> std::optional<QString> {
        bool ok = false;
        const QString t = QInputDialog::getText(page.get(), title, label, QLineEdit::Normal, QString(), &ok);
        return ok ? std::optional<QString>(t) : std::nullopt;
    };
    page->tree_menu()->setCurrentItem(node("base"));
    // Must exist before subItem() is called, because getText() does not return until the box is
    // closed.
    kvtest::ModalAnswerer answer([](QWidget *box) {
        EXPECT_EQ(box->windowTitle(), "New child");
        auto *dlg = qobject_cast<QInputDialog *>(box);
        // A failed ASSERT returns from this lambda only, so the box would not be accepted here.
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->labelText(), "Name");
        dlg->setTextValue(QStringLiteral("tools"));
        dlg->accept();
    });
    page->subItem();
    EXPECT_EQ(answer.answered, 1);
    EXPECT_NE(node("tools"), nullptr);
}

TEST_F(MenuPage, RenameInPlaceStoresTheNormalisedIdOrPutsTheTextBack)
{
    // Setting the text sets off the same item change as in-place typing: the row is renamed, then
    // the node shows the stored id, with the space turned into an underscore.
    node("base")->setText(0, QStringLiteral("my root"));
    EXPECT_EQ(node("my_root")->text(0), "my_root");
    EXPECT_EQ(row("my_root", "label"), "Main");
    // Children name their parent by id, so their rows are checked once the write back has put
    // "my_root" there.
    page->scarica_treemenu();
    EXPECT_EQ(row("file", "id_padre"), "my_root");
    EXPECT_EQ(row("web", "id_padre"), "my_root");

    // Emptied so that the count below covers this one refusal only.
    said.clear();
    // "web" is taken: the row keeps its id and value, and the node gets its old text back.
    node("open")->setText(0, QStringLiteral("web"));
    EXPECT_NE(node("open"), nullptr);
    EXPECT_EQ(row("open", "valore"), "p_open");
    EXPECT_EQ(said.log.size(), 1u);
}

TEST_F(MenuPage, DropsOnAMenuAppendAndOnAProgramInsertBefore)
{
    // On a "Menu": the last child of it.
    EXPECT_TRUE(page->dropItem(node("odd"), node("file")));
    EXPECT_EQ(page->dump(), "base\n  file\n    open\n    odd\n  web");
    EXPECT_EQ(row("odd", "id_padre"), "file");
    // On a "Program": before it, under its parent.
    EXPECT_TRUE(page->dropItem(node("web"), node("open")));
    EXPECT_EQ(page->dump(), "base\n  file\n    web\n    open\n    odd");
    EXPECT_EQ(row("web", "id_padre"), "file");
    // Into its own sub-tree, onto itself: refused.
    EXPECT_FALSE(page->dropItem(node("file"), node("open")));
    EXPECT_FALSE(page->dropItem(node("base"), node("file")));
    EXPECT_FALSE(page->dropItem(node("file"), node("file")));
    EXPECT_EQ(page->dump(), "base\n  file\n    web\n    open\n    odd");

    page->scarica_treemenu();
    // The new order is base 0, file 1, web 2, open 3, odd 4. A move adds and removes no row.
    EXPECT_EQ(row("web", "posizione"), "2");
    EXPECT_EQ(row("odd", "posizione"), "4");
    EXPECT_EQ(menu().totalRowCount(), 5);
}

TEST_F(MenuPage, DeleteRemovesTheSubTreeAndItsRows)
{
    page->tree_menu()->setCurrentItem(node("file"));
    page->bt_delete()->click();
    EXPECT_EQ(page->dump(), "base\n  web\n  odd");
    // "open" was never selected; its row goes because it hung under "file".
    EXPECT_EQ(row("open", "id"), "<none>");
    EXPECT_EQ(row("file", "id"), "<none>");
    EXPECT_EQ(page->tree_menu()->currentItem(), node("base"));
}

TEST_F(MenuPage, ValueZoomWritesTheChosenProgramForProgramItemsOnly)
{
    std::vector<std::pair<QString, int>> asked;
    page->chooseProgram = [&](const QString &v, int e) -> std::optional<QString> {
        asked.push_back({v, e});
        return QStringLiteral("p_new");
    };
    page->tree_menu()->setCurrentItem(node("web"));
    page->zoomValue(page->db_valore());
    // A "Url" item has its value edit enabled, yet the zoom asks for no program.
    EXPECT_TRUE(asked.empty());

    locateMenuRow(menu(), "open");
    menu().edit();
    // The number at the end of the reference, 12, must reach the chooser as its second argument.
    menu().setValue("valore", "x[q7exp_12]");
    menu().post();
    page->tree_menu()->setCurrentItem(node("open"));
    page->zoomValue(page->db_valore());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second, 12);
    EXPECT_EQ(row("open", "valore"), "p_new");
}

TEST_F(MenuPage, NoEditChangesTreeOrTableWhileTheMenusAreNotHeld)
{
    dm.attiva_disattiva_menu(false);
    const QString tree = page->dump();
    // With a name waiting, the missing sub-item can't be put down to a cancelled box.
    names.push_back(QStringLiteral("x"));
    page->tree_menu()->setCurrentItem(node("base"));
    page->subItem();
    page->tree_menu()->setCurrentItem(node("file"));
    page->deleteItem();
    node("open")->setText(0, QStringLiteral("renamed"));
    EXPECT_FALSE(page->dropItem(node("odd"), node("file")));
    EXPECT_EQ(page->dump(), tree);
    EXPECT_EQ(menu().totalRowCount(), 5);
    EXPECT_EQ(row("open", "id"), "open");
    // The refused drop adds no message; it only returns false.
    EXPECT_EQ(said.log.size(), 3u);  // sub item, delete and rename each refused with the table's text
    for (const auto &e : said.log)
        EXPECT_TRUE(e.text.contains("read-only")) << e.text.toStdString();
}

TEST_F(MenuPage, Screenshot)
{
    page->resize(640, 360);
    page->show();
    const QString dir = QStringLiteral(KV_BUILD_DIR "/screenshots");
    // Saving does not create directories, so the path must exist first; mkpath() also succeeds
    // when it already does.
    QDir().mkpath(dir);
    EXPECT_TRUE(page->grab().save(dir + "/menus_page.png"));
}

} // namespace
