// The promotion pages drawn with headless GL at 1920 x 1080, saved as
// promo-*.png in the build directory for a look: the more-apps page with
// live banners from the stand-in server and with the server failing, and the
// parents' page as it opens.

#include <cstdlib>
#include <string>

#include "engine/platform/HeadlessGLView.h"
#include "engine/render/Image.h"
#include "engine/render/ScreenCapture.h"
#include "engine/ui/ScrollView.h"
#include "game/app/GameApp.h"
#include "game/more/BannerADS.h"
#include "game/more/More.h"
#include "game/more/PromoFixture.h"
#include "game/more/ToParents.h"

namespace {

using tuppo::standin::Failure;
using tuppo::standin::StandinServer;

struct Pixel {
    int r, g, b;
};

class PromoShotTest : public promotest::PromoTest {
protected:
    void SetUp() override {
        view = eng::HeadlessGLView::create(1920, 1080);
        if (!view) GTEST_SKIP() << "headless GL (EGL on Mesa) is not available";
        view->setDesignResolutionSize(1920, 1080, eng::ResolutionPolicy::EXACT_FIT);
        eng::Director::getInstance()->setOpenGLView(view);
        PromoTest::SetUp();
    }

    eng::Image* shoot(const std::string& name) {
        eng::Image* shot = eng::ScreenCapture::captureScreen(eng::Rect(0, 0, 1920, 1080));
        if (shot) {
            EXPECT_TRUE(shot->saveToFile(std::string(TUPPO_BINARY_DIR) + "/promo-" + name + ".png"));
        }
        return shot;
    }
    // A design point of the screen (y up) in the shot (rows top to bottom).
    static Pixel at(eng::Image* shot, float x, float y) {
        const int px = static_cast<int>(x), py = 1079 - static_cast<int>(y);
        const uint8_t* p = shot->getData() + (static_cast<std::size_t>(py) * shot->getWidth() + px) * 4;
        return {p[0], p[1], p[2]};
    }
    static Pixel pictureAt(const std::vector<unsigned char>& png, int x, int y) {
        eng::Image* image = new eng::Image();
        Pixel pixel{-1, -1, -1};
        if (image->initWithImageData(png.data(), png.size())) {
            const uint8_t* p = image->getData() + (static_cast<std::size_t>(y) * image->getWidth() + x) * 4;
            pixel = {p[0], p[1], p[2]};
        }
        image->release();
        return pixel;
    }
    static bool near(Pixel a, Pixel b) {
        return std::abs(a.r - b.r) <= 10 && std::abs(a.g - b.g) <= 10 && std::abs(a.b - b.b) <= 10;
    }
    More* openMore() {
        app.toMoreGame();
        driver.step();
        return dynamic_cast<More*>(driver.runningScene()->getChildren()[0]);
    }
    // Where a banner shows its picture's pixel (30, 30) (from the top-left).
    static eng::Vec2 sampleOf(More* page, int i) {
        auto* view = dynamic_cast<eng::ScrollView*>(
            eng::testing::TestDriver::findAllByTag(page, More::kScrollViewTag).at(0));
        eng::Node* banner = view->getContainer()->getChildByTag(More::kFirstBannerTag + i);
        return banner->convertToWorldSpace(eng::Vec2(30, banner->getContentSize().height - 30));
    }

    eng::HeadlessGLView* view = nullptr;
    GameApp app;
};

TEST_F(PromoShotTest, MorePageWithLiveBanners) {
    More* page = openMore();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(pumpUntilIdle());
    driver.step(3);
    eng::Image* shot = shoot("more-live");
    ASSERT_NE(shot, nullptr);
    // The first three banners are inside the strip's window; each shows its own picture.
    for (int i = 0; i < 3; ++i) {
        const eng::Vec2 p = sampleOf(page, i);
        const Pixel expected =
            pictureAt(StandinServer::bannerPicture("android" + std::to_string(i + 1)), 30, 30);
        const Pixel seen = at(shot, p.x, p.y);
        EXPECT_TRUE(near(seen, expected)) << i << ": " << seen.r << "," << seen.g << "," << seen.b;
    }
}

TEST_F(PromoShotTest, MorePageWhileTheServerFails) {
    server.setAdsFailure(Failure::ServerError);
    More* page = openMore();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(pumpUntilIdle());
    driver.step(3);
    eng::Image* shot = shoot("more-failing");
    ASSERT_NE(shot, nullptr);
    const std::string placeholder = std::string(TUPPO_ASSETS_DIR) + "/plugins/ads/ads_ggw_default.png";
    eng::Data data = eng::FileUtils::getInstance()->getDataFromFile(placeholder);
    const std::vector<unsigned char> png(data.getBytes(), data.getBytes() + data.getSize());
    const eng::Vec2 p = sampleOf(page, 0);
    EXPECT_TRUE(near(at(shot, p.x, p.y), pictureAt(png, 30, 30)));
}

TEST_F(PromoShotTest, ParentsPageAsItOpens) {
    app.toParent();
    driver.step(3);
    eng::Image* shot = shoot("parents");
    ASSERT_NE(shot, nullptr);
    // The glyphs of the first line are drawn, in a dark ink, just under the frame (its bottom at 957).
    int ink = 0;
    for (int y = 957 - 50; y < 957 - 18; ++y)
        for (int x = 280; x < 900; x += 2) {
            Pixel p = at(shot, static_cast<float>(x), static_cast<float>(y));
            if (p.r + p.g + p.b < 360) ++ink;
        }
    EXPECT_GT(ink, 300);
}

}  // namespace
