/*
 * Builds the designer's context menu and turns its items and shortcuts into changes on the design
 * surface. Triggered items meet in run, which sorts them by name; the Delete key goes straight to
 * removeSelected. Editing commands take the surface's ordered selection, change the model through
 * the designer_model functions, then finish in afterStructure, which brings the widgets and the
 * selection back in line with the model. Item visibility is worked out anew before each popup from
 * the mode and the selection.
 */
#include "designer/designer_menu.h"

#include "designer/design_surface.h"
#include "designer_model/design_clipboard.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>

namespace kv::design {

DesignerMenu::DesignerMenu(DesignSurface *s, QWidget *keyArea, QObject *parent)
    : QObject(parent), surface(s), PopupMenu1(new QMenu(keyArea))
{
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    for (const QString &name : popupItemNames()) {
        QAction *a = isPopupSeparator(name) ? PopupMenu1->addSeparator()
                                            : PopupMenu1->addAction(popupCaption(name));
        a->setObjectName(name);
        const QString key = popupShortcut(name);
        if (!key.isEmpty()) {
            a->setShortcut(QKeySequence(key));
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // The widget context is judged on the widgets an action was added to, so being in the
            // menu alone would not let the key work while focus is in the design area.
            keyArea->addAction(a);
        }
        // The name is captured by copy because the lambda outlives the loop variable. Separators
        // run nothing.
        if (!a->isSeparator())
            connect(a, &QAction::triggered, this, [this, name] { run(name); });
    }
    // Delete acts on the design area too, without a menu item.
    auto *del = new QAction(this);
    del->setObjectName(QStringLiteral("DeleteSelection"));
    del->setShortcut(QKeySequence::Delete);
    del->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    keyArea->addAction(del);
    connect(del, &QAction::triggered, this, [this] { removeSelected(); });

    visible = initialPopupVisibility();
    for (QAction *a : PopupMenu1->actions())
        a->setVisible(visible.value(a->objectName()));
    // aboutToShow fires before the menu is laid out, so the items shown already fit the current
    // selection.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
    connect(surface, &DesignSurface::popupRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(at); });
}

DesignerMenu::~DesignerMenu() = default;

QAction *DesignerMenu::action(const QString &item) const
{
    // Searches by the object names given in the constructor; an unknown name gives null. The
    // Delete action is a child of this object, not of the menu, so it is not found here.
    return PopupMenu1->findChild<QAction *>(item, Qt::FindDirectChildrenOnly);
}

void DesignerMenu::PopupMenu1Popup()
{
    const auto &sel = surface->selection();
    MenuInput in;
    in.designMode = surface->designMode();
    in.selected = int(sel.size());
    if (!sel.empty()) {
        in.first = sel.front()->kind;
        if (const DesignControl *w = surface->widgetOf(sel.front()))
            in.gridScrollBar = w->scrollBar() && w->scrollBar()->isVisible();
    }
    // The previous visibility is an input as well as the result, so the map has to be kept between
    // popups.
    visible = popupVisibility(visible, in);
    for (QAction *a : PopupMenu1->actions())
        a->setVisible(visible.value(a->objectName()));
}

// The form that holds the first selected node, else the active form; null without a document. The
// pointer is compared after the name lookup, so a control of the same name on another form does
// not match.
FormDesign *DesignerMenu::formOfSelection() const
{
    DesignDocument *doc = surface->document();
    if (!doc)
        return nullptr;
    if (!surface->selection().empty())
        for (const auto &f : doc->forms)
            if (f->find(surface->selection().front()->name) == surface->selection().front())
                return f.get();
    return doc->form(surface->activeForm());
}

// Common end of the commands that change the model. The widgets are refreshed before the selection
// is set, and targetsChanged comes last so that listeners find both up to date.
void DesignerMenu::afterStructure(const std::vector<ControlNode *> &select)
{
    surface->refresh();
    surface->select(select);
    Q_EMIT surface->targetsChanged();
}

void DesignerMenu::copy()
{
    FormDesign *f = formOfSelection();
    if (!f || surface->selection().empty())
        return;
    // Carries two formats: the designer's own, the one paste reads, and plain text for other
    // programs. The clipboard takes ownership of the object.
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kClipboardMime), copySelection(*surface->document(), *f,
                                                                     surface->selection()));
    mime->setText(clipboardText(surface->document()->controlColumns(),
                                surface->document()->selectionRows(*f, surface->selection())));
    QGuiApplication::clipboard()->setMimeData(mime);
}

// Does not ask editable itself; run does so before calling. A clipboard without the designer's own
// format is ignored.
void DesignerMenu::paste()
{
    DesignDocument *doc = surface->document();
    FormDesign *f = doc ? doc->form(surface->activeForm()) : nullptr;
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!f || !mime || !mime->hasFormat(QString::fromLatin1(kClipboardMime)))
        return;
    // Into the selected container of the active form, else its stage.
    ControlNode *container = f->stage();
    if (!surface->selection().empty()) {
        // Only the first selected node counts. With a plain edit first and a container second, the
        // paste goes to the stage.
        ControlNode *s = surface->selection().front();
        if (s->isContainer() && f->find(s->name) == s)
            container = s;
    }
    const auto made =
        pasteClipboard(*doc, *f, container, mime->data(QString::fromLatin1(kClipboardMime)));
    // The new nodes need widgets before afterStructure can select them.
    for (ControlNode *n : made)
        surface->addDesignable(n);
    afterStructure(made);
}

void DesignerMenu::removeSelected()
{
    FormDesign *f = formOfSelection();
    // Checked here as well as in run, because the Delete shortcut does not pass through run.
    if (!f || !editable())
        return;
    // A copy, since selection() returns a reference to the surface's own list, which may change
    // while widgets are removed.
    const std::vector<ControlNode *> sel = surface->selection();
    // The surface looks widgets up by node pointer, so they are removed while the nodes are still
    // in the model.
    for (ControlNode *n : sel)
        if (f->find(n->name) == n)
            surface->removeDesignable(n);
    deleteSelection(*f, sel);
    afterStructure({});
}

void DesignerMenu::run(const QString &item)
{
    if (item == QLatin1String("Exit1")) {
        // Calling an empty std::function would throw, so Exit1 does nothing until a handler is
        // set.
        if (exit)
            exit();
        return;
    }
    if (item == QLatin1String("DesignOFF1") || item == QLatin1String("DesignON1")) {
        surface->setDesignMode(item == QLatin1String("DesignON1"));
        return;
    }
    // Exit, the mode switch and copying come before the editable check, so they also work on a
    // design that takes no edits.
    if (item == QLatin1String("Copy1")) {
        copy();
        return;
    }
    const std::vector<ControlNode *> sel = surface->selection();
    FormDesign *f = formOfSelection();
    if (!f || !editable())
        return;
    if (item == QLatin1String("Selectchildren1")) {
        if (selectAllApplies(sel))
            surface->select(childrenToSelect(*f, sel));
        Q_EMIT surface->selectionChanged();
        return;
    }
    if (item == QLatin1String("Paste1")) {
        paste();
        return;
    }
    if (item == QLatin1String("Cut1")) {
        // Copying must come first, as it reads the nodes that removeSelected takes out.
        copy();
        removeSelected();
        return;
    }
    // The commands below act on the selection or its first node, so an empty one ends here.
    if (sel.empty())
        return;
    ControlNode *first = sel.front();
    static const QHash<QString, AlignEdge> aligns{{QStringLiteral("Alignleft1"), AlignEdge::Left},
                                                  {QStringLiteral("Rightalign1"), AlignEdge::Right},
                                                  {QStringLiteral("Topalign1"), AlignEdge::Top},
                                                  {QStringLiteral("Bottomalign1"), AlignEdge::Bottom}};
    static const QHash<QString, SizeRule> sizes{{QStringLiteral("MaxWidth1"), SizeRule::MaxWidth},
                                                {QStringLiteral("Minwidth1"), SizeRule::MinWidth},
                                                {QStringLiteral("Maxheight1"), SizeRule::MaxHeight},
                                                {QStringLiteral("Minheight1"), SizeRule::MinHeight}};
    // Stays the old selection unless arranging a table's children returns another.
    std::vector<ControlNode *> select = sel;
    if (aligns.contains(item))
        alignControls(*f, sel, aligns.value(item));
    else if (sizes.contains(item))
        sizeControls(*f, sel, sizes.value(item));
    else if (item == QLatin1String("vertSpace1"))
        spaceVertically(*f, sel);
    else if (item == QLatin1String("horiSpace1"))
        spaceHorizontally(*f, sel);
    else if (item == QLatin1String("back") || item == QLatin1String("front")) {
        // Only the first selected node moves in the z-order. Raising each sibling in model order
        // leaves the last one on top: for children A, B, C the widgets end with C above B above A.
        if (item == QLatin1String("back"))
            FormDesign::lower(first);
        else
            FormDesign::raise(first);
        // Widgets paint in child order: restack the siblings.
        if (first->parent)
            for (ControlNode *c : first->parent->children)
                if (DesignControl *w = surface->widgetOf(c))
                    w->raise();
    } else if (item == QLatin1String("Nextpage1") || item == QLatin1String("Previouspage1")) {
        flipPage(*f, first, item == QLatin1String("Nextpage1") ? 1 : -1);
    } else if (item == QLatin1String("scrollRight1") || item == QLatin1String("scrollLeft1")) {
        const DesignControl *w = surface->widgetOf(first);
        // Without a widget or scroll bar the limit passed on is 0.
        const int max = w && w->scrollBar() ? w->scrollBar()->maximum() : 0;
        scrollGrid(first, item == QLatin1String("scrollRight1") ? 500 : -500, max);
    } else if (item == QLatin1String("Arrangechildren1")) {
        if (first->kind == Kind::Table)
            select = arrangeChildren(*f, first);
    } else {
        // An unknown item leaves without a refresh or a signal.
        return;
    }
    afterStructure(select);
}

} // namespace kv::design
