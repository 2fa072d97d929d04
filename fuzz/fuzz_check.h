// What the fuzz targets share: a property that does not hold stops the run
// with its text, and the test for names a script carries unchanged.
#pragma once

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace kvfuzz {

inline void require(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "check failed: %s\n", what);
        abort();
    }
}

inline void requireAt(bool ok, const char *file, int line)
{
    if (!ok) {
        fprintf(stderr, "check failed at %s:%d\n", file, line);
        abort();
    }
}

// A plain identifier: ASCII letters, digits and "_", not empty.
inline bool plainName(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'_')
            return false;
    return true;
}

} // namespace kvfuzz

// The property and where it is checked.
#define KV_FUZZ_CHECK(ok) kvfuzz::requireAt((ok), __FILE__, __LINE__)
