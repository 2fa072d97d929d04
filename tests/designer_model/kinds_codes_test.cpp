// The control classes, their property schema, the stored codes and the data
// binding of the designer model.
#include "designer_model/control_kinds.h"

#include "repository/program/form_defs.h"

#include <gtest/gtest.h>

using namespace kv::design;

TEST(DesignKinds, TwentyTwoClassesMatchTheControlTypes)
{
    int n = 0;
    for (const KindDef &d : kindDefs()) {
        // The placeholder stands for unknown types, so it has no control type to be matched with
        // and is left out of the count.
        if (d.kind == Kind::Placeholder)
            continue;
        ++n;
        const kv::forms::ControlTypeDef *t = kv::forms::findControlType(QLatin1String(d.type));
        // ASSERT rather than EXPECT, because the next line reads through t.
        ASSERT_NE(t, nullptr) << d.type;
        // STREQ compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(t->designClass, d.className);
        EXPECT_EQ(kindOfType(QLatin1String(d.type)), d.kind);
        EXPECT_EQ(findClass(QLatin1String(d.className))->kind, d.kind);
    }
    // The loop checks just the entries it meets, so the count is what catches a class missing from
    // the table.
    EXPECT_EQ(n, 22);
    // Types compare exactly; unknown ones become placeholders.
    EXPECT_EQ(kindOfType(QStringLiteral("Label")), Kind::Placeholder);
    EXPECT_EQ(kindOfType(QStringLiteral("combobox")), Kind::Placeholder);
    EXPECT_EQ(kindOfType(QStringLiteral("slider")), Kind::Placeholder);
}

TEST(DesignKinds, PropertiesInDeclarationOrderWithTheirTypes)
{
    const auto label = publishedProperties(Kind::Label);
    // Joining the names into one string checks order, number and spelling at once: nine names for
    // a label. The types are then sampled at both ends of the same list.
    QStringList names;
    for (const auto &p : label)
        names << p.name;
    EXPECT_EQ(names.join(' '), QStringLiteral("CtrlType Abilitato Visibile Vocecss Parentname Parentinfo "
                                              "q7Label TooltipExp Expand"));
    EXPECT_EQ(label[0].type, PropType::ReadOnlyText);
    EXPECT_EQ(label[1].type, PropType::Integer);
    EXPECT_EQ(label.back().type, PropType::Expand);

    const auto nav = publishedProperties(Kind::Navigator);
    // The sum follows the blocks of the declaration and gives 46. The first three blocks fill
    // indexes 0 to 20 (5 + 15 + 1), so index 21 opens the block of 24 with InsertVisible and index
    // 23 is its third entry. A property added earlier in the declaration shifts these indexes.
    EXPECT_EQ(nav.size(), 5u + 15u + 1u + 24u + 1u);
    EXPECT_EQ(nav[21].name, QStringLiteral("InsertVisible"));
    EXPECT_EQ(nav[21].type, PropType::Integer);
    EXPECT_EQ(nav[23].type, PropType::Text);   // InsertAction

    // The group box's action is a whole number, the others' a text.
    EXPECT_EQ(propertyType(Kind::GroupBox, QStringLiteral("Azione")), PropType::Integer);
    // A type belongs to the pair of class and property, not to the name alone, so propertyType
    // needs the kind as well.
    EXPECT_EQ(propertyType(Kind::Edit, QStringLiteral("Azione")), PropType::Text);
    EXPECT_EQ(propertyType(Kind::Button, QStringLiteral("Format")), PropType::ButtonStyle);
    EXPECT_EQ(propertyType(Kind::Button, QStringLiteral("Shortcut")), PropType::Shortcut);
    EXPECT_EQ(propertyType(Kind::Tree, QStringLiteral("Activation")), PropType::Activation);
    EXPECT_EQ(propertyType(Kind::Image, QStringLiteral("Immagine")), PropType::Picture);
    // These two classes do not publish the type property, which a label has in first place.
    EXPECT_FALSE(publishes(Kind::Agente, QStringLiteral("CtrlType")));
    EXPECT_FALSE(publishes(Kind::GroupBox, QStringLiteral("CtrlType")));
    EXPECT_TRUE(publishes(Kind::Frame, QStringLiteral("TabOrder")));

    // The base properties are a separate list from the published ones: a label has Text here and
    // q7Label there. Both full lists start with the same five names, then go on by class.
    EXPECT_EQ(baseProperties(Kind::Multipage),
              (QStringList{"Name", "Left", "Top", "Width", "Height", "TabOrder", "Tabs", "TabIndex",
                           "TabPosition"}));
    EXPECT_EQ(baseProperties(Kind::Label), (QStringList{"Name", "Left", "Top", "Width", "Height", "Text"}));
    EXPECT_TRUE(baseProperties(Kind::Navigator).contains("Kind"));
    EXPECT_TRUE(baseProperties(Kind::Separator).contains("Vertical"));
}

TEST(DesignCodes, ConversionsCompareExactly)
{
    // Every text goes through all four converters, so a row also shows that a code of one is
    // unknown to the others. "B" gives BothExpand but falls back to None, Standard and None
    // elsewhere. Near misses such as "f5", "F13", "href" and "h" get the fallback in all four
    // columns.
    struct Case {
        const char *text;
        Shortcut shortcut;
        ButtonStyle style;
        Activation activation;
        Expand expand;
    } cases[] = {
        {"f5", Shortcut::None, ButtonStyle::Standard, Activation::None, Expand::NoExpand},
        {"F5", Shortcut::F5, ButtonStyle::Standard, Activation::None, Expand::NoExpand},
        {"F12", Shortcut::F12, ButtonStyle::Standard, Activation::None, Expand::NoExpand},
        {"F13", Shortcut::None, ButtonStyle::Standard, Activation::None, Expand::NoExpand},
        {"href", Shortcut::None, ButtonStyle::Standard, Activation::None, Expand::NoExpand},
        {"Href", Shortcut::None, ButtonStyle::Href, Activation::None, Expand::NoExpand},
        {"4", Shortcut::None, ButtonStyle::Standard, Activation::None, Expand::NoExpand},
        {"2", Shortcut::None, ButtonStyle::Standard, Activation::Leaves, Expand::NoExpand},
        {"h", Shortcut::None, ButtonStyle::Standard, Activation::None, Expand::NoExpand},
        {"B", Shortcut::None, ButtonStyle::Standard, Activation::None, Expand::BothExpand},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StringAsShortcut(QLatin1String(c.text)), c.shortcut);
        EXPECT_EQ(StringAsStyle(QLatin1String(c.text)), c.style);
        EXPECT_EQ(StringAsActivation(QLatin1String(c.text)), c.activation);
        EXPECT_EQ(StringAsExpand(QLatin1String(c.text)), c.expand);
    }
    // The neutral value is written differently by type: empty for a shortcut and an expansion, a
    // word for a style, "0" for an activation. QString() equals an empty string, so a null result
    // and an empty one both pass.
    EXPECT_EQ(ShortcutAsString(Shortcut::None), QString());
    EXPECT_EQ(ShortcutAsString(Shortcut::F7), QStringLiteral("F7"));
    EXPECT_EQ(StyleAsString(ButtonStyle::Standard), QStringLiteral("Standard"));
    EXPECT_EQ(ActivationAsString(Activation::None), QStringLiteral("0"));
    EXPECT_EQ(ActivationAsString(Activation::Folders), QStringLiteral("3"));
    EXPECT_EQ(ExpandAsString(Expand::VerticalExpand), QStringLiteral("V"));
    EXPECT_EQ(ExpandAsString(Expand::NoExpand), QString());
    // An unknown letter reads as Top, which is written as "T", so such a value does not survive a
    // round trip as it stood.
    EXPECT_EQ(StringAsTabPosition(QStringLiteral("x")), TabPosition::Top);
    EXPECT_EQ(TabPositionAsString(StringAsTabPosition(QStringLiteral("L"))), QStringLiteral("L"));
    EXPECT_EQ(TabPositionAsString(TabPosition::Top), QStringLiteral("T"));
}

TEST(DesignBinding, ViewAndFieldFromTheReference)
{
    // R stands before the view's name and S before the field's name in a stored reference.
    const QString R(QChar(0x7F)), S(QChar(0x81));
    struct Case {
        QString riferimento, view, field, line;
    } cases[] = {
        {"", "", "", "()"},
        {R + S, "", "", "()"},
        {R + "orders", "orders", "", "(orders)"},
        {R + "orders" + S + "code", "orders", "code", "code(orders)"},
        // The reader's form of a field without a view, and an agente's text.
        {S + "name", "", "name", "name()"},
        {S + "oper_ref", "", "oper_ref", "oper_ref()"},
        {"plain", "plain", "", "(plain)"},
    };
    // A text without either mark is taken as a view, and a text starting with S as a field without
    // a view. The display line puts the field first and the view in brackets, even when one or
    // both are empty.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.riferimento.toStdString());
        const Binding b = parseBinding(c.riferimento);
        EXPECT_EQ(b.view, c.view);
        EXPECT_EQ(b.field, c.field);
        EXPECT_EQ(bindingLine(b), c.line);
        // Written back and read again, nothing swaps.
        const Binding again = parseBinding(bindingValue(b));
        // The parts are compared and not the texts, because writing back may add marks: an empty
        // reference becomes R + S, as checked below.
        EXPECT_EQ(again.view, c.view);
        EXPECT_EQ(again.field, c.field);
    }
    EXPECT_EQ(bindingValue({}), R + S);
    // A reference to a view alone ends after the name, without S, unlike the value written for an
    // empty binding.
    EXPECT_EQ(viewReference("orders"), R + "orders");
    EXPECT_EQ(viewOfReference(R + "orders"), QStringLiteral("orders"));
}
