// The application level: the main script and the application INI file
// (section "app") written from and read into the t_applicazione row, the
// version rule that sends an application of an older definition format to
// the conversion utility, the load orchestration of a project's repository
// scripts, and the bootstrap scripts of the view-models program.
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

namespace kv {

class Tdm_form;
class RepositoryScripts;

// The definition format version this tool writes.
inline const QString kDefinitionFormatVersion = QStringLiteral("3.0");

// The conversion utility, shown modally for an application made for an older
// definition format. Whatever it returns, the program ends after the open.
class ConversionRunner {
public:
    virtual ~ConversionRunner() = default;
    // mainScript: the application's main script; oldVersion: the version it
    // declares ("" when it declares none). True when a conversion ran.
    virtual bool convert(const QString &mainScript, const QString &oldVersion) = 0;
};

// The messages of the version rule.
inline const QString kToolOutOfDateMessage = QStringLiteral("Kelvo Modrin is out of date. Upgrade it!");

// Byte-wise ordinal comparison (a prefix is smaller): <0, 0, >0.
int compareVersions(const QString &a, const QString &b);

// Lines of the view-models program's bootstrap scripts.
QStringList viewModelsPrgLines();
QStringList viewModelsPrfLines();

class AppScripts {
public:
    AppScripts(Tdm_form &dm, RepositoryScripts &repo);

    // The project (the main window's fields): home folder ending in "/",
    // shared folder (home + "prgs/"), project name.
    QString homeDir;
    QString sharedDir;
    QString projectName;
    QString toolVersion = kDefinitionFormatVersion;
    ConversionRunner *conversion = nullptr;

    // The version found in an older application's main script.
    QString old_app_version;
    // Set by the version rule when the conversion utility ran: the program
    // ends once the open in progress is over.
    bool exitRequested = false;

    QString mainScriptPath() const;   // home + "htdocs/" + project + ".php"
    QString iniPath() const;          // home + project + ".ini"

    // Writes the main script and the INI keys of section "app" from the
    // t_applicazione row. When the INI cannot be written the main script is
    // put back as it was and the error goes on.
    void app_export();
    // Empties t_applicazione and fills its one row from mainScript and the
    // application INI; applies the version rule.
    void appini_import(const QString &mainScript);
    // appini_import, menus, data models, application variables, then the
    // view-models bootstrap scripts when missing.
    void app_import(const QString &mainScript);
    // Servers and databases, then tables.
    void dbtab_import();
    // Writes "_q7viewmodels.prg" and ".prf" into the shared folder when the
    // .prg is missing; true when they were written.
    bool writeViewModelsBootstrap();

private:
    void writeIni(const std::function<QString(const char *)> &text);

    Tdm_form &dm;
    RepositoryScripts &repo;
};

} // namespace kv
