// The rules of these steps are not written yet: each step gives no finding.
#include "checker/rule_steps.h"

namespace kv {

Findings check_property(const CheckRun &) { return {}; }
Findings check_param(const CheckRun &) { return {}; }
Findings check_var(const CheckRun &) { return {}; }
Findings check_view(const CheckRun &) { return {}; }
Findings check_form(const CheckRun &) { return {}; }
Findings check_azioni(const CheckRun &) { return {}; }
Findings check_io(const CheckRun &) { return {}; }
Findings check_protocol(const CheckRun &) { return {}; }

} // namespace kv
