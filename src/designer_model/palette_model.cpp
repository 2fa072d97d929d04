/*
 * Supplies the palette's fixed button table, works out where the buttons sit, and builds the
 * starting property values of a new control. The three parts share no state and can be called in
 * any order.
 */
#include "designer_model/palette_model.h"

namespace kv::design {

namespace {

constexpr PaletteButton kButtons[] = {
    {"Static text", Kind::Label},       {"Edit text", Kind::Edit},
    {"Button", Kind::Button},           {"Checkbox", Kind::CheckBox},
    {"Textarea", Kind::TextArea},       {"Image", Kind::Image},
    {"Line", Kind::Separator},          {"Combobox", Kind::ListBox},
    {"Multipage", Kind::Multipage},     {"File upload", Kind::File},
    {"Panel - HTML area", Kind::HtmlArea}, {"Embedded document", Kind::Document},
    {"DbNavigator", Kind::Navigator},   {"Table", Kind::Table},
    {"Treeview", Kind::Tree},           {"Images lister", Kind::ImgList},
    {"Progress bar", Kind::Progress},   {"Flowbox", Kind::Flowbox},
};
// Adding or dropping a button stops the build here until the count is changed too.
static_assert(std::size(kButtons) == 18);

} // namespace

std::span<const PaletteButton> paletteButtons() { return kButtons; }

std::vector<QPoint> paletteLayout(int count, int left, int panelWidth)
{
    std::vector<QPoint> cells;
    int a = 0, b = 0;
    for (int i = 0; i < count; ++i) {
        cells.emplace_back(left + kPaletteButtonSize * a, kPaletteButtonSize * b + 5);
        // The test looks at the right edge of the next button, hence a + 2. With left 5 and width
        // 130, 85 and 125 fit but 165 does not, so a row holds three and the fourth button starts
        // at (5, 45). A panel too narrow for two still gets one column.
        if (left + kPaletteButtonSize * (a + 2) <= panelWidth) {
            ++a;
        } else {
            a = 0;
            ++b;
        }
    }
    return cells;
}

QVariantHash prototypeValues(Kind kind, const QString &homeDir)
{
    QVariantHash v;
    // Filtering through publishes lets the name lists below cover several kinds at once; a name
    // the kind lacks is silently skipped.
    const auto give = [&](const QString &name, const QVariant &value) {
        if (publishes(kind, name))
            v.insert(name, value);
    };
    for (const char *n : {"Visibile", "Abilitato", "TooltipExp", "Submitonchange", "Html", "Path", "File_name",
                          "File_name_rollover", "Save_as", "HideIndicator", "PinCols", "Nodes", "Value",
                          "ImgItems", "ImgItemWidth", "ImgItemHeight", "Rows", "NavigationBlockVisible"})
        give(QLatin1String(n), 0);
    for (const char *b : {"Insert", "Post", "Delete", "Undo", "Select", "Detail"}) {
        // The pairs give names such as "InsertVisible" and "InsertEnable".
        give(QLatin1String(b) + QLatin1String("Visible"), 0);
        give(QLatin1String(b) + QLatin1String("Enable"), 0);
    }
    give(QStringLiteral("Expand"), int(Expand::NoExpand));
    give(QStringLiteral("Password"), false);
    give(QStringLiteral("Htmlarea"), false);
    if (kind == Kind::Button)
        give(QStringLiteral("Shortcut"), int(Shortcut::None));
    if (kind == Kind::Image)
        give(QStringLiteral("ImageDir"), QString(homeDir + QStringLiteral("htdocs/img/")));
    return v;
}

} // namespace kv::design
