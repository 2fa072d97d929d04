/*
 * Looks for a file in the private folder, ignoring case; no folder means false.
 */
#include "workbench/project_state.h"

#include "platform/file_util.h"

namespace kv {

bool ProjectState::holds(const QString &fileName) const
{
    return !private_dir.isEmpty() && isSafeName(fileName)
           && !findPathCaseInsensitive(private_dir, fileName).isEmpty();
}

} // namespace kv
