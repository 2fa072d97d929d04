/*
 * Runs the check steps one after another over one shared CheckRun and turns their findings into
 * the text list of the checker. A run first notes the current row of the tables, then gathers the
 * interpreter, CSS classes and view models, runs the steps and puts the rows back. The search for
 * unused expressions appends to that same list, and the deletion reads its numbers back from it,
 * so the list is both display and input.
 */
#include "checker/program_check.h"

#include "checker/expression_checks.h"
#include "checker/rule_steps.h"
#include "checker/table_read.h"
#include "checker/unused_expressions.h"
#include "platform/prompter.h"
#include "platform/error.h"
#include "platform/file_util.h"
#include "platform/text.h"
#include "repository/choosers/css_classes.h"
#include "repository/choosers/view_models.h"
#include "repository/seams/project_context.h"
#include "repository/tables/dm_form.h"

#include <QFileInfo>

namespace kv {

namespace {

// The findings of one step; a step that fails gives what it found before
// nothing, and one finding naming it and its error.
Findings runStep(const CheckStep &step, const CheckRun &run)
{
    const QString name = QString::fromLatin1(step.name);
    const auto failed = [&name](const QString &why) {
        return Findings{{QStringLiteral("Check step %1 failed: %2").arg(name, why), QStringLiteral("step ") + name}};
    };
    // A failure is turned into a finding here so that the steps after it still run; a cancel ends
    // just the current step in the same way.
    try {
        return step.run(run);
    } catch (const std::exception &e) {
        return failed(QString::fromUtf8(e.what()));
    } catch (const SilentAbort &) {
        return failed(QStringLiteral("cancelled"));
    }
}

QStringList sheetClasses(const QString &path)
{
    return cssClassList(decodeAnsi(readFileBytes(path)));
}

} // namespace

// The empty path keeps the runner from searching for php now; check_globale looks for it unless
// setInterpreter was called.
ProgramCheck::ProgramCheck(Tdm_form &dm, const ProjectContext &project)
    : dm(dm), project(project), runner(QString()), stepList(standardSteps())
{
}

void ProgramCheck::setInterpreter(const QString &path)
{
    runner.setInterpreter(path);
    // Marks the path as chosen even when it is empty, so a caller can have the check run without
    // an interpreter.
    interpreterSet = true;
}

const std::vector<CheckStep> &ProgramCheck::standardSteps()
{
    // The order here is the order of the findings in the list.
    static const std::vector<CheckStep> steps = {
        {"check_property", check_property}, {"check_param", check_param},
        {"check_var", check_var},           {"check_view", check_view},
        {"check_form", check_form},         {"check_expressions", check_expressions},
        {"check_azioni", check_azioni},     {"check_io", check_io},
        {"check_protocol", check_protocol},
    };
    return steps;
}

std::vector<Table *> ProgramCheck::positionTables() const
{
    return {dm.t_variabili_prg, dm.t_parametri, dm.t_task,      dm.t_usa_file,     dm.t_union,     dm.t_select,
            dm.t_form,          dm.t_controlliform, dm.t_azioni, dm.t_operazioni, dm.t_espressioni, dm.t_report,
            dm.t_input_output,  dm.t_aggreg,    dm.t_printdef,  dm.t_reportfield};
}

void ProgramCheck::check_globale()
{
    errors = false;
    list.clear();
    found.clear();
    saved.clear();
    // Positions are taken before any step runs, as the steps may move the tables' current rows.
    for (Table *t : positionTables())
        saved.emplace_back(t, t->bookmark());

    if (!interpreterSet)
        runner.setInterpreter(phpExecutableIn(project.exeDir()));
    QString missingSheet;
    QStringList classes;
    // Given class names replace the search for a sheet, so missingSheet stays empty. Without forms
    // no sheet is sought either.
    if (cssClasses) {
        classes = cssClasses();
    } else if (dm.t_form->totalRowCount() > 0) {
        const ColumnRead css(*dm.t_applicazione, "css");
        const std::vector<int> app = dm.t_applicazione->allRowsInOrder();
        const QString path = cssSheetPath(project.homeDir(), app.empty() ? QString() : css.text(app.front()));
        QString sheet = QFileInfo(path).isFile() ? path : QString();
        // The locator is asked when the expected path is no file, and its answer counts if it
        // names an existing file.
        if (sheet.isEmpty() && locateCssSheet) {
            const QString chosen = locateCssSheet(path);
            if (!chosen.isEmpty() && QFileInfo(chosen).isFile())
                sheet = chosen;
        }
        try {
            if (!sheet.isEmpty())
                classes = sheetClasses(sheet);
        } catch (const FileError &) {
            // A sheet that cannot be read is handled like one not found, and is named by the
            // expected path, not the chosen one.
            sheet.clear();
        }
        if (sheet.isEmpty())
            missingSheet = path;
    }
    QStringList models;
    if (viewModels) {
        models = viewModels();
    } else {
        try {
            models = carica_lista(kViewModelListMode, QString(),
                                  viewModelFolders(dm, project.privateDir(), project.sharedDir()));
        } catch (const FileError &) {
            // No view-models program: no view model is known.
        }
    }
    ReferenceInputs inputs{project.privateDir(), project.sharedDir(), classes};
    ReferenceTests refs(dm, std::move(inputs));
    refs.setMissingCssSheet(missingSheet);
    // Holds references to refs and other objects of this call, so it must not be kept after the
    // steps end.
    const CheckRun run{dm, project, refs, runner, models};
    for (const CheckStep &step : stepList) {
        Findings f = runStep(step, run);
        found.insert(found.end(), f.begin(), f.end());
    }
    ripristina_posizioni();

    for (const Finding &f : found)
        list << f.text;
    const qsizetype n = qsizetype(found.size());
    if (n > 0) {
        // Prepending builds the head in reverse: for three findings the list starts with an empty
        // line, "   ATTENTION! 3 errors found:", another empty line, then the findings.
        list.prepend(QString());
        list.prepend(n == 1 ? QStringLiteral("   ATTENTION! One error found:")
                            : QStringLiteral("   ATTENTION! %1 errors found:").arg(n));
        list.prepend(QString());
        errors = true;
    } else {
        list << QString() << QStringLiteral("   Program is OK.");
    }
}

void ProgramCheck::ripristina_posizioni()
{
    for (const auto &[t, b] : saved) {
        // A table still on its row, editing, or whose row is gone stays.
        if (b < 0 || t->bookmark() == b || t->isEditing() || !t->bookmarkValid(b))
            continue;
        t->gotoBookmark(b);
    }
}

void ProgramCheck::CheckExpNotUsed()
{
    list << unusedExpressionLines(dm);
}

bool ProgramCheck::deleteListedUnused()
{
    Table &t = *dm.t_espressioni;
    const Table::Bookmark was = t.bookmark();
    const ColumnRead idexp(t, "idexp");
    bool refused = false;
    // The numbers come from the list's text, so CheckExpNotUsed must have filled it before.
    for (const int n : listedUnusedNumbers(list)) {
        int row = -1;
        // The row is searched anew for each number because a deletion can shift the rows. The
        // first match is taken, and a null idexp does not count as a number.
        for (int r : t.allRowsInOrder())
            if (idexp.integer(r) == n && !idexp.isNull(r)) {
                row = r;
                break;
            }
        if (row < 0 || !t.moveToRow(row))
            continue;
        try {
            t.deleteRecord();
        } catch (const TableError &e) {
            prompter().error(e.message());
            // A refusal ends the loop; records deleted before it stay deleted, and the list is
            // left as it was.
            refused = true;
            break;
        }
    }
    if (was >= 0 && t.bookmark() != was && !t.isEditing() && t.bookmarkValid(was))
        t.gotoBookmark(was);
    if (refused)
        return false;
    // check_globale clears the list, so the unused expressions have to be added after it.
    check_globale();
    CheckExpNotUsed();
    return true;
}

} // namespace kv
