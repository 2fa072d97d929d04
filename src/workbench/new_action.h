// "New action": asks for a name and creates the action in the loaded
// program, its node under "all". Gives the name back, empty when nothing was
// created. The Action selection dialog's "&New action" runs it.
#pragma once

#include <QString>

namespace kv {

class Navigator;
class Tdm_form;

// new_actionExecute. nav may be null (no tree to keep in step).
QString new_actionExecute(Tdm_form &dm, Navigator *nav);

} // namespace kv
