// roundtrip <main script> <developer> <output folder> [programs...]
//
// Opens a project as the workbench does, loads each program named (every
// program of the program list when none is named) through the program
// loader, and writes the application scripts and the programs into the
// output folder, each file under the same path relative to the project's home
// folder as the file it was read from (htdocs/, the application INI, prgs/,
// prgs/<developer>/). Comparing the output folder with the project shows
// whatever a load and a save would change.
//
// Exits with 0 when everything was read and written, 1 with the error's text
// on standard error when anything failed, 2 on a wrong command line.
#include "cli_support.h"
#include "platform/file_util.h"
#include "platform/prompter.h"
#include "repository/app/app_scripts.h"
#include "repository/tables/dm_form.h"
#include "repository/load_save/program_io.h"
#include "repository/app/project.h"
#include "repository/app/repo_scripts.h"
#include "repository/tables/repository_setup.h"
#include "repository/text/script_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <stdexcept>

using namespace kv;

namespace {

class Roundtrip {
public:
    Roundtrip(Project &project, const QString &outDir) : project(project), out(ensureTrailingSlash(outDir)) {}

    // The output path of a file read from the project.
    QString target(const QString &path) const
    {
        const QString rel = QDir(project.paths().homeDir).relativeFilePath(path);
        if (!isSafeRelativePath(rel))
            throw std::runtime_error(QString("The file " + path + " lies outside the project folder").toStdString());
        return out + rel;
    }

    void put(const QString &path, const QByteArray &bytes) const
    {
        makePath(QFileInfo(path).absolutePath());
        writeFileAtomic(path, bytes);
    }

    void writeApplication() const
    {
        AppScripts &in = project.application();
        // The INI keeps its other sections and keys: the writer updates a
        // copy of the file read.
        // The output folder may not exist yet: the writers below write into
        // its top, htdocs/ and prgs/ without making them.
        for (const QString &dir : QStringList{out, out + QStringLiteral("htdocs/"), out + QStringLiteral("prgs/")})
            makePath(dir);
        const QString ini = in.iniPath();
        if (QFileInfo(ini).isFile()) {
            const QString to = target(ini);
            makePath(QFileInfo(to).absolutePath());
            copyFile(ini, to);
        }
        AppScripts outApp(project.repositoryData(), project.repository());
        outApp.homeDir = out;
        outApp.sharedDir = out + QStringLiteral("prgs/");
        outApp.projectName = in.projectName;
        outApp.toolVersion = in.toolVersion;
        outApp.app_export();
        const QString written = outApp.mainScriptPath();
        const QString wanted = target(project.paths().mainScript);
        if (QFileInfo(written).absoluteFilePath() != QFileInfo(wanted).absoluteFilePath()) {
            put(wanted, readFileBytes(written));
            QFile::remove(written);
        }

        const Tdm_form &dm = project.repositoryData();
        const struct {
            RepoUnit unit;
            QStringList (*lines)(const Tdm_form &);
        } units[] = {
            {RepoUnit::Servers, serversScriptLines}, {RepoUnit::Tables, tablesScriptLines},
            {RepoUnit::Models, modelsScriptLines},   {RepoUnit::Menus, menuScriptLines},
            {RepoUnit::AppVars, appVarsScriptLines},
        };
        for (const auto &u : units) {
            const QString read = scriptRead(u.unit);
            if (!read.isEmpty())
                put(target(read), scriptBytes(u.lines(dm)));
        }
    }

    void writeProgram(const QString &program) const
    {
        ProgramLoader &loader = project.programs();
        const ProgramLoadResult r = loader.prg_importExecute(program);
        if (!r.loaded())
            throw std::runtime_error(unknownProgramMessage(program).toStdString());
        const ProgramScripts s = loader.buildScripts();
        put(target(r.prgPath), s.prgBytes());
        // A view-models program without its views file read none.
        if (QFileInfo(r.prfPath).isFile())
            put(target(r.prfPath), s.prfBytes());
    }

private:
    // The script a repository reader took: the private copy, else the shared one.
    QString scriptRead(RepoUnit unit) const
    {
        for (bool priv : {true, false}) {
            const QString p = project.repository().scriptPath(unit, priv);
            if (!p.isEmpty() && QFileInfo(p).isFile())
                return p;
        }
        return QString();
    }

    Project &project;
    QString out;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    kvcli::ConsolePrompter console;
    return kvcli::runOnProject(
        "roundtrip", app.arguments().mid(1), 3,
        "roundtrip <main script> <developer> <output folder> [programs...]", console, 1,
        [&](Project &project, Tdm_form &, QTemporaryDir &) {
            const QStringList args = app.arguments().mid(1);
            Roundtrip rt(project, args.at(2));
            rt.writeApplication();
            const QStringList programs = args.size() > 3 ? args.mid(3) : project.programNames();
            for (const QString &p : programs)
                rt.writeProgram(p);
            return 0;
        });
}
