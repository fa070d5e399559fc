/*
 * Drives MotionStreak by hand with setPosition followed by update, so a point can be added at the
 * place the node has reached by that update. Point counts and fade states are checked first, then
 * the vertices that a visit leaves behind, then arguments that create refuses. The last test draws
 * brush strokes and a moving streak into a scene and compares the picture with a stored one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "GoldenImage.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/render/DrawNode.h"
#include "engine/render/MotionStreak.h"
#include "engine/render/Texture2D.h"

namespace eng {
namespace {

constexpr float kDt = 1.0f / 60.0f;

TEST(MotionStreakTest, PointsAreAddedByDistanceAndFadeOut) {
    // The shell's streak: fade 0.34 s, minimum segment 0.2, stroke 30.
    MotionStreak* streak = MotionStreak::create(0.34f, 0.2f, 30, Color3B(131, 222, 253), nullptr);
    ASSERT_NE(streak, nullptr);
    streak->setPosition(100, 100);
    streak->update(kDt);
    EXPECT_EQ(streak->getPointCount(), 1u);
    streak->setPosition(100.1f, 100);  // closer than the minimum segment
    streak->update(kDt);
    EXPECT_EQ(streak->getPointCount(), 1u);
    // Steps of 10 are far above the 0.2 minimum, so ten updates add ten points to the first one.
    for (int i = 1; i <= 10; ++i) {
        streak->setPosition(100 + 10.0f * i, 100);
        streak->update(kDt);
    }
    EXPECT_EQ(streak->getPointCount(), 11u);
    // The oldest point has faded by 11 frames of 0.34 s, the newest not at all.
    EXPECT_NEAR(streak->getPointState(0), 1.0f - 11 * kDt / 0.34f, 1e-4f);
    // The oldest point's 11 fades are the 0.1 nudge plus the ten moves; the update that creates a
    // point does not age it.
    EXPECT_FLOAT_EQ(streak->getPointState(10), 1.0f);
    EXPECT_EQ(streak->getPoint(10), Vec2(200, 100));
    // Standing still, everything fades within the fade time.
    for (int i = 0; i < 21; ++i) streak->update(kDt);
    // 21 updates make 0.35 s, just past the 0.34 s fade.
    EXPECT_LE(streak->getPointCount(), 1u);
    streak->reset();
    EXPECT_EQ(streak->getPointCount(), 0u);
}

TEST(MotionStreakTest, RibbonIsStrokeWideAndFadesTowardsTheTail) {
    MotionStreak* streak = MotionStreak::create(1.0f, 1, 30, Color3B::WHITE, nullptr);
    Node* parent = Node::create();
    parent->setPosition(1000, 0);  // the ribbon is drawn in the parent's space
    parent->addChild(streak);
    for (int i = 0; i < 5; ++i) {
        streak->setPosition(10.0f * i, 50);
        streak->update(kDt);
    }
    EXPECT_EQ(streak->getPointCount(), 5u);
    EXPECT_LE(streak->getMaxPoints(), 62u);
    // The cast is unchecked, which works because the streak is the sole node here with something
    // to draw.
    struct Recorder : Renderer {
        void addCommand(RenderCommand* c) override { last = static_cast<TrianglesCommand*>(c); }
        TrianglesCommand* last = nullptr;
    } recorder;
    Node* root = Node::create();
    root->addChild(parent);
    root->visit(&recorder, AffineTransform::IDENTITY, kNodeFlagTransformDirty);
    ASSERT_NE(recorder.last, nullptr);
    const auto& v = streak->getVertices();
    ASSERT_EQ(v.size(), 10u);
    // Two vertices per point, 30 apart across a horizontal path, in world space.
    EXPECT_TRUE(v[8].vertices.fuzzyEquals(Vec2(1040, 65), 1e-3f));
    // The newest point is at 1000 + 40 = 1040 across, and half the stroke of 30 puts the edges at
    // 50 + 15 and 50 - 15.
    EXPECT_TRUE(v[9].vertices.fuzzyEquals(Vec2(1040, 35), 1e-3f));
    // Five points leave four gaps, each a quad of two triangles.
    EXPECT_EQ(recorder.last->indexCount, 4u * 6u);
    EXPECT_LT(v[0].colors.a, v[8].colors.a);
    EXPECT_EQ(v[8].colors.a, 255);
}

TEST(MotionStreakTest, RejectsNonsense) {
    EXPECT_EQ(MotionStreak::create(0, 1, 30, Color3B::WHITE, nullptr), nullptr);
    EXPECT_EQ(MotionStreak::create(1, 1, -5, Color3B::WHITE, nullptr), nullptr);
}

class StrokesGoldenTest : public test::GoldenTest {};

// Brush strokes, dots and a streak that followed a curved path for a second.
TEST_F(StrokesGoldenTest, LinesDotsAndStreak) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(255, 254, 250, 255)));
    DrawNode* brush = DrawNode::create();
    const Color4F colours[] = {{1, 0, 0, 1}, {1, 0.38f, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int k = 0; k < 5; ++k) {
        // Rows lie 90 apart, and k also shifts the phase of the wave.
        Vec2 last(150, 900 - k * 90.0f);
        for (int i = 1; i <= 12; ++i) {
            Vec2 next(150 + i * 60.0f, 900 - k * 90.0f + 40 * std::sin(i * 0.8f + k));
            brush->drawSegment(last, next, 35, colours[k]);
            last = next;
        }
    }
    brush->drawSegment(Vec2(300, 200), Vec2(700, 250), 9, Color4F(0.55f, 0, 1, 1));
    brush->drawDot(Vec2(1000, 200), 60, Color4F(0, 0.6f, 0.6f, 0.6f));
    scene->addChild(brush);

    MotionStreak* streak = MotionStreak::create(1.0f, 0.2f, 60, Color3B(222, 139, 119), nullptr);
    scene->addChild(streak);
    streak->setPosition(1200, 300);
    int frame = 0;
    // The callback holds frame by reference, so the scene must not run it after this test returns.
    // t reaches 1 at call 50, with the streak at about (1750, 349).
    scene->schedule(
        [streak, &frame](float) {
            float t = std::min(1.0f, ++frame / 50.0f);
            streak->setPosition(1200 + 550 * t, 300 + 500 * std::sin(t * 3.0f) * (1 - t * 0.3f));
        },
        0.0f, "move");
    EXPECT_TRUE(test::matchesGolden("drawnode_streak", renderScene(scene, 50), 6, 30));
}

}  // namespace
}  // namespace eng
