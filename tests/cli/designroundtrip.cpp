// designroundtrip <main script> <developer> <out dir> <program>...
//
// Opens a project as the workbench does (headless, on the offscreen
// platform), loads each program named, opens all its forms on the design
// surface of the form designer, saves them back answering "Save changes?"
// with Yes, and writes the program's two scripts into the output folder under
// the same paths relative to the project's home folder as the files read.
// Comparing its output with the plain round-trip tool's shows what a visit
// of the designer changes.
//
// A program the developer does not hold (no copy in the private folder) is
// refused before anything is written. Exits with 0 when everything was
// written, 1 with the error's text on standard error, 2 on a wrong command
// line.
#include "cli_support.h"

#include "designer/areaform.h"

#include "platform/file_util.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/app/project.h"
#include "repository/load_save/program_io.h"
#include "repository/seams/project_context.h"
#include "repository/seams/workbench_host.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/repository_setup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <stdexcept>

using namespace kv;

namespace {

// The console prompter, noting whether an error was shown (a save that
// failed shows its error and keeps the designer open).
class FailureWatch : public kvcli::ConsolePrompter {
public:
    void error(const QString &text) override
    {
        kvcli::ConsolePrompter::error(text);
        failed = true;
    }
    bool failed = false;
};

// The developer holds the program: it was checked before the visit.
class HeldHost : public WorkbenchHost {
public:
    bool holdsUnit(SaveUnit, const QString &) override { return true; }
    void enableRecordCommands() override {}
    void disableRecordCommands() override {}
    void showPage(HostPage) override {}
    bool loadProgram(const QString &) override { return false; }
};

bool holds(const Project &project, const QString &program)
{
    const QString priv = project.paths().privateDir;
    return !priv.isEmpty() && isSafeName(program + QStringLiteral(".prg")) &&
           !findPathCaseInsensitive(priv, program + QStringLiteral(".prg")).isEmpty();
}

void tickAllForms(Tdm_form &dm)
{
    Table &t = *dm.t_form;
    const int sel = t.col(QStringLiteral("tmpselez"));
    std::vector<QVariantList> rows;
    for (int r : t.allRowsInOrder()) {
        QVariantList v = t.storedValues(r);
        v[sel] = true;
        rows.push_back(std::move(v));
    }
    t.replaceRows(t.prepareRows(rows));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FailureWatch console;
    return kvcli::runOnProject(
        "designroundtrip", app.arguments().mid(1), 4,
        "designroundtrip <main script> <developer> <out dir> <program>...", console, 1,
        [&](Project &project, Tdm_form &dm, QTemporaryDir &) {
            const QStringList args = app.arguments().mid(1);
            const QStringList programs = args.mid(3);
            for (const QString &p : programs)
                if (!holds(project, p))
                    throw std::runtime_error(
                        QString("The developer " + args.at(1) + " does not hold the program " + p).toStdString());

            FixedProjectContext ctx;
            ctx.home = project.paths().homeDir;
            ctx.held = true;
            ctx.design = QSize(1024, 768);
            HeldHost host;
            const QString out = ensureTrailingSlash(args.at(2));
            for (const QString &p : programs) {
                ProgramLoader &loader = project.programs();
                const ProgramLoadResult r = loader.prg_importExecute(p);
                if (!r.loaded())
                    throw std::runtime_error(unknownProgramMessage(p).toStdString());
                tickAllForms(dm);
                design::Tf_areaform designer(dm, ctx, host);
                designer.FormShow();
                if (!designer.FormClose() || console.failed)
                    throw std::runtime_error(QString("The forms of " + p + " could not be saved").toStdString());
                const ProgramScripts s = loader.buildScripts();
                for (const auto &[path, bytes] :
                     {std::pair{r.prgPath, s.prgBytes()}, std::pair{r.prfPath, s.prfBytes()}}) {
                    const QString rel = QDir(project.paths().homeDir).relativeFilePath(path);
                    if (!isSafeRelativePath(rel))
                        throw std::runtime_error(
                            QString("The file " + path + " lies outside the project folder").toStdString());
                    makePath(QFileInfo(out + rel).absolutePath());
                    writeFileAtomic(out + rel, bytes);
                }
            }
            return 0;
        });
}
