#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

using LoadHook = int (*)(void*, void*);

// Both names of the load hook answer JNI 1.4 and need no Java VM to do so.
TEST(LoadHook, BothNamesAnswerJni14) {
    void* library = dlopen(CALLVORNE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name : {"JNI_OnLoad", "JNI_OnLoadW"}) {
        auto hook = reinterpret_cast<LoadHook>(dlsym(library, name));
        ASSERT_NE(hook, nullptr) << name;
        EXPECT_EQ(hook(nullptr, nullptr), 0x10004) << name;
    }
    dlclose(library);
}

}  // namespace
