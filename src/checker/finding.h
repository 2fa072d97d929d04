// One finding of the program checker: its text, exactly as the checker
// window lists it, and the object it is about.
#pragma once

#include <QString>

#include <vector>

namespace kv {

struct Finding {
    QString text;
    // The object the finding is about, as "<kind> <name>": "expression 12",
    // "program", "step check_view".
    QString target;
    bool operator==(const Finding &) const = default;
};

using Findings = std::vector<Finding>;

} // namespace kv
