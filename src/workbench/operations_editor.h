// The statement editor of the "Actions" page without its widgets: what the
// statement editor (operazioni_open), the zoom and "Move rows" write into the
// current t_operazioni row, asking through the chooser seam, the operation
// dialogs host and the prompter. The grid calls it and moves the focus where
// an Outcome says.
#pragma once

#include "workbench/operation_dialogs_host.h"
#include "workbench/operations_rules.h"

#include <QString>

#include <functional>

namespace kv {

class Chooser;
class ProjectContext;
class Tdm_form;

class OperationsEditor {
public:
    OperationsEditor(Tdm_form &dm, Chooser &chooser, OperationDialogsHost &host,
                     const ProjectContext &project);

    struct Outcome {
        bool written = false;
        int focusColumn = -1;   // the grid column the focus moves to, -1: stays
    };

    // The current row as the rules read it.
    opsgrid::StatementView currentStatement() const;

    // operazioni_open: the dialog of the current row's kind.
    Outcome operazioni_open();
    // F5 or double click in the column bound to field.
    Outcome zoom(const QString &field);
    // Ctrl+M: the block chosen in the move dialog follows the current row.
    // False when nothing moved.
    bool moverow();
    // The move itself (the checks passed): ids renumbered in one step that
    // completes or changes nothing.
    bool muovi_istruzione(int from, int to);

    // Shows why a program that is not held takes no change (the table's
    // refusal); false when the table takes changes.
    bool refuseReadOnly();

    // The path Tf_parametri reads a called program from: private folder +
    // name when its .prg is there, else shared folder + name; empty for a
    // name that could leave the project's folders.
    static QString calledProgramPath(const QString &name, const QString &privateDir,
                                     const QString &sharedDir);

private:
    // Runs fn on t_operazioni in edit state; with a read-only table shows the
    // table's refusal once and writes nothing.
    bool write(const std::function<void()> &fn);
    Outcome chooseProgram(bool call);

    Tdm_form &dm;
    Chooser &chooser;
    OperationDialogsHost &host;
    const ProjectContext &project;
};

} // namespace kv
