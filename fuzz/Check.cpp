/*
 * Reports a broken check on stderr, which is unbuffered, so the message survives the abort.
 */
#include <cstdio>
#include <cstdlib>

#include "FuzzTarget.h"

namespace fuzz {

void Fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

} // namespace fuzz
