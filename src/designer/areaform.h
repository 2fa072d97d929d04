// The designer window "Kelvo Modrin GUI editor": the dock of palette and
// inspector on the left (ContentDock, 230 wide, PaletteDock above
// InspectorDock in a splitter), Splitter1, and the design area in a scroll
// area holding the design surface. The workbench owns one and shows it
// without blocking the main window.
//
// Showing it (FormShow) builds every form of the program held in the
// repository from t_form and t_controlliform; closing it (FormClose) offers
// "Save changes?" when the developer holds the program and writes the
// forms back, then removes the surface. A save that fails keeps the window
// open, so the caller cancels whatever was closing it. When t_form is
// filled anew while the designer is open (a program read again), the
// designer closes without saving and says so.
#pragma once

#include "designer/design_surface.h"
#include "designer_model/design_model.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class QComboBox;
namespace kv {
class Chooser;
}
class QScrollArea;
class QSplitter;

namespace kv {
class ProgramLoader;
class Tdm_form;
class ProjectContext;
class WorkbenchHost;
}

namespace kv::design {

// The designer's active form, kept while the program runs; the workbench
// clears it when a program is loaded.
QString &active_form_name();

class Tf_areaform : public QWidget {
    Q_OBJECT
public:
    inline static constexpr int kDockWidth = 230;
    // The dock cannot be dragged narrower than this.
    inline static constexpr int kMinDockWidth = 100;
    // The height the palette window gets in the dock on each show.
    inline static constexpr int kPaletteHeight = 330;

    Tf_areaform(Tdm_form &dm, ProjectContext &context, WorkbenchHost &host, QWidget *parent = nullptr);
    ~Tf_areaform() override;

    // Builds the surface and shows the window (the steps of FormShow).
    void FormShow();
    // Closes the designer: the save when the program is held, then the
    // surface goes. False (the window stays) when the save failed.
    bool FormClose();
    // True while the surface is built.
    bool isOpen() const { return open; }

    // The save: "Save changes?" (Yes/No); No changes nothing. False when the
    // save was refused or failed (the error was shown).
    bool salva_form();

    DesignSurface *surface() const { return designSurface; }
    DesignDocument *document() const { return doc.get(); }
    QWidget *contentDock() const { return ContentDock; }
    QWidget *paletteDock() const { return PaletteDock; }
    QWidget *inspectorDock() const { return InspectorDock; }
    QSplitter *splitter() const { return Splitter1; }
    QScrollArea *designArea() const { return area; }
    QComboBox *activeFormBox() const { return activeForms; }
    class DesignerMenu *designerMenu() const { return menu; }
    class InspectorController *inspector() const { return inspectorController; }
    class Tf_oggettiform *paletteWindow() const { return palette; }

    // "&Save and publish program": for a program the developer holds (looked
    // at again now), tmp_postab emptied, the forms' save (salva_form), then
    // the program's scripts written. False when the program is not held, the
    // save failed or the scripts could not be written (the error was shown).
    bool publishProgram();
    // The loader that writes the program's scripts (the workbench's own);
    // without one, a loader over the context's folders.
    void setProgramLoader(ProgramLoader *loader);

    // The dock was resized to newWidth: the window widens by the difference
    // and the frames keep their place in the design area and their values.
    void Splitter1Moved(int newWidth);

    // The Selector and the other dialogs a new control opens; without them
    // the dialogs answer Cancel.
    void setServices(Chooser *chooser, class DesignerServices *services);

Q_SIGNALS:
    // After the surface was removed (the workbench re-enables what it turned off).
    void closed();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    Tdm_form &dm;
    ProjectContext &ctx;
    WorkbenchHost &host;
    std::unique_ptr<DesignDocument> doc;
    DesignSurface *designSurface = nullptr;
    QWidget *ContentDock = nullptr;
    QWidget *PaletteDock = nullptr;
    QWidget *InspectorDock = nullptr;
    QSplitter *Splitter1 = nullptr;
    QSplitter *dockSplitter = nullptr;
    QScrollArea *area = nullptr;
    QComboBox *activeForms = nullptr;
    class DesignerMenu *menu = nullptr;
    class InspectorController *inspectorController = nullptr;
    class Tf_oggettiform *palette = nullptr;
    ProgramLoader *loader = nullptr;
    Chooser *chooser = nullptr;
    class DesignerServices *services = nullptr;
    bool viewsOnly = true;
    bool open = false;
    bool closing = false;
    // nuovo_controllo on the surface's created signal.
    void controlCreated(ControlNode *node);
    // After a dialog of the main window: the designer's window active again.
    void takeBackFocus();
    bool saving = false;
    // The forms' table was filled anew by someone else (a program read
    // again under the open designer): the surface no longer shows the
    // repository, so it goes without a save.
    void tablesReplaced();
    // The steps of a close after the save: the record commands on again,
    // the surface and the document gone.
    void removeSurface(bool hideWindow);
};

} // namespace kv::design
