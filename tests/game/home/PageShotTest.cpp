// The home screen, the price dialog, the result layer with its notice and the
// word album drawn with headless GL at 1920 x 1080, saved as home-<name>.png
// in the build directory for a look, and checked to be full pictures.

#include <cstdlib>
#include <set>
#include <string>

#include "HomeFixture.h"
#include "engine/base/AssetResidency.h"
#include "engine/platform/HeadlessGLView.h"
#include "engine/render/Image.h"
#include "engine/render/ScreenCapture.h"
#include "game/app/PageWait.h"
#include "game/flygame/Achieve1.h"
#include "game/flygame/WinLayer.h"

namespace {

class PageShotTest : public hometest::HomeTest {
protected:
    void SetUp() override {
        view = eng::HeadlessGLView::create(1920, 1080);
        if (!view) GTEST_SKIP() << "headless GL (EGL on Mesa) is not available";
        view->setDesignResolutionSize(1920, 1080, eng::ResolutionPolicy::EXACT_FIT);
        eng::Director::getInstance()->setOpenGLView(view);
        HomeTest::SetUp();
    }

    // Saves the screen and checks it is colourful (and opaque, unless the page
    // leaves gaps to the clear colour); returns the pixel at `probe`.
    uint32_t shoot(const std::string& name, const eng::Vec2& probe = eng::Vec2(960, 540),
                   bool opaque = true) {
        eng::Image* shot = eng::ScreenCapture::captureScreen(eng::Rect(0, 0, 1920, 1080));
        EXPECT_NE(shot, nullptr);
        if (!shot) return 0;
        EXPECT_TRUE(shot->saveToFile(std::string(TUPPO_BINARY_DIR) + "/home-" + name + ".png"));
        const uint8_t* px = shot->getData();
        const int w = shot->getWidth(), h = shot->getHeight();
        int transparent = 0;
        std::set<uint32_t> colours;
        for (int y = 0; y < h; y += 4) {
            for (int x = 0; x < w; x += 4) {
                const uint8_t* p = px + (static_cast<std::size_t>(y) * w + x) * 4;
                if (p[3] < 250) ++transparent;
                colours.insert((uint32_t(p[0] >> 3) << 10) | (uint32_t(p[1] >> 3) << 5) |
                               uint32_t(p[2] >> 3));
            }
        }
        if (opaque) {
            EXPECT_EQ(transparent, 0) << name;
        }
        EXPECT_GT(colours.size(), 100u) << name;
        // Image rows run top-down.
        const int x = static_cast<int>(probe.x), y = h - 1 - static_cast<int>(probe.y);
        const uint8_t* p = px + (static_cast<std::size_t>(y) * w + x) * 4;
        const uint32_t rgb = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        return rgb;
    }

    // The colour at a design point of a captured screen.
    static eng::Color3B pixelAt(eng::Image* shot, const eng::Vec2& at) {
        const int w = shot->getWidth(), h = shot->getHeight();
        const int x = static_cast<int>(at.x), y = h - 1 - static_cast<int>(at.y);
        const uint8_t* p = shot->getData() + (static_cast<std::size_t>(y) * w + x) * 4;
        return eng::Color3B(p[0], p[1], p[2]);
    }

    static int colourDistance(const eng::Color3B& a, const eng::Color3B& b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }

    eng::HeadlessGLView* view = nullptr;
};

TEST_F(PageShotTest, CupsShowTheStarsStillToEarn) {
    ScoringSystem::saveLevelStar(1, 2);
    HomeLayer* home = goHome();
    ASSERT_NE(home, nullptr);
    driver.stepSeconds(1);
    eng::Image* shot = eng::ScreenCapture::captureScreen(eng::Rect(0, 0, 1920, 1080));
    ASSERT_NE(shot, nullptr);
    for (int level = 1; level <= 5; ++level) {
        eng::Node* button = home->getChildByTag(level + HomeLayer::kLevelButtonBase);
        ASSERT_NE(button, nullptr);
        eng::Node* cup = button->getChildByTag(level + HomeLayer::kCupBase);
        ASSERT_NE(cup, nullptr);
        // The bare plate, below the small star.
        const eng::Color3B plate = pixelAt(shot, cup->convertToWorldSpace(eng::Vec2(120, 22)));
        for (int j = 1; j <= 3; ++j) {
            SCOPED_TRACE("level " + std::to_string(level) + " star " + std::to_string(j));
            eng::Node* star = cup->getChildByTag(j);
            ASSERT_NE(star, nullptr);
            const eng::Color3B seen = pixelAt(shot, centreOf(star));
            if (star->isVisible()) {
                EXPECT_TRUE(level == 1 && j <= 2);
                EXPECT_GT(seen.r, 200);  // an earned star: yellow
                EXPECT_GT(seen.g, 160);
                EXPECT_LT(seen.b + 60, seen.r);
            } else {
                // A star still to earn leaves a slot that stands out from the plate.
                EXPECT_GT(colourDistance(seen, plate), 80)
                    << "slot " << int(seen.r) << "," << int(seen.g) << "," << int(seen.b) << " plate "
                    << int(plate.r) << "," << int(plate.g) << "," << int(plate.b);
            }
        }
    }
}

TEST_F(PageShotTest, HomeAndItsPriceDialog) {
    ScoringSystem::saveLevelStar(1, 2);
    app.totalScore = 30;
    HomeLayer* home = goHome();
    ASSERT_NE(home, nullptr);
    driver.stepSeconds(1);
    const uint32_t open = shoot("screen", eng::Vec2(100, 540));
    home->toWenhao();
    driver.stepSeconds(1);
    const uint32_t dimmed = shoot("price-dialog", eng::Vec2(100, 540));
    EXPECT_LT(dimmed & 0xff, open & 0xff) << "the dialog dims the home";
}

TEST_F(PageShotTest, ResultWithStarsAndTheLevelOpenedNotice) {
    app.totalScore = 200;
    ASSERT_NE(startLevel(1), nullptr);
    driver.stepSeconds(3);
    WinLayer* result = WinLayer::create();
    ASSERT_NE(result, nullptr);
    result->showButtleAndScore(2);
    driver.runningScene()->addChild(result, 2, 100);
    driver.stepSeconds(3.4);
    shoot("result-notice");
    driver.stepSeconds(4);
    shoot("result");
}

TEST_F(PageShotTest, AlbumWithMetAndUnmetWords) {
    for (int n : {0, 3, 4, 8}) store()->setBoolForKey("round11" + std::to_string(n), true);
    ASSERT_NE(startLevel(2), nullptr);
    layer->tryGotoChengjiu();
    driver.step();
    auto* album = childOfScene<Achieve1>();
    ASSERT_NE(album, nullptr);
    driver.stepSeconds(0.5);
    // Between the pages the album shows the clear colour.
    shoot("album", eng::Vec2(960, 540), false);
}

}  // namespace

namespace {

// The wait before a page whose files are still arriving (the browser build): home dimmed
// beneath, the panel in the middle once the wait lasts.
TEST_F(PageShotTest, AWaitForFilesShowsItsPanelOverHome) {
    std::size_t pending = 30;
    eng::AssetResidency::setSource([&pending] { return eng::AssetResidency::Progress{pending, 120}; });
    HomeLayer* home = goHome();
    ASSERT_NE(home, nullptr);
    driver.stepSeconds(0.5);
    const eng::Vec2 at = centreOf(home->getChildByTag(HomeLayer::kPuzzleTag));
    driver.tap(at);
    driver.stepSeconds(1.0);
    shoot("page-wait");
    EXPECT_NE(childOfScene<PageWait>(), nullptr);
    pending = 0;
    driver.step(5);
    eng::AssetResidency::setSource(nullptr);
    EXPECT_EQ(childOfScene<PageWait>(), nullptr);
}

}  // namespace
