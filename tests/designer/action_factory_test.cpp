/*
 * Checks that defaultViewActions turns a view name and four flags into a list of actions in a
 * fixed order, each with a name and a reference built from the view name.
 */
#include "designer/action_factory.h"

#include <gtest/gtest.h>

using namespace kv;

TEST(DefaultViewActions, FlagsGiveNamesAndReferencesInOrder)
{
    // The character has no printable form, so it is built from its code.
    const QString del = QChar(0x7F);
    auto all = defaultViewActions(QStringLiteral("orders"), true, true, true, true);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].action, QStringLiteral("orders_insert"));
    EXPECT_EQ(all[0].q7ref, del + QStringLiteral("orders::Prepare insert"));
    EXPECT_EQ(all[1].action, QStringLiteral("orders_post"));
    EXPECT_EQ(all[1].q7ref, del + QStringLiteral("orders::Post row"));
    EXPECT_EQ(all[2].action, QStringLiteral("orders_delete"));
    EXPECT_EQ(all[2].q7ref, del + QStringLiteral("orders::Delete row"));
    EXPECT_EQ(all[3].action, QStringLiteral("orders_undo"));
    EXPECT_EQ(all[3].q7ref, del + QStringLiteral("orders::Undo"));

    // A flag that is off leaves no gap: Post alone becomes entry 0.
    auto one = defaultViewActions(QStringLiteral("v"), false, true, false, false);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].kind, DefaultViewAction::Post);
    EXPECT_TRUE(defaultViewActions(QStringLiteral("v"), false, false, false, false).empty());
}
