// The tool's own configuration file: where it is looked for, the template a
// new one is made from, and the rules that turn its values into the folders
// and paths the workbench uses. Plain functions, so the lookup rules are
// tested without any window.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kv {

// Section and key names of the configuration file.
namespace cfg {
inline const char *const kEnv = "Q7_ENV";
inline const char *const kDefaultUser = "default_user";
inline const char *const kKvrnt = "kvrnt";
inline const char *const kTempDir = "temp_dir";
inline const char *const kLayer = "layer";
inline const char *const kDesignReport = "design_report";
inline const char *const kCvsVersioning = "cvs_versioning";
inline const char *const kGit = "git";
inline const char *const kEditor = "Editor";
inline const char *const kBrackets = "brackets";
inline const char *const kRecent = "Recent";
inline const char *const kForms = "Forms";
inline const char *const kResolutionX = "Resolution_x";
inline const char *const kResolutionY = "Resolution_y";
inline const char *const kOperatorsColor = "Operators_color";
inline constexpr int kMaxRecent = 50;
} // namespace cfg

// Default values of keys that may be missing.
inline const char *const kDefaultDeveloper = "supervisor";
inline const char *const kDefaultResolutionX = "1024";
inline const char *const kDefaultResolutionY = "768";

// Fallback name of the configuration file in the executable's folder.
inline const char *const kFallbackConfigName = "r7udoderezi.ini";

// Shown when the configuration file had to be created from the template.
inline const char *const kNewConfigMessage =
    "KELVO MODRIN\nNo INI configuration file found.\nNew one created in Modrin folder.";

// Shown when the new configuration file went to the user's configuration
// folder because the executable's folder cannot be written; %1 is its path.
inline const char *const kNewUserConfigMessage =
    "KELVO MODRIN\nNo INI configuration file found.\nNew one created in %1";

// Shown when Start is pressed with a developer name that cannot be a folder
// name: the name partitions the private working folders.
inline const char *const kBadDeveloperMessage =
    "Invalid developer name: it names the developer's private folder, so it must "
    "not be blank, \".\" or \"..\" and must not contain \"/\" or \"\\\".";

// Shown when no runtime script can be found.
inline const char *const kMissingRuntimeMessage =
    "Missing Kelvo runtime: set it in Modrin .INI settings.";

// Folder text with exactly one trailing "/" (an empty text stays empty).
QString withTrailingSlash(const QString &folder);

// The folder of a file path, ending in "/".
QString folderOf(const QString &filePath);

// True when name is a plain file name: not empty, no separator, not "." or
// "..". Names given on the command line must stay in the executable's folder.
bool isPlainFileName(const QString &name);

struct ConfigLocation {
    QString path;        // the file to open
    bool exists = false; // false: path is where a new file must be created
};

// The configuration file is the first existing of:
//   1. the executable's folder + the first argument (only a plain file name
//      is accepted);
//   2. the executable's path with its extension changed to ".ini";
//   3. the executable's folder + "r7udoderezi.ini";
//   4. userFolder (when given) + the executable's ".ini" file name: where a
//      new file goes when the executable's folder cannot be written.
// When none exists, path is the executable's ".ini" name (see newConfigPath
// for where it is actually created). args are the command-line arguments
// without the program name.
ConfigLocation locateConfigFile(const QString &exePath, const QStringList &args,
                                const QString &userFolder = QString());

// The user's own configuration folder for this tool (the generic
// configuration location + "kvstudio/"), ending in "/".
QString userConfigFolder();

// Where a configuration file that exists nowhere is created: the
// executable's ".ini" name when exeFolderWritable, else the same file name
// in userFolder.
QString newConfigPath(const QString &exePath, const QString &userFolder, bool exeFolderWritable);

// True when new files can be created in folder (the default writability test).
bool folderIsWritable(const QString &folder);

// The executable's path with its extension (if any) replaced by ".ini".
QString iniNameOfExecutable(const QString &exePath);

// Text of a new configuration file, CR LF line ends, ending in a line break.
QByteArray configTemplate();

// Writes the template to path (atomically). Returns false when it cannot.
bool writeConfigTemplate(const QString &path, QString *error = nullptr);

// The temporary folder from the stored temp_dir: the stored value as given
// (with the trailing "/" that every folder field carries) or, when it is
// empty, a private per-user folder under systemTemp, created with mode 0700.
// Returns an empty string only when no private folder could be made.
QString resolveTempDir(const QString &stored, const QString &systemTemp);

// The private per-user working folder under systemTemp (created, 0700, owned
// by the current user; a fresh unique one when the usual name is taken by
// somebody else or is not a plain folder). Ends in "/".
QString privateTempFolder(const QString &systemTemp);

// Where the runtime script is looked for, in order. Each step falls through
// when its file does not exist:
//   1. kvrnt as stored;
//   2. runtimeFolder + "/kvrnt.php", with "\" turned into "/" and doubled
//      separators collapsed (skipped when no runtime folder is known);
//   3. exeDir + "../kvrnt/kvrnt.php".
// Returns the first existing path or an empty string (no message here).
QString findKelvoRuntime(const QString &kvrnt, const QString &runtimeFolder,
                         const QString &exeDir);

// Step 2's path text without the existence test (for tests and messages).
QString runtimeInFolder(const QString &runtimeFolder);

} // namespace kv
