// What the tools and the designer ask of the main window: a fresh test that
// the developer holds a unit, the record commands switched back on, a page
// shown, a program loaded. The workbench implements it; tests record the
// calls with a RecordingHost.
#pragma once

#include "repository/seams/save_unit.h"

#include <QString>
#include <QStringList>

namespace kv {

// The pages a tool can ask the main window to show.
enum class HostPage {
    Application,
    Databases,
    Tables,
    Models,
    AppVars,
    Menus,
    Programs,
    Cvs,
    ProgramProperties,
    ViewProperties,
    Views,
    Actions,
    Expressions,
    Forms,
    ProgramVariables,
    Parameters,
    Report,
    InputOutput,
};

// The main page shown, as far as the cross reference tells them apart.
enum class HostMainPage { Other, Programs, Menus, Program };

// Grids of the program pages a tool may put the focus in.
enum class HostGrid { Aggregates, ViewFields, ViewTables };

class Table;

class WorkbenchHost {
public:
    virtual ~WorkbenchHost() = default;
    // Looks again, on disk, whether the developer holds the unit (for a
    // program: the program named, empty for the loaded one); never a
    // remembered state.
    virtual bool holdsUnit(SaveUnit unit, const QString &program = QString()) = 0;
    // Switches the record commands (create, delete, cancel) on again after a
    // tool had them off.
    virtual void enableRecordCommands() = 0;
    // Switches the record commands off while a tool works on the tables (the
    // form designer from its Design button until it closes).
    virtual void disableRecordCommands() = 0;
    virtual void showPage(HostPage page) = 0;
    // Loads program into the repository as the navigator does (with the
    // save of the loaded one first); false when it could not be loaded.
    virtual bool loadProgram(const QString &program) = 0;

    // The table the main window's record navigator is on; nullptr for none.
    virtual Table *navigatorSource() const { return nullptr; }
    virtual HostMainPage mainPage() const { return HostMainPage::Other; }
    // A program is shown in the navigator (its node has children).
    virtual bool programShown() const { return false; }
    // The program save action (it asks for a modified program), then the
    // program's sub-tree leaves the navigator.
    virtual void saveAndCloseProgram() {}
    virtual void focusGrid(HostGrid grid) { (void)grid; }
};

// Records the calls and answers from fields (tests).
class RecordingHost : public WorkbenchHost {
public:
    bool held = true;
    bool loadResult = true;
    QStringList calls;

    bool holdsUnit(SaveUnit unit, const QString &program) override
    {
        calls << QStringLiteral("holdsUnit %1 %2").arg(int(unit)).arg(program);
        return held;
    }
    void enableRecordCommands() override { calls << QStringLiteral("enableRecordCommands"); }
    void disableRecordCommands() override { calls << QStringLiteral("disableRecordCommands"); }
    void showPage(HostPage page) override { calls << QStringLiteral("showPage %1").arg(int(page)); }
    bool loadProgram(const QString &program) override
    {
        calls << QStringLiteral("loadProgram ") + program;
        return loadResult;
    }
    Table *source = nullptr;
    HostMainPage page = HostMainPage::Other;
    bool shown = false;
    Table *navigatorSource() const override { return source; }
    HostMainPage mainPage() const override { return page; }
    bool programShown() const override { return shown; }
    void saveAndCloseProgram() override { calls << QStringLiteral("saveAndCloseProgram"); }
    void focusGrid(HostGrid grid) override { calls << QStringLiteral("focusGrid %1").arg(int(grid)); }
};

} // namespace kv
