/*
 * Checks the shapes behind a progress display on three levels. The static functions radialFan and
 * barRect are compared with hand-worked outlines in a unit square, the timer's vertices with the
 * place its sprite occupies in a larger texture, and finished pictures with a stored one. Between
 * these, the ProgressTo and ProgressFromTo actions are stepped through a Director with a view that
 * draws nothing. The shared gradient gives each column and row its own shade, so a shifted texture
 * coordinate shows in the picture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GoldenImage.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/render/Image.h"
#include "engine/render/ProgressTimer.h"
#include "engine/render/ProgressTo.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace eng {
namespace {

// A 64 x 64 picture: red grows to the right, green upwards, opaque.
Texture2D* gradientTexture() {
    std::vector<uint8_t> px(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &px[(y * 64 + x) * 4];
            p[0] = static_cast<uint8_t>(x * 4);
            // Row 0 is the top of the picture, so it gets the most green: 63 * 4 = 252, which
            // still fits a byte.
            p[1] = static_cast<uint8_t>((63 - y) * 4);
            p[2] = 160;
            p[3] = 255;
        }
    auto* image = new Image();
    image->initWithRawData(px.data(), 64, 64);
    Texture2D* texture = Texture2D::createWithImage(image);
    // Balances the new above; the texture is already built and the image is no longer needed here.
    image->release();
    return texture;
}

bool sameFan(const std::vector<Vec2>& a, const std::vector<Vec2>& b) {
    // Lengths must agree before the loop, which indexes b by the size of a.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!a[i].fuzzyEquals(b[i], 1e-4f)) return false;
    return true;
}

std::string show(const std::vector<Vec2>& fan) {
    std::string s;
    for (const Vec2& p : fan) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ") ";
    return s;
}

TEST(ProgressTimerGeometry, RadialFanSweepsClockwiseFromTwelve) {
    const Vec2 centre(0.5f, 0.5f);
    // The expected fan lists the midpoint, the point straight above it on the top edge, the
    // corners passed and the end point, with y growing upwards. 25 % is a quarter turn and ends at
    // (1, 0.5). 62.5 % is 225 degrees and ends exactly on a corner, which must not appear twice.
    // 100 % repeats the first edge point to close the circle.
    struct Case {
        float percentage;
        Vec2 midpoint;
        bool reverse;
        std::vector<Vec2> fan;
    } cases[] = {
        {0, centre, false, {}},
        {25, centre, false, {centre, {0.5f, 1}, {1, 1}, {1, 0.5f}}},
        {50, centre, false, {centre, {0.5f, 1}, {1, 1}, {1, 0}, {0.5f, 0}}},
        {62.5f, centre, false, {centre, {0.5f, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {100, centre, false, {centre, {0.5f, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {0.5f, 1}}},
        {150, centre, false, {centre, {0.5f, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {0.5f, 1}}},  // clamped
        {25, centre, true, {centre, {0.5f, 1}, {0, 1}, {0, 0.5f}}},  // counter-clockwise
        {25, {0, 0}, false, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},  // centred on a corner, a quarter fills it
    };
    for (const Case& c : cases) {
        std::vector<Vec2> fan = ProgressTimer::radialFan(c.percentage, c.midpoint, c.reverse);
        EXPECT_TRUE(sameFan(fan, c.fan)) << c.percentage << "% reverse=" << c.reverse << ": " << show(fan);
    }
}

TEST(ProgressTimerGeometry, BarGrowsFromTheMidpointAlongTheChangingAxes) {
    // A rate of 0 keeps that axis at full length, and the midpoint tells how the free space is
    // shared. At 30 % from the right the width is 0.3 and the left edge is 1 * (1 - 0.3) = 0.7;
    // from the centre at 50 % it is 0.5 * (1 - 0.5) = 0.25.
    struct Case {
        float percentage;
        Vec2 midpoint, rate;
        Rect expected;
    } cases[] = {
        {30, {0, 0.5f}, {1, 0}, {0, 0, 0.3f, 1}},     // from the left
        {30, {1, 0.5f}, {1, 0}, {0.7f, 0, 0.3f, 1}},  // from the right
        {50, {0.5f, 0.5f}, {1, 1}, {0.25f, 0.25f, 0.5f, 0.5f}},
        {40, {0.5f, 0}, {0, 1}, {0, 0, 1, 0.4f}},  // upwards only
        {0, {0, 0}, {1, 0}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        Rect r = ProgressTimer::barRect(c.percentage, c.midpoint, c.rate);
        EXPECT_TRUE(r.origin.fuzzyEquals(c.expected.origin, 1e-5f) &&
                    std::fabs(r.size.width - c.expected.size.width) < 1e-5f &&
                    std::fabs(r.size.height - c.expected.size.height) < 1e-5f)
            << c.percentage << "%: " << r.origin.x << "," << r.origin.y << " " << r.size.width << "x"
            << r.size.height;
    }
}

TEST(ProgressTimerGeometry, VerticesFollowTheSpritesFrame) {
    // A 20 x 10 piece of a 64 x 64 texture: the pie's top-middle point sits
    // at the middle of the piece's top edge, in position and texture.
    Sprite* sprite = Sprite::createWithTexture(gradientTexture(), Rect(16, 8, 20, 10));
    ProgressTimer* timer = ProgressTimer::create(sprite);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getContentSize(), Size(20, 10));
    timer->setPercentage(25);
    const auto& v = timer->getVertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_TRUE(v[1].vertices.fuzzyEquals(Vec2(10, 10), 1e-4f));
    // Across, the piece starts at 16 and its middle is 10 further, hence 26 of 64. The top edge is
    // at 8 of 64 because texture rows count downwards, while the position above has its top at y =
    // 10.
    EXPECT_NEAR(v[1].texCoords.u, 26.0f / 64.0f, 1e-5f);
    EXPECT_NEAR(v[1].texCoords.v, 8.0f / 64.0f, 1e-5f);
    EXPECT_TRUE(v[3].vertices.fuzzyEquals(Vec2(20, 5), 1e-4f));  // the right edge's middle

    timer->setType(ProgressTimer::Type::BAR);
    timer->setMidpoint(Vec2(0, 0.5f));
    timer->setBarChangeRate(Vec2(1, 0));
    timer->setPercentage(50);
    ASSERT_EQ(timer->getVertices().size(), 4u);
    // Half of the width of 20 puts the bar's lower right corner at (10, 0).
    EXPECT_TRUE(timer->getVertices()[3].vertices.fuzzyEquals(Vec2(10, 0), 1e-4f));
    timer->setPercentage(0);
    EXPECT_TRUE(timer->getVertices().empty());
}

TEST(ProgressToTest, RunsThePercentageOnTheFrameClock) {
    Director* director = Director::getInstance();
    director->setOpenGLView(NullGLView::create());
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    ProgressTimer* timer = ProgressTimer::create(Sprite::create());
    scene->addChild(timer);
    timer->setPercentage(20);
    timer->runAction(ProgressTo::create(1.0f, 60));
    for (int i = 0; i < 30; ++i) director->step();
    // Half of the way from 20 to 60 is 40. One frame moves the value by 40 / 60, about 0.67, so
    // the tolerance of 1 allows for one frame more or less.
    EXPECT_NEAR(timer->getPercentage(), 40.0f, 1.0f);
    for (int i = 0; i < 31; ++i) director->step();
    EXPECT_FLOAT_EQ(timer->getPercentage(), 60.0f);
    EXPECT_EQ(timer->getNumberOfRunningActions(), 0u);

    // From-to starts where it says and reverses; on other nodes the actions do nothing.
    ProgressFromTo* fromTo = ProgressFromTo::create(0.5f, 100, 0);
    // Reversed, the action runs from 0 to 100. The timer stands at 60, so a value under 10 after
    // one step proves the jump to the start: one frame of 0.5 s gives about 3.3.
    timer->runAction(fromTo->reverse());
    director->step();
    EXPECT_LT(timer->getPercentage(), 10.0f);
    Node* plain = Node::create();
    scene->addChild(plain);
    plain->runAction(ProgressTo::create(0.1f, 50));
    // 40 frames are about 0.67 s, enough to finish both the 0.5 s and the 0.1 s action.
    for (int i = 0; i < 40; ++i) director->step();
    EXPECT_FLOAT_EQ(timer->getPercentage(), 100.0f);
    EXPECT_EQ(plain->getNumberOfRunningActions(), 0u);
    // A plain TEST has no fixture to clean up, so the shared Director is destroyed here for the
    // tests that follow.
    Director::destroyInstance();
}

class ProgressTimerGoldenTest : public test::GoldenTest {};

TEST_F(ProgressTimerGoldenTest, RadialAndBar) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(30, 30, 30, 255)));
    Texture2D* texture = gradientTexture();
    struct Case {
        ProgressTimer::Type type;
        float percentage;
        Vec2 midpoint, rate;
        bool reverse;
        Vec2 position;
    } cases[] = {
        {ProgressTimer::Type::RADIAL, 30, {0.5f, 0.5f}, {1, 1}, false, {300, 750}},
        {ProgressTimer::Type::RADIAL, 66, {0.5f, 0.5f}, {1, 1}, false, {750, 750}},
        {ProgressTimer::Type::RADIAL, 40, {0.3f, 0.7f}, {1, 1}, true, {1200, 750}},
        {ProgressTimer::Type::RADIAL, 100, {0.5f, 0.5f}, {1, 1}, false, {1650, 750}},
        {ProgressTimer::Type::BAR, 60, {0, 0.5f}, {1, 0}, false, {300, 300}},
        {ProgressTimer::Type::BAR, 40, {0.5f, 0}, {0, 1}, false, {750, 300}},
        {ProgressTimer::Type::BAR, 50, {0.5f, 0.5f}, {1, 1}, false, {1200, 300}},
        {ProgressTimer::Type::BAR, 25, {1, 0.5f}, {1, 0}, false, {1650, 300}},
    };
    for (const Case& c : cases) {
        ProgressTimer* timer = ProgressTimer::create(Sprite::createWithTexture(texture));
        timer->setType(c.type);
        timer->setMidpoint(c.midpoint);
        timer->setBarChangeRate(c.rate);
        timer->setReverseDirection(c.reverse);
        timer->setPercentage(c.percentage);
        // 64 * 5 = 320 wide, while the positions lie 450 apart in both directions, so the eight
        // timers do not overlap.
        timer->setScale(5.0f);
        timer->setPosition(c.position);
        scene->addChild(timer);
    }
    EXPECT_TRUE(test::matchesGolden("progress_radial_bar", renderScene(scene), 6, 20));
}

}  // namespace
}  // namespace eng
