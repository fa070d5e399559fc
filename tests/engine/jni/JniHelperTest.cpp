/*
 * Checks that with no Java VM set the JNI lookups return null or false instead of crashing; reset
 * comes first so state from earlier tests cannot leak in.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/jni/JniHelper.h"

namespace {

using eng::JniHelper;

TEST(JniHelperTest, WithoutAVmEverythingFailsSoftly) {
    JniHelper::reset();
    EXPECT_EQ(JniHelper::getEnv(), nullptr);
    EXPECT_EQ(JniHelper::findClass("com/varnelo/tuppo/TuppoActivity"), nullptr);
    eng::JniMethodInfo info;
    EXPECT_FALSE(
        JniHelper::getStaticMethodInfo(info, "com/varnelo/tuppo/TuppoActivity", "isNetWorkOk", "()Z"));
    EXPECT_EQ(info.env, nullptr);
    EXPECT_FALSE(JniHelper::cacheClassLoaderOf("com/varnelo/tuppo/TuppoActivity"));
}

}  // namespace
