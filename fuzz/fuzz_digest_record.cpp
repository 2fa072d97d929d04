// Digest records over arbitrary bytes: the input is a record, a NUL byte,
// a declaration script, a NUL byte and a definition script. The cache
// check reads the record against the scripts' digests and never throws; it
// takes a cache as valid only when the record's lines are those digests. A
// record written from lines without line breaks reads back as those lines.
#include "fuzz_check.h"

#include "platform/file_util.h"
#include "platform/text.h"
#include "repository/text/script_cache.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

using namespace kv;
using kvfuzz::require;

namespace {

QString lineAt(const QStringList &lines, int i)
{
    return i < lines.size() ? lines.at(i) : QString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static const ScriptCaches caches = [] {
        const QString shared = dir.filePath(QStringLiteral("prgs/"));
        const QString priv = shared + QStringLiteral("dev/");
        const ScriptCaches c(shared, priv);
        // Every table file of the caches, so that only the record decides.
        makePath(c.programCacheFolder(QStringLiteral("P"), true));
        for (const QString &f : programCacheFolderFiles())
            writeFileReplacing(c.programCacheFolder(QStringLiteral("P"), true) + f, QByteArray());
        for (const QString &f : repositoryCacheFileNames(QStringLiteral("models")))
            writeFileReplacing(c.cacheFolder(true) + f, QByteArray());
        return c;
    }();
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    const QByteArray record = parts.value(0);
    const QString prg = caches.sideFolder(true) + QStringLiteral("P.prg");
    const QString prf = caches.sideFolder(true) + QStringLiteral("P.prf");
    writeFileReplacing(prg, parts.value(1));
    writeFileReplacing(prf, parts.value(2));
    const QString programRecord = caches.programCacheFolder(QStringLiteral("P"), true) + kProgramDigestFile;
    const QString modelsRecord = caches.cacheFolder(true) + QStringLiteral("models.md5");
    writeFileReplacing(programRecord, record);
    writeFileReplacing(modelsRecord, record);

    const QStringList lines = readDigestRecord(programRecord);
    require(lines == splitLines(decodeAnsi(record)), "record lines");
    bool valid = false;
    try {
        valid = caches.CheckCache(QStringLiteral("P"), QString(), true);
    } catch (const std::exception &) {
        require(false, "the program cache check threw");
    }
    if (valid)
        require(lineAt(lines, 0) == FileToMD5(prg) && lineAt(lines, 1) == FileToMD5(prf),
              "a program cache valid with other digests");
    try {
        valid = caches.CheckCache(QStringLiteral("P.prg"), QStringLiteral("models"), true);
    } catch (const std::exception &) {
        require(false, "the repository cache check threw");
    }
    if (valid)
        require(lineAt(lines, 0) == FileToMD5(prg), "a repository cache valid with another digest");

    // Lines without line breaks survive a write and a read.
    QStringList plain;
    for (const QString &l : lines)
        if (!l.contains(QLatin1Char('\r')) && !l.contains(QLatin1Char('\n')))
            plain << l;
    writeFileReplacing(programRecord, digestRecordBytes(plain));
    require(readDigestRecord(programRecord) == plain, "written lines read back");
    return 0;
}
