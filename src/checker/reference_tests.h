// The reference tests every checker rule applies to one column: does an
// expression, action, view, table, key, field, data model, CSS class, field
// reference, parameter, program, I/O resource, protocol or menu item of that
// name exist. Each test answers true when the value is faulty (check_field
// answers whether the field exists). The look-ups are indexes built once
// from the repository when the run starts; nothing here moves a current
// row, switches a filter or lifts a link, and every look-up sees all rows of
// its table.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kv {

class Tdm_form;

// What the tests read besides the repository.
struct ReferenceInputs {
    QString privateDir;          // program folders, "/" at the end
    QString sharedDir;
    QStringList cssClasses;      // the class captions of the CSS class list
};

class ReferenceTests {
public:
    ReferenceTests(const Tdm_form &dm, ReferenceInputs inputs);

    bool errexp(const QString &number, bool mandatory) const;
    bool errazione(const QString &action, bool mandatory) const;
    bool errview(const QString &view) const;
    bool errtabella(const QString &table) const;
    // The key of the named table definition; a table that does not exist
    // answers not faulty (its own finding reports it), but an expression key
    // is judged all the same.
    bool errchiave(const QString &table, const QString &key) const;
    // A field of the named table definition; not faulty when the table does
    // not exist.
    bool errcampo(const QString &table, const QString &field) const;
    bool errmodello(const QString &model) const;
    bool errcss(const QString &value) const;
    bool errctrlref(const QString &reference) const;
    // True when the referenced field exists.
    bool check_field(const QString &reference) const;
    bool check_q7expvalore(const QString &call) const;
    bool err_q7par(const QString &number) const;
    bool errprgname(const QString &program) const;
    bool errio(const QString &name) const;
    bool errprotocol(const QString &alias) const;
    bool errmenu(const QString &id) const;

    // The CSS sheet was looked for at path and not found: no class name is
    // judged (there is nothing to judge it against), expression values are.
    void setMissingCssSheet(const QString &path) { missingSheet = path; }
    const QString &missingCssSheet() const { return missingSheet; }

    // Every program variable, whatever filter its grid holds.
    bool hasProgramVariable(const QString &alias) const { return programVars.contains(alias); }
    // A parameter whose id prints as the text.
    bool hasParameter(const QString &idText) const;

    // The number of an expression key or CSS value: the text's second word
    // at "_" without its last character ("[q7exp_12]" -> "12").
    static QString secondWordNumber(const QString &text);

private:
    // Field test shared by errctrlref and check_field: the session and
    // program-variables views look up variables, any other its view fields.
    bool fieldExists(const QString &reference, const QString &view, const QString &field) const;
    int tableId(const QString &table, bool *found) const;

    ReferenceInputs in;
    QString missingSheet;
    QSet<int> expressions;
    QSet<int> parameters;
    QSet<QString> actions, views, models, programVars, appVars, ios, protocols, menus;
    QSet<QString> cssLower;
    QHash<QString, int> tables;                     // Nome -> Id (first in order)
    QHash<int, QSet<QString>> fields, uniqueKeys, otherKeys;
    QHash<QString, QSet<QString>> viewFields;       // view name -> con_nome
    mutable QHash<QString, bool> programFaulty;     // errprgname's answers so far
};

// Splits at sep skipping empty words ("a::b" split at ":" gives a, b).
QStringList splitWords(const QString &text, QChar sep);
// The integer a text spells in canonical decimal form (no sign for positive
// numbers, no leading zeros, no blanks); false otherwise.
bool canonicalInt(const QString &text, int &out);

} // namespace kv
