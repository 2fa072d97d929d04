// Script files: single-byte text with CR LF line ends, read and written whole.
#include "repository/text/script_text.h"

#include "platform/file_util.h"
#include "platform/text.h"

#include <QFile>
#include <QFileInfo>

namespace kv {

// --- files --------------------------------------------------------------------

QString readScriptText(const QString &path)
{
    QFile f(path);
    // Opened without QIODevice::Text, so line ends reach the decoder as they are on disk.
    if (!f.open(QIODevice::ReadOnly))
        throw ScriptError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    // readAll reports no failure itself; without this check a partly read script would pass for a
    // whole one.
    if (f.error() != QFileDevice::NoError)
        throw ScriptError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, f.errorString()));
    return scriptTextFromBytes(bytes);
}

QString scriptTextFromBytes(const QByteArray &bytes)
{
    QString text = decodeAnsiToCrLf(bytes);
    // Ends an unfinished last line, so "a" becomes "a" CR LF; empty text stays empty.
    if (!text.isEmpty() && !text.endsWith(u"\r\n"))
        text += u"\r\n";
    return text;
}

QByteArray scriptBytes(const QStringList &lines)
{
    // One byte per character plus two for CR LF: the lines "ab" and "" reserve 4 + 2 = 6 bytes.
    qsizetype total = 0;
    for (const QString &l : lines)
        total += l.size() + 2;
    QByteArray out(total, Qt::Uninitialized);
    char *o = out.data();
    for (const QString &l : lines) {
        o += encodeAnsiTo(l, o);
        *o++ = '\r';
        *o++ = '\n';
    }
    // Drops the uninitialised tail when encoding took fewer bytes than reserved.
    out.truncate(o - out.constData());
    return out;
}

void writeScriptFile(const QString &path, const QStringList &lines)
{
    makePath(QFileInfo(path).absolutePath());
    writeFileAtomic(path, scriptBytes(lines));
}

} // namespace kv
