// The project navigator as plain data: which nodes the tree has, with their
// texts, image numbers and kinds, built from the repository without any
// widget. The window turns a NavNode into tree items; tests compare a dump
// of text and image number per node.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace kv {

class Tdm_form;

// Image numbers of the navigator's image list (the same number is used for
// the selected state).
namespace nav_image {
inline constexpr int Application = 0;
inline constexpr int Properties = 1;
inline constexpr int View = 2;
inline constexpr int Programs = 4;
inline constexpr int Actions = 5;
inline constexpr int Forms = 6;
inline constexpr int Views = 8;
inline constexpr int DataModels = 9;
inline constexpr int Tables = 10;
inline constexpr int Servers = 11;
inline constexpr int Menus = 12;
inline constexpr int Parameters = 13;
inline constexpr int Variables = 14;
inline constexpr int Expressions = 16;
inline constexpr int InterfaceProgram = 17;
inline constexpr int Protocols = 18;
inline constexpr int BatchProgram = 21;
inline constexpr int IoFiles = 22;
inline constexpr int Connectivity = 27;
inline constexpr int Action = 29;
inline constexpr int PreparedView = 34;
inline constexpr int CatchAction = 35;
inline constexpr int Count = 36;
} // namespace nav_image

// What a node stands for; the zoom decides by it, never by the text alone
// (a view may well be called "Properties").
enum class NavKind {
    Application, AppProperties, DataModels, AppVariables, Menus,
    Connectivity, Servers, Tables,
    Programs, Program,
    ProgramProperties, Parameters, Variables, Views, View, ViewProperties,
    Forms, IoFiles, Protocols, Actions, AllActions, Action, Expressions,
};

struct NavNode {
    QString text;
    int image = 0;
    NavKind kind = NavKind::Application;
    std::vector<NavNode> children;

    NavNode &add(const QString &t, int img, NavKind k);
};

// Image of a program node by its type ("Interface" or "Batch").
int programImage(const QString &type);
// Image of a view node: prepared for multiple reading or writing, or not.
int viewImage(bool preparedRead, bool preparedWrite);
// Image of an action node: with a catch action, or not.
int actionImage(bool hasCatch);

// "Application" with its four children, "Connectivity" with its two.
NavNode applicationNode();
NavNode connectivityNode();

// What the tree of a loaded program needs from the per-program tables, read
// in their orders without moving any table.
struct ProgramOutline {
    struct View {
        QString name;
        bool preparedRead = false, preparedWrite = false;
    };
    struct Action {
        QString name;
        QString catchAction;   // t_azioni.fine
        QStringList calls;     // actions of its "Execute action" statements, in order
    };
    QString program;
    QString startAction;                // t_programmi.ref
    std::vector<View> views;            // t_task order
    std::vector<Action> actions;        // t_azioni order
    QStringList viewActions;            // row prefix and suffix actions of the views
    QStringList formActions;            // close-click and refresh actions of the forms
    QStringList controlActions;         // actions named by the controls (see below)

    const Action *action(const QString &name) const;
    Action *action(const QString &name)
    {
        return const_cast<Action *>(static_cast<const ProgramOutline *>(this)->action(name));
    }
    bool hasAction(const QString &name) const { return action(name) != nullptr; }
    // Builds the index of the actions by name (readProgramOutline does it;
    // an outline built by hand is looked up without it).
    void indexActions();

private:
    QHash<QString, int> actionIndex;
};

// Reads the outline of the program held in the tables. The controls count
// with azione, SelectAction, DeleteAction, PostAction, UndoAction,
// DetailAction and InsertAction, and with extra2 when of type "imglist" or
// "progress".
ProgramOutline readProgramOutline(const Tdm_form &dm);

// The action called by an "Execute action" statement: its reference up to
// the first ":".
QString calledAction(const QString &q7ref);

// True when the program reaches the action directly: its start action, a
// view's row prefix or suffix action, a form's close-click or refresh
// action, or an action of a control.
bool azionediprimolivello(const ProgramOutline &outline, const QString &action);

// Adds under node the actions that action calls: its catch action first (when
// it exists and was not visited), then every action of its "Execute action"
// statements that was not visited, each with its own call tree. visited
// collects every action met below the first-level action, so each is shown
// once and cycles end.
void creatreesubaction(NavNode &node, const ProgramOutline &outline, const QString &action,
                       QSet<QString> &visited);

// The sub-tree of a loaded program under a program node (its children).
// The view-models program gets only "Views" and "Expressions".
std::vector<NavNode> programChildren(const ProgramOutline &outline);
bool isViewModelsProgram(const QString &program);

// One line per node: two blanks per depth, the text, a blank and the image
// number in brackets ("  Views [8]").
QString dumpNavTree(const NavNode &node, int depth = 0);
QString dumpNavTree(const std::vector<NavNode> &nodes, int depth = 0);

// The label over the tables of a view for its prepared boxes (a doubled
// ampersand shows as one); empty when neither box is set.
QString viewPreparedLabel(bool preparedRead, bool preparedWrite);

// How the "Actions" page shows an action.
struct ActionShowState {
    bool catchControlsVisible = true;  // "Catch action:", its box and name
    bool catchTicked = false;
    QString catchName;                 // shown when ticked; else cleared
};
// An action that is some action's catch action shows no catch controls.
ActionShowState actionShowState(const ProgramOutline &outline, const QString &action);

} // namespace kv
