// The main window's commands that create, copy and delete programs, views
// and actions, with the navigator kept in step: the project tree's pop-up
// items "New..." (F4) and "Delete" (F3) with their enabling, the buttons
// "Copy program", "Copy view" and "Copy action" and the catch box of the
// "Actions" page, and the actions the designer asks for. What they do to
// the repository and the files is in object_rules.h.
#pragma once

#include "designer/action_factory.h"
#include "workbench/record_navigator.h"

#include <QObject>
#include <QString>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidgetItem;

namespace kv {

class Navigator;
class Project;
class SaveCommands;
class Tdm_form;
class Tf_work;
struct ProjectState;

// What "New..." and "Delete" do on a node of the project tree.
enum class NodeNew { Program, View, Action, Nothing };
enum class NodeDelete { Program, View, Action, Nothing };
NodeNew nodeNewRoute(const QTreeWidgetItem *node);
// A program under "Programs", a view under "Views", an action under "all".
NodeDelete nodeDeleteRoute(const QTreeWidgetItem *node);

class ObjectCommandSet : public QObject, public ObjectCommands, public ActionFactory {
    Q_OBJECT
public:
    // Installs the commands in work, the pop-up items on its supertree and
    // the buttons on the program pages.
    ObjectCommandSet(Tf_work &work, Tdm_form &dm, Project &project, ProjectState &state,
                     Navigator &nav, SaveCommands &saves, QObject *parent = nullptr);
    ~ObjectCommandSet() override;

    // ObjectCommands
    void newProgram() override;      // tree_new_prg
    void newView() override;         // new_view
    void newAction() override;       // new_actionExecute, the name dropped
    void navigatorNew() override;
    void navigatorDelete() override;

    // The name of the action made, "" when none (the action selection
    // dialog calls it too).
    QString new_actionExecute();
    void prg_copia();
    void view_copia();
    void copyAction();
    // The catch box of the "Actions" page was ticked or unticked.
    void catchToggled(bool ticked);

    // ActionFactory
    void nuova_azione_prg(const QString &name, bool firstLevel) override;
    void crea_azioni_default_view(const QString &view, const QString &action, bool insert, bool post,
                                  bool del, bool undo, bool firstLevel) override;

    QAction *newItem() const { return newAct; }
    QAction *deleteItem() const { return deleteAct; }
    QPushButton *copyProgramButton() const { return copyPrg; }
    QPushButton *copyViewButton() const { return copyVw; }
    QPushButton *copyActionButton() const { return copyAct; }
    QCheckBox *catchBox() const { return catchCheck; }
    QLabel *catchLabel() const { return catchName; }

    // Enables "New..." and "Delete" for the selected node.
    void updateItems();

private:
    void deleteProgram(const QString &program);
    QString folderOfSelection() const;
    QTreeWidgetItem *viewsNode() const;
    QTreeWidgetItem *addActionNodes(const QString &name, bool firstLevel);
    void selectNode(QTreeWidgetItem *node);

    Tf_work &w;
    Tdm_form &dm;
    Project &prj;
    ProjectState &state;
    Navigator &nav;
    SaveCommands &saves;
    QAction *newAct = nullptr;
    QAction *deleteAct = nullptr;
    QPushButton *copyPrg = nullptr;
    QPushButton *copyVw = nullptr;
    QPushButton *copyAct = nullptr;
    QCheckBox *catchCheck = nullptr;
    QLabel *catchName = nullptr;
};

} // namespace kv
