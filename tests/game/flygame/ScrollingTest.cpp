// The scrolling pieces of the scenery: one pass and the jump back, the
// cycle callback, the pace control and the wave boost.

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "game/flygame/FlyGameMovingBG.h"
#include "game/flygame/MoveNode.h"
#include "support/TestDriver.h"

namespace {

class ScrollingTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::FileUtils::getInstance()->setSearchPaths({std::string(TUPPO_ASSETS_DIR) + "/"});
        scene = eng::Scene::create();
        eng::Director::getInstance()->runWithScene(scene);
        driver.step();
    }

    eng::testing::TestDriver driver;
    eng::Scene* scene = nullptr;
};

TEST_F(ScrollingTest, APassMovesByTheOffsetThenJumpsBackAndCallsBackInBetween) {
    MoveNode* node = MoveNode::create(2.0f, eng::Vec2(1920, 0));
    ASSERT_NE(node, nullptr);
    node->setPosition(100, 50);
    std::vector<eng::Vec2> atCallback;
    std::vector<uint64_t> callbackFrames;
    node->setCycleCallback([&](eng::Node* self) {
        EXPECT_EQ(self, node);
        atCallback.push_back(self->getPosition());
        callbackFrames.push_back(eng::Director::getInstance()->getTotalFrames());
    });
    scene->addChild(node);

    driver.step(60);
    EXPECT_NEAR(node->getPositionX(), 100 + 960, 0.5f);  // half way after 1 s of 2
    driver.step(60);
    ASSERT_EQ(atCallback.size(), 1u);
    // The callback sees the end of the move, before the jump back.
    EXPECT_NEAR(atCallback[0].x, 100 + 1920, 0.5f);
    EXPECT_NEAR(node->getPositionX(), 100, 0.5f);
    EXPECT_FLOAT_EQ(node->getPositionY(), 50);

    // Many passes later it still returns to its start (no drift), once per pass.
    driver.step(120 * 9);
    EXPECT_EQ(atCallback.size(), 10u);
    EXPECT_NEAR(node->getPositionX(), 100, 0.5f);
    for (std::size_t i = 1; i < callbackFrames.size(); ++i)
        EXPECT_EQ(callbackFrames[i] - callbackFrames[i - 1], 120u);
}

TEST_F(ScrollingTest, APairCoversTheScreenAtAnyMoment) {
    auto pair =
        FlyGameMovingBG::createPair(scene, "flygame/s2/pic/g2_bg2.png", 5, eng::Vec2(960, 366), 0, 1, 2);
    ASSERT_NE(pair.first, nullptr);
    ASSERT_NE(pair.second, nullptr);
    EXPECT_EQ(pair.first->getTag(), 1);
    EXPECT_EQ(pair.second->getTag(), 2);
    pair.first->changeSpeed(3);
    pair.second->changeSpeed(3);
    for (int frame = 0; frame < 300; ++frame) {
        driver.step();
        const float a = pair.first->getPositionX();
        const float b = pair.second->getPositionX();
        ASSERT_NEAR(a - b, 1920, 0.5f) << "frame " << frame;
        // Copy A's image spans the right of the screen, B's the left: no gap.
        const float w = pair.first->getContentSize().width;
        ASSERT_GE(w, 1920);
        ASSERT_LE(b - w / 2, 0.5f);
        ASSERT_GE(a + w / 2, 1920 - 0.5f);
    }
}

TEST_F(ScrollingTest, SpeedChangesThePaceOfAPass) {
    FlyGameMovingBG* bg = FlyGameMovingBG::create("flygame/s2/pic/g2_bg2.png", 5, eng::Vec2(1920, 0));
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->getActionByTag(FlyGameMovingBG::kLoopTag) != nullptr, true);
    int passes = 0;
    bg->setCycleCallback([&](eng::Node*) { ++passes; });
    scene->addChild(bg);
    bg->changeSpeed(11);
    EXPECT_FLOAT_EQ(bg->currentSpeed(), 11);
    // 5 s / 11 = 0.4545 s a pass: 11 passes in 5 s.
    driver.step(300);
    EXPECT_EQ(passes, 11);
}

TEST_F(ScrollingTest, BoostRunsTenFourThreeThenHoldsTwoAndIgnoresDragsMeanwhile) {
    MoveNode* node = MoveNode::create(7, eng::Vec2(1920, 0));
    ASSERT_NE(node, nullptr);
    scene->addChild(node);
    driver.step();
    node->addSpeed(6);
    struct Probe {
        double at;  // seconds after the boost started
        float speed;
        bool boosting;
    };
    // Steps at 4.8 s, +0.6 s, +0.48 s, +0.12 s.
    const Probe probes[] = {{0.1, 10, true}, {4.7, 10, true},  {4.9, 4, true}, {5.5, 3, true},
                            {5.95, 2, true}, {6.05, 2, false}, {9.0, 2, false}};
    double elapsed = 0;
    for (const Probe& probe : probes) {
        driver.stepSeconds(probe.at - elapsed);
        elapsed = probe.at;
        // A drag's speed change during the boost is ignored.
        node->changeSpeed(7);
        if (probe.boosting) {
            EXPECT_FLOAT_EQ(node->currentSpeed(), probe.speed) << "at " << probe.at;
        } else {
            EXPECT_FLOAT_EQ(node->currentSpeed(), 7) << "after the boost the next change applies";
            node->changeSpeed(probe.speed);
        }
        EXPECT_EQ(node->boosting, probe.boosting) << "at " << probe.at;
    }
}

TEST_F(ScrollingTest, AMissingImageGivesNoStripAndLogs) {
    EXPECT_EQ(FlyGameMovingBG::create("flygame/no_such.png", 5, eng::Vec2(1920, 0)), nullptr);
    EXPECT_FALSE(driver.errorLines().empty());
    // Speed calls on anything that is not a strip are ignored.
    MoveNode::changeSpeedOf(scene, 3);
    MoveNode::changeSpeedOf(nullptr, 3);
}

}  // namespace
