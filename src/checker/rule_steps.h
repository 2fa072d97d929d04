// The rule steps of the check around the expressions step: program
// properties, parameters, variables and views before it, forms and controls
// just before it, actions and operations, I/O resources and protocols
// after it. Each gives its findings in the order it meets them.
#pragma once

#include "checker/check_run.h"

namespace kv {

Findings check_property(const CheckRun &run);
Findings check_param(const CheckRun &run);
Findings check_var(const CheckRun &run);
Findings check_view(const CheckRun &run);
Findings check_form(const CheckRun &run);
Findings check_azioni(const CheckRun &run);
Findings check_io(const CheckRun &run);
Findings check_protocol(const CheckRun &run);

} // namespace kv
