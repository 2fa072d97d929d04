// The program checker without its window: the whole check of the program
// held in the repository (check_globale: the steps in their order, each
// giving its findings, then the summary lines), the restore of the saved
// table positions, the search for unused expressions and the deletion of
// the expressions it listed. Reads the repository through indexes built
// once per run and moves no current row, switches no filter and lifts no
// link; only the deletion changes the repository, through its ordinary
// delete.
#pragma once

#include "checker/check_run.h"
#include "checker/finding.h"
#include "checker/php_runner.h"
#include "platform/table.h"

#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace kv {

class ProjectContext;
class Tdm_form;

class ProgramCheck {
public:
    ProgramCheck(Tdm_form &dm, const ProjectContext &project);

    // The interpreter of the syntax check: by default php beside the
    // executable of the project context, else on the PATH, looked up at
    // each run; a path set here is used instead (empty: none).
    void setInterpreter(const QString &path);
    void setTimeLimit(int ms) { runner.setTimeLimit(ms); }
    const PhpRunner &php() const { return runner; }
    // Lists other dialogs keep, read at the start of each run. Unset, the
    // class list is read from the application's style sheet and the view
    // models from the view-models program of the project folders.
    std::function<QStringList()> cssClasses;
    std::function<QStringList()> viewModels;
    // Asked at most once per run, for a program with forms, when the style
    // sheet is not where the application names it: the file to read, or
    // empty for none (then one finding names the missing sheet and no class
    // name is judged). Unset, the answer is none.
    std::function<QString(const QString &missing)> locateCssSheet;

    // The steps in the order they run.
    static const std::vector<CheckStep> &standardSteps();
    void setSteps(std::vector<CheckStep> steps) { stepList = std::move(steps); }

    // Runs every step and writes the summary: with n findings the lines
    // "", "   ATTENTION! One error found:" (or "   ATTENTION! <n> errors
    // found:"), "" before them; with none "" and "   Program is OK." after.
    // A step that fails adds a finding naming the step and its error and
    // the next step runs.
    void check_globale();
    // Puts the sixteen tables back on the rows they held when the last
    // check began, where a row moved and is still there.
    void ripristina_posizioni();
    // Appends the lines of the unused expressions (unused_expressions.h).
    void CheckExpNotUsed();
    // Deletes the expressions the lines list through the repository's
    // delete, then runs check_globale and CheckExpNotUsed again. A delete
    // the repository refuses (a program the developer does not hold) is
    // told once and stops the deletion; false then.
    bool deleteListedUnused();

    bool errors_found() const { return errors; }
    const QStringList &lines() const { return list; }
    // The findings of the last check_globale, without the summary.
    const Findings &findings() const { return found; }

    // The tables whose current rows a check saves and restores.
    std::vector<Table *> positionTables() const;

private:
    Tdm_form &dm;
    const ProjectContext &project;
    PhpRunner runner;
    bool interpreterSet = false;
    std::vector<CheckStep> stepList;
    std::vector<std::pair<Table *, Table::Bookmark>> saved;
    QStringList list;
    Findings found;
    bool errors = false;
};

} // namespace kv
