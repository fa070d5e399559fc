// The five landscapes: which strips follow the vehicle and the wave boosts,
// and the seamless wrap of every decorated strip pair.

#include <algorithm>
#include <string>
#include <vector>

#include "FlyPlayFixture.h"
#include "engine/core/Node.h"
#include "game/flygame/FlyGameMovingBG.h"
#include "game/flygame/MoveNode.h"

namespace {

// Landscapes are built from two strip classes, so a node counts as a strip when either cast
// succeeds. The three helpers below try the same two casts.
bool isStrip(eng::Node* node) {
    return dynamic_cast<MoveNode*>(node) != nullptr || dynamic_cast<FlyGameMovingBG*>(node) != nullptr;
}

// Gives 0 for a node of neither class, so callers check isStrip() first where that matters.
float stripSpeed(eng::Node* node) {
    if (auto* m = dynamic_cast<MoveNode*>(node)) return m->currentSpeed();
    if (auto* b = dynamic_cast<FlyGameMovingBG*>(node)) return b->currentSpeed();
    return 0;
}

bool stripBoosting(eng::Node* node) {
    if (auto* m = dynamic_cast<MoveNode*>(node)) return m->boosting;
    if (auto* b = dynamic_cast<FlyGameMovingBG*>(node)) return b->boosting;
    return false;
}

// getSpeed() is not the current speed but a time: the seconds a strip needs to cross the screen
// width at speed 1. At speed 11 it takes an eleventh of that.
float stripCycle(eng::Node* node) {
    if (auto* m = dynamic_cast<MoveNode*>(node)) return m->getSpeed();
    if (auto* b = dynamic_cast<FlyGameMovingBG*>(node)) return b->getSpeed();
    return 0;
}

struct Decoration {
    bool visible;
    eng::Vec2 position;
    float scale;
};

// Copies the values in child order. Two layouts are compared index by index, so both strips of a
// pair must hold their decorations in the same order.
std::vector<Decoration> layoutOf(eng::Node* strip) {
    std::vector<Decoration> layout;
    for (eng::Node* child : strip->getChildren())
        layout.push_back({child->isVisible(), child->getPosition(), child->getScaleX()});
    return layout;
}

class SceneryTest : public flytest::FlyPlayTest, public ::testing::WithParamInterface<int> {
protected:
    // Starts the level and waits out the first wave's boost.
    void startCalm(int level) {
        // A failed ASSERT inside a helper leaves only the helper; the calling test goes on.
        ASSERT_NE(startLevel(level), nullptr);
        // Longer than the boost lasts, so that changeSpeed() afterwards sets the speed that is
        // really in effect.
        driver.stepSeconds(6.5);
    }
};

struct LevelStrips {
    int level;
    // Kept in ascending order, because the test compares it with a sorted list of the tags it
    // finds.
    std::vector<int> speedTags;
    // Decorated pairs (A tag, B tag), whether the copy rule includes the scale,
    // whether B's shuffle moves its decorations.
    struct Pair {
        int a, b;
        bool scale;
        bool moves;
    };
    std::vector<Pair> pairs;
};

// Rows must stay in level order, since stripsOf() finds a level by its place: level 1 is row 0.
const LevelStrips kLevels[] = {
    {1,
     {100, 101, 104, 105, 106, 107, 108, 109, 110, 111},
     {{104, 105, true, true}, {106, 107, true, true}, {108, 109, true, true}, {110, 111, true, true}}},
    {2, {100, 101, 102, 103}, {{100, 101, false, true}, {102, 103, false, true}}},
    {3,
     {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111},
     {{102, 103, false, false}, {104, 105, false, true}}},
    {4, {100, 101, 102, 103, 104, 105, 106, 107}, {{102, 103, false, false}}},
    {5, {102, 103, 104, 105, 106, 107, 111, 112}, {{102, 103, false, false}, {104, 105, false, false}}},
};

const LevelStrips& stripsOf(int level) {
    return kLevels[level - 1];
}

// Compares in both directions: a strip the level has but the list lacks fails, and so does a
// listed tag with no strip behind it.
TEST_P(SceneryTest, SpeedListNamesEveryStripAndNothingElse) {
    const LevelStrips& expected = stripsOf(GetParam());
    ASSERT_NE(startLevel(expected.level), nullptr);
    // The first wave boosted every strip of the list.
    std::vector<int> found;
    for (eng::Node* child : layer->getChildren()) {
        if (!isStrip(child)) continue;
        found.push_back(child->getTag());
        EXPECT_TRUE(stripBoosting(child)) << "tag " << child->getTag();
        // Read right after the start, while the boost of the first wave still holds each strip at
        // 10.
        EXPECT_FLOAT_EQ(stripSpeed(child), 10) << "tag " << child->getTag();
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected.speedTags);

    driver.stepSeconds(6.5);
    layer->changeSpeed(7.5f);
    for (int tag : expected.speedTags) {
        eng::Node* strip = layer->getChildByTag(tag);
        ASSERT_NE(strip, nullptr) << "tag " << tag;
        EXPECT_FALSE(stripBoosting(strip));
        EXPECT_FLOAT_EQ(stripSpeed(strip), 7.5f) << "tag " << tag;
        // Both copies of a pair stand one visible width apart.
        const int partner = (tag % 2 == expected.speedTags.front() % 2) ? tag + 1 : tag - 1;
        // The partner tag is only calculated from odd and even, for example 104 with 105, so a
        // node with that tag may be absent or may not be a strip.
        if (eng::Node* other = layer->getChildByTag(partner)) {
            if (isStrip(other)) {
                // Either copy can be the one in front, hence the absolute distance.
                EXPECT_NEAR(std::fabs(strip->getPositionX() - other->getPositionX()), 1920, 0.5f);
            }
        }
    }
}

TEST_P(SceneryTest, EveryDecoratedPairWrapsWithoutASeam) {
    const LevelStrips& expected = stripsOf(GetParam());
    startCalm(expected.level);
    layer->changeSpeed(11);
    for (const LevelStrips::Pair& pair : expected.pairs) {
        eng::Node* a = layer->getChildByTag(pair.a);
        eng::Node* b = layer->getChildByTag(pair.b);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_FALSE(b->getChildren().empty()) << "pair " << pair.a << " is decorated";
        // The distance covered in one frame at 60 frames a second. A strip with a cycle of 22
        // moves 1920 * 11 / 1320 = 16 per frame.
        const float step = 1920.0f * 11.0f / (stripCycle(a) * 60.0f);
        int wraps = 0;
        bool shuffled = false;
        // Time for three crossings and a little more, while two wraps are wanted. With a cycle of
        // 22 a crossing takes 120 frames and the limit is 370.
        const int maxFrames = static_cast<int>(stripCycle(a) * 60 / 11 * 3) + 10;
        for (int frame = 0; frame < maxFrames && wraps < 2; ++frame) {
            const float aBefore = a->getPositionX();
            const float bBefore = b->getPositionX();
            // Taken before the step, because the frame that wraps the pair may also give B its new
            // layout.
            const std::vector<Decoration> onScreen = layoutOf(b);
            driver.step();
            // Strips move to the right, so x grows every frame except the one in which A jumps
            // back.
            if (a->getPositionX() >= aBefore) continue;  // no wrap this frame
            ++wraps;
            // A jumped back onto the screen where B stood, one frame further on...
            EXPECT_GT(a->getPositionX() - bBefore, 0.0f);
            // A lands where B stood plus the movement of this frame at most. Anything more would
            // show as a gap or a jump in the landscape.
            EXPECT_LE(a->getPositionX() - bBefore, step + 0.5f);
            // ...showing exactly what B showed there.
            const std::vector<Decoration> now = layoutOf(a);
            // The loop below reads both lists with one index, so their sizes must agree before it
            // starts.
            ASSERT_EQ(now.size(), onScreen.size());
            for (std::size_t i = 0; i < now.size(); ++i) {
                EXPECT_EQ(now[i].visible, onScreen[i].visible) << "pair " << pair.a << " child " << i;
                EXPECT_TRUE(now[i].position.fuzzyEquals(onScreen[i].position, 0.5f))
                    << "pair " << pair.a << " child " << i;
                if (pair.scale) {
                    EXPECT_FLOAT_EQ(now[i].scale, onScreen[i].scale);
                }
            }
            // B, now off screen to the left, brings a new layout next time.
            const std::vector<Decoration> next = layoutOf(b);
            // Only positions count as a shuffle; a change of visibility alone does not. One moved
            // decoration in either wrap is enough.
            for (std::size_t i = 0; i < next.size(); ++i)
                if (!next[i].position.fuzzyEquals(onScreen[i].position, 0.5f)) shuffled = true;
        }
        EXPECT_EQ(wraps, 2) << "pair " << pair.a;
        // Pairs marked as not moving are left unchecked here, so the flag asks for movement but
        // never forbids it.
        if (pair.moves) {
            EXPECT_TRUE(shuffled) << "pair " << pair.a;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, SceneryTest, ::testing::Values(1, 2, 3, 4, 5));

// Runs once and has no parameter, so it names its levels itself and must not call GetParam().
TEST_F(SceneryTest, FixedBackgroundsOfForestAndSkyNeverMove) {
    for (int level : {4, 5}) {
        ASSERT_NE(startLevel(level), nullptr);
        eng::Node* fixed = nullptr;
        // The background has no known tag, so it is recognised by its traits: it lies at the very
        // back, is not a strip and is at least as wide as the screen.
        for (eng::Node* child : layer->getChildren())
            if (child->getLocalZOrder() == 0 && !isStrip(child) && child->getContentSize().width >= 1920)
                fixed = child;
        ASSERT_NE(fixed, nullptr) << "level " << level;
        const eng::Vec2 at = fixed->getPosition();
        driver.stepSeconds(3);
        EXPECT_EQ(fixed->getPosition(), at);
        // The middle of the 1920 x 1080 screen.
        EXPECT_EQ(at, eng::Vec2(960, 540));
        // With no action running, nothing is waiting to move it after the three seconds watched
        // here.
        EXPECT_EQ(fixed->getNumberOfRunningActions(), 0u);
    }
}

}  // namespace
