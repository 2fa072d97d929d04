// The forms of one program as the designer holds them: per form its frame and
// stage, and a tree of design controls with their properties, child order,
// tab order and pages; and the conversion of t_form / t_controlliform rows
// into that tree and back.
//
// Rules the tree keeps:
// - child order: a container's non-windowed children first, then its
//   windowed ones, each group in creation order unless raised or lowered;
// - tab order: a list per container of its windowed children; setting a
//   position past the end appends;
// - pages: a child of a multipage or flowbox shows exactly when its
//   Parentinfo, read as a number, is the container's page; a child without a
//   page number shows on every page.
//
// Loading never loops: one pass with a set of the rows in progress. A row
// whose parent is not in its form, or which closes a cycle of parents, is put
// on the stage; a row of a type that is none of the 22 becomes a placeholder.
// Those rows, and the rows not shown at all (an empty name, a name a form
// already has), are written back exactly as loaded unless edited. A value
// that is no whole number in a whole-number column reads 0 with a warning and
// is written back as loaded unless its property is changed.
#pragma once

#include "designer_model/control_kinds.h"
#include "designer_model/form_geometry.h"
#include "repository/program/form_script_codec.h"

#include <QHash>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace kv {
class Tdm_form;
}

namespace kv::design {

class FormDesign;

class ControlNode {
public:
    Kind kind = Kind::Placeholder;
    QString type;          // the stored tipo (a placeholder keeps its own)
    QString name;
    bool isStage = false;
    int left = 0, top = 0, width = 0, height = 0;
    int scrollX = 0;       // horizontal scroll of a grid's content (never saved)
    ControlNode *parent = nullptr;   // nullptr for the stage

    // Children in child order, and in tab order those the tab list numbers
    // (all but labels, map areas, separators, progress bars, documents and
    // rows misplaced by the load, which keep their stored number).
    std::vector<ControlNode *> children;
    std::vector<ControlNode *> tabList;

    // Published and base properties by name (see control_kinds.h).
    QVariant property(const QString &name) const { return props.value(name); }
    int intProperty(const QString &name) const { return props.value(name).toInt(); }
    QString textProperty(const QString &name) const { return props.value(name).toString(); }

    const KindDef &def() const { return kindDef(kind); }
    bool windowed() const { return !isStage && def().windowed; }
    bool isContainer() const { return isStage || def().container; }
    bool isPaged() const { return kind == Kind::Multipage || kind == Kind::Flowbox; }

    // Position in the parent's child order and tab list (-1 when none).
    // The own TabOrder property of frames, HTML areas and images listers is
    // this place too.
    int childIndex() const;
    int tabOrder() const;

    // Visible by the page rule up to the stage.
    bool shownOnPage() const;
    // The page of a paged container's child: Parentinfo as a number, or -1
    // when it holds none (shown on every page).
    int pageNumber() const;

    // Edited since loading: written from its properties, not as loaded.
    bool edited = false;

    QVariantHash props;

private:
    friend class FormDesign;
    friend class ModelAccess;
    // The row as loaded (empty for a new control), the properties as they
    // were derived from it, and the parent named in it.
    QVariantList loadedRow;
    QVariantHash loadedProps;
    QString storedParent;
    bool keepRow = false;   // orphan, cycle, placeholder: written as loaded unless edited
    bool numbered = false;  // has a place in its container's tab list
};

// The picture size of a file of the picture folder, or an empty size when it
// cannot be read (the designer reads pictures; the model does not).
using PictureSizer = std::function<QSize(const QString &file)>;

class FormDesign {
public:
    FormDesign();
    ~FormDesign();
    FormDesign(const FormDesign &) = delete;
    FormDesign &operator=(const FormDesign &) = delete;

    QString name;
    QString title;                  // dicitura
    QString caption() const;        // "(" + nomeform + ") " + dicitura
    bool selected = false;          // tmpselez
    FrameRect frame;
    QString parentForm;             // a valid parent form's name, else empty
    bool built = false;             // false: never saved

    ControlNode *stage() const { return stageNode; }
    // Lookup by name in this form, ignoring case.
    ControlNode *find(const QString &name) const;
    std::vector<ControlNode *> allControls() const;   // depth first, child order

    // A new control of a kind inside a container, given its geometry; the
    // name must be free in the form. Windowed controls go to the end of the
    // tab list.
    ControlNode *addControl(Kind kind, ControlNode *container, const QString &name, int left,
                            int top, int width, int height);
    // Removes a control with its children.
    void removeControl(ControlNode *node);
    // Renames a control; its children's Parentname follows (the save takes
    // the parent from the container's name).
    void rename(ControlNode *node, const QString &newName);
    // Moves a control (with its children) into another container of this
    // form, keeping its geometry values; Parentname follows.
    void moveInto(ControlNode *node, ControlNode *container);

    // Child order: to the front (end of its group) or back (start of it).
    static void raise(ControlNode *node);
    static void lower(ControlNode *node);
    // Tab order: position n in its container's list, past the end appends.
    static void setTabOrder(ControlNode *node, int n);

    // Setting a property runs the class's setters: q7Label of a label or a
    // button also sets Text; Abilitato of a text area or check box sets
    // CtrlType; ImageFile of an image sizes it to its picture. Marks edited.
    void setProperty(ControlNode *node, const QString &name, const QVariant &value);
    void setGeometry(ControlNode *node, int left, int top, int width, int height);

    PictureSizer pictureSizer;
    QString imageDir;

private:
    friend class DesignDocument;
    friend class ModelAccess;
    std::vector<std::unique_ptr<ControlNode>> nodes;
    ControlNode *stageNode = nullptr;
    QVariantList formRow;
    std::vector<QVariantList> keptRows;   // rows not shown, written back as loaded
    QHash<QString, ControlNode *> byName; // lower-case name
    ControlNode *newNode();
    void attach(ControlNode *node, ControlNode *container, bool loading = false);
    void applySetters(ControlNode *node, const QString &name, const QVariant &value);
};

// The result of a save: an empty message means the rows were replaced.
struct DesignSaveResult {
    bool saved = false;
    QString error;
};

class DesignDocument {
public:
    // Builds every form of the program held in dm (t_form in its order, the
    // controls of each in t_controlliform's index order).
    void load(const Tdm_form &dm, const DesignArea &area, const QString &imageDir = QString(),
              PictureSizer sizer = {});

    DesignArea area;
    std::vector<std::unique_ptr<FormDesign>> forms;
    // The problems the load met, one line each (shown together).
    QStringList warnings;

    FormDesign *form(const QString &name) const;

    // The t_controlliform rows a save writes for one form: children before
    // their container, the rows not shown at the end. Throws
    // std::runtime_error naming form, control and column when a value is
    // longer than its column.
    std::vector<QVariantList> controlRows(const FormDesign &form) const;
    // The t_form row a save writes for a form (geometry from its frame).
    QVariantList formRowOf(const FormDesign &form) const;

    // Writes the selected, wholly built forms into dm in one step: every
    // t_form and t_controlliform row is prepared first, so a failure leaves
    // the tables as they were; then the program's modified flag is set.
    DesignSaveResult save(Tdm_form &dm) const;

    // A control name for the program: formatName'd, at most 40 characters,
    // not used by any control of any form ignoring case (nor by `taken`,
    // lower-case names about to be used).
    QString uniqueControlName(const QString &base) const;
    QString uniqueControlName(const QString &base, const QSet<QString> &taken) const;

    // The rows of the selected controls with their subtrees (children before
    // their container), a control inside another selected one only once.
    std::vector<QVariantList> selectionRows(const FormDesign &form,
                                            const std::vector<ControlNode *> &sel) const;
    // Puts such rows into a container of a form as new controls: each name
    // made unique in the program, children kept under their container, the
    // top ones on the container's current page. Rows of the wrong width or
    // without a name are skipped. Returns the top controls made.
    std::vector<ControlNode *> pasteRows(FormDesign &form, ControlNode *container,
                                         std::vector<QVariantList> rows);
    const forms::ColumnMap &controlColumns() const { return ctrlCols; }

    // The frame base of a form (its parent form's frame, when it has one).
    ParentBase baseOf(const FormDesign &form) const;

private:
    forms::ColumnMap formCols, ctrlCols;
    void loadForm(FormDesign &f, const std::vector<QVariantList> &rows);
    void saveChildren(const FormDesign &f, const ControlNode *container,
                      std::vector<QVariantList> &out) const;
    QVariantList rowOf(const FormDesign &f, const ControlNode *node, int i, int tab) const;
};

} // namespace kv::design
