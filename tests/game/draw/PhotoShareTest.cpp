// Photo mode: the host's call-ins, the photo, the lines, the screenshot and the share.

#include <turbojpeg.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "DrawFixture.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "game/DialogTaps.h"
#include "game/platform/NativeCallIns.h"
#include "game/platform/share/ShareSDK.h"
#include "game/platform/share/ShareSettings.h"

namespace drawtest {
namespace {

// Runs the photo page end to end with real image files, strokes and taps, then checks the node
// tree, the log and the files on disk. The tests write their pictures into dataDir, bring the page
// up with open(1) or a host call-in, and step the driver past the one-second delay before looking
// for the photo. The helpers look nodes up afresh through the inherited `page`, so that pointer
// must be set first. Sharing adds a fixed order: a stroke reveals the button, a tap raises the
// parents' gate, and the screenshot follows only after the gate is answered.
class PhotoShareTest : public DrawTest {
protected:
    eng::Sprite* photo() const { return dynamic_cast<eng::Sprite*>(page->getChildByTag(Draw::kPhotoTag)); }

    // Counts every child with the photo tag, where photo() returns just one, so a replaced photo
    // left on the page is noticed.
    int photoCount() const {
        int count = 0;
        for (eng::Node* child : page->getChildren())
            if (child->getTag() == Draw::kPhotoTag) ++count;
        return count;
    }

    // Gives an empty string when there is no photo or no texture, so a search for a file name in
    // it fails as a check instead of crashing.
    std::string photoFile() const {
        eng::Sprite* shown = photo();
        return shown && shown->getTexture() ? shown->getTexture()->getPath() : std::string();
    }

    // Both ends lie inside the shared frame (x 510 to 1410, y 240 to 1040), so the stroke lands on
    // the canvas.
    void drawLine() { driver.drag(eng::Vec2(700, 500), eng::Vec2(900, 600), 6); }

    // Binary mode keeps the bytes as stored, which the signature checks and the file comparison
    // need. A file that cannot be opened reads as an empty string.
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(PhotoShareTest, TheTakenPhotoOpensThePhotoPageAndAnEmptyPathChangesNothing) {
    show(ChooseDraw::createScene(false));
    const std::string file = writePhoto("camera.png", 64, 48, eng::Color3B(10, 200, 30));

    // The frame index 3 comes with an empty path, so it must be dropped together with the path:
    // both statics keep the values set in SetUp.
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
    // The call-in opened this page, not open(), so the fixture's pointer has to be set here before
    // photo() or item() is used.
    page = layerOf<Draw>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Draw::scene_type, DrawMode::Photo);
    EXPECT_EQ(photo(), nullptr) << "the photo comes 1 s after the page";
    driver.stepSeconds(1.0);
    ASSERT_NE(photo(), nullptr);
    EXPECT_EQ(photo()->getPosition(), eng::Vec2(960, 640));
    // The smaller ratio wins: 900 / 64 = 14.06 against 800 / 48 = 16.67, so the width fills the
    // frame and the height becomes 675.
    EXPECT_FLOAT_EQ(photo()->getScale(), 900.0f / 64) << "fitted to the page";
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
    // No frame runs between the two call-ins, so the second arrives while the first photo is still
    // waiting out its delay. One photo must remain, the later one.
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

// Without a share configuration the share could only fail: the button never
// comes up, and a tap where it would be starts nothing.
TEST_F(PhotoShareTest, TheShareButtonShowsOnlyWhenSharingIsOn) {
    // The off case below is made by unsetting the environment variable, which cannot turn off a
    // secret that is built in.
    if (!ShareSettings::builtInWeixinAppSecret().empty()) GTEST_SKIP() << "this build always shares";
    // The run's secret comes back whatever happens here.
    struct KeepSecret {
        // The pointer only tells later whether the variable was set at all. Its text is copied at
        // once, because setenv and unsetenv may invalidate what getenv returned.
        const char* saved = std::getenv("TUPPO_WEIXIN_SECRET");
        std::string secret = saved ? saved : "";
        // Runs on every way out of the test, including the early return of a failed ASSERT. A
        // variable that was unset before is unset again, not left as an empty value.
        ~KeepSecret() {
            if (saved)
                setenv("TUPPO_WEIXIN_SECRET", secret.c_str(), 1);
            else
                unsetenv("TUPPO_WEIXIN_SECRET");
        }
    } keep;
    struct Case {
        const char* name;
        bool on;
    } cases[] = {{"sharing off", false}, {"sharing on", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.on)
            setenv("TUPPO_WEIXIN_SECRET", "0123456789abcdef0123456789abcdef", 1);
        else
            unsetenv("TUPPO_WEIXIN_SECRET");
        // Makes sure the environment change took effect before the page is opened and judged by
        // it.
        ASSERT_EQ(ShareSettings::isWeixinOn(), c.on);
        ASSERT_NE(open(1), nullptr);
        // The log is shared by both cases, so it is emptied before the lines of this one are
        // looked for.
        driver.clearLog();
        drawLine();
        eng::MenuItem* share = item(Draw::kShareTag);
        ASSERT_NE(share, nullptr);
        EXPECT_EQ(share->isVisible(), c.on);
        EXPECT_EQ(share->isEnabled(), c.on);
        // The box is in the coordinates of the button's parent, so its centre is converted through
        // the parent. The place is worked out for a hidden button too, because the tap is made in
        // both cases.
        const eng::Rect box = share->getBoundingBox();
        const eng::Vec2 where =
            share->getParent()->convertToWorldSpace(eng::Vec2(box.getMidX(), box.getMidY()));
        EXPECT_GT(where.x, 1600);  // on the screen's right edge, clear of the canvas strokes
        driver.tap(where);
        driver.step();
        if (c.on) {
            // Sharing goes on only after the parents' gate is answered, so the success line cannot
            // be expected before this.
            ASSERT_TRUE(gametest::answerGate(driver, true));
            driver.step(3);
            EXPECT_TRUE(driver.logContains("#### HelloWorld 分享成功"));
        } else {
            EXPECT_EQ(ParentsGateLayer::current(), nullptr) << "nothing takes the tap";
            driver.step(3);
            EXPECT_FALSE(driver.logContains("#### HelloWorld"));
        }
        EXPECT_NE(layerOf<Draw>(), nullptr);
    }
}

TEST_F(PhotoShareTest, PhotosForNoPhotoPageAreIgnored) {
    const std::string file = writePhoto("stray.png", 16, 16, eng::Color3B(1, 2, 3));
    // Called before this test has opened a page, so the call-in has to cope with finding none.
    NativeCallIns::photoPicked(file);  // no page at all
    driver.step(2);
    ASSERT_NE(open(0), nullptr);
    NativeCallIns::photoPicked(file);  // a colouring page has no photo
    driver.stepSeconds(1.2);
    EXPECT_EQ(photo(), nullptr);
    // An unreadable file leaves the photo page without a photo.
    ASSERT_NE(open(1), nullptr);
    // Nothing was written under this name. The wait afterwards is longer than the photo's delay,
    // so a missing photo means it was refused and is not just late.
    page->takePhotoEnd(dataDir + "missing.png");
    driver.stepSeconds(1.2);
    EXPECT_EQ(photo(), nullptr);
}

// Any photo shows whole and as large as the shared picture's frame (900 x 800 on
// (960, 640)) holds it: a small one is not a dot, a camera shot not only its centre.
TEST_F(PhotoShareTest, EveryPhotoIsFittedToThePage) {
    // The sizes cover both limits and both directions: 64 x 48 is enlarged until its width is 900,
    // 120 x 900 shrinks to about 107 x 800 because its height decides, 4000 x 3000 shrinks to 900
    // x 675, and 900 x 800 fits exactly at scale 1.
    struct Case {
        int width, height;
    } cases[] = {{64, 48}, {120, 900}, {4000, 3000}, {1600, 1200}, {900, 800}};
    for (const Case& c : cases) {
        Draw::_path =
            writeJpeg("fit.jpg", c.width, c.height, [](int, int) { return eng::Color3B(90, 160, 40); });
        ASSERT_NE(open(1), nullptr);
        driver.stepSeconds(1.1);
        ASSERT_NE(photo(), nullptr) << c.width;
        const eng::Rect box = photo()->getBoundingBox();
        EXPECT_NEAR(box.getMidX(), 960, 0.5) << c.width;
        EXPECT_NEAR(box.getMidY(), 640, 0.5) << c.width;
        EXPECT_LE(box.size.width, 900.5f) << c.width;
        EXPECT_LE(box.size.height, 800.5f) << c.width;
        // One side must touch the frame. Together with the two upper limits above, this means the
        // photo is as large as it can be without being cut.
        EXPECT_TRUE(std::abs(box.size.width - 900) < 0.5f || std::abs(box.size.height - 800) < 0.5f)
            << c.width << " x " << c.height << " shown " << box.size.width << " x " << box.size.height;
    }
}

// A portrait taken with the phone upright is stored sideways with an EXIF
// orientation; a later shot saved at the same path (as the host does) is that
// shot, not the first; a 48-megapixel shot is shown, reduced.
TEST_F(PhotoShareTest, PhotosShowUprightNewAndLarge) {
    // Stored 300 x 200, turned right (orientation 6) it stands 200 x 300.
    Draw::_path = writeJpeg(
        "IMG.jpg", 300, 200, [](int, int) { return eng::Color3B(200, 30, 30); }, 6);
    ASSERT_NE(open(1), nullptr);
    driver.stepSeconds(1.1);
    ASSERT_NE(photo(), nullptr);
    // The content size is already the turned one, so the fit works on 200 x 300: the smaller of
    // 4.5 and 2.67 gives about 533 x 800.
    EXPECT_EQ(photo()->getContentSize(), eng::Size(200, 300));
    EXPECT_GT(photo()->getBoundingBox().size.height, photo()->getBoundingBox().size.width) << "a portrait";

    // The host writes the next shot over the same file.
    writeJpeg("IMG.jpg", 640, 480, [](int, int) { return eng::Color3B(30, 200, 30); });
    // The path is the same string as before, so a texture kept under its path would bring back the
    // old picture. The differing sizes, 200 x 300 and 640 x 480, tell the two apart.
    NativeCallIns::photoPicked(Draw::_path);
    driver.stepSeconds(1.1);
    ASSERT_NE(photo(), nullptr);
    EXPECT_EQ(photo()->getContentSize(), eng::Size(640, 480)) << "the first shot again";

    // 8000 x 6000 is over the decoder's limits at full size: decoded at a quarter.
    {
        // One grey byte per pixel takes 48 MB, where the RGBA buffer of writeJpeg would take 192
        // MB. The block frees it before the photo is loaded.
        std::vector<uint8_t> grey(std::size_t(8000) * 6000, 128);
        tjhandle tj = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        // With a null buffer and size 0 the library allocates the output itself, so it must be
        // released with tjFree. The pitch of 0 means rows without padding.
        ASSERT_EQ(tjCompress2(tj, grey.data(), 8000, 0, 6000, TJPF_GRAY, &jpeg, &size, TJSAMP_GRAY, 50, 0),
                  0);
        std::ofstream(dataDir + "IMG_48MP.jpg", std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg), long(size));
        tjFree(jpeg);
        tjDestroy(tj);
    }
    NativeCallIns::photoPicked(dataDir + "IMG_48MP.jpg");
    driver.stepSeconds(1.1);
    ASSERT_NE(photo(), nullptr) << "the big photo was refused";
    // A quarter of 8000 x 6000. The fit then scales this reduced size by 0.45, which gives the
    // width of 900 checked below.
    EXPECT_EQ(photo()->getContentSize(), eng::Size(2000, 1500));
    EXPECT_NEAR(photo()->getBoundingBox().size.width, 900, 0.5);
    EXPECT_EQ(page->getChildByTag(Draw::kPhotoExtraTag), nullptr);
}

// A photo that cannot be used is shown to the child as a picture: the camera,
// crossed out, with the error sound; the next good photo takes its place.
TEST_F(PhotoShareTest, APhotoThatCannotBeUsedIsShownAsACrossedCamera) {
    const std::string broken = dataDir + "broken.jpg";
    // The file starts with the JPEG signature but holds only text, so a look at the first bytes
    // accepts it and the failure comes when it is decoded.
    std::ofstream(broken, std::ios::binary) << "\xff\xd8\xff not really a picture";
    Draw::_path = broken;
    ASSERT_NE(open(1), nullptr);
    // Cleared after the page opens and before the delay has passed, so the count below covers just
    // what is played from here on.
    audio->clear();
    driver.stepSeconds(1.1);
    EXPECT_EQ(photo(), nullptr);
    auto* sign = dynamic_cast<eng::Sprite*>(page->getChildByTag(Draw::kPhotoExtraTag));
    ASSERT_NE(sign, nullptr) << "nothing tells the child";
    EXPECT_TRUE(sign->isVisible());
    EXPECT_NE(sign->getTexture()->getPath().find("d_Camera0001.png"), std::string::npos);
    const eng::Rect box = sign->getBoundingBox();
    // The lower-left and the upper-right corner are both on the screen, so the whole sign is.
    EXPECT_TRUE(eng::Rect(0, 0, 1920, 1080).containsPoint(box.origin));
    EXPECT_TRUE(
        eng::Rect(0, 0, 1920, 1080).containsPoint(box.origin + eng::Vec2(box.size.width, box.size.height)));
    EXPECT_GT(box.size.width, 200);
    EXPECT_GT(sign->getChildrenCount(), 0u) << "the cross";
    // At or above the level where the photo would lie, which is 499.
    EXPECT_FALSE(sign->getLocalZOrder() < 499);
    EXPECT_EQ(effects("flygame/audio/s_error.wav").size(), 1u);

    NativeCallIns::photoPicked(writePhoto("good.png", 64, 48, eng::Color3B(5, 6, 7)));
    driver.stepSeconds(1.1);
    EXPECT_NE(photo(), nullptr);
    // The sign has its own tag, so replacing the photo alone would not take it away.
    EXPECT_EQ(page->getChildByTag(Draw::kPhotoExtraTag), nullptr);
}

// Shared pictures do not pile up: the five newest stay, here and in the share folder.
TEST_F(PhotoShareTest, OnlyTheLastFewSharedPicturesAreKept) {
    const std::string shared = umeng::social::ShareSDK::sharedFolder();
    // The folder has to exist before the loop, since an ofstream creates files but no directories.
    std::filesystem::create_directories(shared);
    for (int i = 0; i < 7; ++i) {
        const std::string name = "rewardHeadDrawed" + std::to_string(1000 + i);
        std::ofstream(dataDir + name + ".png") << "old";
        std::ofstream(shared + name + ".png") << "old";
        std::ofstream(shared + name + ".txt") << "note";
    }
    // It has the prefix of a shared picture but no number after it, so the clean-up must look at
    // more than the prefix.
    std::ofstream(dataDir + "rewardHeadDrawedNotes.png") << "not one of ours";
    std::ofstream(dataDir + "other.png") << "keep";
    ASSERT_NE(open(1), nullptr);
    drawLine();
    driver.tap(item(Draw::kShareTag)->getPosition());
    ASSERT_TRUE(gametest::answerGate(driver, true));
    driver.step(2);
    ASSERT_TRUE(driver.logContains("#### HelloWorld 分享成功"));
    // Collects names that start with the prefix and a 1. That takes in the old files 1000 to 1006
    // and leaves out the Notes file.
    auto shots = [](const std::string& folder, const char* extension) {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("rewardHeadDrawed1", 0) == 0 && entry.path().extension() == extension)
                names.insert(name);
        }
        return names;
    };
    for (const std::string& folder : {dataDir, shared}) {
        const std::set<std::string> left = shots(folder, ".png");
        // Seven old pictures and the new one make eight, of which five stay: the new one and 1003
        // to 1006. The two checks below mark this edge: 1006 is kept, 1002 is gone.
        EXPECT_EQ(left.size(), 5u) << folder;
        EXPECT_EQ(left.count("rewardHeadDrawed1006.png"), 1u) << folder;
        EXPECT_EQ(left.count("rewardHeadDrawed1002.png"), 0u) << folder;
    }
    EXPECT_EQ(shots(shared, ".txt").size(), 5u) << "the notes go with their pictures";
    EXPECT_TRUE(std::filesystem::exists(dataDir + "other.png"));
    EXPECT_TRUE(std::filesystem::exists(dataDir + "rewardHeadDrawedNotes.png"));
}

TEST_F(PhotoShareTest, ScreenshotsArePngOrJpegAndCallBackOnTheNextFrame) {
    ASSERT_NE(open(1), nullptr);
    // The first two cases have an extension that is not supported and none at all. Both must end
    // without a file and without a call-back.
    struct Case {
        const char* name;
        const char* magic;  // empty: nothing saved, no call-back
    } cases[] = {{"shot.bmp", ""}, {"shot", ""}, {"shot.jpg", "\xFF\xD8\xFF"}, {"shot.png", "\x89PNG"}};
    for (const Case& c : cases) {
        std::string reported;
        int calls = 0;
        // The call-back writes to locals of this loop pass, so the frames that run it have to be
        // stepped before the pass ends.
        page->saveScreenshot(c.name, [&](const std::string& path) {
            reported = path;
            ++calls;
        });
        EXPECT_EQ(calls, 0) << c.name << ": not before the next frame";
        // More frames than the call-back needs, so a second call would show up in the count.
        driver.step(3);
        const std::string full = dataDir + c.name;
        if (*c.magic == '\0') {
            EXPECT_EQ(calls, 0) << c.name;
            EXPECT_FALSE(std::filesystem::exists(full)) << c.name;
            continue;
        }
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_EQ(reported, full);
        // Checks the leading bytes, so the extension must decide the real format and not only the
        // name.
        EXPECT_EQ(readFile(full).rfind(c.magic, 0), 0u) << c.name;
        eng::Image image;
        ASSERT_TRUE(image.initWithImageFile(full)) << c.name;
        EXPECT_EQ(image.getWidth(), 900);
        EXPECT_EQ(image.getHeight(), 800);
    }
}

TEST_F(PhotoShareTest, ShareCopiesTheScreenshotIntoTheSharedFolder) {
    const std::string sharedAsFile = "a file where the folder should be";
    // A plain file under the shared folder's name keeps the folder from being created, which makes
    // the copy fail while the screenshot itself still succeeds.
    struct Case {
        bool blockFolder;
        const char* outcome;
    } cases[] = {{false, "#### HelloWorld 分享成功"}, {true, "#### HelloWorld 分享出错"}};
    for (const Case& c : cases) {
        std::error_code ignored;
        // Removes what an earlier pass left behind. The error code version does not throw.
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
        // The name of the shot is not known in advance, so it is found by its prefix. The removal
        // at the end of each pass leaves one match at most.
        for (const auto& entry : std::filesystem::directory_iterator(dataDir))
            if (entry.path().filename().string().rfind("rewardHeadDrawed", 0) == 0)
                shot = entry.path().filename();
        ASSERT_FALSE(shot.empty());
        EXPECT_EQ(shot.substr(shot.size() - 4), ".png");
        const std::string copy = umeng::social::ShareSDK::sharedFolder() + shot;
        if (c.blockFolder) {
            EXPECT_FALSE(std::filesystem::exists(copy));
            // Takes the blocking file away again, so the folder can be created afterwards.
            std::filesystem::remove(dataDir + "Shared");
        } else {
            EXPECT_EQ(readFile(copy), readFile(dataDir + shot));
            // The note has the picture's name with .txt in place of the four characters of .png.
            const std::string note = readFile(copy.substr(0, copy.size() - 4) + ".txt");
            EXPECT_NE(note.find(ShareSettings::targetUrl()), std::string::npos);
            EXPECT_NE(ShareSettings::targetUrl().find("/android/index.html"), std::string::npos);
        }
        std::filesystem::remove(dataDir + shot);
        // The whole log of the pass is searched, for the failed share as well: neither outcome may
        // write the credentials out.
        for (const std::string& line : driver.logLines()) {
            EXPECT_EQ(line.find(ShareSettings::weixinAppSecret()), std::string::npos) << line;
            EXPECT_EQ(line.find(ShareSettings::weixinAppId()), std::string::npos) << line;
            EXPECT_EQ(line.find(ShareSettings::appKey()), std::string::npos) << line;
        }
    }
}

TEST_F(PhotoShareTest, TheShareSdkRefusesPlatformsItWasNotGiven) {
    // Static because the call-back below captures nothing and can reach it only this way. It
    // outlives a run of the test, so it is cleared first.
    static std::vector<int> statuses;
    statuses.clear();
    umeng::social::ShareSDK* sdk = umeng::social::ShareSDK::create(ShareSettings::appKey());
    sdk->setWeiXinAppInfo(ShareSettings::weixinAppId(), ShareSettings::weixinAppSecret());
    // Only WEIXIN is allowed, while the share below asks for WEIXIN_CIRCLE. The list must
    // therefore be set before directShare is called.
    sdk->setPlatforms({umeng::social::WEIXIN});
    sdk->directShare(umeng::social::WEIXIN_CIRCLE, "text", dataDir + "none.png",
                     [](int, int status, std::string&) { statuses.push_back(status); });
    driver.step();
    // Comparing the whole vector checks two things: the status is the rejection, and it was
    // reported exactly once.
    EXPECT_EQ(statuses, std::vector<int>{umeng::social::kShareRejected});
}

}  // namespace
}  // namespace drawtest
