#pragma once

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

// Some tests need what a developer's machine may lack but CI has: root, network
// namespaces, an installable package. There they skip with the reason. The
// test command sets VEMO_TESTS_REQUIRE_ALL when it runs as root, and then a
// missing precondition fails the test: a suite cannot pass on what did not run.
inline bool TestsRequireAll() {
    const char* value = std::getenv("VEMO_TESTS_REQUIRE_ALL");
    return value && *value && std::strcmp(value, "0") != 0;
}

// Use in a test body or SetUp: returns from it either way.
#define VEMO_SKIP_OR_FAIL(reason)                                                             \
    do {                                                                                      \
        if (TestsRequireAll())                                                                \
            FAIL() << "Required by this run (VEMO_TESTS_REQUIRE_ALL), but missing: " << reason; \
        GTEST_SKIP() << reason;                                                               \
    } while (false)
