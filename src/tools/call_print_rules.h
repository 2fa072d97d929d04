// What the call parameters and print dialogs compute, as plain functions:
// the declared parameters, notes and output resources of a program read
// from its declaration script (the repository's own reader, so every form
// it takes is understood), the grid rows of the call parameter lines and
// back, the tree of output resources over the project's folders, and the
// report made from a template with the chosen resources as data sources.
#pragma once

#include "repository/program/operations.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace kv {

using ops::CallParameter;

// --- a program's declaration --------------------------------------------------------
struct DeclaredParameter {
    int id = 0;
    QString name, model;
};
struct ProgramDeclaration {
    std::vector<DeclaredParameter> parameters;   // in id order
    QString notes;
    QStringList outputs;                         // output resources, in script order
};
// The program name of a declaration file: its file name up to the first ".".
QString programOfFile(const QString &path);
// Reads path (a .prg); throws FileError or ScriptError naming it.
ProgramDeclaration readProgramDeclaration(const QString &path);

// --- call parameters -------------------------------------------------------------------
struct CallParamRow {
    int id = 0;
    QString name, model;
    QString type;    // "Exp", "Ref" or empty
    int exp = 0;
    QString field;   // display form of a reference
};
// "view :: field", with the program-variables view shown as "(Local)" and
// "_q7SESSION" as "(Session)".
QString referenceDisplay(const QString &view, const QString &field);
// One row per declared parameter (lines beyond them are dropped), or with
// no declaration one anonymous row per line.
std::vector<CallParamRow> callParameterRows(const QString &callparam, const ProgramDeclaration *declared);
struct CallParamResult {
    QStringList lines;      // param_lines
    int passedCount = 0;    // passed_count
    QString callparam;      // the editor form of the lines
};
CallParamResult composeCallParameters(const std::vector<CallParamRow> &rows);

// --- print ----------------------------------------------------------------------------------
struct OutputProgram {
    QString program;
    QStringList resources;
    QString folder;   // where its declaration was read
};
// The programs of the private folder, then those only in the shared
// folder, each group sorted by name; a program without output resources is
// left out. A file that cannot be read is skipped and named in unreadable.
std::vector<OutputProgram> outputResourceTree(const QString &privateDir, const QString &sharedDir,
                                              QStringList *unreadable);
// A value that would break the stored list ("|" or the group mark).
bool printValueRefused(const QString &value);
// The template with its "DataInfo = <>" line (compared trimmed, CR
// ignored) made into one item per alias with the database alias Q7; every
// other byte and line end kept.
QByteArray reportFromTemplate(const QByteArray &templ, const QStringList &aliases);
// The "*.rep" files of folder (not its sub-folders), full paths, sorted.
QStringList reportTemplates(const QString &folder);
// Starts the report designer on one file without waiting, the file one
// argument. Empty when started, else the message for the developer.
QString startReportDesigner(const QString &designer, const QString &reportFile);
QString reportDesignerMissingText();

} // namespace kv
