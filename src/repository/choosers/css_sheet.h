// The style sheet as the CSS class selection edits it: read as UTF-8 when
// its bytes are valid UTF-8, else in the code page, and written back in what
// it was read as with its own line ends; the preview page of a class; the
// rule head of a class in the sheet's text; the selection's result.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kv {

struct CssSheetText {
    QString text;        // line ends as "\n" only (the memo's own positions)
    bool utf8 = false;   // read as UTF-8, so written back as UTF-8
    bool crlf = true;    // the file's lines ended in CR LF
};

CssSheetText decodeCssSheet(const QByteArray &bytes);
QByteArray encodeCssSheet(const CssSheetText &sheet);

// The sheet of the application when t_applicazione.css names a plain file
// (or is empty: "default.css") and that file exists under htdocs/css/;
// empty otherwise, so the developer picks the file.
QString existingCssSheet(const QString &homeDir, const QString &cssName);

// The preview page: the sheet's text in a style element and one paragraph
// of the class, its name HTML-escaped in the attribute and the text.
QString cssPreviewHtml(const QString &sheetText, const QString &cssClass);

// Where the head of the class's rule stands in text: "." + the class taken
// literally, up to the next "{" on the same line, ignoring letter case; a
// longer name that merely begins with the class does not count. Length 0
// when there is none.
struct TextSpan {
    qsizetype start = 0;
    qsizetype length = 0;
};
TextSpan cssRuleHead(const QString &text, const QString &cssClass);

// What the selection returns: the expression reference when an expression
// number is set, else the class.
QString cssSelection(const QString &expressionNumber, const QString &cssClass);

} // namespace kv
