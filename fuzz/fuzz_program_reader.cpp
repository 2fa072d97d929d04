// Program script reader over arbitrary bytes, into a data module (see
// program_reader_check.h for what is checked).
#include "program_reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return kvfuzz::readProgram(QStringLiteral("P"), data, size);
}
