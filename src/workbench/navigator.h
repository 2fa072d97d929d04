// The project navigator `supertree`: building it on project open, the scan of
// the program list, Zoom on a node (the page that edits it, the application
// unit read again, a program loaded with its sub-tree of views, forms,
// resources, protocols, actions with their call trees and expressions), the
// show of an action, and the save offered when the selection leaves the
// loaded program. The tree's content comes from navigator_model.h; this
// class only turns it into items and reacts to the tree.
#pragma once

#include "workbench/navigator_model.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace kv {

class Project;
class SaveCommands;
class Tdm_form;
class Tf_work;
struct ProgramListEntry;
struct ProjectState;

class Navigator : public QObject {
    Q_OBJECT
public:
    // The tree is work's supertree; the units read again on a zoom and
    // the saves offered first are those of saves.
    Navigator(Tf_work &work, Tdm_form &dm, Project &project, ProjectState &state, SaveCommands &saves);

    // Item data: the image number and the kind of a node.
    static int imageOf(const QTreeWidgetItem *item);
    static NavKind kindOf(const QTreeWidgetItem *item);
    static void setImage(QTreeWidgetItem *item, int image);

    // The item of a node with its sub-tree, added under parent (at index, or
    // last when index < 0), or at the top of tree when parent is null.
    static QTreeWidgetItem *addNode(QTreeWidget *tree, QTreeWidgetItem *parent, const NavNode &node,
                                    int index = -1);
    // The three top-level nodes of a project: "Application",
    // "Connectivity" and "Programs"; returns the "Programs" node.
    static QTreeWidgetItem *addProjectNodes(QTreeWidget *tree);
    // A node under programsNode for each of the developer's private
    // programs, in the order of the list.
    static void addProgramNodes(QTreeWidgetItem *programsNode, const std::vector<ProgramListEntry> &programs);

    // carica_supertree: "Application", "Connectivity" and "Programs", then
    // the program list (as scanned by the open when scan is false).
    void carica_supertree(bool scan = true);
    // carica_prgExecute: scans the programs into the program list and the
    // developer's programs into "Programs"; shows the "Programs" page.
    void carica_prgExecute();
    // Empties the tree and forgets its nodes (project close).
    void clear();

    // Zoom on the selected node. fromKey: Enter or the pop-up item (a double
    // click is not).
    void zoom(bool fromKey = true);
    // Loads a program and builds its sub-tree; an empty name takes the
    // program list's current row. False when nothing was loaded.
    bool carica_singolo_prg(const QString &name);
    // Shows an action on the "Actions" page.
    void action_show(const QString &action);
    // The loaded program's sub-tree leaves the navigator (its node stays);
    // a selection inside it moves to the program's node.
    void dropProgramSubtree();
    // Deletes the first child of node whose text is text.
    void eliminasubitemtree(QTreeWidgetItem *node, const QString &text);
    // A prepared box of the view shown was ticked or unticked: the view's
    // node (current_node, when it is one) takes the image that fits.
    void viewPreparedChanged(bool preparedRead, bool preparedWrite);
    // "&Refresh" of the "Programs" page.
    void refreshPrograms();
    // "Select" (Enter) on the program list.
    void selectProgramFromList();

    // The tree as text: a line per node, two blanks per depth, the text and
    // the image number in brackets.
    QString dump() const;
    // The child of parent with that text (nullptr when none).
    static QTreeWidgetItem *childNamed(QTreeWidgetItem *parent, const QString &text);
    // The first top-level node of a kind, and a child of a kind.
    QTreeWidgetItem *topNode(NavKind kind) const;
    static QTreeWidgetItem *childOfKind(QTreeWidgetItem *parent, NavKind kind);
    // True when item is program_node or lies below it.
    bool insideLoadedProgram(const QTreeWidgetItem *item) const;

    // Refreshes the check-out state of the object shown
    // (Command::refresh_bottoni_check, handled by the team commands).
    void refreshCheckout();
    // editable := the developer's private folder holds fileName.
    bool mycheck(const QString &fileName);

    // Asked before the loaded program is left or replaced (the form
    // designer closes); false stops the step.
    std::function<bool()> beforeProgramChange;
    // The "Actions" page applies how an action is shown (its catch controls).
    std::function<void(const QString &action, const ActionShowState &state)> onActionShown;
    // The "View fields" page: the label above the view's tables and the
    // prepared label (empty: hidden).
    std::function<void(const QString &tablesCaption, const QString &preparedLabel)> onViewShown;

    // The nodes other pieces use: "Programs"; the loaded program; its
    // "Actions" and "all" nodes; the node of the selected view or action;
    // the node last added. Null when there is none.
    QTreeWidgetItem *programsNode() const { return programs_node; }
    QTreeWidgetItem *programNode() const { return program_node; }
    QTreeWidgetItem *actionsNode() const { return actions_node; }
    QTreeWidgetItem *allActionsNode() const { return all_actions_node; }
    QTreeWidgetItem *currentNode() const { return current_node; }
    QTreeWidgetItem *newNode() const { return new_node; }
    void setCurrentNode(QTreeWidgetItem *node) { current_node = node; }
    void setNewNode(QTreeWidgetItem *node) { new_node = node; }
    // The program list has been scanned.
    bool programsLoaded() const { return programs_loaded; }

    QAction *zoomAction() const { return zoomItem; }
    QAction *workAction() const { return workItem; }
    QAction *exitAction() const { return exitItem; }

Q_SIGNALS:
    // A program was loaded (the designer clears its active form).
    void programLoaded(const QString &program);

private:
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const NavNode &node, int index = -1);
    void addChildren(QTreeWidgetItem *parent, const std::vector<NavNode> &nodes);
    // The "Programs" page with the list just filled, its node opened.
    void showProgramList();
    void zoomApplication(QTreeWidgetItem *node);
    void zoomInProgram(QTreeWidgetItem *node, bool fromKey);
    void setHeaderTitle();
    void onCurrentChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void work();
    QTreeWidgetItem *programItem(const QTreeWidgetItem *item) const;

    Tf_work &w;
    Tdm_form &dm;
    Project &prj;
    ProjectState &state;
    SaveCommands &saves;
    QTreeWidgetItem *programs_node = nullptr;
    QTreeWidgetItem *program_node = nullptr;
    QTreeWidgetItem *actions_node = nullptr;
    QTreeWidgetItem *all_actions_node = nullptr;
    QTreeWidgetItem *current_node = nullptr;
    QTreeWidgetItem *new_node = nullptr;
    bool programs_loaded = false;
    QAction *zoomItem = nullptr;
    QAction *workItem = nullptr;
    QAction *exitItem = nullptr;
    bool building = false;   // items change while the tree is built
};

} // namespace kv
