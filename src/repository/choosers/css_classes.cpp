/*
 * Scans a style sheet's text line by line for the captions before each "{", and builds the sheet's
 * path from the home folder and a file name. Neither function opens a file.
 */
#include "repository/choosers/css_classes.h"

#include <QFileInfo>

namespace kv {

namespace {

bool wordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

bool lineEnd(QChar c) { return c == u'\r' || c == u'\n'; }

} // namespace

QStringList cssClassList(const QString &sheetText)
{
    QStringList out;
    const qsizetype n = sheetText.size();
    qsizetype i = 0;
    while (i < n) {
        if (!wordChar(sheetText.at(i))) {
            ++i;
            continue;
        }
        // The nearest "{" on this line ends the run; without one no run
        // starts anywhere on the rest of the line.
        qsizetype j = i + 1;
        while (j < n && sheetText.at(j) != u'{' && !lineEnd(sheetText.at(j)))
            ++j;
        // No brace before the line end or the end of the text: jumping to j skips the whole rest,
        // so no character is scanned twice.
        if (j >= n || sheetText.at(j) != u'{') {
            i = j;
            continue;
        }
        const QString name = sheetText.mid(i, j - i).trimmed();
        // Only the start of the run is tested: "q7btn {" is dropped, "box, .q7btn {" is kept.
        if (!name.startsWith(QLatin1String("q7")))
            out << name;
        i = j + 1;
    }
    return out;
}

// homeDir must end with a separator, because "htdocs" is appended directly.
QString cssSheetPath(const QString &homeDir, const QString &cssName)
{
    QString name = cssName.trimmed();
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == QLatin1String(".")
        || name == QLatin1String("..") || name.contains(QChar(0)))
        name = QStringLiteral("default.css");
    return homeDir + QStringLiteral("htdocs/css/") + name;
}

} // namespace kv
