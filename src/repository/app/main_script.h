// The application main script: the PHP entry point that finds the runtime
// script and declares the definition format version. Written from a fixed
// template; read back for the version and the runtime folder.
#pragma once

#include <QString>
#include <QStringList>

namespace kv {

// The template's lines with "[_klvrnt_]" and "[_klvver_]" replaced (52 lines
// and one more empty line). runtimeScript is the runtime path as assigned to
// $kvrnt (q7_alias + "/kvrnt.php", or empty); it is escaped for the PHP string
// it stands in.
QStringList mainScriptLines(const QString &runtimeScript, const QString &version);
// The 52 template lines with their placeholders.
const QStringList &mainScriptTemplate();

struct MainScriptInfo {
    QString version;         // of q7def::app("..."); empty when there is none
    bool hasRuntime = false; // a $kvrnt = "..."; assignment was found
    QString runtimeFolder;   // its value with "\" made "/" and "/kvrnt.php" removed
};
MainScriptInfo parseMainScript(const QString &text);

} // namespace kv
