// The designer's clipboard: copy and paste of controls with their subtrees
// between forms, fresh names for clashes, cut and paste giving the rows
// back, delete, and the decoder refusing what is not ours.
#include "designer_model/design_clipboard.h"

#include "model_support.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::design;
using namespace kvtest;

namespace {

// Fixture with a repository of two forms already loaded into a document. f and g point at forms
// held by doc, so they serve only as long as doc does, and tests look controls up by name through
// them.
struct Two {
    ModelRepo m;
    DesignDocument doc;
    FormDesign *f = nullptr, *g = nullptr;
    Two()
    {
        m.addForm("f");
        m.addForm("g");
        m.addControl("f", "grid", "table", "", {{"riferimento", QVariant(QString(QChar(0x7F)) + "orders")}});
        // qty carries a three-part parent_info joined by 0xA7, while price has none and only a
        // left of 60, so the grid holds one column with stored placement and one without.
        m.addControl("f", "qty", "edit", "grid", {{"parent_info", QVariant(QString("1") + QChar(0xA7) + "1" + QChar(0xA7) + "1")}});
        m.addControl("f", "price", "edit", "grid", {{"left", 60}});
        // Qty differs from f's qty only in case, so a paste of qty into g meets a clash in both
        // forms.
        m.addControl("g", "Qty", "label", "");
        m.addControl("g", "mp", "multipage", "", {{"extra1", QVariant("a" + QString(QChar(0xA7)) + "b")}, {"extra2", QVariant("1")}});
        // gadget is no known type. It loads as a placeholder with a warning, which lets the tests
        // carry such a control through the clipboard too.
        m.addControl("f", "odd", "gadget", "");
        doc.load(*m.dm, {1254, 768, 230});
        f = doc.form("f");
        g = doc.form("g");
    }
    // Reads the rows the design would write now, not those stored in the table, so a paste shows
    // without a save. The name must match in case. With no match the list is empty, so check
    // isEmpty before reading cells.
    QVariantList row(const FormDesign &form, const QString &name) const
    {
        for (const QVariantList &r : doc.controlRows(form))
            if (cell(*m.dm->t_controlliform, r, "nomecontrollo").toString() == name)
                return r;
        return {};
    }
    QString col(const QVariantList &r, const char *c) const { return cell(*m.dm->t_controlliform, r, c).toString(); }
};

// Rows as text lines, so a difference shows readably.
std::vector<std::string> lines(const std::vector<QVariantList> &rows)
{
    std::vector<std::string> out;
    for (const QVariantList &r : rows) {
        QStringList cells;
        // The type id follows each value, so the number 1 gives 1/2 and the text 1 gives 1/10 and
        // they compare as different. Nulls get their own word, which keeps them apart from empty
        // text.
        for (const QVariant &v : r)
            cells << (v.isNull() ? QString("<null>") : v.toString()) + "/" + QString::number(v.typeId());
        out.push_back(cells.join('|').toStdString());
    }
    return out;
}

} // namespace

TEST(DesignClipboard, GridWithItsColumnsOnAnotherForm)
{
    Two x;
    ASSERT_TRUE(x.doc.warnings.size() >= 1);   // the unknown type
    // qty is selected together with the grid that holds it. It must travel once, inside the grid,
    // so the paste returns one root and not two.
    const QByteArray data = copySelection(x.doc, *x.f, {x.f->find("grid"), x.f->find("qty")});
    const auto made = pasteClipboard(x.doc, *x.g, x.g->stage(), data);
    ASSERT_EQ(made.size(), 1u);
    ControlNode *grid = made[0];
    EXPECT_EQ(grid->name, "grid1");   // "grid" is taken in the program (form f)
    EXPECT_EQ(grid->textProperty("View"), "orders");
    // price was not selected but comes along as part of the grid's subtree.
    ASSERT_EQ(grid->children.size(), 2u);
    // "qty" clashes (ignoring case) with g's label and with f's edit.
    ASSERT_TRUE(x.g->find("qty1") && x.g->find("price1"));
    EXPECT_EQ(x.g->find("qty1")->parent, grid);
    EXPECT_EQ(x.g->find("price1")->parent, grid);

    const QVariantList r = x.row(*x.g, "qty1");
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(x.col(r, "parent"), "grid1");
    EXPECT_EQ(x.col(r, "nomeform"), "g");
    EXPECT_EQ(x.col(x.row(*x.g, "grid1"), "parent"), forms::designStage("g"));
    EXPECT_NO_THROW(x.doc.controlRows(*x.g));

    // Into a multipage: its current page.
    const auto inPage = pasteClipboard(x.doc, *x.g, x.g->find("mp"),
                                       copySelection(x.doc, *x.f, {x.f->find("price")}));
    // By now price is taken in f and price1 in g, so the new name is read from the returned node.
    ASSERT_EQ(inPage.size(), 1u);
    // mp has the pages a and b with extra2 at 1, so the pasted control lands on page 1. The page
    // goes into Parentinfo, and the parent cell names only the multipage.
    EXPECT_EQ(inPage[0]->textProperty("Parentinfo"), "1");
    EXPECT_EQ(x.col(x.row(*x.g, inPage[0]->name), "parent"), "mp");
}

TEST(DesignClipboard, CutThenPasteGivesEqualRowsAndDeleteTakesTheSubtree)
{
    Two x;
    // Names are unique over the whole program. With Qty still in g, the pasted qty would become
    // qty1 and the rows could not equal those from before the cut.
    x.g->removeControl(x.g->find("Qty"));
    const std::vector<QVariantList> before = x.doc.controlRows(*x.f);
    const QByteArray data = copySelection(x.doc, *x.f, {x.f->find("grid"), x.f->find("odd")});
    // The copy has to come first: the bytes in data hold the controls by value, while the nodes
    // are gone after this call.
    deleteSelection(*x.f, {x.f->find("grid"), x.f->find("odd")});
    EXPECT_EQ(x.f->find("qty"), nullptr);   // the subtree went too
    EXPECT_EQ(x.f->find("price"), nullptr);
    EXPECT_TRUE(x.f->stage()->children.empty());
    pasteClipboard(x.doc, *x.f, x.f->stage(), data);
    // Compares row order, values and value types, so a cell that came back as text instead of a
    // number would fail here.
    EXPECT_EQ(lines(x.doc.controlRows(*x.f)), lines(before));
    ControlNode *odd = x.f->find("odd");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->kind, Kind::Placeholder);
}

TEST(DesignClipboard, DecoderTakesOnlyOurOwnCheckedData)
{
    Two x;
    const forms::ColumnMap &cols = x.doc.controlColumns();
    const QByteArray good = copySelection(x.doc, *x.f, {x.f->find("price")});
    ASSERT_TRUE(decodeClipboard(good, cols).has_value());

    // Parses the good data afresh for each case and changes one thing in it, so a refusal can only
    // come from that change.
    auto edited = [&](auto change) {
        QJsonObject o = QJsonDocument::fromJson(good).object();
        change(o);
        return QJsonDocument(o).toJson();
    };
    const QByteArray bad[] = {
        "plain text",
        "[1,2]",
        edited([](QJsonObject &o) { o["format"] = "other"; }),
        edited([](QJsonObject &o) { o["rows"] = QJsonArray{QJsonArray{1}}; }),   // wrong width
        edited([&](QJsonObject &o) {   // a name past its column width
            // toArray gives a copy, so the changed row must be put back into rows and rows back
            // into the object, or the edit would be lost.
            QJsonArray rows = o["rows"].toArray();
            QJsonArray r = rows[0].toArray();
            // 41 letters is one more than the 40 to which uniqueControlName cuts a name.
            r[cols.index("nomecontrollo")] = QString(41, 'a');
            rows[0] = r;
            o["rows"] = rows;
        }),
        edited([&](QJsonObject &o) {   // text in a number column
            QJsonArray rows = o["rows"].toArray();
            QJsonArray r = rows[0].toArray();
            r[cols.index("top")] = "10; system()";
            rows[0] = r;
            o["rows"] = rows;
        }),
        edited([&](QJsonObject &o) {   // not a whole number
            QJsonArray rows = o["rows"].toArray();
            QJsonArray r = rows[0].toArray();
            r[cols.index("top")] = 1.5;
            rows[0] = r;
            o["rows"] = rows;
        }),
    };
    for (const QByteArray &b : bad) {
        EXPECT_FALSE(decodeClipboard(b, cols).has_value()) << b.left(60).toStdString();
        // Pasting refused data makes no controls and reports it by an empty result, not by an
        // exception.
        EXPECT_TRUE(pasteClipboard(x.doc, *x.g, x.g->stage(), b).empty());
    }
    // The dereference relies on the has_value assertion on the same bytes above. The text form
    // puts the name first and the type second, with a tab between.
    EXPECT_TRUE(clipboardText(cols, *decodeClipboard(good, cols)).startsWith("price\tedit"));
}
