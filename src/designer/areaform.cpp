/*
 * Runs the designer window as a cycle of load, edit, save and removal over the form tables. The
 * constructor lays out only the docks; the first showing also makes the surface, menu and
 * inspector controller, which are then reused, while the document is loaded anew each time.
 * Surface widgets point into the document, so the surface is cleared before the document goes.
 * Whether the developer holds the program is asked of the host at each use rather than stored. The
 * flags open, saving and closing tell the handlers which stage of the cycle they run in.
 */
#include "designer/areaform.h"

#include "designer/designer_menu.h"
#include "designer/inspector.h"
#include "designer/palette.h"
#include "designer_model/designer_commands.h"
#include "designer_model/new_control.h"
#include "designer_model/property_editors.h"

#include "platform/error.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/load_save/program_io.h"
#include "repository/seams/project_context.h"
#include "repository/seams/workbench_host.h"
#include "repository/tables/dm_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

namespace kv::design {

// Returns a reference so that callers can set the name as well as read it; the static lives on
// when a designer window is destroyed.
QString &active_form_name()
{
    static QString name;
    return name;
}

namespace {

QString heldProgram(const Tdm_form &dm)
{
    return dm.t_programmi && dm.t_programmi->recordCount() > 0 ? dm.t_programmi->text(QStringLiteral("nome"))
                                                                : QString();
}

// Looks the node up by name in each form and then compares the pointer, so a control of the same
// name in another form is not mistaken for it. A null node, or one that is in no form, gives null.
FormDesign *formOfControl(const DesignDocument &doc, const ControlNode *node)
{
    for (const auto &f : doc.forms)
        if (node && f->find(node->name) == node)
            return f.get();
    return nullptr;
}

} // namespace

Tf_areaform::Tf_areaform(Tdm_form &d, ProjectContext &c, WorkbenchHost &h, QWidget *parent)
    : QWidget(parent, Qt::Window), dm(d), ctx(c), host(h)
{
    setObjectName(QStringLiteral("f_areaform"));
    setWindowTitle(QStringLiteral("Kelvo Modrin GUI editor"));

    ContentDock = new QWidget(this);
    ContentDock->setObjectName(QStringLiteral("ContentDock"));
    dockSplitter = new QSplitter(Qt::Vertical, ContentDock);
    PaletteDock = new QWidget(dockSplitter);
    PaletteDock->setObjectName(QStringLiteral("PaletteDock"));
    PaletteDock->setMinimumHeight(100);
    auto *pl = new QVBoxLayout(PaletteDock);
    pl->setContentsMargins(0, 0, 0, 0);
    palette = new Tf_oggettiform(PaletteDock);
    pl->addWidget(palette);
    activeForms = palette->activeFormBox();
    palette->programHeld = [this] { return host.holdsUnit(SaveUnit::Program); };
    palette->publish = [this] { publishProgram(); };
    InspectorDock = new QWidget(dockSplitter);
    InspectorDock->setObjectName(QStringLiteral("InspectorDock"));
    auto *dl = new QVBoxLayout(ContentDock);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(dockSplitter);

    area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("DesignArea"));
    // The surface keeps the size that build and FormShow give it, and the area scrolls when that
    // is larger than the view.
    area->setWidgetResizable(false);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(5);
    Splitter1->addWidget(ContentDock);
    Splitter1->addWidget(area);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setCollapsible(0, false);
    ContentDock->setMinimumWidth(kMinDockWidth);
    // Dragging the handle resizes the dock: the window grows by as much and
    // the design area keeps its size.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this](int pos, int index) {
        if (index == 1)
            Splitter1Moved(pos);
    });
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(Splitter1);

    if (dm.t_form)
        connect(dm.t_form, &Table::tableReset, this, [this] { tablesReplaced(); });
    connect(activeForms, &QComboBox::currentTextChanged, this, [this](const QString &form) {
        // Clearing the box while the surface is being removed reports an empty text, which must
        // not reach the surface.
        if (!open || form.isEmpty())
            return;
        // Design off while the stages change colour, then on again.
        designSurface->setDesignMode(false);
        designSurface->setActiveForm(form);
        designSurface->setDesignMode(true);
        active_form_name() = form;
        palette->refreshPages();
    });
}

Tf_areaform::~Tf_areaform() = default;

void Tf_areaform::Splitter1Moved(int newWidth)
{
    if (!doc || !designSurface || newWidth <= 0)
        return;
    const int old = doc->area.D;
    std::vector<FormDesign *> all;
    for (const auto &f : doc->forms)
        all.push_back(f.get());
    dockResized(doc->area, all, old, newWidth);
    // With a window 1000 wide and the dock dragged from 230 to 280, the window becomes 1050 and
    // the design area gets 1050 - 280 = 770, the same as before. setSizes does not emit
    // splitterMoved, so this does not call itself.
    resize(width() + newWidth - old, height());
    Splitter1->setSizes({newWidth, width() - newWidth});
    designSurface->refresh();
}

void Tf_areaform::takeBackFocus()
{
    // The dialogs belong to the main window, which gets the activation when
    // one closes; the developer goes on in the designer.
    if (isVisible() && !isActiveWindow())
        activateWindow();
}

void Tf_areaform::setServices(Chooser *c, DesignerServices *s)
{
    chooser = c;
    services = s;
}

// Runs while the surface is still handling the mouse release that made the node. nuovo_controllo
// may take nodes out or move them, so the callbacks keep the surface's widgets in step with the
// model, and what it returns, not the node passed in, is selected.
void Tf_areaform::controlCreated(ControlNode *node)
{
    if (!doc || !designSurface)
        return;
    FormDesign *form = formOfControl(*doc, node);
    if (!form)
        return;
    NewControlContext c;
    c.dm = &dm;
    c.program = heldProgram(dm);
    c.programHeld = host.holdsUnit(SaveUnit::Program);
    c.homeDir = ctx.homeDir();
    c.chooser = chooser;
    c.services = services;
    c.document = doc.get();
    c.viewsOnly = viewsOnly;
    DesignSurface *s = designSurface;
    c.removing = [s](ControlNode *n) { s->removeDesignable(n); };
    c.added = [s](ControlNode *n) { s->addDesignable(n); };
    // A widget's parent is chosen when it is made, so a node that changes container gets its
    // widget removed and made again.
    c.moved = [s](ControlNode *n) {
        s->removeDesignable(n);
        s->addDesignable(n);
    };
    ControlNode *done = nuovo_controllo(c, *form, node);
    takeBackFocus();
    // The value may change during the call and is kept for the next new control.
    viewsOnly = c.viewsOnly;
    designSurface->refresh();
    designSurface->select(done);
    Q_EMIT designSurface->targetsChanged();
}

void Tf_areaform::FormShow()
{
    if (open) {
        raise();
        activateWindow();
        return;
    }
    // 1. Design off while everything is built.
    if (!designSurface) {
        // Made once: the scroll area owns the surface from here on, and later shows reuse it
        // together with the callbacks and connections below.
        designSurface = new DesignSurface;
        area->setWidget(designSurface);
        menu = new DesignerMenu(designSurface, area, this);
        designSurface->editable = [this] { return host.holdsUnit(SaveUnit::Program); };
        menu->editable = [this] { return host.holdsUnit(SaveUnit::Program); };
        menu->exit = [this] { close(); };
        inspectorController = new InspectorController(designSurface, InspectorDock);
        inspectorController->editable = [this] { return host.holdsUnit(SaveUnit::Program); };
        // "...": the property's editor on the first selected control.
        inspectorController->onButton = [this](const std::vector<ControlNode *> &sel,
                                               const QString &property, const QString &value) {
            PropertyEditorContext c;
            c.program = heldProgram(dm);
            c.homeDir = ctx.homeDir();
            c.chooser = chooser;
            c.services = services;
            c.document = doc.get();
            c.form = sel.empty() || !doc ? nullptr : formOfControl(*doc, sel.front());
            DesignSurface *s = designSurface;
            c.added = [s](ControlNode *n) { s->addDesignable(n); };
            const QString out = DsnInspector1BtnClick(c, sel, property, value);
            takeBackFocus();
            s->refresh();
            return out;
        };
        connect(designSurface, &DesignSurface::controlCreated, this,
                [this](ControlNode *node, ControlNode *) { controlCreated(node); });
        palette->setSurface(designSurface);
    }
    palette->setHomeDir(ctx.homeDir());
    palette->resetTool();
    designSurface->setDesignMode(false);

    // 2. The dock is put back to its width on each show, and the sizes come
    // from the design resolution, never from the window.
    QString warning;
    const QSize res = ctx.designResolution();
    const DesignArea a = designAreaFor(res.width(), res.height(), kDockWidth, &warning);
    resize(a.W, a.H);
    Splitter1->setSizes({kDockWidth, a.W - kDockWidth});
    dockSplitter->setSizes({kPaletteHeight, std::max(100, a.H - kPaletteHeight)});

    // 3. The Active form box starts empty.
    activeForms->blockSignals(true);
    activeForms->clear();
    activeForms->setEditText(QString());

    // 4, 5. The forms, with pictures from the project's picture folder.
    const QString imageDir = ctx.homeDir() + QStringLiteral("htdocs/img/");
    doc = std::make_unique<DesignDocument>();
    // The callback takes paths that begin with imageDir and cuts that part off, because
    // findPicture wants a name relative to the folder.
    doc->load(dm, a, imageDir, [imageDir](const QString &path) {
        return pictureSize(findPicture(imageDir, path.mid(imageDir.size())));
    });
    QStringList warnings = doc->warnings;
    if (!warning.isEmpty())
        warnings.prepend(warning);
    designSurface->build(doc.get());
    // The scroll area does not size its widget, so the surface is set to the minimum size that
    // build has just worked out.
    designSurface->resize(designSurface->minimumSize());

    QString active;
    // The remembered form wins and the first selected form is the fallback. With a, b and c
    // selected and b remembered, active goes from a to b and stays b, because c neither matches
    // nor finds it empty.
    for (const auto &f : doc->forms) {
        if (!f->selected)
            continue;
        activeForms->addItem(f->name);
        if (f->name == active_form_name() || active.isEmpty())
            active = f->name;
    }
    if (!active.isEmpty())
        activeForms->setCurrentText(active);
    activeForms->blockSignals(false);
    // The box's signals were blocked, so the form is activated directly, and active_form_name()
    // keeps its value even when the fallback was taken.
    designSurface->setActiveForm(active);

    // 6. Design mode.
    designSurface->setDesignMode(true);
    open = true;
    show();
    palette->refreshPublish();
    palette->refreshPages();
    if (!warnings.isEmpty())
        kv::prompter().inform(warnings.join(QLatin1Char('\n')));
}

// No also returns true: closing then goes on without a write, and publishProgram exports without
// saving the forms first.
bool Tf_areaform::salva_form()
{
    if (!doc)
        return true;
    if (kv::prompter().askYesNo(QStringLiteral("Save changes?")) != Answer::Yes)
        return true;
    // Only a program the developer holds is ever written.
    if (!host.holdsUnit(SaveUnit::Program)) {
        kv::prompter().error(QStringLiteral("Read Only\r\nThe program is not checked"));
        return false;
    }
    // Saving can make t_form emit tableReset; with the flag set, tablesReplaced ignores it instead
    // of dropping the document in the middle of its own save.
    saving = true;
    const DesignSaveResult r = doc->save(dm);
    saving = false;
    if (!r.saved) {
        kv::prompter().error(r.error);
        return false;
    }
    return true;
}

void Tf_areaform::setProgramLoader(ProgramLoader *l) { loader = l; }

bool Tf_areaform::publishProgram()
{
    if (!open || !doc)
        return false;
    // Judged on the click, not on the last activation: a program un-checked
    // since is never written into the private folder.
    if (!host.holdsUnit(SaveUnit::Program)) {
        kv::prompter().error(QStringLiteral("Read Only\r\nThe program is not checked"));
        return false;
    }
    if (dm.tmp_postab)
        dm.tmp_postab->emptyTable();
    if (!salva_form())
        return false;
    const QString program = heldProgram(dm);
    try {
        if (loader) {
            loader->prg_exportExecute(program);
        } else {
            ProgramLoader own(dm, ctx.sharedDir(), ctx.privateDir());
            own.prg_exportExecute(program);
        }
    } catch (const kv::Error &e) {
        kv::prompter().error(e.text());
        return false;
    }
    // The scripts now hold what the repository holds.
    dm.program_modified = false;
    return true;
}

bool Tf_areaform::FormClose()
{
    if (!open)
        return true;
    // The program is looked at afresh: a program not held is never saved
    // from the designer, and nothing is asked.
    if (host.holdsUnit(SaveUnit::Program) && !salva_form())
        return false;
    // When closeEvent is the caller, accepting the event hides the window, so that is left to Qt;
    // otherwise it is hidden here.
    removeSurface(!closing);
    return true;
}

// Clears the surface before the document because its widgets hold pointers to the document's forms
// and nodes. Callers must have checked open, since designSurface is null until the first show.
void Tf_areaform::removeSurface(bool hideWindow)
{
    host.enableRecordCommands();
    designSurface->setDesignMode(false);
    designSurface->clear();
    doc.reset();
    activeForms->clear();
    open = false;
    palette->resetTool();
    palette->refreshPages();
    if (hideWindow)
        hide();
    Q_EMIT closed();
}

void Tf_areaform::tablesReplaced()
{
    if (!open || saving)
        return;
    removeSurface(true);
    // The message comes last, so the surface has already gone while the dialog is up.
    kv::prompter().inform(QStringLiteral("The forms were read again while the form designer was open: "
                                         "the designer closed without saving"));
}

void Tf_areaform::closeEvent(QCloseEvent *e)
{
    closing = true;
    const bool ok = FormClose();
    closing = false;
    if (ok)
        e->accept();
    else
        e->ignore();
}

} // namespace kv::design
