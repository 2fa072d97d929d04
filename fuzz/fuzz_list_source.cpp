// A list box's list source over arbitrary text: what it reads into the
// edits and pairs either is refused or builds a list source that fits its
// column, reads back into the same edits and pairs, builds the same text
// again, and survives the script writer's argument and the reader.
#include "fuzz_check.h"

#include "designer_model/list_source.h"
#include "platform/text.h"
#include "repository/program/form_script_codec.h"

#include <cstdint>

using namespace kv;
using namespace kv::design;

#define check KV_FUZZ_CHECK

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString P = QStringLiteral("P");
    const QString text = decodeAnsi(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const ListItems items = readListSource(text, P);
    const ListSourceResult built = listSourceOf(items, P);
    check(built.error.isEmpty() || !built.changed);
    if (!built.changed)
        return 0;
    check(built.value.size() <= kListSourceWidth);
    const ListItems again = readListSource(built.value, P);
    check(listSourceOf(again, P).value == built.value);
    const QString argument = forms::listSourceArgument(built.value, P);
    check(forms::listSourceFromArgument(argument) == built.value);
    return 0;
}
