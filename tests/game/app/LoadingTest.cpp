#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/base/Plist.h"
#include "engine/base/Value.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/render/ProgressTimer.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "game/GameTestEnv.h"
#include "game/app/GameApp.h"
#include "game/app/HomeLayer.h"
#include "game/app/Loading.h"
#include "game/platform/NativeCallIns.h"

namespace {

namespace fs = std::filesystem;

// Frame that each fixture sheet holds: "<stem>_f.png" ("home_title.png" for the home sheet).
std::string frameOf(const std::string& plist) {
    if (plist == "home/home.plist") return "home_title.png";
    std::string stem = fs::path(plist).stem().string();
    return stem + "_f.png";
}

// A small asset folder with everything the loading scene names: 8 x 8 pictures
// and one-frame sheets, so that the test shows the scene's own behaviour.
class LoadingTest : public gametest::GameTestEnv {
protected:
    void SetUp() override {
        GameTestEnv::SetUp();
        assets = dataDir + "assets/";
        std::set<std::string> pictures;
        std::set<std::string> sheets;
        for (LoadingTarget tag :
             {LoadingTarget::HomeWithPreload, LoadingTarget::Puzzle, LoadingTarget::PuzzleAlbum})
            for (int level = 0; level < 5; ++level) {
                for (const std::string& picture : Loading::picturesOf(tag, level)) pictures.insert(picture);
                for (const std::string& sheet : Loading::sheetsOf(tag, level)) sheets.insert(sheet);
            }
        for (int i = 1; i <= 8; ++i) pictures.insert("loading/image/L_loading" + std::to_string(i) + ".png");
        for (const char* p :
             {"loading/image/L_progress.png", "loading/image/L_progress_bg.png",
              "loading/image/logo_left.png", "loading/image/logo_right.png", "home/home_shizi.png"})
            pictures.insert(p);
        for (const std::string& picture : pictures) writePicture(picture);

        sheets.insert("home/home_shizi.plist");
        for (const std::string& sheet : sheets) writeSheet(sheet);

        fs::create_directories(assets + "fonts");
        std::string font = std::string(TUPPO_ASSETS_DIR) + "/fonts/fangzhengchuyuan.ttf";
        if (!fs::exists(font)) font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        fs::create_symlink(font, assets + "fonts/fangzhengchuyuan.ttf");

        eng::FileUtils::getInstance()->setSearchPaths({assets});
    }

    void writePicture(const std::string& path) {
        fs::create_directories(fs::path(assets + path).parent_path());
        std::vector<uint8_t> rgba(8 * 8 * 4, 200);
        eng::Image* image = new eng::Image();
        ASSERT_TRUE(image->initWithRawData(rgba.data(), 8, 8));
        ASSERT_TRUE(
            image->saveToFile(assets + path, path.size() > 4 && path.substr(path.size() - 4) == ".jpg"));
        image->release();
    }

    void writeSheet(const std::string& plist) {
        eng::ValueMap frame;
        frame["frame"] = eng::Value("{{0,0},{8,8}}");
        frame["offset"] = eng::Value("{0,0}");
        frame["rotated"] = eng::Value(false);
        frame["sourceSize"] = eng::Value("{8,8}");
        eng::ValueMap frames;
        frames[frameOf(plist)] = eng::Value(frame);
        eng::ValueMap metadata;
        metadata["format"] = eng::Value(2);
        metadata["textureFileName"] = eng::Value(fs::path(plist).stem().string() + ".png");
        metadata["size"] = eng::Value("{8,8}");
        eng::ValueMap root;
        root["frames"] = eng::Value(frames);
        root["metadata"] = eng::Value(metadata);
        // Plain writes: the atomic, fsynced ones would make this fixture slow for nothing.
        ASSERT_TRUE(
            eng::FileUtils::getInstance()->writeStringToFile(eng::Plist::serialize(root), assets + plist));
    }

    static Loading* loadingLayerOf(eng::Scene* scene) {
        if (!scene) return nullptr;
        for (eng::Node* child : scene->getChildren())
            if (auto* layer = dynamic_cast<Loading*>(child)) return layer;
        return nullptr;
    }

    static bool hasFrame(const std::string& name) {
        return eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(name) != nullptr;
    }

    static int registeredSheets(LoadingTarget tag) {
        int count = 0;
        for (const std::string& sheet : Loading::sheetsOf(tag))
            if (eng::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded(sheet)) ++count;
        return count;
    }

    std::string assets;
};

// The launch on the generated assets (the home screen builds from them), seen
// through a tree of links so that a test can take a picture away.
class LoadingLaunchTest : public gametest::GameTestEnv {
protected:
    void SetUp() override {
        GameTestEnv::SetUp();
        const fs::path real = TUPPO_ASSETS_DIR;
        if (!fs::exists(real / "home/home.plist"))
            GTEST_SKIP() << "the generated assets are missing: " << real;
        assets = dataDir + "assets/";
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(real)) {
            if (!entry.is_regular_file()) continue;
            fs::path link = fs::path(assets) / fs::relative(entry.path(), real);
            fs::create_directories(link.parent_path());
            fs::create_symlink(entry.path(), link);
        }
        eng::FileUtils::getInstance()->setSearchPaths({assets});
    }

    static int registeredSheets(LoadingTarget tag) {
        int count = 0;
        for (const std::string& sheet : Loading::sheetsOf(tag))
            if (eng::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded(sheet)) ++count;
        return count;
    }

    static Loading* loadingLayerOf(eng::Scene* scene) {
        if (!scene) return nullptr;
        for (eng::Node* child : scene->getChildren())
            if (auto* layer = dynamic_cast<Loading*>(child)) return layer;
        return nullptr;
    }

    // Launches, lets the host end the movie at once and steps until the loading
    // scene has been replaced. Checks every frame that no sheet registers early.
    void launchThroughLoading() {
        host.onCall = [](const RecordingHost::Call& call) {
            if (call.name == "sendMSG_PlayVedio") NativeCallIns::playMovieEnd();
        };
        ASSERT_TRUE(driver.launch(app));
        driver.step();
        loadingScene = driver.runningScene();
        Loading* layer = loadingLayerOf(loadingScene);
        ASSERT_NE(layer, nullptr);
        loadingScene->retain();
        bool early = false;
        bool moved = driver.stepUntilWithin(
            [&] {
                if (driver.runningScene() != loadingScene) return true;
                arrivedAtLastLoadingFrame = layer->loadedCount;
                imageCountAtEnd = layer->imageCount;
                labelAtEnd = static_cast<eng::Label*>(layer->getChildByTag(5))->getString();
                if (layer->loadedCount < layer->imageCount &&
                    registeredSheets(LoadingTarget::HomeWithPreload) > 0)
                    early = true;
                if (!layer->nextScene) sheetsWhenHomeBuilt = registeredSheets(LoadingTarget::HomeWithPreload);
                return false;
            },
            // Decoding runs on real threads: allow a loaded machine its time.
            60.0);
        ASSERT_TRUE(moved) << "the loading scene never moved on";
        EXPECT_FALSE(early) << "sheets were registered before all pictures arrived";
        loadingScene->release();
    }

    std::string assets;
    GameApp app;
    eng::Scene* loadingScene = nullptr;
    int arrivedAtLastLoadingFrame = 0;
    int imageCountAtEnd = 0;
    std::string labelAtEnd;
    // Sheets registered on the last frame before the next scene was built.
    int sheetsWhenHomeBuilt = -1;
};

TEST_F(LoadingTest, TargetListsMatchTheirCounts) {
    struct Case {
        LoadingTarget tag;
        std::size_t pictures, sheets;
    };
    // Launch: what the home screen shows; puzzle: one set (level 2 here) and its background;
    // album: its five sheets and five backgrounds.
    for (const Case& c : {Case{LoadingTarget::HomeWithPreload, 7, 2}, Case{LoadingTarget::Home, 0, 0},
                          Case{LoadingTarget::Puzzle, 3, 2}, Case{LoadingTarget::PuzzleAlbum, 10, 5}}) {
        std::vector<std::string> pictures = Loading::picturesOf(c.tag, 2);
        std::vector<std::string> sheets = Loading::sheetsOf(c.tag, 2);
        EXPECT_EQ(pictures.size(), c.pictures) << static_cast<int>(c.tag);
        EXPECT_EQ(sheets.size(), c.sheets) << static_cast<int>(c.tag);
        EXPECT_EQ(std::set<std::string>(pictures.begin(), pictures.end()).size(), pictures.size())
            << static_cast<int>(c.tag);
        // Every sheet is registered against a picture of the same stem that the target loads.
        for (const std::string& sheet : sheets) {
            std::string picture = sheet.substr(0, sheet.size() - 6) + ".png";
            EXPECT_NE(std::find(pictures.begin(), pictures.end(), picture), pictures.end()) << sheet;
        }
    }
    std::vector<std::string> home = Loading::picturesOf(LoadingTarget::HomeWithPreload);
    EXPECT_EQ(home.front(), "home/home.png");
    EXPECT_EQ(home[1], "toastlayer/image/toast.png");
    EXPECT_EQ(Loading::picturesOf(LoadingTarget::Puzzle, 2).front(), "public/pic/p_s3_0001.png");
    EXPECT_EQ(Loading::sheetsOf(LoadingTarget::Puzzle, 4).back(), "memorycard/image/c_s5_01.plist");
    // A set out of range falls back to the first.
    EXPECT_EQ(Loading::picturesOf(LoadingTarget::Puzzle, 9).front(), "public/pic/p_s1_0001.png");
}

TEST_F(LoadingTest, LayerBuildsTheAnimationAndHiddenProgress) {
    eng::Scene* scene = Loading::createScene(-1, 0, 0);
    Loading* layer = loadingLayerOf(scene);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->imageCount, 0);
    EXPECT_TRUE(hasFrame("home_shizi_f.png"));  // registered before the children

    auto* background = dynamic_cast<eng::LayerColor*>(layer->getChildren().front());
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->getColor(), eng::Color3B(201, 223, 180));
    EXPECT_EQ(background->getOpacity(), 255);
    auto* ring = dynamic_cast<eng::ProgressTimer*>(layer->getChildByTag(4));
    auto* label = dynamic_cast<eng::Label*>(layer->getChildByTag(5));
    ASSERT_NE(ring, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(ring->getType(), eng::ProgressTimer::Type::RADIAL);
    EXPECT_FALSE(ring->isVisible());
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(label->getString(), "0%");
    EXPECT_EQ(ring->getPosition(), eng::Vec2(960, 200));
    EXPECT_FLOAT_EQ(ring->getScale(), 1.2f);
    // The animation sprite sits at the centre and animates for ever.
    bool animated = false;
    for (eng::Node* child : layer->getChildren())
        if (child->getPosition() == eng::Vec2(960, 540) && child->getNumberOfRunningActions() == 1)
            animated = true;
    EXPECT_TRUE(animated);
}

TEST_F(LoadingLaunchTest, LaunchPreloadsAllPicturesAndSheetsBeforeHome) {
    launchThroughLoading();
    EXPECT_EQ(arrivedAtLastLoadingFrame, 7);
    EXPECT_EQ(imageCountAtEnd, 7);
    EXPECT_EQ(labelAtEnd, "66%");
    // Both sheets were registered by the loading scene before the home scene was built.
    EXPECT_EQ(sheetsWhenHomeBuilt, 2);
    EXPECT_EQ(registeredSheets(LoadingTarget::HomeWithPreload), 2);
    for (const std::string& picture : Loading::picturesOf(LoadingTarget::HomeWithPreload))
        EXPECT_NE(eng::TextureCache::getInstance()->getTextureForKey(picture), nullptr) << picture;
    ASSERT_NE(driver.runningScene(), nullptr);
    EXPECT_EQ(loadingLayerOf(driver.runningScene()), nullptr);
    EXPECT_FALSE(driver.runningScene()->getChildren().empty()) << "the home screen did not build";
}

TEST_F(LoadingLaunchTest, MissingPictureStillCountsAndItsSheetIsSkipped) {
    fs::remove(assets + "toastlayer/image/toast.png");
    launchThroughLoading();
    EXPECT_EQ(arrivedAtLastLoadingFrame, 7);
    EXPECT_EQ(sheetsWhenHomeBuilt, 1);
    EXPECT_FALSE(
        eng::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded("toastlayer/image/toast.plist"));
    EXPECT_TRUE(eng::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded("home/home.plist"));
}

TEST_F(LoadingLaunchTest, TargetZeroGoesHomeAtOnceWithNothingPreloaded) {
    eng::Scene* loading = Loading::createScene(0, 0, 0);
    driver.director()->runWithScene(loading);
    int frames = 0;
    while (driver.runningScene() == loading || driver.runningScene() == nullptr) {
        driver.step();
        ASSERT_LT(++frames, 10) << "target 0 did not move on";
    }
    // Entered on the first step, replace after 0.01 s on the next, applied on the one after.
    EXPECT_LE(frames, 3);
    // Nothing of the preloading list was asked for (the home screen loads its own sheets).
    EXPECT_EQ(eng::TextureCache::getInstance()->getPendingAsyncCount(), 0u);
    for (const char* picture : {"memorycard/image/c_bg.jpg", "forparents/image/t_words.png",
                                "memorycardachieve/image/c_bg_01.png", "public/pic/p_s3_0003.png"})
        EXPECT_EQ(eng::TextureCache::getInstance()->getTextureForKey(picture), nullptr) << picture;
    EXPECT_FALSE(
        eng::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded("memorycard/image/c_s1_01.plist"));
}

// A number that names no target: home with its pictures, and one line (it used to
// leave the child on a loading scene that waited for nothing).
TEST_F(LoadingLaunchTest, AnUnknownTargetNumberOpensHomeWithOneLine) {
    LoadingTarget target = LoadingTarget::Home;
    for (int tag : {-1, 0, 1, 2}) {
        ASSERT_TRUE(Loading::targetOf(tag, target)) << tag;
        EXPECT_EQ(static_cast<int>(target), tag);
    }
    for (int tag : {3, -2, 1000}) {
        EXPECT_FALSE(Loading::targetOf(tag, target)) << tag;
        driver.clearLog();
        eng::Scene* loading = Loading::createScene(tag, 0, 0);
        ASSERT_NE(loading, nullptr) << tag;
        EXPECT_EQ(Loading::_tag, LoadingTarget::HomeWithPreload) << tag;
        if (driver.runningScene())
            driver.director()->replaceScene(loading);
        else
            driver.director()->runWithScene(loading);
        auto onHome = [&] {
            eng::Scene* running = driver.runningScene();
            if (!running || running == loading) return false;
            for (eng::Node* child : running->getChildren())
                if (dynamic_cast<HomeLayer*>(child)) return true;
            return false;
        };
        // Decoding runs on real threads: allow a loaded machine its time.
        ASSERT_TRUE(driver.stepUntilWithin(onHome, 60.0)) << tag << " stayed on the loading scene";
        EXPECT_EQ(registeredSheets(LoadingTarget::HomeWithPreload), 2) << tag;
        std::size_t lines = 0;
        for (const std::string& line : driver.logLines())
            if (line.find("unknown target") != std::string::npos) ++lines;
        EXPECT_EQ(lines, 1u) << tag;
    }
}

TEST_F(LoadingTest, ProgressLabelShowsTheTruncatedShareOfArrivals) {
    eng::Scene* scene = Loading::createScene(-1, 0, 0);
    Loading* layer = loadingLayerOf(scene);
    ASSERT_NE(layer, nullptr);
    layer->imageCount = 30;
    auto* label = static_cast<eng::Label*>(layer->getChildByTag(5));
    const std::pair<int, const char*> expected[] = {{1, "2%"}, {15, "33%"}, {29, "64%"}, {30, "66%"}};
    int arrived = 0;
    for (const auto& [count, text] : expected) {
        while (arrived < count) {
            layer->startLoadingMainPlist(nullptr);
            ++arrived;
        }
        EXPECT_EQ(label->getString(), text) << count;
    }
    EXPECT_EQ(layer->loadedCount, 30);
}

TEST_F(LoadingTest, PuzzleTargetsWaitForAllTheirPictures) {
    for (auto [tag, needed] : {std::pair<int, int>{1, 3}, std::pair<int, int>{2, 10}}) {
        eng::Scene* scene = Loading::createScene(tag, 2, 3);
        EXPECT_EQ(Loading::_level, 2);
        EXPECT_EQ(Loading::_num, 3);
        Loading* layer = loadingLayerOf(scene);
        ASSERT_NE(layer, nullptr);
        eng::Scheduler* scheduler = driver.director()->getScheduler();
        for (int i = 1; i < needed; ++i) layer->startLoadingMainPlist(nullptr);
        EXPECT_FALSE(layer->loadThread.joinable()) << tag;
        layer->startLoadingMainPlist(nullptr);
        EXPECT_TRUE(layer->loadThread.joinable()) << tag;
        EXPECT_TRUE(scheduler->isUpdateScheduled(layer)) << tag;
        // The hidden label belongs to the home target only.
        EXPECT_EQ(static_cast<eng::Label*>(layer->getChildByTag(5))->getString(), "0%") << tag;
    }
}

// Every picture in before the sheets have been read: the registration waits for the
// reading instead of registering an empty list, then registers every sheet.
TEST_F(LoadingTest, PicturesInBeforeTheSheetsAreReadStillRegisterEverySheet) {
    for (const std::string& picture : Loading::picturesOf(LoadingTarget::PuzzleAlbum))
        ASSERT_NE(eng::TextureCache::getInstance()->addImage(picture), nullptr) << picture;
    eng::Scene* scene = Loading::createScene(2, 1, 1);
    Loading* layer = loadingLayerOf(scene);
    ASSERT_NE(layer, nullptr);
    scene->retain();  // kept off the stage across the steps below
    // A layer that never entered starts reading its sheets only now, after the last arrival.
    for (std::size_t i = 0; i < Loading::picturesOf(LoadingTarget::PuzzleAlbum).size(); ++i)
        layer->startLoadingMainPlist(nullptr);
    int sheetsBeforeFlag = -1;
    bool registered = driver.stepUntilWithin(
        [&] {
            layer->update(1.0f / 60);
            if (sheetsBeforeFlag < 0 && layer->getNumberOfRunningActions() > 0)
                sheetsBeforeFlag = registeredSheets(LoadingTarget::PuzzleAlbum);
            return registeredSheets(LoadingTarget::PuzzleAlbum) == 5;
        },
        10.0);
    EXPECT_TRUE(registered) << "the sheets were never registered";
    EXPECT_EQ(layer->loadedCount, 10);
    // The move to the next scene starts only with every sheet in place.
    EXPECT_EQ(sheetsBeforeFlag, 5);
    scene->release();
}

// A second loading scene made while the first one's sheets are being read (the
// puzzle album opened from a loading puzzle): the first reader keeps to its own
// target, whatever the class-wide target now says.
TEST_F(LoadingTest, ANewLoadingSceneDoesNotChangeWhatARunningReaderReads) {
    for (const std::string& picture : Loading::picturesOf(LoadingTarget::PuzzleAlbum))
        ASSERT_NE(eng::TextureCache::getInstance()->addImage(picture), nullptr) << picture;
    eng::Scene* first = Loading::createScene(2, 1, 1);
    Loading* layer = loadingLayerOf(first);
    ASSERT_NE(layer, nullptr);
    first->retain();
    for (std::size_t i = 0; i < Loading::picturesOf(LoadingTarget::PuzzleAlbum).size(); ++i)
        layer->startLoadingMainPlist(nullptr);  // the reader starts
    eng::Scene* second = Loading::createScene(1, 2, 2);
    ASSERT_NE(second, nullptr);
    second->retain();
    EXPECT_EQ(Loading::_tag, LoadingTarget::Puzzle);
    bool registered = driver.stepUntilWithin(
        [&] {
            layer->update(1.0f / 60);
            return registeredSheets(LoadingTarget::PuzzleAlbum) == 5;
        },
        10.0);
    EXPECT_TRUE(registered) << "the first scene's own sheets were never registered";
    second->release();
    first->release();
}

// Leaving the loading scene while its sheets are still being read: the reader's hand-over
// must find the layer gone and do nothing.
TEST_F(LoadingTest, LeavingWhileTheSheetsAreReadIsSafe) {
    eng::Scene* loading = Loading::createScene(-1, 0, 0);
    driver.director()->runWithScene(loading);
    eng::TextureCache* textures = eng::TextureCache::getInstance();
    ASSERT_TRUE(driver.stepUntil([&] { return textures->getPendingAsyncCount() > 0; }, 5));
    driver.director()->replaceScene(eng::Scene::create());
    ASSERT_TRUE(driver.stepUntilWithin(
        [&] {
            return textures->getPendingAsyncCount() == 0 &&
                   driver.director()->pendingMainThreadFunctions() == 0;
        },
        10.0));
    driver.step(3);
    EXPECT_FALSE(eng::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded("home/home.plist"));
}

}  // namespace
