// Photo mode: the host's call-ins, the photo, the lines, the screenshot and the share.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "DrawFixture.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "game/DialogTaps.h"
#include "game/platform/NativeCallIns.h"
#include "game/platform/share/ShareSDK.h"
#include "game/platform/share/ShareSettings.h"

namespace drawtest {
namespace {

class PhotoShareTest : public DrawTest {
protected:
    eng::Sprite* photo() const { return dynamic_cast<eng::Sprite*>(page->getChildByTag(Draw::kPhotoTag)); }

    int photoCount() const {
        int count = 0;
        for (eng::Node* child : page->getChildren())
            if (child->getTag() == Draw::kPhotoTag) ++count;
        return count;
    }

    std::string photoFile() const {
        eng::Sprite* shown = photo();
        return shown && shown->getTexture() ? shown->getTexture()->getPath() : std::string();
    }

    void drawLine() { driver.drag(eng::Vec2(700, 500), eng::Vec2(900, 600), 6); }

    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(PhotoShareTest, TheTakenPhotoOpensThePhotoPageAndAnEmptyPathChangesNothing) {
    show(ChooseDraw::createScene(false));
    const std::string file = writePhoto("camera.png", 64, 48, eng::Color3B(10, 200, 30));

    NativeCallIns::takePhotoEnd("", 3);
    driver.step(2);
    EXPECT_NE(layerOf<ChooseDraw>(), nullptr);
    EXPECT_TRUE(Draw::_path.empty());
    EXPECT_EQ(Draw::_frame_index, 0);

    NativeCallIns::takePhotoEnd(file, 7);
    driver.step(2);
    EXPECT_EQ(Draw::_path, file);
    EXPECT_EQ(Draw::_frame_index, 7);
    EXPECT_TRUE(driver.logContains(file + "=========================="));
    page = layerOf<Draw>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Draw::scene_type, 1);
    EXPECT_EQ(photo(), nullptr) << "the photo comes 1 s after the page";
    driver.stepSeconds(1.0);
    ASSERT_NE(photo(), nullptr);
    EXPECT_EQ(photo()->getPosition(), eng::Vec2(960, 640));
    EXPECT_FLOAT_EQ(photo()->getScale(), 1.3f);
    EXPECT_EQ(photo()->getLocalZOrder(), 499);
    EXPECT_FALSE(item(Draw::kColourWordTag)->isVisible());
}

TEST_F(PhotoShareTest, TwoPickedPhotosLeaveTheLastOneAndNoLines) {
    Draw::_path = writePhoto("first.png", 32, 32, eng::Color3B(200, 0, 0));
    ASSERT_NE(open(1), nullptr);
    driver.stepSeconds(1.1);
    ASSERT_NE(photo(), nullptr);
    EXPECT_FALSE(item(Draw::kShareTag)->isVisible()) << "no share before the first stroke";
    drawLine();
    EXPECT_GT(page->photoInk->getVertexCount(), 0u);
    EXPECT_TRUE(item(Draw::kShareTag)->isVisible());
    EXPECT_TRUE(item(Draw::kShareTag)->isEnabled());

    const std::string second = writePhoto("second.png", 32, 32, eng::Color3B(0, 200, 0));
    const std::string third = writePhoto("third.png", 32, 32, eng::Color3B(0, 0, 200));
    NativeCallIns::photoPicked(second);
    NativeCallIns::photoPicked(third);
    driver.stepSeconds(1.1);
    EXPECT_NE(photoFile().find("third.png"), std::string::npos) << photoFile();
    EXPECT_EQ(photoCount(), 1);
    EXPECT_EQ(page->photoInk->getVertexCount(), 0u);
    EXPECT_TRUE(item(Draw::kShareTag)->isVisible()) << "sharing stays available";

    // Replay clears the lines only.
    drawLine();
    page->replay(nullptr);
    EXPECT_EQ(page->photoInk->getVertexCount(), 0u);
    EXPECT_NE(photoFile().find("third.png"), std::string::npos);
}

TEST_F(PhotoShareTest, PhotosForNoPhotoPageAreIgnored) {
    const std::string file = writePhoto("stray.png", 16, 16, eng::Color3B(1, 2, 3));
    NativeCallIns::photoPicked(file);  // no page at all
    driver.step(2);
    ASSERT_NE(open(0), nullptr);
    NativeCallIns::photoPicked(file);  // a colouring page has no photo
    driver.stepSeconds(1.2);
    EXPECT_EQ(photo(), nullptr);
    // An unreadable file leaves the photo page without a photo.
    ASSERT_NE(open(1), nullptr);
    page->takePhotoEnd(dataDir + "missing.png");
    driver.stepSeconds(1.2);
    EXPECT_EQ(photo(), nullptr);
}

TEST_F(PhotoShareTest, ScreenshotsArePngOrJpegAndCallBackOnTheNextFrame) {
    ASSERT_NE(open(1), nullptr);
    struct Case {
        const char* name;
        const char* magic;  // empty: nothing saved, no call-back
    } cases[] = {{"shot.bmp", ""}, {"shot", ""}, {"shot.jpg", "\xFF\xD8\xFF"}, {"shot.png", "\x89PNG"}};
    for (const Case& c : cases) {
        std::string reported;
        int calls = 0;
        page->saveScreenshot(c.name, [&](const std::string& path) {
            reported = path;
            ++calls;
        });
        EXPECT_EQ(calls, 0) << c.name << ": not before the next frame";
        driver.step(3);
        const std::string full = dataDir + c.name;
        if (*c.magic == '\0') {
            EXPECT_EQ(calls, 0) << c.name;
            EXPECT_FALSE(std::filesystem::exists(full)) << c.name;
            continue;
        }
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_EQ(reported, full);
        EXPECT_EQ(readFile(full).rfind(c.magic, 0), 0u) << c.name;
        eng::Image image;
        ASSERT_TRUE(image.initWithImageFile(full)) << c.name;
        EXPECT_EQ(image.getWidth(), 900);
        EXPECT_EQ(image.getHeight(), 800);
    }
}

TEST_F(PhotoShareTest, ShareCopiesTheScreenshotIntoTheSharedFolder) {
    const std::string sharedAsFile = "a file where the folder should be";
    struct Case {
        bool blockFolder;
        const char* outcome;
    } cases[] = {{false, "#### HelloWorld 分享成功"}, {true, "#### HelloWorld 分享出错"}};
    for (const Case& c : cases) {
        std::error_code ignored;
        std::filesystem::remove_all(umeng::social::ShareSDK::sharedFolder(), ignored);
        if (c.blockFolder) std::ofstream(dataDir + "Shared") << sharedAsFile;
        ASSERT_NE(open(1), nullptr);
        driver.clearLog();
        drawLine();
        eng::MenuItem* share = item(Draw::kShareTag);
        ASSERT_TRUE(share->isVisible());
        driver.tap(share->getPosition());
        EXPECT_FALSE(driver.logContains("#### HelloWorld 开始分享")) << "not before the parents' gate";
        ASSERT_TRUE(gametest::answerGate(driver, true));
        driver.step();  // the gate goes, then the shot is taken
        EXPECT_TRUE(driver.logContains("#### HelloWorld 开始分享")) << c.outcome;
        driver.step(2);
        EXPECT_TRUE(driver.logContains(c.outcome)) << c.outcome;
        EXPECT_NE(layerOf<Draw>(), nullptr) << "the page does not change";

        std::string shot;
        for (const auto& entry : std::filesystem::directory_iterator(dataDir))
            if (entry.path().filename().string().rfind("rewardHeadDrawed", 0) == 0)
                shot = entry.path().filename();
        ASSERT_FALSE(shot.empty());
        EXPECT_EQ(shot.substr(shot.size() - 4), ".png");
        const std::string copy = umeng::social::ShareSDK::sharedFolder() + shot;
        if (c.blockFolder) {
            EXPECT_FALSE(std::filesystem::exists(copy));
            std::filesystem::remove(dataDir + "Shared");
        } else {
            EXPECT_EQ(readFile(copy), readFile(dataDir + shot));
            const std::string note = readFile(copy.substr(0, copy.size() - 4) + ".txt");
            EXPECT_NE(note.find(ShareSettings::targetUrl()), std::string::npos);
            EXPECT_NE(ShareSettings::targetUrl().find("/android/index.html"), std::string::npos);
        }
        std::filesystem::remove(dataDir + shot);
        for (const std::string& line : driver.logLines()) {
            EXPECT_EQ(line.find(ShareSettings::weixinAppSecret()), std::string::npos) << line;
            EXPECT_EQ(line.find(ShareSettings::weixinAppId()), std::string::npos) << line;
            EXPECT_EQ(line.find(ShareSettings::appKey()), std::string::npos) << line;
        }
    }
}

TEST_F(PhotoShareTest, TheShareSdkRefusesPlatformsItWasNotGiven) {
    static std::vector<int> statuses;
    statuses.clear();
    umeng::social::ShareSDK* sdk = umeng::social::ShareSDK::create(ShareSettings::appKey());
    sdk->setWeiXinAppInfo(ShareSettings::weixinAppId(), ShareSettings::weixinAppSecret());
    sdk->setPlatforms({umeng::social::WEIXIN});
    sdk->directShare(umeng::social::WEIXIN_CIRCLE, "text", dataDir + "none.png",
                     [](int, int status, std::string&) { statuses.push_back(status); });
    driver.step();
    EXPECT_EQ(statuses, std::vector<int>{umeng::social::kShareRejected});
}

}  // namespace
}  // namespace drawtest
