// "Cross reference": asks the runtime, through php, where an object of the
// application is used ("inspect"), shows the answer as a tree, and on a
// double click or Enter loads the program concerned in the main window and
// moves to the object. One window, not modal, kept on top.
#pragma once

#include "checker/php_runner.h"
#include "repository/app/crossref_answer.h"
#include "repository/seams/cross_reference.h"

#include <QIcon>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

namespace kv {

class ConsoleProcess;
class ProjectContext;
class Tdm_form;
class WorkbenchHost;
struct ProcessResult;

class Tf_crossref : public QWidget, public CrossReferenceEntry {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeLimitMs = 120000;

    Tf_crossref(Tdm_form &dm, const ProjectContext &context, WorkbenchHost &host, QWidget *parent = nullptr);
    ~Tf_crossref() override;

    // Set by a caller before showing: "exps" asks for the current
    // expression; emptied once used.
    QString crossref_request;
    // The names of the request (empty: the current row's).
    QStringList crossref_names;

    // The runtime lookup (the workbench's tells the developer when there
    // is none); by default the context's runtime script.
    void setRuntimeLookup(std::function<QString()> lookup) { runtime = std::move(lookup); }
    void setInterpreter(const QString &php) { runner.setInterpreter(php); }
    void setTimeLimit(int ms) { runner.setTimeLimit(ms); }

    QTreeWidget *ResTree() const { return tree; }
    bool running() const;
    // The words of the object inspected; empty with *why set when the
    // selection cannot be inspected.
    QStringList composeWords(QString *why) const;

    // Shows the window and runs a new inspection (the Part's show).
    void mostra();
    // CrossReferenceEntry: a window still showing is closed, the request
    // set to kind ("exps": the expression numbered names[0] of the loaded
    // program) and the window shown.
    void showCrossReference(const QString &kind, const QStringList &names) override;
    // F10 of the main window: closes the window when it is showing, else
    // shows it for the object selected in the main window.
    void toggle();
    // Go to the object of a node (double click, Enter).
    void goTo(QTreeWidgetItem *item);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void start(const QStringList &words);
    void finished(const ProcessResult &result);
    void showTree(const CrossRefTree &answer);
    void setBusy(bool on);
    bool loadProgram(const QString &program);

    Tdm_form &dm;
    const ProjectContext &ctx;
    WorkbenchHost &host;
    std::function<QString()> runtime;
    PhpRunner runner;
    std::unique_ptr<ConsoleProcess> process;
    QTreeWidget *tree;
    quint64 generation = 0;
    bool busy = false;
};

// The icon of a result node's image index (the kinds of the answer, 7 the
// root, 8 the root of no match); a null icon for -1 and unknown indexes.
QIcon crossRefIcon(int image);

inline const QString kCrossRefNotImplemented = QStringLiteral("Cross reference not implemented for selected item");
inline const QString kFieldFromUnknown = QStringLiteral("Field from unknown");
inline const QString kVariableFromUnknown = QStringLiteral("Variable from unknown");

} // namespace kv
