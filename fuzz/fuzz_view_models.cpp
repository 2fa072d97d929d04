// Fuzzes the readers of outside text that the choosers scan: the view-model
// names of the view-models program, the fields of a model in the views
// file, and the entry and navigation part of a documentation page. The
// first line of the input is the model name, the rest the text. Every name
// found must stand in the text, every entry be made of word characters, and
// the page rewrite keep its frame; all scans are linear.
#include "platform/text.h"
#include "repository/choosers/doc_index.h"
#include "repository/choosers/view_models.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool wordOnly(const QString &s)
{
    for (QChar c : s)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype nl = bytes.indexOf('\n');
    const QString model = kv::decodeAnsi(nl < 0 ? QByteArray() : bytes.left(std::min<qsizetype>(nl, 60)));
    const QString text = kv::decodeAnsi(nl < 0 ? bytes : bytes.mid(nl + 1));

    for (const QString &name : kv::viewModelNames(text)) {
        check(!name.isEmpty());
        check(text.contains(name, Qt::CaseInsensitive));
        check(!name.contains(QLatin1Char(';')));
    }
    for (const QString &field : kv::viewModelFields(text, model))
        check(!field.contains(QLatin1Char(';')));

    const kv::DocEntry e = kv::parseDocEntry(text);
    if (e.found) {
        check(wordOnly(e.group) && wordOnly(e.name));
        check(text.contains(QStringLiteral("</h3>"), Qt::CaseInsensitive));
    }
    const QString stripped = kv::withoutCenter(text);
    check(stripped.size() <= text.size());
    const QString page = kv::documentationPage(text, model);
    check(page.startsWith(QLatin1String("<html><head><base href=\"")));
    check(page.endsWith(QLatin1String("</html>")));
    return 0;
}
