// What the expression tests share: parsing a text that must parse, its printed form, its value
// under given variables, and running a check on a thread whose stack is as small as a host's.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <map>
#include <string>

#include "core/base/random.h"
#include "core/base/status_codes.h"
#include "expressions/equation_sides.h"
#include "expressions/expression.h"
#include "expressions/functions.h"
#include "expressions/parser.h"
#include "expressions/simplify.h"

namespace vorne_test {

using Values = std::map<std::string, double>;

inline KVR_expressionPtr MustParse(const std::string& text) {
    std::string error;
    int position = -1;
    KVR_expressionPtr tree = KVR_ParseExpression(text, &position, &error);
    EXPECT_TRUE(tree) << text << ": " << error << " at " << position;
    return tree;
}

inline std::string Signed(const KVR_expression& e) {
    std::string out;
    KVR_ExpressionToStringSigned(e, out);
    return out;
}

inline void Assign(KVR_expression& e, const Values& values) {
    for (const auto& [name, value] : values) KVR_AssignVariable(e, name, value);
}

inline double ValueOf(KVR_expression& e, const Values& values) {
    Assign(e, values);
    return KVR_SignedValue(e);
}

inline double ValueOf(const std::string& text, const Values& values = {}) {
    KVR_expressionPtr tree = MustParse(text);
    return tree ? ValueOf(*tree, values) : 0.0;
}

// Runs body on a thread with a stack of the given size (1 MB: what a Java thread may have).
inline void RunOnStack(size_t bytes, const std::function<void()>& body) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    auto call = [](void* f) -> void* {
        (*static_cast<const std::function<void()>*>(f))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, call, const_cast<std::function<void()>*>(&body)),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

inline std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

}  // namespace vorne_test
