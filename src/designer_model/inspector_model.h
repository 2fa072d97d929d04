// What the object inspector shows and writes: the property list (control
// type, name, geometry, then the designer's own properties in order with
// their captions), the rows every selected control has, the text of a value,
// the properties edited only through "...", the choices of enumerations,
// and the commit of a typed value with its checks.
#pragma once

#include "designer_model/design_model.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kv::design {

struct InspectorRow {
    QString name;
    QString caption;
};

// "CtrlType|Control type", Name, Left, Top, Width, Height, then the
// designer's properties, split into names and captions.
const std::vector<InspectorRow> &inspectorPropertyList();
// Properties edited only through "...".
bool isButtonProperty(const QString &name);

// Whether a control has a property the inspector lists (a placeholder shows
// only its name and geometry).
bool hasInspectorProperty(const ControlNode *node, const QString &name);
// The rows shown for a selection: a row when every selected control has it.
std::vector<InspectorRow> inspectorRows(const std::vector<ControlNode *> &sel);

// The drop-down choices of a property of a control; empty when it is typed.
QStringList inspectorChoices(const ControlNode *node, const QString &name);
// The value text of a property of a control.
QString inspectorValue(const ControlNode *node, const QString &name);

// Writes a typed value into the property of every selected control of a
// form. Returns an empty text when written, else the message saying why it
// was refused (nothing written then): a Name that is not unique in the
// program ignoring case, longer than 40, or given to several controls; a
// number that is none; a choice that is not one.
QString commitInspectorValue(DesignDocument &doc, FormDesign &form,
                             const std::vector<ControlNode *> &sel, const QString &name,
                             const QString &text);

} // namespace kv::design
