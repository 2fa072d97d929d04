// Fuzz target: XML data packets loaded into a small table. A packet either
// loads or gives TableError; what loaded must save and load again to the
// same bytes.
#include "platform/table.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

namespace {

kv::Table *makeTable()
{
    auto *t = new kv::Table(QStringLiteral("t_fuzz"), {
        kv::textCol(QStringLiteral("nome"), 20, 10), kv::memoCol(QStringLiteral("testo")),
        kv::smallIntCol(QStringLiteral("s")), kv::intCol(QStringLiteral("i")), kv::largeIntCol(QStringLiteral("l")),
        kv::boolCol(QStringLiteral("b"))});
    t->setOrder({QStringLiteral("nome"), QStringLiteral("i")});
    t->addUniqueKey({QStringLiteral("nome"), QStringLiteral("i")});
    t->open();
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static kv::Table *t = makeTable();
    static kv::Table *u = makeTable();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        t->loadFromXml(bytes);
    } catch (const kv::TableError &) {
        return 0;
    }
    const QByteArray again = t->saveToXml();
    try {
        u->loadFromXml(again);
    } catch (const kv::TableError &) {
        std::abort();   // what we wrote must read back
    }
    if (u->saveToXml() != again)
        std::abort();
    return 0;
}
