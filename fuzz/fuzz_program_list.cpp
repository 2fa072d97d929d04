// The program list's scan of one .prg file over arbitrary bytes: the name
// comes from the file name, the type from whether a form is declared, the
// folder and module from the first q7def::folder("...") and
// q7def::module("...") (ignoring case, the shortest text between the
// quotes, on one line).
#include "fuzz_check.h"

#include "platform/file_util.h"
#include "platform/text.h"
#include "repository/app/project.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace kv;
using kvfuzz::require;

namespace {

// The group of the first call `name("...")`, found by hand.
QString firstArgument(const QString &text, const QString &name)
{
    const QString open = name + QStringLiteral("(\"");
    for (qsizetype at = text.indexOf(open, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(open, at + 1, Qt::CaseInsensitive)) {
        const qsizetype from = at + open.size();
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), from);
        const qsizetype end = text.indexOf(QStringLiteral("\")"), from);
        if (end >= 0 && (lineEnd < 0 || end < lineEnd))
            return text.mid(from, end - from);
    }
    return QString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Orders.prg"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    writeFileReplacing(path, bytes);
    const ProgramListEntry e = scanProgramFile(path, true);
    const QString text = decodeAnsi(bytes);
    require(e.name == QLatin1String("Orders"), "name is not the file's");
    require(e.path == path && e.isPrivate, "path or side");
    require(e.type == (text.contains(QLatin1String("q7def::form")) ? QLatin1String("Interface") : QLatin1String("Batch")),
          "type");
    require(e.folder == firstArgument(text, QStringLiteral("q7def::folder")), "folder");
    require(e.module == firstArgument(text, QStringLiteral("q7def::module")), "module");
    require(!e.modified.isEmpty(), "no modification time");
    return 0;
}
