// Runs a test body on a thread with a small stack, so that a walk whose depth the input
// controls fails loudly where it would recurse.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

namespace vorne_test {

inline void RunOnSmallStack(const std::function<void()>& body, size_t bytes = 256 * 1024) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    ASSERT_EQ(0, pthread_attr_setstacksize(&attributes, bytes));
    pthread_t thread;
    void* (*start)(void*) = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(
        0, pthread_create(&thread, &attributes, start, const_cast<std::function<void()>*>(&body)));
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

}  // namespace vorne_test
