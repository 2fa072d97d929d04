// The palette's buttons, layout rule and prototypes, and what the "Map" and
// "By fields" pages list for a form, as plain data over the design model.
#include "designer_model/object_map.h"
#include "designer_model/palette_model.h"

#include "model_support.h"
#include "platform/text.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::design;
using namespace kvtest;

namespace {

// R and S are the single characters 0x7F and 0x81 that frame a stored binding. ref("orders",
// "agree") gives 0x7F, "orders", 0x81, "agree", which names a view and a field; vref leaves out S
// and the field, so it names a view alone, as the grid and the navigator need.
const QString R(QChar(0x7F)), S(QChar(0x81));
QString ref(const QString &v, const char *f) { return R + v + S + QLatin1String(f); }
QString vref(const char *v) { return R + QLatin1String(v); }

// A form "f" with a grid of two bound columns and a navigator, bound
// controls on the stage, containers of every listing kind and a form "g"
// whose controls must never show for "f".
struct MapForm {
    // Declared before doc, so it is built first and destroyed last; doc loads from m.dm in the
    // constructor.
    ModelRepo m;
    DesignDocument doc;
    MapForm()
    {
        m.addForm("f", {{"larghezza", 800}, {"altezza", 600}});
        m.addForm("g");
        // The grid spells its view "Customers" while its columns and navigator use "customers".
        // The field list must ignore that difference when it sorts but still show each spelling as
        // stored.
        m.addControl("f", "grid", "table", {}, {{"riferimento", vref("Customers")}, {"larghezza", 300}, {"altezza", 200}});
        // c_name is added before c_city, so a listing that merely kept the order of insertion
        // would fail both the tree and the field list.
        m.addControl("f", "c_name", "edit", "grid", {{"riferimento", ref("customers", "name")}});
        m.addControl("f", "c_city", "edit", "grid", {{"riferimento", ref("customers", "City")}});
        m.addControl("f", "nav", "navigator", "grid", {{"riferimento", vref("customers")}});
        m.addControl("f", "amount", "edit", {}, {{"riferimento", ref(QStringLiteral("prg") + kSection + "_" + kSection + "var", "total")}});
        m.addControl("f", "Agree", "checkbox", {}, {{"riferimento", ref("orders", "agree")}});
        // The binding is present but both its names are empty: R directly followed by S. The
        // control therefore stays in the tree and drops out of the field list.
        m.addControl("f", "unbound", "edit", {}, {{"riferimento", ref("", "")}});
        m.addControl("f", "upload", "file", {}, {{"riferimento", ref("orders", "doc")}});
        m.addControl("f", "pics", "imglist", {}, {{"riferimento", ref("orders", "pics")}});
        m.addControl("f", "mp", "multipage", {}, {{"extra1", "One\r\nTwo"}, {"larghezza", 200}, {"altezza", 150}});
        m.addControl("f", "notes", "textarea", "mp", {{"parent_info", "1"}, {"riferimento", ref("orders", "notes")}});
        m.addControl("f", "fb", "flowbox", {}, {{"extra1", "A"}, {"larghezza", 200}, {"altezza", 150}});
        // A frame on page 0 of the flowbox, with an edit inside it. That puts deep three levels
        // below the form, which checks that the tree descends through both containers.
        m.addControl("f", "fr", "frame", "fb", {{"parent_info", "0"}});
        m.addControl("f", "deep", "edit", "fr", {{"riferimento", ref("orders", "deep")}});
        m.addControl("f", "box", "groupbox", {}, {{"larghezza", 200}, {"altezza", 100}});
        m.addControl("f", "inbox", "label", "box");
        m.addControl("f", "pic", "image", {}, {{"larghezza", 100}, {"altezza", 100}});
        m.addControl("f", "area", "map", "pic");
        // A kind name the map has no caption for: the control is still listed, as "Unknown" with
        // image -1, rather than dropped.
        m.addControl("f", "odd", "gadget", {});
        m.addControl("f", "lab", "label", {});
        m.addControl("g", "other", "edit", {}, {{"riferimento", ref("customers", "other")}});
        // Loading comes after the last addControl, so that all the rows above are in the
        // repository when the document reads it.
        doc.load(*m.dm, {1254, 768, 230});
    }
    // Both the listing and the find calls go through this one form, which is why the tests can
    // compare control pointers and not just names. The reference points into doc and is good only
    // while the fixture lives.
    const FormDesign &f() const { return *doc.form("f"); }
};

} // namespace

TEST(PaletteModel, ButtonsInOrderWithoutAFrame)
{
    const auto b = paletteButtons();
    ASSERT_EQ(b.size(), 18u);
    QStringList hints, classes;
    for (const PaletteButton &p : b) {
        hints << QLatin1String(p.hint);
        // The class name is reached through the button's kind, so hints[i] and classes[i] describe
        // the same button; a hint paired with the wrong kind shows up in the second comparison.
        classes << QLatin1String(kindDef(p.kind).className);
    }
    EXPECT_EQ(hints, (QStringList{"Static text", "Edit text", "Button", "Checkbox", "Textarea", "Image", "Line",
                                  "Combobox", "Multipage", "File upload", "Panel - HTML area", "Embedded document",
                                  "DbNavigator", "Table", "Treeview", "Images lister", "Progress bar", "Flowbox"}));
    EXPECT_EQ(classes, (QStringList{"Tq7label", "Tq7edit", "Tq7button", "Tq7checkbox", "Tq7textarea", "Tq7image",
                                    "Tq7separator", "Tq7ListBox", "Tq7multipage", "Tq7file", "Tq7htmlarea",
                                    "Tq7document", "Tq7dbnavigator", "Tq7table", "Tq7tree", "Tq7imglist",
                                    "Tq7progress", "Tq7flowbox"}));
}

TEST(PaletteModel, LayoutCellsAtSeveralWidths)
{
    struct Case {
        int left, width;
        int perRow;   // buttons in a full row
    };
    // The next column is taken while left + 40(a + 2) fits in the width.
    for (const Case c : {Case{4, 230, 5}, Case{4, 243, 5}, Case{4, 244, 6}, Case{8, 100, 2}, Case{8, 40, 1},
                         Case{0, 800, 19}}) {
        // With left 4 and five columns placed (a = 4), a sixth needs 4 + 40 * 6 = 244: width 243
        // stays at 5 per row and 244 gives 6. Width 40 with left 8 is too narrow even for a second
        // column, yet one button per row remains. Width 800 holds all 19 in a single row.
        SCOPED_TRACE(c.width);
        const std::vector<QPoint> cells = paletteLayout(19, c.left, c.width);
        ASSERT_EQ(cells.size(), 19u);
        // For left 4 and 5 per row, button 7 is in column 2 of row 1: x = 4 + 40 * 2 = 84, y = 40
        // * 1 + 5 = 45.
        for (int i = 0; i < 19; ++i)
            EXPECT_EQ(cells[i], QPoint(c.left + 40 * (i % c.perRow), 40 * (i / c.perRow) + 5)) << i;
    }
    EXPECT_TRUE(paletteLayout(0, 4, 230).empty());
}

TEST(PaletteModel, PrototypesGiveTheClassItsStartValuesAndThePictureFolder)
{
    const QVariantHash image = prototypeValues(Kind::Image, "/home/p/");
    // The folder is the home directory with "htdocs/img/" appended, so the home directory has to
    // end in a slash.
    EXPECT_EQ(image.value("ImageDir").toString(), "/home/p/htdocs/img/");
    EXPECT_EQ(image.value("File_name"), QVariant(0));
    EXPECT_EQ(image.value("Expand"), QVariant(int(Expand::NoExpand)));
    const QVariantHash button = prototypeValues(Kind::Button, "/home/p/");
    EXPECT_EQ(button.value("Shortcut"), QVariant(int(Shortcut::None)));
    EXPECT_FALSE(button.contains("ImageDir"));
    EXPECT_EQ(prototypeValues(Kind::Edit, {}).value("Password"), QVariant(false));
    EXPECT_EQ(prototypeValues(Kind::TextArea, {}).value("Htmlarea"), QVariant(false));
    const QVariantHash nav = prototypeValues(Kind::Navigator, {});
    for (const char *p : {"NavigationBlockVisible", "InsertVisible", "InsertEnable", "DetailVisible", "SelectEnable", "Visibile"})
        EXPECT_EQ(nav.value(p), QVariant(0)) << p;
    // Only what the class publishes.
    for (const PaletteButton &b : paletteButtons()) {
        // One direction only: a start value the class does not publish fails here, while a
        // published property without a start value passes.
        const QVariantHash v = prototypeValues(b.kind, "/h/");
        for (auto it = v.cbegin(); it != v.cend(); ++it)
            EXPECT_TRUE(publishes(b.kind, it.key())) << b.hint << " " << it.key().toStdString();
    }
}

TEST(ObjectMap, TreeOfTheFormsNamedControlsSortedWithTheirChildren)
{
    MapForm t;
    const MapNode root = objectMap(t.f());
    // The root stands for the form itself, which is no control, so its pointer is null; the nodes
    // below carry one.
    EXPECT_EQ(root.control, nullptr);
    // The grid's columns under it, the multipage's page, the flowbox's frame
    // and its edit, the image's map area; the group box lists nothing.
    EXPECT_EQ(dumpMap(root), "f (Form) [0]\n"
                             "  Agree (Checkbox) [2]\n"
                             "  amount (Edit) [5]\n"
                             "  box (Unknown) [-1]\n"
                             "  fb (Flowbox) [18]\n"
                             "    fr (Frame) [19]\n"
                             "      deep (Edit) [5]\n"
                             "  grid (Grid) [12]\n"
                             "    c_city (Edit) [5]\n"
                             "    c_name (Edit) [5]\n"
                             "    nav (Navigator) [10]\n"
                             "  lab (Label) [8]\n"
                             "  mp (Multipage) [9]\n"
                             "    notes (Textarea) [13]\n"
                             "  odd (Unknown) [-1]\n"
                             "  pic (Image) [7]\n"
                             "    area (Image map) [1]\n"
                             "  pics (Images lister) [16]\n"
                             "  unbound (Edit) [5]\n"
                             "  upload (File upload) [14]\n");
    // Each node carries its control.
    for (const MapNode &n : root.children)
        EXPECT_EQ(n.control, t.f().find(n.text.section(' ', 0, 0))) << n.text.toStdString();
    // Index 4 is the grid after sorting: Agree, amount, box, fb, grid. Its first child is c_city,
    // although c_name was added earlier.
    EXPECT_EQ(root.children[4].children[0].control, t.f().find("c_city"));
}

TEST(ObjectMap, FieldListByViewAndFieldWithTheGridsRowFirst)
{
    MapForm t;
    // The sort key uses the view as displayed: "(Local)" comes first, whereas the stored "prg..."
    // name would land after "orders".
    QStringList rows;
    for (const FieldItem &i : fieldList(t.f())) {
        rows << i.view + "|" + i.field + "|" + i.control + "|" + QString::number(i.image);
        EXPECT_EQ(i.node, t.f().find(i.control));
    }
    // Sorted by view + "_" + field ignoring case: the grid's "---" before its
    // columns; the program variables as "(Local)"; the flowbox's edit, the
    // file upload, the images lister, the unbound edit and form g give none.
    // Equal keys keep the order they were met in: the grid before what it holds.
    EXPECT_EQ(rows.join('\n'), QStringList({"(Local)|total|amount|5", "Customers|---|grid|12", "customers|---|nav|10",
                                            "customers|City|c_city|5", "customers|name|c_name|5",
                                            "orders|agree|Agree|2", "orders|notes|notes|13"})
                                   .join('\n'));
}

TEST(ObjectMap, KindsTheFieldListCountsAsUnknown)
{
    // The tree and the field list classify kinds separately. Flowbox, Frame and ImgList have
    // captions in the tree but are unknown here, and with fieldChildren false the list does not
    // descend into them, which keeps the edit "deep" out of it.
    for (const Kind k : {Kind::Progress, Kind::ImgList, Kind::Flowbox, Kind::Frame, Kind::GroupBox, Kind::Placeholder}) {
        EXPECT_EQ(fieldKind(k).caption, "Unknown");
        EXPECT_EQ(fieldKind(k).image, -1);
        EXPECT_FALSE(fieldKind(k).fieldChildren);
    }
    EXPECT_EQ(mapKind(Kind::Progress).caption, "Progress bar");
    EXPECT_EQ(mapKind(Kind::Document).caption, "Embedded document");
    EXPECT_EQ(mapKind(Kind::Document).image, 4);
    // These containers are descended into, which is how the grid's columns and the multipage's
    // "notes" reach the field list.
    EXPECT_TRUE(fieldKind(Kind::Table).fieldChildren);
    EXPECT_TRUE(fieldKind(Kind::Image).fieldChildren);
    EXPECT_TRUE(fieldKind(Kind::Multipage).fieldChildren);
}
