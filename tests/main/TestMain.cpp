// Entry point of every gtest executable: runs the tests and, after each one,
// drains the autorelease pool, as the Director does once per frame. A test
// that creates nodes without a running frame loop would otherwise leave them
// to the end of the process, where the leak checker counts them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/base/Ref.h"

namespace {

class DrainPoolAfterEachTest : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { eng::AutoreleasePool::getInstance().clear(); }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
#ifdef TUPPO_TEST_WEIXIN_SECRET
    // The build carries no share secret; the tests share with a throw-away one.
    setenv("TUPPO_WEIXIN_SECRET", TUPPO_TEST_WEIXIN_SECRET, 0);
#endif
    testing::UnitTest::GetInstance()->listeners().Append(new DrainPoolAfterEachTest);
    return RUN_ALL_TESTS();
}
