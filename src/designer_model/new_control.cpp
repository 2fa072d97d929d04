/*
 * Completes a control after it is dropped on a form: places it on the right page, gives it a size
 * and a parent name, then asks for whatever its kind needs, such as a view, a field, a picture or
 * navigator buttons. Questions go through the services and the chooser in the context, and a
 * missing one skips its question. Callbacks in the context report nodes that are added, moved or
 * about to be removed. The steps build on each other, since page frames are measured from the
 * final size and the field choice is filtered by the inherited view. Navigator setup may also add
 * records to the program.
 */
#include "designer_model/new_control.h"

#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/seams/chooser.h"
#include "repository/tables/dm_form.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kv::design {

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

// The data binding of an edit, list box, check box or text area: the grid's
// view first, then the Selector with the program's variables and the view's
// fields; its chosen item gives View and Field.
void bindDataControl(NewControlContext &ctx, FormDesign &form, ControlNode *node)
{
    ControlNode *container = node->parent;
    // The inherited view is set before the chooser runs, because it becomes the filter of the
    // request below.
    if (node->textProperty(S("View")).isEmpty() && container && container->kind == Kind::Table)
        form.setProperty(node, S("View"), container->textProperty(S("View")));
    // A control that already has a field, such as one that arrives bound, is not asked about
    // again.
    if (!node->textProperty(S("Field")).isEmpty() || !ctx.chooser)
        return;
    FieldChoiceRequest req;
    req.value = QString();
    req.sessionVars = false;
    req.parameters = false;
    req.programVars = true;
    req.viewFields = true;
    req.viewFilter = node->textProperty(S("View"));
    const FieldChoice c = ctx.chooser->call_scelta_campoprg(req);
    // Cancelling leaves the control unbound but keeps the view taken from the grid.
    if (!c.ok || c.value.isEmpty())
        return;
    // The chosen item's view replaces the inherited one, so View and Field come from the same
    // item.
    form.setProperty(node, S("View"), c.itemView);
    form.setProperty(node, S("Field"), c.itemField);
}

void choosePicture(NewControlContext &ctx, FormDesign &form, ControlNode *node)
{
    // homeDir is joined without a separator, so it must end with a slash. The folder is stored
    // even if no picture is chosen afterwards.
    const QString dir = ctx.homeDir + S("htdocs/img/");
    form.setProperty(node, S("ImageDir"), dir);
    if (!ctx.services)
        return;
    const QString name = choosePictureIn(*ctx.services, dir);
    if (!name.isEmpty())
        form.setProperty(node, S("ImageFile"), name);
}

// A button dropped on an image: a map area of its name and place, the same
// size, in its stead.
ControlNode *buttonToMap(NewControlContext &ctx, FormDesign &form, ControlNode *button)
{
    ControlNode *image = button->parent;
    // Everything needed from the button is copied before removeControl, after which the pointer is
    // not used again. The coordinates carry over unchanged because the map gets the same parent.
    const QString name = button->name;
    const int left = button->left, top = button->top, width = button->width,
              height = button->height;
    // Called while the button is still part of the form, so the listener can look at it.
    if (ctx.removing)
        ctx.removing(button);
    form.removeControl(button);
    ControlNode *map = form.addControl(Kind::Map, image, name, left, top, width, height);
    // nuovo_controllo returns straight after this conversion, and the new map has not passed
    // through its parent name step.
    map->props.insert(S("Parentname"), image->name);
    if (ctx.added)
        ctx.added(map);
    return map;
}

void runNavigatorWizard(NewControlContext &ctx, FormDesign &form, ControlNode *nav)
{
    if (!ctx.services)
        return;
    NavigatorWizardRequest req;
    ControlNode *container = nav->parent;
    if (container && container->kind == Kind::Table) {
        form.setProperty(nav, S("View"), container->textProperty(S("View")));
        req.view = container->textProperty(S("View"));
        // Inside a grid the navigator must work on the grid's view, so the wizard is told not to
        // offer another.
        req.viewEnabled = false;
    }
    const NavigatorWizardAnswer a = ctx.services->navigatorWizard(req);
    // Cancelling keeps the view set above and changes no button.
    if (!a.ok)
        return;
    applyNavigatorWizard(ctx, form, nav, a);
}

} // namespace

QSize defaultSize(Kind kind)
{
    switch (kind) {
    case Kind::Multipage: return {300, 200};
    case Kind::Flowbox: return {200, 200};
    case Kind::Edit: return {100, 20};
    case Kind::ListBox: return {100, 20};
    case Kind::CheckBox: return {20, 20};
    case Kind::TextArea: return {400, 40};
    case Kind::Button: return {90, 30};
    case Kind::Separator: return {200, 10};
    case Kind::Agente: return {500, 200};
    case Kind::Navigator: return {200, 20};
    case Kind::GroupBox: return {200, 200};
    case Kind::Image: return {40, 40};
    case Kind::Label: return {100, 20};
    case Kind::Table: return {500, 200};
    case Kind::File: return {100, 20};
    case Kind::HtmlArea: return {200, 100};
    case Kind::Tree: return {100, 200};
    case Kind::ImgList: return {150, 150};
    case Kind::Progress: return {150, 20};
    case Kind::Document: return {30, 30};
    case Kind::Map: return {50, 20};
    case Kind::Frame: case Kind::Placeholder: break;
    }
    // A default QSize is invalid and counts as empty, which makes applyDefaultSize leave frames
    // and placeholders as they are.
    return {};
}

// The largest width or height that still counts as not drawn. A table 6 high gets its default
// height, one 7 high keeps its own.
int defaultSizeLimit(Kind kind) { return kind == Kind::Table ? 6 : 0; }

// Width and height are judged separately: an edit dropped 0 wide and 35 high becomes 100 by 35.
void applyDefaultSize(FormDesign &form, ControlNode *node)
{
    const QSize s = defaultSize(node->kind);
    if (s.isEmpty())
        return;
    const int limit = defaultSizeLimit(node->kind);
    const int h = node->height <= limit ? s.height() : node->height;
    const int w = node->width <= limit ? s.width() : node->width;
    form.setGeometry(node, node->left, node->top, w, h);
}

// Gives the first frame that carries the page number, or null when the page has none yet; other
// children of the flowbox are passed over.
ControlNode *pageFrame(const ControlNode *flowbox, int page)
{
    for (ControlNode *c : flowbox->children)
        if (c->kind == Kind::Frame && c->pageNumber() == page)
            return c;
    return nullptr;
}

// Creates a frame for each page that lacks one and returns only the new frames, so it can be
// called again after pages are added. Reporting them through ctx.added is left to the caller.
std::vector<ControlNode *> flowbox_panels(FormDesign &form, ControlNode *flowbox,
                                          const DesignDocument *document)
{
    std::vector<ControlNode *> made;
    if (!flowbox || flowbox->kind != Kind::Flowbox)
        return made;
    const int pages = int(flowbox->props.value(S("Tabs")).toStringList().size());
    // Leaves room for the border and tabs, rounds down to tens, and keeps the result between 0 and
    // 100. A flowbox 90 high gives 66, then 60; one 200 high gives 170, then 100. The width works
    // the same way up to 200.
    const int height = std::max(0, std::min(100, (flowbox->height - 24) / 10 * 10));
    const int width = std::max(0, std::min(200, (flowbox->width - 4) / 10 * 10));
    for (int p = 0; p < pages; ++p) {
        if (pageFrame(flowbox, p))
            continue;
        QString name = flowbox->name + S("_Panel") + QString::number(p);
        // The form is searched first, then the whole program when a document is given. Page 0 of a
        // flowbox Box asks for Box_Panel0.
        if (form.find(name) || (document && document->uniqueControlName(name) != name))
            name = document ? document->uniqueControlName(name) : name + S("_");
        ControlNode *f = form.addControl(Kind::Frame, flowbox, name, 2, 22, width, height);
        f->props.insert(S("Parentname"), flowbox->name);
        // The page number is kept as text, the same form nuovo_controllo gives a control on a
        // paged container.
        f->props.insert(S("Parentinfo"), QString::number(p));
        f->props.insert(S("Text"), QString());
        made.push_back(f);
    }
    return made;
}

// Returns the node to go on with, which is not always the one passed in: a button on an image is
// removed and its replacement map returned. Callers must use the result and drop the old pointer.
ControlNode *nuovo_controllo(NewControlContext &ctx, FormDesign &form, ControlNode *node)
{
    if (!node)
        return nullptr;
    ControlNode *container = node->parent;
    // Placement: the container's current page; inside a flowbox, the frame of
    // that page, with the control kept inside the frame.
    if (container && container->isPaged()) {
        const int page = container->intProperty(S("TabIndex"));
        node->props.insert(S("Parentinfo"), QString::number(page));
        if (container->kind == Kind::Flowbox && node->kind != Kind::Frame) {
            ControlNode *frame = pageFrame(container, page);
            if (!frame) {
                // A page may still lack its frame, so the missing ones are made and the search is
                // repeated. If it fails again, for instance because TabIndex lies beyond the
                // pages, the control stays directly in the flowbox.
                for (ControlNode *f : flowbox_panels(form, container, ctx.document))
                    if (ctx.added)
                        ctx.added(f);
                frame = pageFrame(container, page);
            }
            if (frame) {
                // Turns flowbox coordinates into frame coordinates. With the frame at 2, 22 a
                // control at 50, 60 moves to 48, 38.
                int top = node->top - frame->top, left = node->left - frame->left;
                top = std::max(0, top);
                left = std::max(0, left);
                // In a frame 100 high, a control that lands at 128 is pulled up to 80.
                if (top > frame->height)
                    top = frame->height - 20;
                if (left > frame->width - 20)
                    left = frame->width - 20;
                // The new position is relative to the frame, so the move comes first and the
                // listener is told after both steps.
                form.moveInto(node, frame);
                form.setGeometry(node, left, top, node->width, node->height);
                if (ctx.moved)
                    ctx.moved(node);
                // From here on the frame is the container, so its name becomes the control's
                // parent name.
                container = frame;
            }
        }
    }
    // Must run before the switch: a flowbox dropped without a size would otherwise get page frames
    // of zero width and height.
    applyDefaultSize(form, node);
    if (node->kind != Kind::Frame && node->kind != Kind::Map && container)
        node->props.insert(S("Parentname"), container->name);

    switch (node->kind) {
    case Kind::Multipage:
    case Kind::Flowbox: {
        // The pages have to exist before flowbox_panels runs, as it makes one frame per entry in
        // Tabs.
        if (node->props.value(S("Tabs")).toStringList().isEmpty())
            form.setProperty(node, S("Tabs"),
                             QStringList{node->kind == Kind::Multipage ? S("Page1") : S("Panel1")});
        if (node->kind == Kind::Flowbox)
            for (ControlNode *f : flowbox_panels(form, node, ctx.document))
                if (ctx.added)
                    ctx.added(f);
        break;
    }
    case Kind::ListBox:
        if (node->intProperty(S("Rows")) == 0)
            form.setProperty(node, S("Rows"), 1);
        // Sample rows stand in while the list has no binding.
        node->props.insert(S(kShownItems), QStringList{S("row1"), S("row2")});
        bindDataControl(ctx, form, node);
        // Bound, it shows its binding line instead.
        if (!node->textProperty(S("Field")).isEmpty())
            node->props.remove(S(kShownItems));
        break;
    case Kind::Edit:
    case Kind::CheckBox:
    case Kind::TextArea:
        bindDataControl(ctx, form, node);
        break;
    case Kind::Button:
        if (container && container->kind == Kind::Image)
            return buttonToMap(ctx, form, node);
        break;
    case Kind::Separator:
        form.setProperty(node, S("Vertical"), false);
        break;
    case Kind::Navigator:
        runNavigatorWizard(ctx, form, node);
        break;
    case Kind::Image:
        choosePicture(ctx, form, node);
        break;
    case Kind::Table:
        // A table that arrives with a view keeps it without a question; a cancelled choice leaves
        // the view empty.
        if (node->textProperty(S("View")).isEmpty() && ctx.services) {
            const ViewSelectAnswer a = ctx.services->viewSelect({QString(), ctx.viewsOnly});
            if (a.ok)
                form.setProperty(node, S("View"), a.view);
        }
        break;
    default:
        break;
    }
    return node;
}

void applyNavigatorWizard(NewControlContext &ctx, FormDesign &form, ControlNode *nav,
                          const NavigatorWizardAnswer &a)
{
    const QString view = a.view;
    form.setProperty(nav, S("View"), view);
    struct Button {
        const char *prefix;
        bool include;
        QString action;
        bool record;   // made with the view's default actions
    };
    // The order matters: the loop below passes the positions 0 to 3 as the insert, post, delete
    // and undo flags of crea_azioni_default_view.
    const Button buttons[] = {
        {"Insert", a.recordset, a.insertAction, true},
        {"Post", a.recordset, a.postAction, true},
        {"Delete", a.recordset, a.deleteAction, true},
        {"Undo", a.recordset, a.undoAction, true},
        {"Detail", a.detail, a.detailAction, false},
        {"Select", a.select, a.selectAction, false},
    };
    // Found out before any button is written, because the expression that hides buttons should
    // exist first. A button without an action counts as left out even when it was included.
    bool leftOut = !a.navigation;
    for (const Button &b : buttons)
        leftOut = leftOut || !b.include || b.action.isEmpty();

    const bool write = ctx.programHeld && ctx.dm;
    // The tests run from left to right, so no expression is added when nothing is hidden or the
    // program is not held. A wrong result only informs the developer; the buttons below still
    // refer to the expression.
    if (leftOut && write && !ensureFalseExpression(*ctx.dm, ctx.program))
        kv::prompter().inform(
            S("Expression %1 of program %2 does not return \"false\": the hidden buttons use it")
                .arg(kFalseExpression)
                .arg(ctx.program));
    if (!a.navigation)
        form.setProperty(nav, S("NavigationBlockVisible"), kFalseExpression);
    for (size_t i = 0; i < std::size(buttons); ++i) {
        const Button &b = buttons[i];
        const QString prefix = S(b.prefix);
        if (!b.include || b.action.isEmpty()) {
            form.setProperty(nav, prefix + S("Visible"), kFalseExpression);
            continue;
        }
        form.setProperty(nav, prefix + S("Action"), b.action);
        // The action name is stored on the navigator in any case, while the action itself is
        // created only when the program is held and lacks it. Testing write first also keeps a
        // null dm from being dereferenced.
        if (!write || programHasAction(*ctx.dm, ctx.program, b.action) || !ctx.services)
            continue;
        if (b.record)
            ctx.services->crea_azioni_default_view(view, b.action, i == 0, i == 1, i == 2, i == 3,
                                                   true);
        else
            ctx.services->nuova_azione_prg(b.action, true);
    }
}

// Compares program and action exactly, case included, over all rows of the table.
bool programHasAction(const Tdm_form &dm, const QString &program, const QString &action)
{
    const Table &t = *dm.t_azioni;
    const int cp = t.col(S("prg")), ca = t.col(S("azione"));
    for (int r : t.allRowsInOrder())
        if (t.rowValue(r, cp).toString() == program && t.rowValue(r, ca).toString() == action)
            return true;
    return false;
}

bool ensureFalseExpression(Tdm_form &dm, const QString &program)
{
    Table &t = *dm.t_espressioni;
    const int cp = t.col(S("prg")), ci = t.col(S("idexp")), cr = t.col(S("return"));
    // An existing record is left untouched. The result only says whether its return text is
    // "false", ignoring case and outer blanks, so " FALSE " is accepted.
    for (int r : t.allRowsInOrder())
        if (t.rowValue(r, cp).toString() == program && t.rowValue(r, ci).toInt() == kFalseExpression)
            return t.rowValue(r, cr).toString().trimmed().compare(S("false"), Qt::CaseInsensitive) == 0;
    t.append();
    t.setValue(S("prg"), program);
    // Set after the new-record defaults so the numbering does not replace it.
    t.setValue(S("idexp"), kFalseExpression);
    t.setValue(S("expr"), QString());
    t.setValue(S("return"), S("false"));
    t.post();
    // Set only when a record was added, as merely finding one changes nothing in the program.
    dm.program_modified = true;
    return true;
}

// Gives the path relative to the image folder, or empty when the file is not below it. Both paths
// are made absolute and cleaned first, so ".." steps cannot hide where the file is. A file
// icons/a.png under the folder keeps its subfolder.
QString pictureNameInFolder(const QString &imageDir, const QString &file)
{
    const QString dir = QDir::cleanPath(QFileInfo(imageDir).absoluteFilePath());
    const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    // The added slash keeps a sibling folder apart: img2/a.png starts with img but not with img/.
    if (!path.startsWith(dir + QLatin1Char('/')))
        return {};
    return path.mid(dir.size() + 1);
}

// An empty result has two causes: a cancelled choice, which passes silently, and a picture outside
// the folder, which is reported here. Callers need no message of their own.
QString choosePictureIn(DesignerServices &services, const QString &imageDir)
{
    const QString file = services.choosePicture(imageDir);
    if (file.isEmpty())
        return {};
    const QString name = pictureNameInFolder(imageDir, file);
    if (name.isEmpty())
        kv::prompter().error(S("The picture must be inside the image folder %1").arg(imageDir));
    return name;
}

} // namespace kv::design
