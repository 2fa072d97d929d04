// What the tools, the checker and the designer may read of the open project:
// its folders, the executable's folder, the runtime script, the developer,
// the main script, whether the object shown is held, and the design area.
// The workbench's project context implements it; tests fill a
// FixedProjectContext. Read-only: nothing here changes the project.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

namespace kv {

class CrossReferenceEntry;

class ProjectContext {
public:
    virtual ~ProjectContext() = default;
    // Folders end with "/"; empty while no project is open.
    virtual QString homeDir() const = 0;
    virtual QString sharedDir() const = 0;
    virtual QString privateDir() const = 0;
    virtual QString tempDir() const = 0;
    // The folder of the executable ("/" at the end): kvconv.php, the batch
    // scripts and the completion lists are found there.
    virtual QString exeDir() const = 0;
    // The runtime PHP script the main script names, or empty when it cannot
    // be found (the caller then tells the developer).
    virtual QString runtimeScript() const = 0;
    virtual QString developerName() const = 0;
    virtual QString projectName() const = 0;
    // The main script the project was opened from (absolute).
    virtual QString mainScript() const = 0;
    // The developer holds the object shown (checked out to them).
    virtual bool editable() const = 0;
    virtual bool gitMode() const = 0;
    // The width and height of the form designer's design area.
    virtual QSize designResolution() const = 0;

    // [Editor] brackets of the configuration file: "B", "O" or anything
    // else (the script editor's completion rule); "N" when not set.
    virtual QString editorBrackets() const { return QStringLiteral("N"); }
    // [Q7_ENV] design_report: the report designer's executable, or empty.
    virtual QString designReport() const { return {}; }
    // The script editor's fixed completion entries read at login: what the
    // proposal shows and, at the same index, what it inserts.
    virtual QStringList completionItems() const { return {}; }
    virtual QStringList completionInserts() const { return {}; }
    // The cross reference of the runtime; null while none is plugged in.
    virtual CrossReferenceEntry *crossReference() const { return nullptr; }
};

// A context of plain values, for tests and the command-line tools.
class FixedProjectContext : public ProjectContext {
public:
    QString home, shared, priv, temp, exe, runtime, developer, project, main;
    bool held = false;
    bool git = false;
    QSize design{800, 600};
    QString brackets = QStringLiteral("N");
    QString reportDesigner;
    QStringList items, inserts;
    CrossReferenceEntry *crossRef = nullptr;

    QString homeDir() const override { return home; }
    QString sharedDir() const override { return shared; }
    QString privateDir() const override { return priv; }
    QString tempDir() const override { return temp; }
    QString exeDir() const override { return exe; }
    QString runtimeScript() const override { return runtime; }
    QString developerName() const override { return developer; }
    QString projectName() const override { return project; }
    QString mainScript() const override { return main; }
    bool editable() const override { return held; }
    bool gitMode() const override { return git; }
    QSize designResolution() const override { return design; }
    QString editorBrackets() const override { return brackets; }
    QString designReport() const override { return reportDesigner; }
    QStringList completionItems() const override { return items; }
    QStringList completionInserts() const override { return inserts; }
    CrossReferenceEntry *crossReference() const override { return crossRef; }
};

} // namespace kv
