/*
 * Turns the executable's path, the command line and stored settings into the paths the program
 * works with, and creates the configuration file and the private temporary folder. When
 * locateConfigFile finds nothing, folderIsWritable and newConfigPath together settle where a new
 * file goes, and writeConfigTemplate fills it. The functions share no state, only the folder
 * convention kept by withTrailingSlash, which lets file names be appended by plain concatenation.
 * Failure is reported as false or an empty string.
 */
#include "workbench/config_file.h"

#include "platform/file_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

QString withTrailingSlash(const QString &folder)
{
    // An unset folder must stay empty; adding a slash would turn it into the file system root.
    if (folder.isEmpty())
        return folder;
    QString f = folder;
    // Stops at one character, so "/a//" becomes "/a" and "///" becomes "/". The root is then
    // returned as it is, since another slash would make it "//".
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    if (f == QLatin1String("/"))
        return f;
    return f + QLatin1Char('/');
}

QString folderOf(const QString &filePath)
{
    // absolutePath resolves a relative path against the current directory, so the result is
    // absolute.
    return withTrailingSlash(QFileInfo(filePath).absolutePath());
}

bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // The backslash is refused as well as the slash. A NUL would end the name early in system
    // calls that take C strings.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QChar(0));
}

QString iniNameOfExecutable(const QString &exePath)
{
    const QFileInfo fi(exePath);
    const QString dir = withTrailingSlash(fi.absolutePath());
    const QString name = fi.fileName();
    // Only the last extension is replaced, as a file-name change of extension does.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 belongs to the name: "tool.v2.exe" gives "tool.v2.ini", "tool" gives
    // "tool.ini" and ".tool" gives ".tool.ini".
    const QString base = dot > 0 ? name.left(dot) : name;
    return dir + base + QLatin1String(".ini");
}

ConfigLocation locateConfigFile(const QString &exePath, const QStringList &args,
                                const QString &userFolder)
{
    const QString dir = folderOf(exePath);
    QStringList candidates;
    // An argument that is not a plain name is skipped without a message, and the search goes on
    // with the standard names.
    if (!args.isEmpty() && isPlainFileName(args.first()))
        candidates << dir + args.first();
    const QString own = iniNameOfExecutable(exePath);
    candidates << own << dir + QLatin1String(kFallbackConfigName);
    if (!userFolder.isEmpty())
        candidates << withTrailingSlash(userFolder) + QFileInfo(own).fileName();
    // The list order is the priority. A directory that bears a candidate's name is passed over,
    // because isFile is false for it.
    for (const QString &c : candidates) {
        const QFileInfo fi(c);
        if (fi.exists() && fi.isFile())
            return {c, true};
    }
    return {own, false};
}

QString userConfigFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Without this test the result would be "kvstudio/", a path relative to whatever the current
    // directory is.
    if (base.isEmpty())
        return QString();
    return withTrailingSlash(base) + QLatin1String("kvstudio/");
}

QString newConfigPath(const QString &exePath, const QString &userFolder, bool exeFolderWritable)
{
    const QString own = iniNameOfExecutable(exePath);
    // With no user folder to fall back on, the executable's folder is chosen even when it is not
    // writable; the failure then shows up when the file is written.
    if (exeFolderWritable || userFolder.isEmpty())
        return own;
    return withTrailingSlash(userFolder) + QFileInfo(own).fileName();
}

bool folderIsWritable(const QString &folder)
{
    const QFileInfo fi(folder);
    // Creating an entry in a directory takes both write and search permission, hence the two
    // flags.
    return fi.isDir() && ::access(QFile::encodeName(fi.absoluteFilePath()).constData(), W_OK | X_OK) == 0;
}

QByteArray configTemplate()
{
    // One element per line, without its line end, which the loop below adds. Section and key names
    // are spelled out here independently of the cfg constants, so renaming one means changing both
    // places.
    static const char *const lines[] = {
        "[Q7_ENV]",
        ";   --- Default developer name",
        ";   The user name identifies the developer: it partitions the working",
        ";   copies and marks the objects he holds at check-out/in.",
        "default_user=\"supervisor\"",
        ";   --- Kelvo runtime",
        ";   Full path of the runtime PHP script (kvrnt.php).",
        ";   Needed when the runtime is not in the default installation places.",
        ";   The cross reference needs it.",
        "kvrnt=",
        ";   --- Temporary directory",
        ";   Folder for the service files that live only while the program runs;",
        ";   they may be removed after quitting.",
        ";   A blank value means the system temporary folder (a private",
        ";   subfolder of it for each user).",
        ";   Otherwise write an absolute path,",
        ";   for example /var/tmp/modrin/",
        ";   The folder must exist and be writable.",
        "temp_dir=",
        ";   --- Development Layer",
        ";   0 = application core layer",
        ";   1 = reselling/verticalization layer",
        "layer=0",
        ";   --- Report Designer executable",
        ";   Full path of the report designer.",
        ";   Used to jump to the designer from the printing context",
        ";   of a program.",
        ";   Leave it blank when no report designer is installed.",
        "design_report=",
        "[Recent]",
        ";   --- Recently opened projects",
        ";   One entry for each project opened lately, the most recent first:",
        ";   app<x>=<app_main_file>",
        ";   The entries are kept by the program when a project is opened;",
        ";   at most 50 are kept.",
        ";   A relative path is taken from the program's folder.",
        "app2=../demo/htdocs/kvdemo.php",
        "[Forms]",
        ";   --- GUI Designer resolution",
        ";   Proposed size of the design area of the GUI designer,",
        ";   in pixels; it should match the screen the application",
        ";   is meant for.",
        ";   --- GUI Designer width",
        "Resolution_x=1024",
        ";   --- GUI Designer height",
        "Resolution_y=768",
        "[Operators_color]",
        ";   --- Statements colors",
        ";   Colour of each statement class in the operations grid:",
        ";   a colour name such as clTeal, or a hexadecimal colour $00BBGGRR.",
        ";   Call, Go to, Close, Execute action/script, Update, Return, Set menu,",
        ";   Message, I/O, Print, Recordset, Remark and Debugger.",
        ";   They are more easily set in Edit -> Preferences -> Actions.",
        "cl_box_call=clBlack",
        "cl_box_goto=clBlack",
        "cl_box_close=clBlack",
        "cl_box_exeact=clTeal",
        "cl_box_exescr=clTeal",
        "cl_box_update=clBlue",
        "cl_box_ret=clBlue",
        "cl_box_setmenu=clBlue",
        "cl_box_msg=clMoneyGreen",
        "cl_box_io=clMaroon",
        "cl_box_print=clMaroon",
        "cl_box_rec=clRed",
        "cl_box_rem=clGray",
        "cl_box_dbg=clGreen",
    };
    QByteArray out;
    for (const char *l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

bool writeConfigTemplate(const QString &path, QString *error)
{
    // The result is ignored on purpose of flow: if the folder cannot be made, the write below
    // fails and supplies the reason.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString why;
    if (!writeWholeFile(path, configTemplate(), FileSync::ToDisk, &why)) {
        // The error text is optional. The two-argument arg() fills both places in one pass, so a
        // "%2" inside the path is not replaced by the reason.
        if (error)
            *error = QStringLiteral("Cannot create file \"%1\". %2").arg(path, why);
        return false;
    }
    return true;
}

namespace {

// A folder we may keep private files in: a real directory (not a link),
// owned by us, which we can set to 0700.
bool usablePrivateFolder(const QByteArray &path)
{
    struct stat st;
    // lstat looks at the entry itself; stat would follow a symbolic link and report the type and
    // owner of its target.
    if (::lstat(path.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // Permissions are changed only when they differ, for example from 0755 to 0700. Ownership is
    // tested first, so another user's folder is refused before chmod is tried.
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

QString privateTempFolder(const QString &systemTemp)
{
    QString base = systemTemp;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString name = base + QStringLiteral("/kvstudio-%1").arg(::getuid());
    const QByteArray enc = QFile::encodeName(name);
    // For "/tmp/" and user id 1000 the name is "/tmp/kvstudio-1000". A folder left by an earlier
    // run is reused, but only after usablePrivateFolder has checked it; errors other than EEXIST
    // go straight to the fallback below.
    if (::mkdir(enc.constData(), 0700) == 0 || errno == EEXIST) {
        if (usablePrivateFolder(enc))
            return name + QLatin1Char('/');
    }
    // The usual name is taken by someone else (or is not a folder): make a
    // fresh folder that nobody else can have prepared.
    QByteArray tmpl = QFile::encodeName(name + QStringLiteral("-XXXXXX"));
    // mkdtemp creates the folder with mode 0700 and writes the unique name over the six X
    // characters, which must end the template. The returned pointer refers to tmpl's own buffer,
    // so it is decoded while tmpl is alive.
    if (char *made = ::mkdtemp(tmpl.data()))
        return QFile::decodeName(made) + QLatin1Char('/');
    return QString();
}

QString resolveTempDir(const QString &stored, const QString &systemTemp)
{
    // A configured folder is neither created nor tested here; only the default one is.
    if (!stored.isEmpty())
        return withTrailingSlash(stored);
    return privateTempFolder(systemTemp);
}

QString runtimeInFolder(const QString &runtimeFolder)
{
    QString p = runtimeFolder + QLatin1String("/kvrnt.php");
    // Backslashes are converted first so that mixed separators collapse too: "C:\rt\" leads to
    // "C:/rt//kvrnt.php" and then "C:/rt/kvrnt.php". One pass turns "///" into "//", hence the
    // loop.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (p.contains(QLatin1String("//")))
        p.replace(QLatin1String("//"), QLatin1String("/"));
    return p;
}

QString findKelvoRuntime(const QString &kvrnt, const QString &runtimeFolder,
                         const QString &exeDir)
{
    auto isFile = [](const QString &p) {
        const QFileInfo fi(p);
        return !p.isEmpty() && fi.exists() && fi.isFile();
    };
    // An empty p means that no candidate has been accepted yet. Each step clears p when its file
    // is absent, which is what lets the next step run.
    QString p = kvrnt;
    if (!p.isEmpty() && !isFile(p))
        p.clear();
    if (p.isEmpty() && !runtimeFolder.isEmpty()) {
        p = runtimeInFolder(runtimeFolder);
        if (!isFile(p))
            p.clear();
    }
    if (p.isEmpty()) {
        // cleanPath resolves the ".." in the text: "/opt/modrin/bin" gives
        // "/opt/modrin/kvrnt/kvrnt.php".
        p = QDir::cleanPath(withTrailingSlash(exeDir) + QLatin1String("../kvrnt/kvrnt.php"));
        if (!isFile(p))
            p.clear();
    }
    return p;
}

} // namespace kv
