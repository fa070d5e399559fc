// The puzzle and its album drawn with headless GL at 1920 x 1080, saved as
// puzzle-*.png in the build directory for a look, and checked to be whole
// pictures: colourful, and the puzzle opaque.

#include <cstdlib>
#include <string>
#include <vector>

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

    // The pixels a group of nodes puts on the screen: the frame drawn with
    // them and without them, compared (every third pixel each way).
    std::vector<bool> footprint(const std::vector<int>& tags, const eng::Image& with) {
        std::vector<eng::Node*> hidden;
        for (int tag : tags) {
            eng::Node* n = node(tag);
            if (!n && card) n = card->getChildByTag(tag);
            if (n && n->isVisible()) {
                n->setVisible(false);
                hidden.push_back(n);
            }
        }
        eng::Image* without = eng::ScreenCapture::captureScreen(eng::Rect(0, 0, 1920, 1080));
        for (eng::Node* n : hidden) n->setVisible(true);
        std::vector<bool> mask;
        if (!without) return mask;
        const int w = with.getWidth(), h = with.getHeight();
        for (int y = 0; y < h; y += 3) {
            for (int x = 0; x < w; x += 3) {
                const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
                int d = 0;
                for (int c = 0; c < 3; ++c) d += std::abs(with.getData()[i + c] - without->getData()[i + c]);
                mask.push_back(d > 30);
            }
        }
        return mask;
    }

    static int overlap(const std::vector<bool>& a, const std::vector<bool>& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] && b[i] ? 1 : 0;
        return n;
    }

    eng::HeadlessGLView* view = nullptr;
};

TEST_F(PuzzleShotTest, TheOutlineIsTheArtsBrownOnEveryPicture) {
    open(0, 0);
    waitPlayable();
    for (int object = 0; object < 50; object += 7) {
        SCOPED_TRACE("object " + std::to_string(MemoryCard::currentLevel) +
                     std::to_string(MemoryCard::currentNum));
        eng::Image* shot = eng::ScreenCapture::captureScreen(eng::Rect(0, 0, 1920, 1080));
        ASSERT_NE(shot, nullptr);
        const std::vector<bool> outline = footprint({1101}, *shot);
        // The mean colour where the outline is drawn (every third pixel each way).
        double sum[3] = {0, 0, 0};
        int n = 0;
        const int w = shot->getWidth(), h = shot->getHeight();
        std::size_t k = 0;
        for (int y = 0; y < h; y += 3) {
            for (int x = 0; x < w; x += 3, ++k) {
                if (k >= outline.size() || !outline[k]) continue;
                const uint8_t* p = shot->getData() + (static_cast<std::size_t>(y) * w + x) * 4;
                for (int c = 0; c < 3; ++c) sum[c] += p[c];
                ++n;
            }
        }
        ASSERT_GT(n, 2000) << "the outline is hardly drawn";
        const double r = sum[0] / n, g = sum[1] / n, b = sum[2] / n;
        EXPECT_NEAR(r, 107, 15) << r << "," << g << "," << b;
        EXPECT_NEAR(g, 63, 15) << r << "," << g << "," << b;
        EXPECT_NEAR(b, 29, 15) << r << "," << g << "," << b;
        for (int skip = 0; skip < 7; ++skip) {
            card->stopAllActions();
            card->nextObject();
        }
        card->stopAllActions();
        card->removeAndAddSprite();  // made physical and scattered at once
        driver.stepSeconds(0.6);
    }
}

TEST_F(PuzzleShotTest, NameSlotsPictureAndMedalNeverCoverOneAnother) {
    open(0, 0);
    driver.stepSeconds(4.7);
    // Every fifth object: each set twice, the widest names among them.
    for (int object = 0; object < 50; object += 5) {
        SCOPED_TRACE("object " + std::to_string(MemoryCard::currentLevel) +
                     std::to_string(MemoryCard::currentNum));
        // The medal at the bottom of its swing, where it reaches lowest.
        eng::Node* medal = card->getChildByTag(10200);
        ASSERT_NE(medal, nullptr);
        medal->stopAllActions();
        medal->setRotation(0);
        eng::Image* shot = eng::ScreenCapture::captureScreen(eng::Rect(0, 0, 1920, 1080));
        ASSERT_NE(shot, nullptr);
        const std::vector<bool> picture = footprint({1101, 1102, 1103, 1104}, *shot);
        const std::vector<bool> chinese = footprint({1201, 1202}, *shot);
        const std::vector<bool> english = footprint({1203, 1204}, *shot);
        const std::vector<bool> badge = footprint({10200}, *shot);
        EXPECT_EQ(overlap(badge, chinese), 0) << "the medal covers the Chinese name";
        EXPECT_EQ(overlap(picture, chinese), 0) << "the Chinese name covers the picture";
        EXPECT_EQ(overlap(picture, english), 0) << "the English name covers the picture";
        // The next object, caught complete before it scatters.
        for (int skip = 0; skip < 5; ++skip) {
            card->stopAllActions();
            card->nextObject();
        }
        driver.stepSeconds(0.8);
    }
}

TEST_F(PuzzleShotTest, FlyInScatterDragSolveAndAlbum) {
    open(0, 2);
    driver.stepSeconds(4.7);  // the object has just flown in complete
    EXPECT_GT(shoot("complete"), 150u);
    waitPlayable();
    EXPECT_GT(shoot("scattered"), 150u);

    eng::Node* label = node(1202);
    eng::Vec2 at = label->getPosition();
    dragOrigin(label, {eng::Vec2(at.x, 818), eng::Vec2(969, 818)});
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
