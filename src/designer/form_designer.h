// What the workbench calls of the form designer: the "&Design" button, the
// close that must come before anything leaves the loaded program (another
// program, Close project, the window's close, File > Exit), and the end of a
// program load. The workbench includes this header only; the designer never
// includes a workbench header and reaches the main window through the host.
//
// While the designer is open, t_form and t_controlliform are read-only to
// everything but the designer's own save, with a message naming the
// designer: edits of the forms grid and a rename that would cascade into
// them fail and change nothing. Every step that replaces the program's
// tables closes the designer first (the workbench ties closeDesigner to
// ProgramLoader::beforeTablesReplaced); a replacement that comes anyway
// closes it without a save and says so.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QWidget;

namespace kv {
class Tdm_form;
class ProjectContext;
class WorkbenchHost;
}

namespace kv::design {

class Tf_areaform;

class FormDesigner : public QObject {
    Q_OBJECT
public:
    FormDesigner(Tdm_form &dm, ProjectContext &context, WorkbenchHost &host, QWidget *owner = nullptr);
    ~FormDesigner() override;

    // "&Design": the record commands off, "Read Only\r\nThe program is not
    // checked" for a program the developer does not hold, then the designer
    // shown without blocking. Again while open: the window is raised only.
    void design();
    bool isOpen() const;
    // Closes the designer (the save asked for a held program). False when
    // the save failed: the designer stays open and the caller cancels what
    // was leaving.
    bool closeDesigner();
    // A program was loaded: the active form is forgotten.
    void programLoaded();

    Tf_areaform &window() const { return *form; }

    // The text of the error a change of the forms' tables gives while open.
    static QString readOnlyMessage();

private:
    Tdm_form &dm;
    WorkbenchHost &host;
    std::unique_ptr<Tf_areaform> form;
    bool formWasReadOnly = false, controlsWereReadOnly = false;
    void lockTables(bool on);
};

} // namespace kv::design
