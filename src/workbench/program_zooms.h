// The Zoom of the program pages ("Properties", "Parameters", "Protocols",
// "I/O Resources", "Forms", "Form properties", "Controls properties") and
// of the view-level
// action and expression edits, as plain functions over the repository and
// the chooser; the CSS class selection is a slot. Each gives true when it
// wrote; a program not held writes nothing and gives one message.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace kv {

class Chooser;
class Table;
class Tdm_form;

class ProgramZooms {
public:
    // The CSS class selection with its expression edit preset: the class
    // or reference chosen, nothing when cancelled.
    using CssChoice = std::function<std::optional<QString>(const QString &expressionNumber)>;

    ProgramZooms(Tdm_form &dm, Chooser &chooser, CssChoice css = {});
    void setCssChoice(CssChoice css) { css_ = std::move(css); }

    // "Start action:": t_programmi.ref, the row left in edit.
    bool startAction();
    // "Prefix action (on row selection):" / "Suffix action (on leaving
    // modified row):" (recordprefix, recordsufix): written and posted.
    bool viewAction(const QString &column);
    // "By expression:" (righevisexp) / "Custom WHERE expression:"
    // (customwhereexp): written and posted.
    bool viewExpression(const QString &column);
    // "Close click action:" / "Refresh form action:" of the form.
    bool formAction(const QString &column);
    // The form's expression columns ("Title expr", "Visible:", ..., "Expr:").
    bool formExpression(const QString &column);
    // One of the eleven css_ columns of the form.
    bool formCss(const QString &column);
    // "Controls properties": "Action" (azione), "Visible" and "Enabled"
    // (visibile, abilitato: expression numbers), "CSS Class" (vocecss).
    bool controlAction();
    bool controlExpression(const QString &column);
    bool controlCss();
    // "Parameters" "Model"; the protocol fields' "Model" and "Field name";
    // "I/O Resources" "Target file".
    bool parameterModel();
    bool reportFieldModel();
    bool reportFieldName();
    bool ioTargetFile();

    // "Child of form:" typed: a parent puts the form at "Top"/"Left" and
    // posts it. Whether the two align drop-downs are enabled for text.
    bool childOfFormTyped(const QString &text);
    static bool alignsEnabled(const QString &childOfForm) { return childOfForm.isEmpty(); }

private:
    bool chooseAction(const QString &tableName, const QString &column, bool post);
    bool chooseCss(Table &t, const QString &column);
    // The expression zoom of a cell of a table that takes changes.
    bool heldExpression(Table &t, const QString &column);

    Tdm_form &dm_;
    Chooser &chooser_;
    CssChoice css_;
};

} // namespace kv
