// Fuzz target: binary table files loaded into a small table. A file either
// loads or gives TableError; what loaded must save and load again to the
// same bytes. The checksum would hide the payload parser from most mutations,
// so every input is also tried behind a header with its length and checksum
// made right.
#include "platform/table.h"
#include "platform/table_files.h"

#include <QtEndian>

#include <cstdint>
#include <cstdlib>
#include <cstring>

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

void tryLoad(kv::Table *t, kv::Table *u, const QByteArray &bytes)
{
    try {
        t->loadFromBinary(bytes);
    } catch (const kv::TableError &) {
        return;
    }
    const QByteArray again = t->saveToBinary();
    try {
        u->loadFromBinary(again);
    } catch (const kv::TableError &) {
        std::abort();   // what we wrote must read back
    }
    if (u->saveToBinary() != again)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static kv::Table *t = makeTable();
    static kv::Table *u = makeTable();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    tryLoad(t, u, bytes);
    if (size >= 32) {
        QByteArray fixed = bytes;
        const qsizetype payload = fixed.size() - 32;
        const quint64 len = qToLittleEndian(quint64(payload));
        const quint64 sum = qToLittleEndian(kv::tablefiles::binaryChecksum(fixed.constData() + 32, payload));
        std::memcpy(fixed.data() + 16, &len, 8);
        std::memcpy(fixed.data() + 24, &sum, 8);
        tryLoad(t, u, fixed);
    }
    return 0;
}
