// One frame of each level drawn with headless GL at 1920 x 1080, saved as
// flygame-level<N>.png in the build directory for a look, and checked to be
// a full picture: no empty areas, many colours.

#include <string>

#include "FlyPlayFixture.h"
#include "engine/render/ScreenCapture.h"
#include "game/GameShot.h"

namespace {

class LevelShotTest : public flytest::FlyPlayTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        view = gametest::installShotView();
        if (!view) GTEST_SKIP() << "headless GL (EGL on Mesa) is not available";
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
    const gametest::ShotSurvey survey = gametest::surveyShot(*shot);
    EXPECT_EQ(survey.transparent, 0) << "the landscape leaves no hole";
    EXPECT_GT(survey.colours, 200u);
}

// The moment a word is learnt: the kill's name at the centre (English on odd
// levels, Chinese on even ones), saved as flygame-level<N>-name-<en|ch>.png,
// and the hit before it, flygame-level<N>-hit.png, for a look.
TEST_P(LevelShotTest, TheNameOfAKill) {
    const int level = GetParam();
    // One language per level, both across the five: the shots are slow under llvmpipe.
    {
        const Language language = level % 2 == 0 ? Language::Chinese : Language::English;
        app.language = language;
        ASSERT_NE(startLevel(level), nullptr);
        ASSERT_TRUE(
            driver.stepUntil([&] { return layer->model->playState == PlayState::WaveRunning; }, 60 * 10));
        Enemy* right = rightTarget();
        ASSERT_NE(right, nullptr);
        // A hit short of the last, photographed with its bar, then the kill's name.
        right->setHp(3);
        right->fullHp = 3;
        right->hited(HitKind::Normal);
        driver.step(20);
        eng::Image* hit = eng::ScreenCapture::captureScreen(eng::Rect(0, 0, 1920, 1080));
        ASSERT_NE(hit, nullptr);
        EXPECT_TRUE(hit->saveToFile(std::string(TUPPO_BINARY_DIR) + "/flygame-level" + std::to_string(level) +
                                    "-hit.png"));
        while (!right->isDying()) right->hited(HitKind::Normal);
        driver.stepSeconds(3.6);
        eng::Image* shot = eng::ScreenCapture::captureScreen(eng::Rect(0, 0, 1920, 1080));
        ASSERT_NE(shot, nullptr);
        const std::string path = std::string(TUPPO_BINARY_DIR) + "/flygame-level" + std::to_string(level) +
                                 "-name-" + (language == Language::Chinese ? "ch" : "en") + ".png";
        EXPECT_TRUE(shot->saveToFile(path));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelShotTest, ::testing::Values(1, 2, 3, 4, 5));

}  // namespace
