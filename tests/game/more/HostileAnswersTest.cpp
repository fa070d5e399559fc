// What a hostile promotion server can send inside the size caps: documents
// nested far too deep, pictures far larger than their slots (small files of
// one colour decoding to tens of megapixels), more icons than anyone needs.
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/UserDefault.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/network/Md5.h"
#include "engine/render/Image.h"
#include "engine/render/ImageResize.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/MenuItemSprite.h"
#include "engine/ui/ScrollView.h"
#include "game/DialogTaps.h"
#include "game/app/GameApp.h"
#include "game/more/BannerADS.h"
#include "game/more/More.h"
#include "game/more/PromoFixture.h"
#include "game/more/PromoJson.h"
#include "game/more/PromoPictures.h"
#include "game/more/PromoServers.h"
#include "game/more/QRVAppInfo.h"
#include "game/more/VNHttpSingleton.h"
#include "game/more/VNMoreIconLayer.h"

namespace {

using promotest::PromoTest;
using tuppo::standin::Failure;
using tuppo::standin::StandinServer;

// Every parser of the promotion pages, on one text: true when any of them accepted it.
bool anyParserAccepts(const std::string& text) {
    std::vector<std::string> paths;
    BannerADS::Advert advert;
    const bool goods = VNHttpSingleton::parseGoodsList(text, paths);
    const bool ad = BannerADS::parseAdvert(text, advert);
    const bool apps = !More::parseAppinfos(text).empty();
    return goods || ad || apps;
}

std::string nested(std::size_t depth, const std::string& open, const std::string& inner,
                   const std::string& close) {
    std::string text;
    text.reserve(depth * (open.size() + close.size()) + inner.size());
    for (std::size_t i = 0; i < depth; ++i) text += open;
    text += inner;
    for (std::size_t i = 0; i < depth; ++i) text += close;
    return text;
}

TEST(PromoJsonDepth, DocumentsNestedTooDeepAreRefusedWithoutCrashing) {
    const std::size_t million = 1000000;
    const std::string goodsHead = "{\"code\":\"0\",\"obj\":{\"7:新品上线\":";
    const std::string adHead = "{\"code\":\"0\",\"obj\":{\"description\":";
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"a million open arrays", std::string(million, '[')},
        {"a million closed arrays", nested(million, "[", "", "]")},
        {"a million objects", nested(million, "{\"a\":", "1", "}")},
        {"a goods list a million deep", goodsHead + nested(million, "[", "", "]") + "}}"},
        {"an advertisement a million deep", adHead + std::string(million, '[')},
        {"one level too deep", goodsHead + nested(PromoJson::kMaxDepth - 1, "[", "", "]") + "}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(anyParserAccepts(c.text));
        rapidjson::Document document;
        EXPECT_FALSE(PromoJson::parse(document, c.text));
        EXPECT_TRUE(document.IsNull());
    }

    // At the limit, and with brackets inside strings, documents still read.
    std::vector<std::string> paths;
    const std::string entry = "{\"image_path\":\"http://h/[[[{{{.png\"}";
    EXPECT_TRUE(VNHttpSingleton::parseGoodsList(goodsHead + "[" + entry + "]}}", paths));
    EXPECT_EQ(paths, std::vector<std::string>{"http://h/[[[{{{.png"});
    const std::string deepest = nested(PromoJson::kMaxDepth - 1, "[", "", "]");
    rapidjson::Document document;
    EXPECT_TRUE(PromoJson::parse(document, "{\"a\":" + deepest + "}"));
    EXPECT_FALSE(PromoJson::parse(document, "{\"a\":[" + deepest + "]}"));
    EXPECT_EQ(PromoJson::nestingDepth("[\"]]]\\\"[[[[\",{}]", 100), 2u);
}

class HostileAnswersTest : public PromoTest {
protected:
    std::string cacheDir() const { return dataDir + "imageCache/"; }
    std::string iconAddress(int n) const {
        return server.baseUrl() + "/goods/icon/" + std::to_string(n) + ".png";
    }
    std::string iconName(int n) const { return eng::Md5::hexDigest(iconAddress(n)) + ".png"; }
    std::size_t iconRequests() const {
        std::size_t n = 0;
        for (const auto& hit : server.hits())
            if (hit.path.rfind("/goods/icon/", 0) == 0) ++n;
        return n;
    }
    static eng::ImageResize::Dimensions fileSize(const std::string& path) {
        eng::Image* image = new eng::Image();
        eng::ImageResize::Dimensions size;
        if (image->initWithImageFileHeader(path)) size = {image->getWidth(), image->getHeight()};
        image->release();
        return size;
    }
    // A node's box on the screen.
    static eng::Rect screenBox(const eng::Node* node) {
        const eng::Size size = node->getContentSize();
        const eng::Vec2 a = node->convertToWorldSpace(eng::Vec2::ZERO);
        const eng::Vec2 b = node->convertToWorldSpace(eng::Vec2(size.width, size.height));
        return eng::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    }
    // Where a sprite's picture is drawn on the screen.
    static eng::Rect drawnBox(const eng::Sprite* sprite) {
        const auto& quad = sprite->getQuad();
        const eng::Vec2 a = sprite->convertToWorldSpace(quad.bl.vertices);
        const eng::Vec2 b = sprite->convertToWorldSpace(quad.tr.vertices);
        return eng::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    }
    static bool inside(const eng::Rect& inner, const eng::Rect& outer) {
        const float e = 0.5f;
        return inner.getMinX() >= outer.getMinX() - e && inner.getMaxX() <= outer.getMaxX() + e &&
               inner.getMinY() >= outer.getMinY() - e && inner.getMaxY() <= outer.getMaxY() + e;
    }

    VNMoreIconLayer* addBoard() {
        VNMoreIconLayer* board = VNMoreIconLayer::createTheMoreIcon();
        if (board) scene->addChild(board, 100);
        return board;
    }
    static std::string shownPath(VNMoreIconLayer* board) {
        auto* normal = dynamic_cast<eng::Sprite*>(board->getIconItem()->getNormalImage());
        return normal && normal->getTexture() ? normal->getTexture()->getPath() : std::string();
    }

    GameApp app;
};

TEST_F(HostileAnswersTest, DeepAnswersAndADeepDataFileAreIgnored) {
    server.setGoodsFailure(Failure::DeepJson);
    server.setAdsFailure(Failure::DeepJson);
    writeOverride("more/image/appinfodata.json", "{\"appinfos\":" + std::string(1000000, '[') + "}");
    host.setAnswer("isNetWorkOk", true);

    VNHttpSingleton* downloader = VNHttpSingleton::getInstance();
    More* page = openMore(app);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(pumpUntilIdle());
    driver.step(5);
    EXPECT_EQ(server.countOf("/goods/goodsinfo"), 1u);
    EXPECT_EQ(server.countOf("/advertise/fetchAdvertise"), 4u);
    // Malformed, as any broken answer: the list keeps the downloader busy, banners keep their loader.
    EXPECT_EQ(downloader->isBusy(), 1);
    EXPECT_TRUE(downloader->getIconsArray().empty());
    EXPECT_TRUE(page->getAppinfoList().empty());
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(banner(page, i), nullptr);
        EXPECT_FALSE(banner(page, i)->getIsShow());
        EXPECT_NE(banner(page, i)->getChildByTag(BannerADS::kSpinnerTag), nullptr);
    }
}

TEST_F(HostileAnswersTest, AHugeIconStaysInsideTheBoardsSlotOnlineAndFromTheCache) {
    // Level 1 of the home screen sits here, under where a huge icon would reach.
    const eng::Vec2 levelOne(217, 467);
    struct Case {
        const char* name;
        int width, height;
        bool fromCache;
    };
    const Case cases[] = {{"1600 x 1600 from the server", 1600, 1600, false},
                          {"8000 x 5000 from the server", 8000, 5000, false},
                          {"8000 x 5000 in the cache, offline", 8000, 5000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VNHttpSingleton::destroyInstance();
        std::filesystem::remove_all(cacheDir());
        server.setIconCount(1);
        server.setIconSize(c.width, c.height);
        StandinServer::iconPicture(1, c.width, c.height);  // made before it is asked for
        if (c.fromCache) {
            writeFile(cacheDir() + iconName(1), bytes(StandinServer::iconPicture(1, c.width, c.height)));
        }
        host.setAnswer("isNetWorkOk", !c.fromCache);
        // From the cache, nothing may come from the server to replace the file.
        server.setIconFailure(c.fromCache ? Failure::ServerError : Failure::None);
        VNMoreIconLayer* board = addBoard();
        ASSERT_NE(board, nullptr);
        const eng::Size slot = board->getIconItem()->getContentSize();
        ASSERT_TRUE(pumpUntilIdle(30));
        driver.stepSeconds(18.5);  // the first fly-up puts the icon on
        ASSERT_EQ(shownPath(board), cacheDir() + iconName(1));
        // Measured hanging straight, where a swing would take it.
        board->getBoard()->stopAllActions();
        board->getBoard()->setRotation(0);

        eng::MenuItemSprite* item = board->getIconItem();
        EXPECT_EQ(item->getContentSize().width, slot.width);
        EXPECT_EQ(item->getContentSize().height, slot.height);
        const eng::Rect box = screenBox(item);
        for (eng::Node* image : {item->getNormalImage(), item->getSelectedImage()}) {
            const eng::Rect drawn = screenBox(image);
            EXPECT_TRUE(inside(drawn, box)) << drawn.size.width << " x " << drawn.size.height;
            // Fitted, not shrunk to nothing: one side fills the slot.
            EXPECT_GT(std::max(drawn.size.width / box.size.width, drawn.size.height / box.size.height),
                      0.98f);
        }
        EXPECT_FALSE(box.containsPoint(levelOne));
        driver.tap(levelOne);
        EXPECT_EQ(host.countOf("sendMSG_toMore"), 0u);

        {
            // Reduced once, on arrival or (from an older cache) at start: the cache holds at most 1024 on a
            // side.
            const eng::ImageResize::Dimensions stored = fileSize(cacheDir() + iconName(1));
            const eng::ImageResize::Dimensions expected = eng::ImageResize::fitInside(
                c.width, c.height, PromoPictures::kIconMaxWidth, PromoPictures::kIconMaxHeight);
            EXPECT_EQ(stored.width, expected.width);
            EXPECT_EQ(stored.height, expected.height);
            eng::Texture2D* texture = eng::TextureCache::getInstance()->addImage(cacheDir() + iconName(1));
            ASSERT_NE(texture, nullptr);
            EXPECT_LE(texture->getPixelsWide(), PromoPictures::kIconMaxWidth);
        }
        board->removeFromParent();
        eng::TextureCache::getInstance()->removeAllTextures();
    }
}

TEST_F(HostileAnswersTest, HugeBannersFitTheirSlotsAndATapOpensOnlyTheOneUnderTheFinger) {
    server.setBannerSize(1920, 1080);
    More* page = openMore(app);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(pumpUntilIdle(30));
    driver.step(31);  // the re-enable timer has run
    eng::ScrollView* view = strip(page);
    ASSERT_NE(view, nullptr);
    std::vector<eng::Rect> slots;
    for (int i = 0; i < 4; ++i) {
        BannerADS* b = banner(page, i);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->getIsShow()) << i;
        EXPECT_EQ(b->getTexture()->getPath(), dataDir + "android" + std::to_string(i + 1) + ".png");
        const eng::Rect slot = screenBox(b);
        EXPECT_FLOAT_EQ(slot.size.width, 448);
        EXPECT_FLOAT_EQ(slot.size.height, 224);
        const eng::Rect drawn = drawnBox(b);
        EXPECT_TRUE(inside(drawn, slot)) << i;
        // The whole picture, as large as its aspect allows.
        const eng::Size picture = b->getTexture()->getContentSize();
        EXPECT_NEAR(drawn.size.width, 224 * picture.width / picture.height, 0.5f);
        EXPECT_NEAR(drawn.size.height, 224, 0.5f);
        slots.push_back(slot);
    }
    // One tap on the second banner: its page only.
    driver.tap(eng::Vec2(slots[1].getMidX(), slots[1].getMidY()));
    ASSERT_TRUE(gametest::answerGate(driver, true));
    ASSERT_EQ(host.countOf("sendMSG_OpenURL"), 1u);
    EXPECT_EQ(host.callsOf("sendMSG_OpenURL")[0].text, server.baseUrl() + "/ads/android2.html");
    // Between two banners, above the strip and on the part of the fourth cut off by the strip's edge:
    // nothing.
    const eng::Vec2 clipA = view->convertToWorldSpace(eng::Vec2::ZERO);
    const eng::Vec2 clipB =
        view->convertToWorldSpace(eng::Vec2(view->getViewSize().width, view->getViewSize().height));
    const eng::Rect clip(clipA.x, clipA.y, clipB.x - clipA.x, clipB.y - clipA.y);
    ASSERT_GT(slots[3].getMaxX(), clip.getMaxX());
    for (const eng::Vec2& p : {eng::Vec2(slots[0].getMaxX() + 10, slots[0].getMidY()),
                               eng::Vec2(slots[1].getMidX(), slots[1].getMaxY() + 150),
                               eng::Vec2((clip.getMaxX() + slots[3].getMaxX()) / 2, slots[3].getMidY())}) {
        driver.tap(p);
        driver.step(5);
        EXPECT_EQ(ParentsGateLayer::current(), nullptr) << "no gate for a tap beside the banners";
        EXPECT_EQ(host.countOf("sendMSG_OpenURL"), 1u) << p.x << "," << p.y;
    }
}

TEST_F(HostileAnswersTest, BannerBombsAreReducedOnceAndTheReducedFileIsWhatLaterVisitsLoad) {
    server.setBannerSize(8000, 5000);
    // Made once up front: making four such pictures at once can outlast the request timeout on a busy
    // machine.
    for (int i = 1; i <= 4; ++i) StandinServer::bannerPicture("android" + std::to_string(i), 8000, 5000);
    ASSERT_NE(openMore(app), nullptr);
    ASSERT_TRUE(pumpUntilIdle(60));
    const eng::ImageResize::Dimensions expected = eng::ImageResize::fitInside(
        8000, 5000, PromoPictures::kBannerMaxWidth, PromoPictures::kBannerMaxHeight);
    ASSERT_EQ(expected.height, 1024);
    for (int i = 1; i <= 4; ++i) {
        const std::string path = dataDir + "android" + std::to_string(i) + ".png";
        const eng::ImageResize::Dimensions stored = fileSize(path);
        EXPECT_EQ(stored.width, expected.width) << i;
        EXPECT_EQ(stored.height, expected.height) << i;
        EXPECT_EQ(driver.settingString("android" + std::to_string(i) + "_path"), path);
    }
    EXPECT_TRUE(driver.logContains("8000 x 5000 reduced to 1638 x 1024"));

    // The next visit, offline: the cached picture shows at once, at its reduced size.
    server.setAdsFailure(Failure::ServerError);
    eng::TextureCache::getInstance()->removeAllTextures();
    More* again = openMore(app);
    ASSERT_NE(again, nullptr);
    driver.step();
    BannerADS* first = banner(again, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->getTexture(), nullptr);
    EXPECT_EQ(first->getTexture()->getPath(), dataDir + "android1.png");
    EXPECT_EQ(first->getTexture()->getPixelsWide(), expected.width);
    EXPECT_EQ(first->getTexture()->getPixelsHigh(), expected.height);
    ASSERT_TRUE(pumpUntilIdle());
}

TEST_F(HostileAnswersTest, ABannerBombCachedByAnOlderVersionIsReducedBeforeItShows) {
    const std::string path = dataDir + "android1.png";
    writeFile(path, bytes(StandinServer::bannerPicture("android1", 8000, 5000)));
    eng::UserDefault::getInstance()->setStringForKey("android1_path", path);
    // The answer is held past the client's own time limit, so only the cached file can show:
    // with a few seconds' hold, a loaded machine reduced the bomb after the answer had come,
    // and the server's banner took its place.
    server.setAdsFailure(Failure::Slow);
    server.setSlowMs(static_cast<int>(PromoServers::kTotalTimeoutMs) + 60000);
    BannerADS* banner = BannerADS::createWithTexture("plugins/ads/ads_ggw_default.png", 448, 224);
    ASSERT_NE(banner, nullptr);
    scene->addChild(banner);
    banner->show("android1");
    EXPECT_FALSE(banner->getIsShow());  // not the oversized file
    ASSERT_TRUE(pumpUntil([&] { return banner->getIsShow(); }));
    ASSERT_NE(banner->getTexture(), nullptr);
    EXPECT_EQ(banner->getTexture()->getPath(), path);
    EXPECT_LE(banner->getTexture()->getPixelsWide(), PromoPictures::kBannerMaxWidth);
    EXPECT_LE(banner->getTexture()->getPixelsHigh(), PromoPictures::kBannerMaxHeight);
    EXPECT_EQ(fileSize(path).width, 1638);
    server.stop();  // the slow answer is not waited for
}

TEST_F(HostileAnswersTest, ABannerBombCachedByAnOlderVersionShowsOnceReducedWhateverTheAnswerWas) {
    const std::string path = dataDir + "android1.png";
    const std::vector<unsigned char> bomb = StandinServer::bannerPicture("android1", 8000, 5000);
    struct Case {
        const char* name;
        bool succeed;
        const char* body;
        bool showAfter;  // a failed answer leaves the next tap to fetch again
    };
    const Case cases[] = {
        {"the network failed", false, "", false},
        {"the answer was not JSON", true, "<html>busy</html>", true},
        {"the answer's code was not 0", true, "{\"code\":\"1\",\"obj\":{}}", true},
    };
    // The real request is held past the test; each answer is handed to the banner before the
    // first frame, so it always comes before the reducer's completion (which needs a frame).
    server.setAdsFailure(Failure::Slow);
    server.setSlowMs(static_cast<int>(PromoServers::kTotalTimeoutMs) + 60000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, bytes(bomb));
        eng::UserDefault::getInstance()->setStringForKey("android1_path", path);
        eng::UserDefault::getInstance()->setStringForKey("android1_hrefurl", "http://127.0.0.1/cached.html");
        BannerADS* banner = BannerADS::createWithTexture("plugins/ads/ads_ggw_default.png", 448, 224);
        ASSERT_NE(banner, nullptr);
        banner->setPosition(eng::Vec2(960, 540));
        scene->addChild(banner);
        banner->show("android1");
        ASSERT_EQ(PromoPictures::getInstance()->getPendingCount(), 1u);

        eng::HttpRequest* request = eng::HttpRequest::create();
        request->setTag("android1");
        eng::RefPtr<eng::HttpResponse> answer(new eng::HttpResponse(request));
        answer->release();
        answer->setSucceed(c.succeed);
        answer->setResponseCode(c.succeed ? 200 : 0);
        answer->setResponseData(std::vector<char>(c.body, c.body + std::strlen(c.body)));
        banner->httpcallback(nullptr, answer.get());
        EXPECT_NE(banner->getTexture() ? banner->getTexture()->getPath() : std::string(), path);

        ASSERT_TRUE(pumpUntil([] { return PromoPictures::getInstance()->getPendingCount() == 0; }));
        driver.step();
        ASSERT_NE(banner->getTexture(), nullptr);
        EXPECT_EQ(banner->getTexture()->getPath(), path) << "the cached banner is on screen";
        EXPECT_LE(banner->getTexture()->getPixelsWide(), PromoPictures::kBannerMaxWidth);
        EXPECT_EQ(banner->getChildByTag(BannerADS::kSpinnerTag), nullptr);
        EXPECT_EQ(banner->getIsShow(), c.showAfter);
        EXPECT_EQ(fileSize(path).width, 1638);

        // A tap opens the cached page behind the gate, or, after a failure, fetches again.
        driver.step(31);
        const std::size_t asked = server.countOf("/advertise/fetchAdvertise");
        driver.tap(eng::Vec2(960, 540));
        if (c.showAfter) {
            ASSERT_TRUE(gametest::answerGate(driver, true));
            ASSERT_EQ(host.countOf("sendMSG_OpenURL"), 1u);
            EXPECT_EQ(host.callsOf("sendMSG_OpenURL")[0].text, "http://127.0.0.1/cached.html");
            host.clear();
        } else {
            EXPECT_EQ(ParentsGateLayer::current(), nullptr);
            ASSERT_TRUE(pumpUntil([&] { return server.countOf("/advertise/fetchAdvertise") == asked + 1; }));
        }
        banner->removeFromParent();
        driver.step();
    }
    server.stop();  // the slow answers are not waited for
}

TEST_F(HostileAnswersTest, TheIconCacheIsBoundedAndEachAddressIsFetchedOnce) {
    host.setAnswer("isNetWorkOk", true);
    // 150 distinct icons: no more than the cache keeps are fetched or kept.
    server.setIconCount(150);
    VNHttpSingleton* downloader = VNHttpSingleton::getInstance();
    ASSERT_TRUE(pumpUntilIdle(60));
    EXPECT_EQ(downloader->isBusy(), 0);
    EXPECT_EQ(iconRequests(), VNHttpSingleton::kMaxCachedIcons);
    EXPECT_EQ(downloader->getIconsArray().size(), VNHttpSingleton::kMaxCachedIcons);
    std::size_t files = 0;
    std::uintmax_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(cacheDir())) {
        ++files;
        total += entry.file_size();
    }
    EXPECT_EQ(files, VNHttpSingleton::kMaxCachedIcons);
    EXPECT_LE(total, VNHttpSingleton::kMaxCacheBytes);

    // One address listed 150 times: one download, one icon.
    VNHttpSingleton::destroyInstance();
    std::filesystem::remove_all(cacheDir());
    const std::size_t before = iconRequests();
    server.setSameIcon(true);
    downloader = VNHttpSingleton::getInstance();
    ASSERT_TRUE(pumpUntilIdle(60));
    EXPECT_EQ(iconRequests() - before, 1u);
    EXPECT_EQ(downloader->getIconsArray(), std::vector<std::string>{iconName(1)});
}

TEST_F(HostileAnswersTest, TheOldestCachedIconsLeaveFirst) {
    // More files than the bound, the oldest first by their time stamps.
    const std::size_t extra = 5, count = VNHttpSingleton::kMaxCachedIcons + extra;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%032zx.png", i);
        names.push_back(name);
        writeFile(cacheDir() + name, bytes(StandinServer::iconPicture(1)));
        struct utimbuf times = {static_cast<time_t>(1000000 + i * 60), static_cast<time_t>(1000000 + i * 60)};
        ::utime((cacheDir() + name).c_str(), &times);
    }
    host.setAnswer("isNetWorkOk", false);
    VNHttpSingleton* downloader = VNHttpSingleton::getInstance();
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(std::filesystem::exists(cacheDir() + names[i]), i >= extra) << i;
    EXPECT_EQ(downloader->getIconsArray().size(), VNHttpSingleton::kMaxCachedIcons);
}

}  // namespace
