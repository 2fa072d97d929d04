// Calculated columns of the repository: the readable forms of operation
// references (q7ref_wide, view_calc, field_calc), the full text of an
// expression with parameter numbers shown as names (estesa), the display of
// a protocol line's field (shown_field) and the returned text of an I/O
// resource's file-name expression (decode_exp).
//
// The text functions are pure; installCalculatedColumns() puts them into the
// calculated columns that the schema declares.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace kv {

class Tdm_form;

namespace calc {

// Display texts of one operation reference.
struct OperationTexts {
    QString wide;   // q7ref_wide
    QString view;   // view_calc
    QString field;  // field_calc
};

// kind = operazione, ref = q7ref; exp3, service and tipologia as stored.
OperationTexts operationTexts(const QString &kind, const QString &ref, int exp3,
                              const QString &service, const QString &tipologia);

// A view name as shown: "(LOCAL)" for the program variables, "(SESSION)" for
// the session variables, else the name itself.
QString shownView(const QString &view);

// The trimmed statements, CR LF and the trimmed returned expression, with
// every q7par(<digits>) whose number names a parameter shown as
// q7par("<name>"). paramName answers the name of parameter n, or nothing.
QString expandedExpression(const QString &expr, const QString &ret,
                           const std::function<std::optional<QString>(qint64)> &paramName);

// shown_field of a protocol line: "" for an empty field reference, else the
// view as shown + " :: " + the trimmed field.
QString protocolShownField(const QString &campo);

// decode_exp: the returned text, cut to 70 characters and " [...]" when it is
// longer than 100.
QString shortReturnText(const QString &ret);

} // namespace calc

// Installs the calculation functions into the calculated columns of
// t_operazioni, t_espressioni, t_reportfield and t_input_output.
void installCalculatedColumns(Tdm_form &dm);

} // namespace kv
