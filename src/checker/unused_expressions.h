// The search for expressions nothing in the program refers to: the ten
// sources (operations, views, view tables, I/O resources, view fields, joins,
// forms, controls, further operation columns, and the expressions' own
// texts) are read once into the set of used numbers; every expression not
// in it is listed. Also the numbers a list names, for their deletion.
#pragma once

#include <QSet>
#include <QStringList>

#include <vector>

namespace kv {

class Tdm_form;

// Every expression number some source uses. Reads all rows of each table;
// moves nothing.
QSet<int> usedExpressionNumbers(const Tdm_form &dm);

// "", "   Unused expressions:", "" and "Unused expression: <n>" for each
// unused expression in table order; nothing when every one is used.
QStringList unusedExpressionLines(const Tdm_form &dm);

// The numbers of the lines that begin with "Unused expression:", in order.
std::vector<int> listedUnusedNumbers(const QStringList &lines);

} // namespace kv
