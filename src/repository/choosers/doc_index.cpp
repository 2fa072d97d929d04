/*
 * Turns a folder of HTML help pages into a lookup of functions and groups, and wraps one page for
 * display. buildDocIndex passes each matching file through readPage and parseDocEntry and collects
 * the entries found in a DocIndex, which functionsOf, pageFile and findDocFunctions then query.
 * The index keeps names and groups but no page text, so a text search opens the files again
 * through pageFile. withoutCenter serves documentationPage, which works on text handed to it and
 * reads no file.
 */
#include "repository/choosers/doc_index.h"

#include "platform/file_util.h"
#include "platform/text.h"

#include <QFile>
#include <QFileInfo>

namespace kv {

namespace {

// Accepts ASCII characters only, so an accented letter ends a word and the closing tag is then not
// matched.
bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
        || u == u'_';
}

bool matchAt(QStringView text, qsizetype at, QStringView what)
{
    return text.size() - at >= what.size()
        && text.mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

qsizetype wordEnd(QStringView text, qsizetype at)
{
    while (at < text.size() && isWordChar(text[at]))
        ++at;
    return at;
}

QString readPage(const QString &path)
{
    QFile f(path);
    // An unreadable file counts as empty text: parseDocEntry finds nothing in it, and the index
    // goes on with the next page.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return decodeAnsi(f.readAll());
}

} // namespace

DocEntry parseDocEntry(QStringView page)
{
    static const QString open = QStringLiteral("<p>(");
    static const QString middle = QStringLiteral(")</p><h3>");
    static const QString close = QStringLiteral("</h3>");
    qsizetype at = 0;
    while ((at = page.indexOf(open, at, Qt::CaseInsensitive)) >= 0) {
        const qsizetype g = at + open.size();
        const qsizetype ge = wordEnd(page, g);
        at = g;   // a group word never holds "<", so the next try starts after it
        if (!matchAt(page, ge, middle))
            continue;
        const qsizetype n = ge + middle.size();
        const qsizetype ne = wordEnd(page, n);
        if (!matchAt(page, ne, close))
            continue;
        return DocEntry{true, page.mid(g, ge - g).toString(), page.mid(n, ne - n).toString()};
    }
    return {};
}

QString withoutCenter(const QString &html)
{
    const qsizetype from = html.indexOf(QLatin1String("<center>"), 0, Qt::CaseInsensitive);
    if (from < 0)
        return html;
    const QString end = QStringLiteral("</center>");
    const qsizetype to = html.lastIndexOf(end, -1, Qt::CaseInsensitive);
    // A missing closing tag gives -1, which is below from, so this one test covers both that case
    // and a closing tag that stands before the opening one.
    if (to < from)
        return html;
    return html.left(from) + html.mid(to + end.size());
}

QString documentationPage(const QString &html, const QString &baseHref)
{
    QString body = html;
    // The tag is searched without its ">" so that a body element with attributes is found too.
    const qsizetype from = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    if (from >= 0) {
        const QString end = QStringLiteral("</body>");
        const qsizetype to = html.lastIndexOf(end, -1, Qt::CaseInsensitive);
        body = to > from ? html.mid(from, to + end.size() - from) : html.mid(from);
    }
    QString href = baseHref;
    // A plain double quote would end the href attribute early.
    href.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return QStringLiteral("<html><head><base href=\"") + href
         + QStringLiteral("\"><link rel=\"stylesheet\" type=\"text/css\" href=\"kvdoc.css\"></head>")
         + withoutCenter(body) + QStringLiteral("</html>");
}

QString documentationFolder(const QString &runtimeScript)
{
    if (runtimeScript.isEmpty())
        return {};
    QString folder = QFileInfo(runtimeScript).absolutePath();
    for (const QString &part : {QStringLiteral("htdocs"), QStringLiteral("doc")}) {
        const QString real = findFileCaseInsensitive(folder, part);
        // When no file matches, the expected spelling is used, so the result is still a full path;
        // buildDocIndex then finds no directory there. The second round searches inside the folder
        // the first one gave.
        folder = joinPath(folder, real.isEmpty() ? part : real);
    }
    return ensureTrailingSlash(folder);
}

QStringList DocIndex::functionsOf(const QString &group) const
{
    QStringList out;
    for (const auto &r : recorded)
        if (r.second == group)
            out << r.first;
    return out;
}

QString DocIndex::pageFile(const QString &name) const
{
    if (folder.isEmpty() || !isSafeName(name + QStringLiteral(".html")))
        return {};
    const QString exact = joinPath(folder, name + QStringLiteral(".html"));
    // The exact name is tried first, so it wins where two files differ only in case.
    if (QFileInfo(exact).isFile())
        return exact;
    return findPathCaseInsensitive(folder, name + QStringLiteral(".html"));
}

DocIndex buildDocIndex(const QString &folder)
{
    DocIndex index;
    index.folder = folder;
    // Added before the early return, so groups has its empty first entry even without a folder. A
    // page with an empty group adds no second one.
    index.groups << QString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return index;
    for (const QString &file : findFiles(folder, QStringLiteral("q7*.html"))) {
        const DocEntry e = parseDocEntry(readPage(joinPath(folder, file)));
        if (!e.found)
            continue;
        if (!index.groups.contains(e.group))
            index.groups << e.group;
        // A function without a group is listed in names alone; functionsOf cannot return it.
        if (!e.group.isEmpty()) {
            index.groupOf.insert(e.name, e.group);
            index.recorded.append({e.name, e.group});
        }
        index.names << e.name;
    }
    return index;
}

QStringList findDocFunctions(const DocIndex &index, const QString &text)
{
    QStringList out;
    for (const QString &name : index.names) {
        // Testing the name first saves reading the page. An empty text is contained in every name,
        // so it returns the whole list.
        if (name.contains(text)) {
            out << name;
            continue;
        }
        const QString file = index.pageFile(name);
        if (!file.isEmpty() && readPage(file).contains(text))
            out << name;
    }
    return out;
}

} // namespace kv
