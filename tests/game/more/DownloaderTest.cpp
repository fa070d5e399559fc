#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/network/HttpClient.h"
#include "engine/network/Md5.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/MenuItemSprite.h"
#include "game/DialogTaps.h"
#include "game/more/PromoFixture.h"
#include "game/more/VNHttpSingleton.h"
#include "game/more/VNMoreIconLayer.h"

namespace {

using promotest::PromoTest;
using tuppo::standin::Failure;
using tuppo::standin::StandinServer;

class DownloaderTest : public PromoTest {
protected:
    std::string iconAddress(int n) const {
        return server.baseUrl() + "/goods/icon/" + std::to_string(n) + ".png";
    }
    // The cache name is the digest of the whole address, so iconAddress() must match the listed
    // address character for character. 32 hex digits plus ".png" give 36 characters.
    std::string iconName(int n) const { return eng::Md5::hexDigest(iconAddress(n)) + ".png"; }
    std::string cacheDir() const { return dataDir + "imageCache/"; }
    // Plants a file as if an earlier round had stored it, so call it before the downloader is
    // created.
    void cacheIcon(const std::string& name, int picture) {
        writeFile(cacheDir() + name, bytes(StandinServer::iconPicture(picture)));
    }
    std::size_t iconRequests() const {
        std::size_t n = 0;
        // rfind with position 0 matches only at the start of the path, so the list request
        // /goods/goodsinfo is not counted.
        for (const auto& hit : server.hits())
            if (hit.path.rfind("/goods/icon/", 0) == 0) ++n;
        return n;
    }
    // Runs the downloader's round to its end, noting the most requests in flight at once.
    std::size_t runRound() {
        std::size_t most = 0;
        pumpUntil([&] {
            most = std::max(most, eng::HttpClient::getInstance()->getPendingCount());
            // Both counters must reach zero, because a picture can still be in work when no
            // request is pending. With nothing pending at all the round returns 0.
            return eng::HttpClient::getInstance()->getPendingCount() == 0 &&
                   PromoPictures::getInstance()->getPendingCount() == 0;
        });
        return most;
    }
};

TEST_F(DownloaderTest, OfflineShowsOnlyTheCachedIconsAndIgnoresShortNames) {
    const std::string longA = std::string(26, 'a') + ".png", longB = std::string(26, 'b') + ".png";
    // Written b before a, while the expected order is a, b, so the order of writing cannot pass by
    // accident.
    cacheIcon(longB, 2);
    cacheIcon(longA, 1);
    cacheIcon("abcdef.png", 3);  // exactly 10 characters
    // This name has 5 characters. It and the 10-character one are both left out below, while the
    // 30-character names pass, so a length of 10 still counts as short.
    cacheIcon("x.png", 4);
    host.setAnswer("isNetWorkOk", false);

    VNHttpSingleton* downloader = VNHttpSingleton::getInstance();
    // A few frames give an unwanted request time to reach the server before the hits are checked.
    driver.step(5);
    EXPECT_THAT(downloader->getIconsArray(), ::testing::ElementsAre(longA, longB));
    EXPECT_THAT(downloader->getCachedFiles(), ::testing::ElementsAre(longA, longB));
    EXPECT_EQ(server.hits().size(), 0u);
    EXPECT_EQ(host.countOf("isNetWorkOk"), 1u);
}

TEST_F(DownloaderTest, CreatesTheCacheAndDownloadsEveryIconOneAtATime) {
    host.setAnswer("isNetWorkOk", true);
    server.setIconCount(4);
    VNHttpSingleton* downloader = VNHttpSingleton::getInstance();
    EXPECT_TRUE(std::filesystem::is_directory(cacheDir()));
    // umask can only be read by setting it, so the second call puts the old value back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022, for example, 0775 becomes 0755.
    EXPECT_EQ(std::filesystem::status(cacheDir()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0775 & ~mask));
    EXPECT_EQ(downloader->isBusy(), 1);

    EXPECT_EQ(runRound(), 1u);
    EXPECT_EQ(downloader->isBusy(), 0);
    ASSERT_THAT(downloader->getIconsArray(),
                ::testing::ElementsAre(iconName(1), iconName(2), iconName(3), iconName(4)));
    EXPECT_EQ(iconName(1).size(), 36u);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(readFile(cacheDir() + iconName(n)), bytes(StandinServer::iconPicture(n)));

    std::vector<StandinServer::Hit> hits = server.hits();
    // One list request plus four icons. The list takes index 0, so hits[n] belongs to icon n.
    ASSERT_EQ(hits.size(), 5u);
    EXPECT_EQ(hits[0].path, "/goods/goodsinfo");
    EXPECT_EQ(hits[0].params.at("platform"), "2");
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(hits[n].path, "/goods/icon/" + std::to_string(n) + ".png");
    EXPECT_TRUE(driver.logContains("netwwork is ok!!!"));
    EXPECT_TRUE(driver.logContains("image download over!!!"));
}

TEST_F(DownloaderTest, AListMatchingEveryCachedFileDownloadsNothingAndKeepsServerOrder) {
    server.setIconCount(3);
    cacheIcon(iconName(3), 3);
    cacheIcon(iconName(1), 1);
    cacheIcon(iconName(2), 2);
    host.setAnswer("isNetWorkOk", true);
    VNHttpSingleton* downloader = VNHttpSingleton::getInstance();
    runRound();
    EXPECT_THAT(downloader->getIconsArray(), ::testing::ElementsAre(iconName(1), iconName(2), iconName(3)));
    // Names matched by the list leave the cached list, unlike offline, where they stay in both.
    EXPECT_TRUE(downloader->getCachedFiles().empty());
    EXPECT_EQ(iconRequests(), 0u);
    EXPECT_EQ(downloader->isBusy(), 0);
}

TEST_F(DownloaderTest, ListFailuresDecideWhetherAnotherListIsAskedFor) {
    struct Case {
        Failure failure;
        int busyAfter;
    };
    // A transport failure frees the downloader; a malformed answer keeps it busy for the process.
    const Case cases[] = {{Failure::ServerError, 0},
                          {Failure::MalformedJson, 1},
                          {Failure::CodeNotZero, 1},
                          {Failure::ObjNotObject, 1},
                          {Failure::EmptyBody, 1}};
    host.setAnswer("isNetWorkOk", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(tuppo::standin::failureName(c.failure));
        // The busy state lives in the instance, so each case needs a new one.
        VNHttpSingleton::destroyInstance();
        server.setGoodsFailure(c.failure);
        const std::size_t before = server.countOf("/goods/goodsinfo");
        VNHttpSingleton* downloader = VNHttpSingleton::getInstance();
        runRound();
        EXPECT_EQ(downloader->isBusy(), c.busyAfter);
        EXPECT_TRUE(downloader->getIconsArray().empty());
        downloader->downloadTheIcons();
        runRound();
        // Hits add up over the cases, hence the difference. getInstance() asks once, and
        // downloadTheIcons() asks again only when the downloader is free: 2 requests after
        // ServerError, 1 after the others.
        EXPECT_EQ(server.countOf("/goods/goodsinfo") - before, c.busyAfter ? 1u : 2u);
    }
}

TEST_F(DownloaderTest, FailedOrNonPictureImagesAreSkipped) {
    host.setAnswer("isNetWorkOk", true);
    server.setIconCount(2);
    for (Failure failure : {Failure::ServerError, Failure::NotAPicture}) {
        SCOPED_TRACE(tuppo::standin::failureName(failure));
        VNHttpSingleton::destroyInstance();
        server.setIconFailure(failure);
        VNHttpSingleton* downloader = VNHttpSingleton::getInstance();
        runRound();
        EXPECT_TRUE(downloader->getIconsArray().empty());
        EXPECT_EQ(downloader->isBusy(), 0);
        // Nothing may stay under the cache name, or a later start would list a failed download as
        // an icon.
        EXPECT_FALSE(std::filesystem::exists(cacheDir() + iconName(1)));
        EXPECT_FALSE(std::filesystem::exists(cacheDir() + iconName(2)));
    }
}

class BoardTest : public DownloaderTest {
protected:
    VNMoreIconLayer* addBoard() {
        VNMoreIconLayer* board = VNMoreIconLayer::createTheMoreIcon();
        if (board) scene->addChild(board, 100);
        return board;
    }
    static std::string shownPath(VNMoreIconLayer* board) {
        auto* normal = dynamic_cast<eng::Sprite*>(board->getIconItem()->getNormalImage());
        auto* selected = dynamic_cast<eng::Sprite*>(board->getIconItem()->getSelectedImage());
        // Both button states must share one texture. The word returned otherwise equals no path,
        // so a comparison with the expected file fails.
        if (!normal || !selected || normal->getTexture() != selected->getTexture()) return "mismatch";
        return normal->getTexture()->getPath();
    }
};

TEST_F(BoardTest, RotationSkipsAMissingFileAndWrapsToTheFirst) {
    const std::vector<std::string> names = {std::string(20, 'a') + ".png", std::string(20, 'b') + ".png",
                                            std::string(20, 'c') + ".png"};
    for (int i = 0; i < 3; ++i) cacheIcon(names[i], i + 1);
    host.setAnswer("isNetWorkOk", false);
    VNHttpSingleton* downloader = VNHttpSingleton::getInstance();
    ASSERT_EQ(downloader->getIconsArray(), names);
    // Removed only after the downloader has listed it, so the array still names a file that is
    // gone.
    std::filesystem::remove(cacheDir() + names[2]);

    VNMoreIconLayer* board = addBoard();
    ASSERT_NE(board, nullptr);
    std::vector<std::string> shown = {shownPath(board)};
    // 36 seconds at 60 frames each. With a fly-up every 16 s that takes 1.1 s, the picture changes
    // near 17.1 s and 33.1 s, and a third change would come too late.
    for (int frame = 0; frame < 60 * 36; ++frame) {
        driver.step();
        if (shownPath(board) != shown.back()) shown.push_back(shownPath(board));
    }
    EXPECT_THAT(shown,
                ::testing::ElementsAre(cacheDir() + names[0], cacheDir() + names[1], cacheDir() + names[0]));
}

TEST_F(BoardTest, DropsInSwingsFliesUpEverySixteenSecondsAndAsksForTheAppList) {
    host.setAnswer("isNetWorkOk", true);
    server.setIconCount(2);
    VNMoreIconLayer* board = addBoard();
    ASSERT_NE(board, nullptr);
    const double start = driver.director()->getTime();
    eng::Sprite* sprite = board->getBoard();
    EXPECT_FLOAT_EQ(sprite->getPositionY(), 1080 + 200);
    EXPECT_EQ(shownPath(board).find("moreapp/more_icon_default.png") != std::string::npos, true);

    driver.stepSeconds(1.0);  // 0.3 s wait + 0.6 s drop
    EXPECT_FLOAT_EQ(sprite->getPositionX(), 150);
    EXPECT_NEAR(sprite->getPositionY(), 1080 + 30, 0.01);
    float lowest = 0, highest = 0;
    for (int frame = 0; frame < 60 * 5; ++frame) {
        driver.step();
        lowest = std::min(lowest, sprite->getRotation());
        highest = std::max(highest, sprite->getRotation());
    }
    EXPECT_NEAR(highest, 12, 0.2);
    EXPECT_NEAR(lowest, -12, 0.2);
    ASSERT_TRUE(pumpUntilIdle());  // the icons have arrived meanwhile

    // A tap on the icon while it hangs still enough to hit.
    eng::MenuItemSprite* item = board->getIconItem();
    const eng::Size size = item->getContentSize();
    const double beforeTap = driver.director()->getTime();
    driver.tap(item->convertToWorldSpace(eng::Vec2(size.width * 0.5f, size.height * 0.5f)));
    EXPECT_EQ(host.countOf("sendMSG_toMore"), 0u) << "not before the parents' gate";
    ASSERT_TRUE(gametest::answerGate(driver, true));
    driver.stepUntil([] { return ParentsGateLayer::current() == nullptr; }, 60);
    // Two more frames let the message go out after the gate has gone. They are subtracted from the
    // held time below, as the board moves again by then.
    driver.step(2);
    EXPECT_EQ(host.countOf("sendMSG_toMore"), 1u);
    EXPECT_EQ(host.callsOf("sendMSG_toMore")[0].signature, "()V");
    // The board held still while the gate was up (from the tap until the gate had gone).
    const double held = driver.director()->getTime() - beforeTap - 2.0 / 60.0;

    // The fly-up: rotate to 0 (0.3 s), wait 0.2 s, up to 300 above the screen in 0.6 s, new icon.
    const double elapsed = driver.director()->getTime() - start - held;
    // Past 16 s of the board's own time the fly-up would have begun, and the wait below would miss
    // it.
    ASSERT_LT(elapsed, 16.0);
    // Stops at 17.2 s of the board's time, 0.1 s after the fly-up ends. If 7 s have elapsed, that
    // means stepping 10.2 s.
    driver.stepSeconds(16.0 + 0.3 + 0.2 + 0.6 + 0.1 - elapsed);
    EXPECT_FLOAT_EQ(sprite->getRotation(), 0);
    EXPECT_NEAR(sprite->getPositionY(), 1080 + 300, 0.01);
    // The icons arrived long before, but the default picture is replaced only while the board is
    // out of sight.
    EXPECT_EQ(shownPath(board), cacheDir() + iconName(1));
    driver.stepSeconds(1.0);
    EXPECT_NEAR(sprite->getPositionY(), 1080 + 30, 0.01);
}

}  // namespace
