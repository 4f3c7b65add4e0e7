// Entry of the Windows test program: the module's resources are linked into
// it, so module code loads dialogs from this program's own instance.
#include <gtest/gtest.h>
#include <windows.h>

#include "common/module_state.h"

int main(int argc, char** argv) {
    sumvane::g_instance = ::GetModuleHandleA(nullptr);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
