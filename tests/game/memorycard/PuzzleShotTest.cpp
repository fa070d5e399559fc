// The puzzle and its album drawn with headless GL at 1920 x 1080, saved as
// puzzle-*.png in the build directory for a look, and checked to be whole
// pictures: colourful, and the puzzle opaque.

#include <string>

#include "engine/render/ScreenCapture.h"
#include "game/GameShot.h"
#include "game/memorycard/PuzzleFixture.h"

namespace {

class PuzzleShotTest : public puzzletest::PuzzleTest {
protected:
    void SetUp() override {
        view = gametest::installShotView();
        if (!view) GTEST_SKIP() << "headless GL (EGL on Mesa) is not available";
        PuzzleTest::SetUp();
    }

    // Saves the screen and returns the number of distinct (coarse) colours. The puzzle
    // covers the screen; the album has no backdrop between its panels.
    std::size_t shoot(const std::string& name, bool opaque = true) {
        eng::Image* shot = eng::ScreenCapture::captureScreen(eng::Rect(0, 0, 1920, 1080));
        if (!shot) {
            ADD_FAILURE() << "no capture";
            return 0;
        }
        EXPECT_TRUE(shot->saveToFile(std::string(TUPPO_BINARY_DIR) + "/puzzle-" + name + ".png"));
        const gametest::ShotSurvey survey = gametest::surveyShot(*shot);
        if (opaque) {
            EXPECT_EQ(survey.transparent, 0) << name;
        }
        return survey.colours;
    }

    eng::HeadlessGLView* view = nullptr;
};

TEST_F(PuzzleShotTest, FlyInScatterDragSolveAndAlbum) {
    open(0, 2);
    driver.stepSeconds(4.7);  // the object has just flown in complete
    EXPECT_GT(shoot("complete"), 150u);
    waitPlayable();
    EXPECT_GT(shoot("scattered"), 150u);

    eng::Node* label = node(1202);
    eng::Vec2 at = label->getPosition();
    dragOrigin(label, {eng::Vec2(at.x, 860), eng::Vec2(969, 860)});
    dragHome(node(1102), eng::Vec2(969, 560));
    EXPECT_GT(shoot("two-in"), 150u);

    solveDirectly();
    driver.stepSeconds(1.5);
    EXPECT_GT(shoot("solved"), 150u);

    eng::UserDefault::getInstance()->setBoolForKey("round01", true);
    show(Achieve::createScene(0, 2));
    EXPECT_GT(shoot("album", false), 150u);
}

}  // namespace
