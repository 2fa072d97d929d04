// Index of a program definition script (<program>.prf), built once per load
// and shared by the readers of its parts: views and program variables,
// protocols, forms, actions and expressions.
//
// Building it makes one pass over the text (ScriptIndex: every statement and
// every function with its body and statement range), then one pass over the
// functions and one over the statements to classify them:
//
//  - definition functions of the program P, by kind and object name
//    (<S> stands for the section sign, byte 0xA7, kv::kSection):
//      P<S><S><view>_def            view (also the program variables "prg<S>_<S>var")
//      P<S><S><protocol>_protocollo_def
//      P<S><S><form>_form_def
//      P<S><S><action>_act
//      P_exp_<N>                expression
//    Names compare case-insensitively (ASCII), as the readers always did.
//  - the statements of the script objects, by object name, in text order:
//      $task_<view>->...        view lines
//      $protocollo_<alias>->... protocol lines
//      $form_<form>->...        form property lines
//    Statements inside expression bodies are never taken as object lines:
//    an expression is free PHP and may mention anything.
//  - the extent of each expression body, found by its end marker: a '}'
//    in code (outside strings and comments) followed by "//|q7_fine_exp|",
//    rather than by brace balance, so an expression with unbalanced braces
//    does not swallow its neighbours.
//
// A reader looks its objects up here and never scans the text again. The
// form reader takes `script()` (the plain ScriptIndex) as its input.
#pragma once

#include "repository/text/script_text.h"

#include <QHash>
#include <QString>

#include <vector>

namespace kv {

enum class DefinitionKind { View, Protocol, Form, Action, Expression };

struct DefinitionFunction {
    DefinitionKind kind;
    QString object;     // view, protocol, form or action name as written; empty for expressions
    qint64 number = 0;  // expression number (may exceed the int range; the reader checks)
    QString numberText; // expression number as written
    int function = -1;  // index in script().functions()
};

// The extent of an expression function: `body` is the text between the
// opening brace and the closing brace of the marker line.
struct ExpressionExtent {
    int function = -1;       // index in script().functions()
    qint64 number = 0;       // the expression number of its name (-1 when out of range)
    QString numberText;      // as written
    int bodyOffset = 0;
    int bodyLength = 0;
    bool hasEndMarker = false;
    int endOffset = 0;       // just past the end marker (or where the expression was cut off)
};

class PrfIndex {
public:
    PrfIndex() = default;
    // text: the definition script as read (CR LF line ends); program: the
    // name of the program being loaded; file: its path, for messages.
    PrfIndex(const QString &text, const QString &program, const QString &file);

    const ScriptIndex &script() const { return ix; }
    const QString &text() const { return ix.text(); }
    const QString &program() const { return prog; }
    const QString &file() const { return fileName; }

    // Definition functions of the program, in text order.
    const std::vector<DefinitionFunction> &definitions() const { return defs; }
    // Function index (in script().functions()) of an object's definition
    // function; -1 when there is none. The first one wins.
    int viewFunction(const QString &view) const;
    int protocolFunction(const QString &alias) const;
    int formFunction(const QString &form) const;
    int actionFunction(const QString &action) const;

    // Expression functions in text order, with their extents.
    const std::vector<ExpressionExtent> &expressions() const { return exprs; }

    // Object statements (indices into script().statements()), in text order,
    // outside expression bodies, commented ones included (check
    // ScriptStatement::commented).
    const std::vector<int> &taskStatements(const QString &view) const;
    const std::vector<int> &protocolStatements(const QString &alias) const;
    const std::vector<int> &formStatements(const QString &form) const;
    // Object names (lower case) that have statements, for the check of
    // statements that name no declared object.
    QStringList taskObjects() const { return task.keys(); }
    QStringList protocolObjects() const { return protocol.keys(); }
    QStringList formObjects() const { return form.keys(); }
    // The first statement of an object (for messages); -1 when none.
    int firstTaskStatement(const QString &lowerName) const;
    int firstProtocolStatement(const QString &lowerName) const;

    // The verb of an object statement: the text after the last "->" of its head.
    QString verbOf(int statement) const;
    // The same as a view into the statement's head.
    QStringView verbView(int statement) const;

    // True when an offset lies inside an expression function.
    bool insideExpression(int offset) const;

    // An error at a statement: names the file, the line and the statement.
    ScriptError errorAt(int statement, const QString &message) const;
    ScriptError errorAtOffset(int offset, const QString &message) const;

private:
    ScriptIndex ix;
    QString prog, fileName;
    std::vector<DefinitionFunction> defs;
    QHash<QString, int> views, protocols, forms, actions;   // lower name -> function
    std::vector<ExpressionExtent> exprs;
    std::vector<std::pair<int, int>> exprRanges;   // [begin, end) of each expression, sorted
    QHash<QString, std::vector<int>> task, protocol, form;

    void classifyFunctions();
    void findExpressionExtents();
    void classifyStatements();
};

// A statement's text shortened for a message (first line, at most 200 characters).
QString statementForMessage(QStringView statement);

} // namespace kv
