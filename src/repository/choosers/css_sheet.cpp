/*
 * Turns the sheet's bytes into editable text and back, finds the sheet on disk, and builds the
 * preview, the rule position and the selection result. CssSheetText carries the encoding and
 * line-end flags from decodeCssSheet to encodeCssSheet, so an edit should change only its text.
 * Positions from cssRuleHead count in whatever text it is given, so they fit the editor only with
 * the "\n" form.
 */
#include "repository/choosers/css_sheet.h"

#include "platform/file_util.h"
#include "platform/text.h"
#include "repository/choosers/css_classes.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

namespace kv {

CssSheetText decodeCssSheet(const QByteArray &bytes)
{
    CssSheetText out;
    // Stateless makes a sequence cut off at the end an error at once, instead of being held for a
    // next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    out.utf8 = !utf8.hasError();
    if (!out.utf8)
        text = decodeAnsi(bytes);
    // Bytes with no line feed at all count as CR LF, so lines added later get that ending. One CR
    // LF is enough to set the flag for the whole sheet.
    out.crlf = bytes.contains("\r\n") || !bytes.contains('\n');
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.text = text;
    return out;
}

QByteArray encodeCssSheet(const CssSheetText &sheet)
{
    QString text = sheet.text;
    // Relies on the text holding "\n" only; an existing CR LF would become CR CR LF.
    if (sheet.crlf)
        text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    if (sheet.utf8)
        return text.toUtf8();
    return encodeAnsi(text);
}

QString existingCssSheet(const QString &homeDir, const QString &cssName)
{
    if (homeDir.isEmpty())
        return {};
    // cssSheetPath swaps a name that is not plain for default.css; comparing file names below
    // reveals the swap, so "sub/a.css" gives an empty result.
    const QString path = cssSheetPath(homeDir, cssName);
    const QString name = cssName.trimmed();
    // A name with a folder part is not followed, nor replaced by the default.
    if (!name.isEmpty() && QFileInfo(path).fileName() != name)
        return {};
    return QFileInfo(path).isFile() ? path : QString();
}

QString cssPreviewHtml(const QString &sheetText, const QString &cssClass)
{
    const QString cls = cssClass.toHtmlEscaped();
    return QStringLiteral("<html>\n<head>\n<title>Untitled Document</title>\n"
                          "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\n"
                          "<style type=\"text/css\">\n")
        + sheetText
        + QStringLiteral("\n</style>\n</head>\n\n<body>\n<p class=\"") + cls + QStringLiteral("\">") + cls
        + QStringLiteral("</p>\n</body>\n</html>\n");
}

TextSpan cssRuleHead(const QString &text, const QString &cssClass)
{
    if (cssClass.isEmpty())
        return {};
    const QRegularExpression re(QStringLiteral("\\.") + QRegularExpression::escape(cssClass)
                                    + QStringLiteral("(?![\\w-])[^\\r\\n{]*\\{"),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return {};
    // The span runs from the dot through the brace: for class "box" in "p\n.Box, h1 {" it is start
    // 2, length 10.
    return {m.capturedStart(), m.capturedLength()};
}

QString cssSelection(const QString &expressionNumber, const QString &cssClass)
{
    if (!expressionNumber.isEmpty())
        return QStringLiteral("[q7exp_") + expressionNumber + QLatin1Char(']');
    return cssClass;
}

} // namespace kv
