#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/Base64.h"
#include "engine/base/UserDefault.h"
#include "engine/network/HttpClient.h"
#include "engine/render/Label.h"
#include "engine/render/Texture2D.h"
#include "game/DialogTaps.h"
#include "game/more/BannerADS.h"
#include "game/more/PromoFixture.h"
#include "game/more/PromoPictures.h"
#include "game/more/PromoServers.h"
#include "support/LoopbackHttpServer.h"

namespace {

using promotest::PromoTest;
using tuppo::standin::Failure;
using tuppo::standin::StandinServer;

class BannerTest : public PromoTest {
protected:
    // The answer arrives only in later frames, so on return the banner is still in its loading or
    // cached state. Any server failure has to be set before this call. The default position is
    // also where the tests aim their taps.
    BannerADS* addBanner(const std::string& tag, const eng::Vec2& at = eng::Vec2(960, 540)) {
        BannerADS* banner = BannerADS::createWithTexture("plugins/ads/ads_ggw_default.png", 448, 224);
        if (!banner) return nullptr;
        banner->setPosition(at);
        scene->addChild(banner);
        banner->show(tag);
        return banner;
    }
    // Looks through direct children for the exact text, so null means either that the label was
    // not shown or that it has already gone.
    static eng::Label* failureLabel(BannerADS* banner) {
        for (eng::Node* child : banner->getChildren())
            if (auto* label = dynamic_cast<eng::Label*>(child))
                if (label->getString() == BannerADS::kFailureText) return label;
        return nullptr;
    }
    // A banner without a texture gives an empty string, so a comparison with a path fails as an
    // ordinary expectation instead of dereferencing null.
    static std::string texturePath(BannerADS* banner) {
        return banner->getTexture() ? banner->getTexture()->getPath() : std::string();
    }
    // Files in the writable directory other than the settings store.
    std::vector<std::string> writtenFiles() const {
        // Subfolders are not entered, and the directory's order is unspecified, so rely on the
        // content of the list and not on its order.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir))
            if (entry.is_regular_file() && entry.path().filename() != "settings.xml")
                names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(BannerTest, ShowsTheAdvertOfItsTagAndOpensItsPageOnTap) {
    BannerADS* banner = addBanner("android2");
    ASSERT_NE(banner, nullptr);
    ASSERT_NE(banner->getChildByTag(BannerADS::kSpinnerTag), nullptr);
    // While the spinner turns there is no touch listener, so a tap cannot open a page that is not
    // known yet.
    EXPECT_EQ(banner->getTouchListener(), nullptr);
    // The time stamp differs on every run, so only the part before it is compared. rfind with
    // position 0 matches at the very start or not at all, and the next check wants a digit
    // somewhere after it.
    const std::string prefix = server.baseUrl() + "/advertise/fetchAdvertise?advs_pos=android2&time_stamp=";
    ASSERT_EQ(banner->getURL().rfind(prefix, 0), 0u) << banner->getURL();
    EXPECT_NE(banner->getURL().find_first_of("0123456789", prefix.size()), std::string::npos);

    ASSERT_TRUE(pumpUntilIdle());
    std::vector<StandinServer::Hit> hits = server.hits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].method, "POST");
    EXPECT_EQ(hits[0].params.at("advs_pos"), "android2");

    // The path is joined without a separator, so dataDir has to end in one.
    const std::string path = dataDir + "android2.png";
    EXPECT_TRUE(banner->getIsShow());
    EXPECT_EQ(banner->getChildByTag(BannerADS::kSpinnerTag), nullptr);
    // Compared byte for byte: the picture is stored as it was sent, not encoded again.
    EXPECT_EQ(readFile(path), bytes(StandinServer::bannerPicture("android2")));
    EXPECT_EQ(texturePath(banner), path);
    EXPECT_EQ(driver.settingString("android2_path"), path);
    EXPECT_EQ(driver.settingString("android2_hrefurl"), server.baseUrl() + "/ads/android2.html");
    EXPECT_EQ(driver.settingString("android2_description"), "Stand-in advertisement for android2");
    EXPECT_EQ(banner->getHrefUrl(), server.baseUrl() + "/ads/android2.html");
    EXPECT_TRUE(reopenedStore()->getStringForKey("android2_path") == path);  // flushed

    driver.step(31);  // the re-enable timer has run
    // The picture is 448 by 224 around its centre, so it reaches 224 sideways and 112 up and down.
    // An offset of 200 and 100 lies just inside a corner.
    driver.tap(eng::Vec2(960 + 200, 540 - 100));
    EXPECT_EQ(host.countOf("sendMSG_OpenURL"), 0u) << "not before the parents' gate";
    ASSERT_TRUE(gametest::answerGate(driver, true));
    driver.step(2);
    ASSERT_EQ(host.countOf("sendMSG_OpenURL"), 1u);
    EXPECT_EQ(host.callsOf("sendMSG_OpenURL")[0].text, server.baseUrl() + "/ads/android2.html");
    EXPECT_EQ(host.callsOf("sendMSG_OpenURL")[0].signature, "(Ljava/lang/String;)V");
    // 240 is 16 more than the half width of 224, so this tap must neither raise the gate nor add a
    // second call.
    driver.tap(eng::Vec2(960 + 240, 540));  // outside the picture
    EXPECT_EQ(ParentsGateLayer::current(), nullptr);
    EXPECT_EQ(host.countOf("sendMSG_OpenURL"), 1u);
}

TEST_F(BannerTest, BannersOfTwoTagsEachUpdateOnlyThemselves) {
    // The failure is bound to one tag, so the same pump delivers a good answer to one banner and
    // an error to the other. State shared between them would show up as a wrong texture, label or
    // address.
    server.setAdsFailure("android3", Failure::ServerError);
    BannerADS* first = addBanner("android1", eng::Vec2(500, 540));
    BannerADS* third = addBanner("android3", eng::Vec2(1400, 540));
    ASSERT_TRUE(first && third);
    ASSERT_TRUE(pumpUntilIdle());

    EXPECT_TRUE(first->getIsShow());
    EXPECT_EQ(texturePath(first), dataDir + "android1.png");
    EXPECT_EQ(failureLabel(first), nullptr);
    EXPECT_EQ(first->getHrefUrl(), server.baseUrl() + "/ads/android1.html");

    EXPECT_FALSE(third->getIsShow());
    EXPECT_NE(failureLabel(third), nullptr);
    EXPECT_EQ(third->getChildByTag(BannerADS::kSpinnerTag), nullptr);
    // Searching for the name accepts whatever folder stands before it in the texture's path.
    EXPECT_EQ(texturePath(third).find("ads_ggw_default.png") != std::string::npos, true);
    EXPECT_TRUE(third->getHrefUrl().empty());
    EXPECT_FALSE(driver.hasSetting("android3_path"));
}

TEST_F(BannerTest, AServerFailureAfterACachedPictureKeepsItShowsTheLabelAndRetriesOnTap) {
    // The first banner fills the cache, both the file and the android1_path setting, from which
    // the second one starts.
    BannerADS* earlier = addBanner("android1");
    ASSERT_TRUE(pumpUntilIdle());
    ASSERT_TRUE(earlier->getIsShow());
    // Both banners use the same position, so the first has to go before the tap below.
    earlier->removeFromParent();

    server.setAdsFailure(Failure::ServerError);
    BannerADS* banner = addBanner("android1");
    // The cached advertisement shows at once, before any answer.
    EXPECT_TRUE(banner->getIsShow());
    EXPECT_EQ(texturePath(banner), dataDir + "android1.png");
    ASSERT_TRUE(pumpUntilIdle());

    // The flag drops although the cached picture stays on screen, so it does not tell whether a
    // picture is visible. In this state a tap fetches again instead of opening the gate.
    EXPECT_FALSE(banner->getIsShow());
    EXPECT_EQ(texturePath(banner), dataDir + "android1.png");
    eng::Label* label = failureLabel(banner);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFontSize(), 40);
    // The label is temporary, while the cached path outlives the failure.
    driver.stepSeconds(2.3);
    EXPECT_EQ(failureLabel(banner), nullptr);
    EXPECT_EQ(driver.settingString("android1_path"), dataDir + "android1.png");

    // Counted just before the tap, so the requests made by the two banners earlier do not matter
    // and exactly one more is expected.
    const std::size_t asked = server.countOf("/advertise/fetchAdvertise");
    driver.tap(eng::Vec2(960, 540));
    EXPECT_EQ(host.countOf("sendMSG_OpenURL"), 0u);
    EXPECT_EQ(ParentsGateLayer::current(), nullptr) << "a fetch again leaves nothing: no gate";
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_EQ(server.countOf("/advertise/fetchAdvertise"), asked + 1);
}

TEST_F(BannerTest, BrokenAnswersNeverShowOrWriteAnything) {
    struct Case {
        Failure failure;
        // One flag drives three checks: with true the label replaces the spinner and a touch
        // listener allows a retry; with false the spinner stays and taps have no listener.
        bool failureShown;  // a transport failure shows the label; bad content is ignored
    };
    const Case cases[] = {{Failure::MalformedJson, false}, {Failure::CodeNotZero, false},
                          {Failure::ObjNotObject, false},  {Failure::EmptyBody, false},
                          {Failure::BadBase64, false},     {Failure::NotAPicture, false},
                          {Failure::ServerError, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(tuppo::standin::failureName(c.failure));
        server.setAdsFailure(c.failure);
        BannerADS* banner = addBanner("android4");
        ASSERT_TRUE(pumpUntilIdle());
        EXPECT_FALSE(banner->getIsShow());
        EXPECT_EQ(failureLabel(banner) != nullptr, c.failureShown);
        EXPECT_EQ(banner->getChildByTag(BannerADS::kSpinnerTag) == nullptr, c.failureShown);
        EXPECT_EQ(banner->getTouchListener() != nullptr, c.failureShown);
        // The cases share one directory, so a file left by an earlier case would fail this check
        // in every later one.
        EXPECT_TRUE(writtenFiles().empty());
        EXPECT_FALSE(driver.hasSetting("android4_path"));
        banner->removeFromParent();
    }
}

TEST_F(BannerTest, ASlowAnswerKeepsTheLoaderUntilItArrives) {
    server.setAdsFailure(Failure::Slow);
    server.setSlowMs(400);
    BannerADS* banner = addBanner("android2");
    // Real time is measured, not frames, because the server's delay runs on the clock. Looking
    // after 150 ms of a 400 ms delay leaves about 250 ms to spare.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(150)) driver.step();
    EXPECT_FALSE(banner->getIsShow());
    EXPECT_NE(banner->getChildByTag(BannerADS::kSpinnerTag), nullptr);
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_TRUE(banner->getIsShow());
    EXPECT_EQ(banner->getChildByTag(BannerADS::kSpinnerTag), nullptr);
}

TEST_F(BannerTest, AHostileImageNameFallsBackToANameOfTheTag) {
    // The score is flushed first so that the settings are on disk before the answer comes. Reading
    // 77 from a reopened store at the end shows that the picture did not overwrite them.
    eng::UserDefault::getInstance()->setIntegerForKey("total_score", 77);
    eng::UserDefault::getInstance()->flush();
    server.setAdsFailure(Failure::HostileName);
    BannerADS* banner = addBanner("android1");
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_TRUE(banner->getIsShow());
    EXPECT_EQ(driver.settingString("android1_path"), dataDir + "ads_android1.png");
    EXPECT_EQ(readFile(dataDir + "ads_android1.png"), bytes(StandinServer::bannerPicture("android1")));
    EXPECT_EQ(reopenedStore()->getIntegerForKey("total_score"), 77);
}

// The candidate is the text after the last slash; when it is empty or not a plain picture name,
// the result is built from the tag. The tag is reduced as well: "../../evil" gives "ads_evil.png",
// and an empty tag gives "ads_banner.png".
TEST(BannerNames, CacheFileNameKeepsOnlyPlainPictureNames) {
    struct Case {
        const char* url;
        const char* tag;
        const char* name;
    };
    const Case cases[] = {
        {"http://ads.example/img/2016/banner_01.png", "android1", "banner_01.png"},
        {"banner.jpg", "android1", "banner.jpg"},  // no "/" at all: the whole address
        {"http://ads.example/img/", "android2", "ads_android2.png"},
        {"", "android2", "ads_android2.png"},
        {"http://ads.example/..png", "android1", "ads_android1.png"},
        {"http://ads.example/a\\..\\..\\b.png", "android1", "ads_android1.png"},
        {"http://ads.example/.hidden.png", "android1", "ads_android1.png"},
        {"http://ads.example/x/settings.xml", "android1", "ads_android1.png"},
        {"http://ads.example/pic\n.png", "android1", "ads_android1.png"},
        {"http://ads.example/c:pic.png", "android1", "ads_android1.png"},
        {"http://ads.example/x", "../../evil", "ads_evil.png"},
        {"http://ads.example/x", "", "ads_banner.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(BannerADS::cacheFileName(c.url, c.tag), c.name) << c.url;
    // The name has 129 letters plus ".png", 133 characters in all, and is otherwise plain, so its
    // length alone causes the fallback.
    EXPECT_EQ(BannerADS::cacheFileName("http://h/" + std::string(129, 'a') + ".png", "t"), "ads_t.png");
}

TEST(BannerNames, PicturePayloadMustBeBase64OfAPngOrJpeg) {
    std::vector<unsigned char> out;
    const std::vector<unsigned char> png = StandinServer::bannerPicture("android1");
    EXPECT_TRUE(BannerADS::decodePicture(eng::Base64::encode(png), out));
    EXPECT_EQ(out, png);
    EXPECT_FALSE(BannerADS::decodePicture("@@@", out));
    // out still held the picture from the successful call, so finding it empty proves that a
    // failed decode clears it.
    EXPECT_TRUE(out.empty());
    // This is valid Base64, so the refusal comes from the content and not from the decoding.
    EXPECT_FALSE(BannerADS::decodePicture(eng::Base64::encode(std::string("GIF89a....")), out));
    EXPECT_FALSE(BannerADS::decodePicture("", out));
    // A picture cut short passes here and is refused whole when it is stored.
    const std::vector<unsigned char> cut(png.begin(), png.begin() + png.size() / 2);
    std::string note;
    EXPECT_FALSE(PromoPictures::prepare(cut, 2048, 1024, out, note));
    EXPECT_TRUE(PromoPictures::prepare(png, 2048, 1024, out, note));
    // A whole picture within these limits comes back unchanged.
    EXPECT_EQ(out, png);
}

// The client is given the self-signed certificate as its CA file, so verification can succeed
// without being switched off. Server, certificate and host are all in place before the banner is
// added, because its request goes out to whatever is set then.
TEST_F(BannerTest, WorksOverHttpsWithATrustedCertificate) {
    const std::string cert = dataDir + "cert.pem", key = dataDir + "key.pem";
    ASSERT_TRUE(tuppo::test::LoopbackHttpServer::writeSelfSignedCertificate(cert, key));
    tuppo::test::LoopbackHttpServer tls;
    const std::string picture = eng::Base64::encode(StandinServer::bannerPicture("android1"));
    // The picture travels inside imageByte, while url supplies the file name, which is why the
    // stored path below ends in tls.png.
    tls.reply("POST", "/advertise/fetchAdvertise", 200,
              "{\"code\":\"0\",\"obj\":{\"description\":\"tls\",\"hrefUrl\":\"https://127.0.0.1/tls\","
              "\"url\":\"https://127.0.0.1/p/tls.png\",\"imageByte\":\"" +
                  picture + "\"}}",
              "application/json");
    ASSERT_TRUE(tls.startTls(cert, key));
    eng::HttpClient::getInstance()->setCaFile(cert);
    pointAt(tls.url(""));
    EXPECT_EQ(PromoServers::adsEndpoint(), tls.url("/advertise/fetchAdvertise"));

    BannerADS* banner = addBanner("android1");
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_TRUE(banner->getIsShow());
    EXPECT_EQ(banner->getHrefUrl(), "https://127.0.0.1/tls");
    EXPECT_EQ(driver.settingString("android1_path"), dataDir + "tls.png");
    tls.stop();
}

TEST(PromoServerHosts, OutsideValuesBecomeUsableHostsOrNothing) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {{"http://127.0.0.1:18080", "http://127.0.0.1:18080"},
                          {" https://ads.example/ ", "https://ads.example"},
                          {"HTTPS://ads.example", "https://ads.example"},
                          {"127.0.0.1:9000", "http://127.0.0.1:9000"},
                          {"localhost:9000", "http://localhost:9000"},
                          {"ads.example", "https://ads.example"},
                          // Plain http reaches this machine only.
                          {"http://ads.example", ""},
                          {"http://127.0.0.1.ads.example", ""},
                          {"http://127.0.0.1@ads.example", ""},
                          {"http://[::1]:8080", "http://[::1]:8080"},
                          {"ftp://ads.example", ""},
                          {"http://", ""},
                          {"http://a b", ""},
                          {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(PromoServers::normaliseHost(c.in), c.out) << c.in;
}

}  // namespace
