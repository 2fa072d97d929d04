// The program script reader in its view-models mode: the definition script
// is the views file, read after its alias prefixes are removed, and the
// declared name is never taken over (see program_reader_check.h for what is
// checked).
#include "program_reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kvfuzz::readProgram(QStringLiteral("_q7viewmodels"), data, size);
}
