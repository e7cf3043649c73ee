/*
 * Reports the failed condition and its place on stderr, flushes that output, then aborts the
 * process.
 */
#include "platform/foundation/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace dl {
void assertionFailed(const char* file, int line, const char* condition, const char* message) {
    std::fprintf(stderr, "*** Assertion failure at %s:%d (%s): %s\n", file, line, condition, message);
    std::fflush(stderr);
    std::abort();
}
} // namespace dl
