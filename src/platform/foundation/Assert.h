#pragma once

// Internal invariants. They stay active in release builds: a broken invariant ends the process
// with the file and line, because carrying on could write wrong data.
namespace dl {
[[noreturn]] void assertionFailed(const char* file, int line, const char* condition, const char* message);
}

#define DL_ASSERT(condition, message)                                                                        \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            ::dl::assertionFailed(__FILE__, __LINE__, #condition, message);                                  \
    } while (false)
