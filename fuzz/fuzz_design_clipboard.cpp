// The designer's clipboard decoder over arbitrary bytes: it either refuses
// the data or gives rows of exactly the control table's width whose values
// pass their column's checks; pasting what it gives into an empty form
// never fails, and copying the pasted controls decodes again.
#include "fuzz_check.h"

#include "designer_model/design_clipboard.h"
#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/repository_setup.h"

#include <cstdint>

using namespace kv;
using namespace kv::design;

#define check KV_FUZZ_CHECK

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::unique_ptr<Tdm_form> dm = [] {
        auto d = makeRepository();
        d->createTables();
        return d;
    }();
    const forms::ColumnMap cols(*dm->t_controlliform);
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto rows = decodeClipboard(bytes, cols);
    if (!rows)
        return 0;
    for (const QVariantList &r : *rows) {
        check(r.size() == cols.count());
        for (int c = 0; c < cols.count(); ++c)
            if (cols.isText(c) && cols.width(c) > 0)
                check(r.at(c).toString().size() <= cols.width(c));
    }
    DesignDocument doc;
    doc.load(*dm, DesignArea{});
    // An empty repository has no forms: a scratch form takes the paste.
    FormDesign form;
    form.name = QStringLiteral("f");
    const auto made = doc.pasteRows(form, form.stage(), *rows);
    check(made.size() <= rows->size());
    check(decodeClipboard(copySelection(doc, form, made), cols).has_value());
    return 0;
}
