// The text that describes a data type: the model, its data type and its mask
// ("_alpha_40 - Alpha(C40)"). The model of a field or variable is looked up
// when none is given. Everything is read through look-ups: no current row
// moves, no link or filter changes.
#pragma once

#include <QString>

namespace kv {

class Tdm_form;

// The model of a field or variable: table "_q7SESSION" gives the session
// variable's tipo, the program-variables view ("prg", 0xA7, "_", 0xA7,
// "var") the program variable's picture, any other table the picture of its
// field in t_campi. Empty when nothing is found.
QString fieldModel(const Tdm_form &dm, const QString &table, const QString &field);

// model + " - " + tipo_dato + "(" + maschera + ")". The model is looked up
// with fieldModel when empty; when that finds none the text is empty (there
// is nothing to describe, so callers show no message). A model with no row in
// t_modelli gives model + " - unknown model".
QString decodifica_datatype(const Tdm_form &dm, const QString &model, const QString &table,
                            const QString &field);

} // namespace kv
