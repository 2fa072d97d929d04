/*
 * Lists view models, or the fields of one model, by scanning PHP-like program text for certain
 * calls. carica_lista is the entry point: the list mode decides both which file viewModelFile
 * locates and which of the two scanners reads it. The scanners search for plain text and do not
 * parse the language, so they rely on each call ending in a semicolon. A file that cannot be
 * located ends in a FileError, not in an empty list.
 */
#include "repository/choosers/view_models.h"

#include "platform/file_util.h"
#include "platform/table.h"
#include "platform/text.h"
#include "repository/load_save/program_io.h"
#include "repository/tables/dm_form.h"

#include <QFileInfo>

namespace kv {

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

// Trimmed, without its first and last character.
QString trimUnquote(QStringView text)
{
    // The outer characters are dropped without checking that they are quotes. Text shorter than
    // two characters has no inside and gives an empty string.
    const QStringView t = text.trimmed();
    return t.size() < 2 ? QString() : t.mid(1, t.size() - 2).toString();
}

// Removes every occurrence of what, ignoring case.
QString removeAll(QString text, const QString &what)
{
    if (!what.isEmpty())
        text.remove(what, Qt::CaseInsensitive);
    return text;
}

bool startsWithAt(QStringView text, qsizetype at, QStringView what)
{
    return text.size() - at >= what.size()
        && text.mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList viewModelNames(const QString &programText)
{
    QStringList out;
    const QString call = S("q7def::view");
    const QStringView text(programText);
    qsizetype at = 0;
    while ((at = text.indexOf(call, at, Qt::CaseInsensitive)) >= 0) {
        const qsizetype end = text.indexOf(QLatin1Char(';'), at + call.size());
        if (end < 0)
            break;   // no statement end: neither this nor any later call is one
        const QStringView statement = text.mid(at, end - at + 1);
        // Moved past the statement before the checks below, so a skipped statement is not found
        // again.
        at = end + 1;
        const qsizetype open = statement.indexOf(QLatin1Char('('));
        // The last ")" is taken, so parentheses nested in the arguments stay inside. For
        // q7def::view("orders", f(1)); the inner text is "orders", f(1) and the cut at the first
        // comma leaves the quoted name.
        const qsizetype close = statement.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close <= open)
            continue;
        QStringView inner = statement.mid(open + 1, close - open - 1);
        const qsizetype comma = inner.indexOf(QLatin1Char(','));
        if (comma >= 0)
            inner = inner.left(comma);
        const QString name = trimUnquote(inner);
        if (!name.isEmpty())
            out << name;
    }
    return out;
}

QStringList viewModelFields(const QString &viewsText, const QString &model)
{
    QStringList out;
    // Both prefixes can stand between the parenthesis and the quoted name. They are removed first
    // because the extraction below expects the quote as the first character:
    // usa($_q7viewalias."total", 1) becomes usa("total", 1).
    QString cleaned = removeAll(viewsText, S("$_q7viewalias."));
    cleaned = removeAll(cleaned, S("$task_") + model + S("->nome.\"_\"."));
    const QString head = S("task_") + model + S("->");
    const QStringView text(cleaned);
    qsizetype at = 0;
    while ((at = text.indexOf(head, at, Qt::CaseInsensitive)) >= 0) {
        const qsizetype call = at + head.size();
        qsizetype open = -1;
        // The offsets 3 and 7 are the lengths of "usa" and "calcola", so open points at the
        // parenthesis itself.
        if (startsWithAt(text, call, u"usa("))
            open = call + 3;
        else if (startsWithAt(text, call, u"calcola("))
            open = call + 7;
        if (open < 0) {
            // Another member of the same object: the search moves on by one character, so that the
            // next occurrence of head is found.
            ++at;
            continue;
        }
        const qsizetype end = text.indexOf(QLatin1Char(';'), open + 1);
        if (end < 0)
            break;   // no statement end for this call nor any later one
        // The statement runs from "task_" to its ";": its part after the
        // first "(" up to the first "," is the quoted field name. Only the
        // quotes are dropped, not the blanks: the writer puts the name
        // right after the parenthesis.
        const qsizetype first = text.indexOf(QLatin1Char('('), at);
        QStringView args = text.mid(first + 1, end - first);
        const qsizetype comma = args.indexOf(QLatin1Char(','));
        if (comma >= 0)
            args = args.left(comma);
        // Too short an argument still adds an empty entry here, whereas viewModelNames leaves
        // empty names out.
        out << (args.size() < 2 ? QString() : args.mid(1, args.size() - 2).toString());
        at = end + 1;
    }
    return out;
}

ViewModelFolders viewModelFolders(const Tdm_form &dm, const QString &privateDir,
                                  const QString &sharedDir)
{
    ViewModelFolders f{privateDir, sharedDir, QString()};
    const Table &app = *dm.t_applicazione;
    const std::vector<int> rows = app.allRowsInOrder();
    // Without an application row the views file stays empty, and viewModelFile then uses the
    // default name.
    if (!rows.empty())
        f.viewsFile = app.rowValue(rows.front(), app.col(S("views"))).toString();
    return f;
}

QString viewModelFile(const QString &listMode, const ViewModelFolders &folders)
{
    QString name;
    if (listMode == kViewModelListMode) {
        name = viewModelsProgramName() + S(".prg");
    } else {
        name = folders.viewsFile.trimmed().isEmpty() ? kDefaultViewsFile : folders.viewsFile;
        // This name comes from stored data, so it is checked before it is joined to a folder.
        if (!isSafeRelativePath(name))
            throw FileError(S("Invalid views file name \"%1\"").arg(name));
    }
    // The private folder is searched completely, by exact name and then ignoring case, before the
    // shared one, so a private file hides a shared file of the same name.
    for (const QString &folder : {folders.privateDir, folders.sharedDir}) {
        if (folder.isEmpty())
            continue;
        const QString exact = joinPath(folder, name);
        if (QFileInfo(exact).isFile())
            return exact;
        const QString other = findPathCaseInsensitive(folder, name);
        // The match may be a directory, hence the second test.
        if (!other.isEmpty() && QFileInfo(other).isFile())
            return other;
    }
    // The message names the last folder searched: the shared one if set, else the private one,
    // else the bare file name.
    const QString where = folders.sharedDir.isEmpty() ? folders.privateDir : folders.sharedDir;
    throw FileError(S("Cannot open file \"%1\". No such file or directory")
                        .arg(where.isEmpty() ? name : joinPath(where, name)));
}

QStringList carica_lista(const QString &listMode, const QString &viewModelName,
                         const ViewModelFolders &folders)
{
    const QString text = decodeAnsi(readFileBytes(viewModelFile(listMode, folders)));
    if (listMode == kViewModelListMode)
        return viewModelNames(text);
    return viewModelFields(text, viewModelName);
}

} // namespace kv
