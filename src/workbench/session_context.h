// What the tools, the checker and the designer see of the workbench: the
// open project's folders and names (ProjectContext) and the services of the
// main window they may ask for (WorkbenchHost). Owned by the project
// session; it reads the project state and the window, and loads programs
// through the navigator.
#pragma once

#include <functional>

#include "repository/seams/project_context.h"
#include "repository/seams/workbench_host.h"

class QWidget;

namespace kv {

class CrossReferenceEntry;
class Navigator;
struct CompletionLists;
class SaveCommands;
class Tf_work;
struct ProjectState;

class SessionContext : public ProjectContext, public WorkbenchHost {
public:
    SessionContext(ProjectState &state, Tf_work &work, SaveCommands &saves, Navigator &navigator);

    // --- ProjectContext ---------------------------------------------------------
    QString homeDir() const override;
    QString sharedDir() const override;
    QString privateDir() const override;
    QString tempDir() const override;
    QString exeDir() const override;
    QString runtimeScript() const override;
    QString developerName() const override;
    QString projectName() const override;
    QString mainScript() const override;
    bool editable() const override;
    bool gitMode() const override;
    QSize designResolution() const override;
    QString editorBrackets() const override;
    QString designReport() const override;
    QStringList completionItems() const override;
    QStringList completionInserts() const override;
    CrossReferenceEntry *crossReference() const override { return crossRef; }

    // The lists the login reads and the cross reference, plugged in by
    // whoever owns them (both may stay null).
    void setCompletionLists(const CompletionLists *lists) { completion = lists; }
    void setCrossReference(CrossReferenceEntry *entry) { crossRef = entry; }

    // The runtime PHP script, or empty after telling the developer
    // ("Missing Kelvo runtime: ...").
    QString getKelvoRuntime() const;

    // --- WorkbenchHost ----------------------------------------------------------
    // Today's check-out test: the unit's first file (its script) lies in
    // the developer's private folder. A unit without files (the
    // application properties) is held by every developer.
    bool holdsUnit(SaveUnit unit, const QString &program = QString()) override;
    void enableRecordCommands() override;
    void disableRecordCommands() override;
    void showPage(HostPage page) override;
    // Offers the save of the loaded program (while the developer holds it),
    // then loads program as the navigator does.
    bool loadProgram(const QString &program) override;
    Table *navigatorSource() const override;
    HostMainPage mainPage() const override;
    bool programShown() const override;
    void saveAndCloseProgram() override;
    // Shows the page of a grid and gives it the focus, through the handler
    // the pages that own the grids install (none: nothing happens).
    void focusGrid(HostGrid grid) override
    {
        if (focusGridHandler)
            focusGridHandler(grid);
    }
    std::function<void(HostGrid)> focusGridHandler;

    // The page of the main window that shows page.
    QWidget *pageWidget(HostPage page) const;

private:
    ProjectState &state;
    Tf_work &w;
    SaveCommands &saves;
    Navigator &nav;
    const CompletionLists *completion = nullptr;
    CrossReferenceEntry *crossRef = nullptr;
};

} // namespace kv
