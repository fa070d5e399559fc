/*
 * Checks easing curves in two ways: by calling ease() on an action that never runs, and by running
 * eased actions on a node and reading where it ends up. The first way pins the curve's numbers,
 * the second shows that the eased time reaches the inner action and that the end value is exact.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/EaseActions.h"
#include "engine/core/IntervalActions.h"

namespace eng {
namespace {

struct EaseCase {
    std::string name;
    std::function<ActionEase*(ActionInterval*)> make;
    std::vector<std::pair<float, float>> points;  // t -> eased t
};

using EaseTest = CoreTest;

TEST_F(EaseTest, CurvesAtSamplePoints) {
    // For in-out at rate 2, t = 0.25 is halfway through the first half: 0.5 * 0.5^2 = 0.125, and t
    // = 0.75 mirrors it as 1 - 0.125 = 0.875.
    const std::vector<EaseCase> cases = {
        {"in rate 2", [](ActionInterval* a) { return EaseIn::create(a, 2.0f); }, {{0.5f, 0.25f}}},
        {"out rate 2", [](ActionInterval* a) { return EaseOut::create(a, 2.0f); }, {{0.25f, 0.5f}}},
        {"in-out rate 2",
         [](ActionInterval* a) { return EaseInOut::create(a, 2.0f); },
         {{0.25f, 0.125f}, {0.5f, 0.5f}, {0.75f, 0.875f}}},
        {"sine in", [](ActionInterval* a) { return EaseSineIn::create(a); }, {{0.5f, 0.292893f}}},
        {"sine out", [](ActionInterval* a) { return EaseSineOut::create(a); }, {{0.5f, 0.707107f}}},
        {"sine in-out",
         [](ActionInterval* a) { return EaseSineInOut::create(a); },
         {{0.25f, 0.146447f}, {0.5f, 0.5f}}},
        {"back in dips below 0",
         [](ActionInterval* a) { return EaseBackIn::create(a); },
         {{0.5f, -0.0876975f}}},
        {"back out overshoots 1",
         [](ActionInterval* a) { return EaseBackOut::create(a); },
         {{0.5f, 1.0876975f}}},
        {"elastic out", [](ActionInterval* a) { return EaseElasticOut::create(a); }, {{0.5f, 1.015625f}}},
        {"bounce out",
         [](ActionInterval* a) { return EaseBounceOut::create(a); },
         {{0.2f, 0.3025f}, {0.5f, 0.765625f}}},
    };
    for (const EaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The delay is there just to give the factory an inner action; ease() is called directly,
        // so nothing is run.
        ActionEase* ease = c.make(DelayTime::create(1.0f));
        ASSERT_NE(ease, nullptr);
        EXPECT_NEAR(ease->ease(0.0f), 0.0f, 1e-5);
        EXPECT_NEAR(ease->ease(1.0f), 1.0f, 1e-5);
        for (const auto& point : c.points) EXPECT_NEAR(ease->ease(point.first), point.second, 1e-5);
    }
}

TEST_F(EaseTest, EasedActionDrivesItsInnerActionAndEndsExactly) {
    Node* node = Node::create();
    scene()->addChild(node);
    node->runAction(EaseBackOut::create(MoveBy::create(1.0f, Vec2(100, 0))));
    // Halfway, the curve gives 1.0876975, so the node stands past its goal at 108.76975 before it
    // settles on 100.
    driver.step(30);
    EXPECT_NEAR(node->getPositionX(), 108.76975f, 1e-3);
    driver.step(30);
    EXPECT_NEAR(node->getPositionX(), 100.0f, 1e-4);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    // Runs the clone, so the copy must carry the curve and the inner action. At 15 of 30 frames
    // the eased time is 0.765625, and the scale is 1 + 0.765625 * (2 - 1).
    node->runAction(EaseBounceOut::create(ScaleTo::create(0.5f, 2.0f))->clone());
    driver.step(15);
    EXPECT_NEAR(node->getScale(), 1.765625f, 1e-4);
}

}  // namespace
}  // namespace eng
