// What one run of the program checker reads: the repository, the project's
// folders, the look-up indexes built when the run starts, the PHP runner and
// the lists other dialogs keep (view models). The steps take it and give
// their findings; none of them changes the repository.
#pragma once

#include "checker/finding.h"
#include "checker/php_runner.h"
#include "checker/reference_tests.h"

#include <QStringList>

namespace kv {

class ProjectContext;
class Tdm_form;

struct CheckRun {
    const Tdm_form &dm;
    const ProjectContext &project;
    const ReferenceTests &refs;
    const PhpRunner &php;
    // The view-model names (compared without regard to case).
    QStringList viewModels;
};

// One step of the check: a name for the finding of a step that fails, and
// the function giving its findings in the order it meets them.
struct CheckStep {
    const char *name;
    Findings (*run)(const CheckRun &);
};

} // namespace kv
