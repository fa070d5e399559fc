// One frame of each level drawn with headless GL at 1920 x 1080, saved as
// flygame-level<N>.png in the build directory for a look, and checked to be
// a full picture: no empty areas, many colours.

#include <set>
#include <string>

#include "FlyPlayFixture.h"
#include "engine/platform/HeadlessGLView.h"
#include "engine/render/Image.h"
#include "engine/render/ScreenCapture.h"

namespace {

class LevelShotTest : public flytest::FlyPlayTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        view = eng::HeadlessGLView::create(1920, 1080);
        if (!view) GTEST_SKIP() << "headless GL (EGL on Mesa) is not available";
        view->setDesignResolutionSize(1920, 1080, eng::ResolutionPolicy::EXACT_FIT);
        eng::Director::getInstance()->setOpenGLView(view);
        FlyPlayTest::SetUp();
    }
    eng::HeadlessGLView* view = nullptr;
};

TEST_P(LevelShotTest, ALevelInFullSwing) {
    const int level = GetParam();
    ASSERT_NE(startLevel(level), nullptr);
    // Targets float in, the word is spoken, a hazard may be announced.
    driver.stepSeconds(4.5);
    eng::Image* shot = eng::ScreenCapture::captureScreen(eng::Rect(0, 0, 1920, 1080));
    ASSERT_NE(shot, nullptr);
    const std::string path =
        std::string(TUPPO_BINARY_DIR) + "/flygame-level" + std::to_string(level) + ".png";
    EXPECT_TRUE(shot->saveToFile(path));

    // Opaque everywhere (the landscape covers the screen) and colourful.
    const uint8_t* px = shot->getData();
    const int w = shot->getWidth(), h = shot->getHeight();
    int transparent = 0;
    std::set<uint32_t> colours;
    for (int y = 0; y < h; y += 4) {
        for (int x = 0; x < w; x += 4) {
            const uint8_t* p = px + (static_cast<std::size_t>(y) * w + x) * 4;
            if (p[3] < 250) ++transparent;
            colours.insert((uint32_t(p[0] >> 3) << 10) | (uint32_t(p[1] >> 3) << 5) | uint32_t(p[2] >> 3));
        }
    }
    EXPECT_EQ(transparent, 0) << "the landscape leaves no hole";
    EXPECT_GT(colours.size(), 200u);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelShotTest, ::testing::Values(1, 2, 3, 4, 5));

}  // namespace
