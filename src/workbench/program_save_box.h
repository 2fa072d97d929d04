// The question asked before a loaded program is saved: check and save, save
// without the check, or don't save.
#pragma once

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

namespace kv {

enum class ProgramSaveChoice { CheckAndSave, SaveNoCheck, DontSave };

inline const char *const kProgramSaveCaption = "Program has been modified";
inline const char *const kProgramSaveText = "Save program changes?";

// Builds the box: caption, text, right-to-left layout, width 350, the three
// buttons "&Check and save", "&Save (no check)" and "Do&n't save" (width 100
// each); Esc and the close button answer "&Save (no check)".
QMessageBox *buildProgramSaveBox(QWidget *parent);
// The answer for the button the box was closed with.
ProgramSaveChoice programSaveChoiceOf(const QMessageBox &box);
// Shows the box modally and returns the answer.
ProgramSaveChoice askProgramSave(QWidget *parent);

} // namespace kv
