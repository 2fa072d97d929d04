/*
 * Answers questions about the open project and passes requests on to the main window. The values
 * come from the shared ProjectState, its ini file and the window's controls at the moment of each
 * call, so this class keeps no copies that could go stale. Requests that replace or close a
 * program first run the window's save command while the project is editable, then go to the
 * navigator. The completion lists and the cross reference are plain pointers plugged in later, and
 * the list getters cope with null.
 */
#include "workbench/session_context.h"

#include "workbench/completion_lists.h"
#include "workbench/config_file.h"
#include "workbench/main_window.h"
#include "workbench/navigator.h"
#include "workbench/record_navigator.h"
#include "workbench/project_state.h"
#include "workbench/save_commands.h"

#include "platform/ini_file.h"
#include "platform/prompter.h"

#include <QFileInfo>
#include <QTreeWidgetItem>
#include <QLineEdit>

namespace kv {

// Only references are kept, so all four objects have to outlive this one.
SessionContext::SessionContext(ProjectState &st, Tf_work &work, SaveCommands &save, Navigator &navigator)
    : state(st), w(work), saves(save), nav(navigator)
{
}

QString SessionContext::homeDir() const { return state.home_dir; }
QString SessionContext::sharedDir() const { return state.shared_dir; }
QString SessionContext::privateDir() const { return state.private_dir; }
QString SessionContext::tempDir() const { return state.temp_dir; }
QString SessionContext::exeDir() const { return state.exe_dir; }
QString SessionContext::developerName() const { return state.developer_name; }
QString SessionContext::projectName() const { return state.project_name; }
bool SessionContext::editable() const { return state.editable; }
bool SessionContext::gitMode() const { return state.git_mode; }

QString SessionContext::runtimeScript() const
{
    // Without an ini file the configured path is empty, and the search still gets the alias text
    // and the program's folder to work with.
    const QString kvrnt = state.ini_file ? state.ini_file->readString(QString::fromLatin1(cfg::kEnv),
                                                                      QString::fromLatin1(cfg::kKvrnt))
                                         : QString();
    return findKelvoRuntime(kvrnt, w.db_q7_alias()->text(), state.exe_dir);
}

QString SessionContext::editorBrackets() const
{
    // "N" is also what bracketsValue() stores for "None", so a missing file and a missing entry
    // both mean that no bracket is inserted.
    if (!state.ini_file)
        return QStringLiteral("N");
    return state.ini_file->readString(QString::fromLatin1(cfg::kEditor), QString::fromLatin1(cfg::kBrackets),
                                      QStringLiteral("N"));
}

QString SessionContext::designReport() const
{
    if (!state.ini_file)
        return QString();
    return state.ini_file->readString(QString::fromLatin1(cfg::kEnv), QString::fromLatin1(cfg::kDesignReport));
}

QStringList SessionContext::completionItems() const
{
    return completion ? completion->completion_items : QStringList();
}

QStringList SessionContext::completionInserts() const
{
    return completion ? completion->completion_inserts : QStringList();
}

QString SessionContext::getKelvoRuntime() const
{
    // runtimeScript() is the silent lookup; the message is added here. The empty path is still
    // returned, so callers have to test for it.
    const QString p = runtimeScript();
    if (p.isEmpty())
        prompter().inform(QString::fromLatin1(kMissingRuntimeMessage));
    return p;
}

QString SessionContext::mainScript() const
{
    // A file name left in OpenDialog1 counts only while a project name is set.
    if (state.project_name.isEmpty() || w.OpenDialog1().fileName.isEmpty())
        return QString();
    return QFileInfo(w.OpenDialog1().fileName).absoluteFilePath();
}

QSize SessionContext::designResolution() const
{
    // toInt() gives 0 for text that is no number: "1024" beside an empty box gives QSize(1024, 0).
    return QSize(w.e_res_x()->text().toInt(), w.e_res_y()->text().toInt());
}

bool SessionContext::holdsUnit(SaveUnit unit, const QString &program)
{
    const SaveUnitRow *row = saves.unit(unit);
    if (!row)
        return false;
    // When the list is empty the row's allowEdits flag decides, inverted: false means held, true
    // means not held.
    const QStringList files = row->checkoutFiles(program);
    // A unit nobody checks out is everybody's; a program page with no
    // program has nothing to hold.
    if (files.isEmpty())
        return !row->allowEdits;
    return state.holds(files.first());
}

void SessionContext::enableRecordCommands() { w.setRecordCommandsEnabled(true); }
void SessionContext::disableRecordCommands() { w.setRecordCommandsEnabled(false); }

QWidget *SessionContext::pageWidget(HostPage page) const
{
    // There is no default case, so a compiler with switch warnings can point out a HostPage value
    // that was added without its page.
    switch (page) {
    case HostPage::Application: return w.ts_applicazione();
    case HostPage::Databases: return w.ts_database();
    case HostPage::Tables: return w.ts_tabelle();
    case HostPage::Models: return w.ts_models();
    case HostPage::AppVars: return w.ts_appvars();
    case HostPage::Menus: return w.ts_menu();
    case HostPage::Programs: return w.ts_programs();
    case HostPage::Cvs: return w.ts_cvs();
    case HostPage::ProgramProperties: return w.ts_prg_prop();
    case HostPage::ViewProperties: return w.ts_taskprop();
    case HostPage::Views: return w.ts_main();
    case HostPage::Actions: return w.ts_azioni();
    case HostPage::Expressions: return w.ts_espressioni();
    case HostPage::Forms: return w.ts_form();
    case HostPage::ProgramVariables: return w.ts_variabili_prg();
    case HostPage::Parameters: return w.ts_parametri();
    case HostPage::Report: return w.ts_report();
    case HostPage::InputOutput: return w.ts_io();
    }
    return nullptr;
}

void SessionContext::showPage(HostPage page) { w.showPage(pageWidget(page)); }

bool SessionContext::loadProgram(const QString &program)
{
    // The save comes first, while the program being left is still the loaded one. The result
    // returned is that of the navigator's load.
    if (state.editable)
        w.run(Command::salva_prg);
    return nav.carica_singolo_prg(program);
}

Table *SessionContext::navigatorSource() const { return w.dbnav() ? w.dbnav()->dataSource() : nullptr; }

HostMainPage SessionContext::mainPage() const
{
    // The null test in each comparison keeps a missing current page from matching a page accessor
    // that is null too; it falls through to Other.
    const QWidget *page = w.currentPage();
    if (page && page == w.ts_programs())
        return HostMainPage::Programs;
    if (page && page == w.ts_menu())
        return HostMainPage::Menus;
    if (page && page == w.ts_programmi())
        return HostMainPage::Program;
    return HostMainPage::Other;
}

bool SessionContext::programShown() const
{
    // A program node without children counts as not shown.
    const QTreeWidgetItem *node = nav.programNode();
    return node && node->childCount() > 0;
}

// The program's sub-tree goes; the load that follows builds its own.
void SessionContext::saveAndCloseProgram()
{
    if (state.editable)
        w.run(Command::salva_prg);
    nav.dropProgramSubtree();
}

} // namespace kv
