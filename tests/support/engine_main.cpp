// The main of every test program above the network core: starts the engine as a host does,
// then runs the tests.
#include <gtest/gtest.h>

#include "vorne.h"

int main(int argc, char** argv) {
    KVR_InitializeEngine();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
