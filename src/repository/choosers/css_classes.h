// The classes of the application's style sheet, as the CSS class selection
// offers them and the checker judges class names against them, and the
// sheet's place in the project.
#pragma once

#include <QString>
#include <QStringList>

namespace kv {

// The class captions of a style sheet's text: every run from a word
// character to the next "{" on the same line (each search continuing after
// the previous "{"), trimmed, without the brace, trimmed again; runs that
// begin with "q7" (the runtime's own classes) are left out. So ".box {"
// gives box and "div.panel, p {" gives "div.panel, p".
QStringList cssClassList(const QString &sheetText);

// The style sheet of the application: <home>htdocs/css/ + the css name of
// the application record taken as a plain file name, "default.css" when
// it is empty or names no plain file. The file itself may be missing.
QString cssSheetPath(const QString &homeDir, const QString &cssName);

} // namespace kv
