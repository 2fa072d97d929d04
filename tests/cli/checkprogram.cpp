// checkprogram <main script> <developer> <out file> <program>...
//
// Opens a project as the workbench does, loads each program named through
// the program loader (private side first, caches by digest), runs the whole
// program check over it with the real php, and writes each program's
// findings and summary to the out file (UTF-8) as the checker window shows
// them, under the window's caption.
//
// Exits with 0 when no program has errors, 1 when one has, 2 when it could
// not run (wrong command line, a project or program that does not load, an
// out file that cannot be written); the reason goes to standard error.
#include "cli_support.h"
#include "checker/program_check.h"
#include "platform/file_util.h"
#include "platform/prompter.h"
#include "repository/app/project.h"
#include "repository/load_save/program_io.h"
#include "repository/seams/project_context.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/repository_setup.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <stdexcept>

using namespace kv;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    kvcli::ConsolePrompter console;
    return kvcli::runOnProject(
        "checkprogram", app.arguments().mid(1), 4,
        "checkprogram <main script> <developer> <out file> <program>...", console, 2,
        [&](Project &project, Tdm_form &dm, QTemporaryDir &storage) {
            const QStringList args = app.arguments().mid(1);
            const ProjectPaths &paths = project.paths();
            FixedProjectContext ctx;
            ctx.home = paths.homeDir;
            ctx.shared = paths.sharedDir;
            ctx.priv = paths.privateDir;
            ctx.temp = ensureTrailingSlash(storage.path());
            ctx.exe = ensureTrailingSlash(QCoreApplication::applicationDirPath());
            ctx.developer = paths.developerName;
            ctx.project = paths.projectName;
            ctx.main = paths.mainScript;

            QStringList out;
            bool errors = false;
            for (const QString &program : args.mid(3)) {
                if (!project.programs().prg_importExecute(program).loaded())
                    throw std::runtime_error(unknownProgramMessage(program).toStdString());
                ProgramCheck check(dm, ctx);
                check.check_globale();
                errors = errors || check.errors_found();
                out << QStringLiteral("Check program \"%1\" result").arg(program) << check.lines() << QString();
            }
            writeFileAtomic(args.at(2), out.join(QLatin1Char('\n')).toUtf8());
            return errors ? 1 : 0;
        });
}
