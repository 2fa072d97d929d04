// What the Selector lists and gives back, apart from its widgets: the items
// of the "Fields" list for a request, the preselection, the result texts of
// each page and the arguments of the data-type zoom. Everything reads the
// repository through its rows: no current row moves, no link is detached and
// no filter is switched.
#pragma once

#include "repository/seams/chooser.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kv {

class Tdm_form;

// The name of the program held in the repository ("" when none).
QString loadedProgramName(const Tdm_form &dm);

// One line of the "Fields" list: caption and two sub-items ("---" alone for
// the separator between groups). view is the view of a view field even when
// the sub-items are empty (its table alias has no view-table row).
struct SelectorItem {
    QString caption;
    QString kind;      // first sub-item: "Parameter", a table, "[Formula]", ...
    QString source;    // second sub-item: a parameter's id or the view
    QString view;      // the view of a view field
    bool separator() const { return caption == separatorCaption(); }
    static QString separatorCaption() { return QStringLiteral("---"); }
    bool operator==(const SelectorItem &) const = default;
};

// Parameters, view fields, program variables, session variables (each when
// its flag is set), with "---" before each group after the first non-empty
// one. With a view filter only that view's fields are listed, also those
// with an empty alias.
std::vector<SelectorItem> selectorItems(const Tdm_form &dm, const FieldChoiceRequest &request);

// The view and field a value preselects: the text from its second character
// up to byte 0x81, and the trimmed text after it (at most 80 characters).
// An empty value gives the last choice.
struct SelectorPreselection {
    QString view;
    QString field;
};
SelectorPreselection selectorPreselection(const QString &value, const QString &lastView,
                                          const QString &lastField);
// The index of the item preselected (caption = field, second sub-item =
// view), -1 when none.
int preselectedItem(const std::vector<SelectorItem> &items, const SelectorPreselection &p);

// The result of "Select" on an item: 0x7F + second sub-item + 0x81 + caption.
// A view field listed without sub-items gives its own view. Empty for "---".
QString fieldItemResult(const SelectorItem &item);
// The view part of that result ("" for "---").
QString fieldItemView(const SelectorItem &item);

// "View info": the nine options in order (caption, key).
const std::vector<std::pair<QString, QString>> &viewInfoOptions();
// "q7view_" + key + "(\"" + view + "\")"; option -1 gives an empty key.
QString viewInfoResult(int option, const QString &view);

// "Application info": the items of the three groups after "None"
// (caption, key); "Kelvo Runtime" has the key "" and gives "q7rnt_root()".
const std::vector<std::pair<QString, QString>> &applicationInfoItems();
const std::vector<std::pair<QString, QString>> &filesystemInfoItems();
const std::vector<std::pair<QString, QString>> &repositoryInfoItems();
// The choices are item indexes of each group, 0 for "None": the key of the
// later group replaces the earlier; "Kelvo Runtime" ends the choice.
QString applicationInfoResult(int application, int filesystem, int repository);

QString expressionResult(int idexp);          // "q7exp(N)"
QString functionResult(const QString &name);  // name + "("

// The arguments decodifica_datatype gets for the zoom of an item; false for
// "---" (no zoom).
struct DatatypeQuery {
    QString model, table, field;
};
bool zoomQuery(const Tdm_form &dm, const SelectorItem &item, DatatypeQuery &out);

// The program's expressions copied into tmp_exp (the read-only copy the
// "Expressions" page shows), in memory.
void copyExpressions(Tdm_form &dm);

} // namespace kv
