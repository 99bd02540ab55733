#include <gtest/gtest.h>

#include "testdisplay.h"

// These tests drive the program as a separate process; they need no wxApp.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    UseAllocatedDisplay();
    return RUN_ALL_TESTS();
}
