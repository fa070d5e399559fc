/*
 * Runs the game's application object against the recording host, analytics sink and audio backend,
 * and checks what it reads, saves, reports and shows. Tests that depend on the launch sequence
 * call launch() first; the others set fields on the app directly and call its methods. Launching
 * leaves the Director without a scene, so the tests that change pages run one themselves before
 * they navigate. Results are read from the recorders, often cleared first so that earlier entries
 * do not count, or from a reopened store, which knows only what reached the file.
 */
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/core/Scene.h"
#include "engine/render/Image.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "game/GameTestEnv.h"
#include "game/app/GameApp.h"
#include "game/app/ScoringSystem.h"
#include "game/platform/umeng/MobClickCpp.h"

namespace {

using ::testing::ElementsAre;

class GameAppTest : public gametest::GameTestEnv {
protected:
    // Runs the launch sequence; the host plays no movie, so no scene runs.
    void launch() { ASSERT_TRUE(driver.launch(app)); }

    // Built before SetUp sets the store path, so stored values can reach it only later, through
    // launch() or a method call. It outlives TearDown, which takes the engine down while this
    // object still exists.
    GameApp app;
};

// SetUp points the store at a file in a new, empty directory, so every number here is a default
// and not something a previous test saved.
TEST_F(GameAppTest, FreshInstallLaunchesWithTheDefaultsAndEnglish) {
    launch();
    EXPECT_EQ(GameApp::getInstance(), &app);
    EXPECT_EQ(app.totalScore, 100);
    EXPECT_EQ(app.totalBullet, 200);
    EXPECT_EQ(app.totalGuidedBullet, 10);
    EXPECT_EQ(app.buttleType, 1);
    EXPECT_EQ(app.language, Language::English);
    EXPECT_EQ(app.userLevel, 1);
    EXPECT_FALSE(app.musicOption);
    EXPECT_FALSE(app.inputLocked);
    EXPECT_EQ(app.currentLevel, 0);

    eng::Director* director = driver.director();
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60.0);
    eng::GLView* view = director->getOpenGLView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getDesignResolutionSize().width, 1920);
    EXPECT_EQ(view->getDesignResolutionSize().height, 1080);
    EXPECT_EQ(view->getResolutionPolicy(), eng::ResolutionPolicy::EXACT_FIT);

    // The intro movie is asked for; until it ends no scene runs.
    ASSERT_EQ(host.countOf("sendMSG_PlayVedio"), 1u);
    EXPECT_EQ(host.callsOf("sendMSG_PlayVedio")[0].signature, "()V");
    driver.step(30);
    EXPECT_EQ(director->getRunningScene(), nullptr);

    // An assertion rather than an expectation, because the next lines index the first event.
    ASSERT_FALSE(analytics.events().empty());
    EXPECT_EQ(analytics.events()[0].op, "start");
    EXPECT_EQ(analytics.events()[0].label, "O");
    EXPECT_TRUE(umeng::MobClickCpp::isValidAppKey(GameApp::analyticsAppKey()));
}

TEST_F(GameAppTest, LaunchReadsTheStoreButAlwaysStartsInEnglish) {
    eng::UserDefault* store = eng::UserDefault::getInstance();
    store->setIntegerForKey("total_score", 321);
    store->setIntegerForKey("bullet", 150);
    store->setIntegerForKey("guidedbullet", 4);
    store->setIntegerForKey("language", 1);
    store->setBoolForKey("musicOption", true);
    store->setIntegerForKey("total_level", 3);
    store->flush();

    launch();
    EXPECT_EQ(app.totalScore, 321);
    EXPECT_EQ(app.totalBullet, 150);
    EXPECT_EQ(app.totalGuidedBullet, 4);
    EXPECT_TRUE(app.musicOption);
    EXPECT_EQ(app.userLevel, 3);
    EXPECT_EQ(app.language, Language::English);
    // The fallback 7 differs from the expected 0, so a missing key would show. The 1 stored above
    // has been overwritten: launching saves English as well as choosing it.
    EXPECT_EQ(reopenedStore()->getIntegerForKey("language", 7), 0);
}

TEST_F(GameAppTest, BackgroundSavesEverySharedValueThenReports) {
    launch();
    driver.step(2);
    // Launching leaves its own audio calls and reports behind; with both recorders emptied, the
    // exact trace below holds only what going to the background adds.
    audio->clear();
    analytics.clear();
    app.language = Language::Chinese;
    app.totalScore = 77;
    app.totalBullet = 201;
    app.musicOption = true;
    app.userLevel = 2;
    app.totalGuidedBullet = 12;

    app.applicationDidEnterBackground();

    EXPECT_FALSE(driver.director()->isAnimating());
    ASSERT_FALSE(audio->callsOf("pauseBackgroundMusic").empty());
    // Reopening drops the values held in memory, so these checks pass only if going to the
    // background wrote them to the file, not merely set them.
    eng::UserDefault* store = reopenedStore();
    EXPECT_EQ(store->getIntegerForKey("language"), 1);
    EXPECT_EQ(store->getIntegerForKey("total_score"), 77);
    EXPECT_EQ(store->getIntegerForKey("bullet"), 201);
    EXPECT_TRUE(store->getBoolForKey("musicOption"));
    EXPECT_EQ(store->getIntegerForKey("total_level"), 2);
    EXPECT_EQ(store->getIntegerForKey("guidedbullet"), 12);
    // No level has started yet: the user level reported is "level0".
    EXPECT_THAT(analytics.trace(), ElementsAre("setUserLevel:level0", "background:"));
    EXPECT_GE(analytics.flushes(), 1);

    // Chinese chosen during play was saved, but the next launch is English again.
    GameApp next;
    // A second application object launched in the same process stands for the next start. Its
    // score of 77 shows that it read the saved file, so English is a choice made at launch and not
    // a lost setting.
    ASSERT_TRUE(next.applicationDidFinishLaunching());
    EXPECT_EQ(next.language, Language::English);
    EXPECT_EQ(next.totalScore, 77);
}

TEST_F(GameAppTest, ForegroundRestartsTheLoopAndMusic) {
    launch();
    app.applicationDidEnterBackground();
    // Cleared after the move to the background, so that the pause and its reports cannot be
    // mistaken for the work of coming back.
    analytics.clear();
    audio->clear();
    app.applicationWillEnterForeground();
    EXPECT_TRUE(driver.director()->isAnimating());
    EXPECT_FALSE(audio->callsOf("resumeBackgroundMusic").empty());
    EXPECT_THAT(analytics.trace(), ElementsAre("foreground:"));
}

TEST_F(GameAppTest, ShellColourCyclesThroughEight) {
    // Each pair is the colour set and the one expected next: 7 steps to 8, the last, and 8 wraps
    // round to 1, never to 0 or 9.
    const int cases[][2] = {{1, 2}, {7, 8}, {8, 1}};
    for (const auto& c : cases) {
        app.setButtleType(c[0]);
        EXPECT_EQ(app.changeButtleType(), c[1]);
        EXPECT_EQ(app.getButtleType(), c[1]);
    }
}

TEST_F(GameAppTest, AddTotalScoreNeverGoesBelowZero) {
    // Start, change, result: 120 - 500 would be -380 and is held at 0, while 5 - 5 reaches 0
    // exactly without needing the limit.
    const int cases[][3] = {{120, -500, 0}, {120, 30, 150}, {0, -1, 0}, {5, -5, 0}};
    for (const auto& c : cases) {
        app.totalScore = c[0];
        app.addTotalScore(c[1]);
        EXPECT_EQ(app.totalScore, c[2]) << c[0] << " + " << c[1];
    }
}

TEST_F(GameAppTest, CheckLevelLimitUsesTheThresholdTable) {
    struct Case {
        int score, level;
        bool below;
    };
    // True means the score is still below the level's threshold. Reaching it is enough: for level
    // 3, 249 is below and 250 is not.
    const Case cases[] = {{249, 3, true},  {250, 3, false}, {0, 1, false},   {159, 2, true},
                          {310, 4, false}, {399, 5, true},  {5000, 5, false}};
    for (const Case& c : cases) {
        app.totalScore = c.score;
        EXPECT_EQ(app.checkLevelLimit(c.level), c.below) << c.score << " level " << c.level;
    }
    // A level with no row prints "not found" and counts as threshold 0.
    app.totalScore = 0;
    ::testing::internal::CaptureStdout();
    // The score was reset because the last case leaves 5000, which could hide a wrong threshold; 0
    // is not below 0, but it would be below any positive one. The capture has to start before this
    // call to catch the message.
    bool below = app.checkLevelLimit(6);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(below);
    EXPECT_NE(out.find("not found"), std::string::npos);
}

TEST_F(GameAppTest, LanguageSwitchReportsAndFlips) {
    launch();
    driver.step(60);  // the analytics pump runs every frame
    analytics.clear();
    EXPECT_EQ(app.changeLanguage(), Language::Chinese);
    EXPECT_EQ(app.changeLanguage(), Language::English);
    EXPECT_THAT(analytics.trace(), ElementsAre("event:language", "event:language"));
    // Sixty frames of 1/60 s put the event at about 1.0 s; the tolerance of 0.05 s allows three
    // frames either way.
    EXPECT_NEAR(analytics.events()[0].time, 1.0, 0.05);
}

TEST_F(GameAppTest, StartFlyGameReportsTheLevelBeforeTheSceneChanges) {
    launch();
    analytics.clear();
    app.startFlyGame(2);
    EXPECT_EQ(app.currentLevel, 2);
    EXPECT_THAT(analytics.trace(), ElementsAre("startLevel:level2", "endLogPageView:level2"));

    app.startFlyGame(4);
    analytics.clear();
    // The report from startFlyGame(4) was cleared just above, so the "level4" in the final list
    // comes from this call: resuming starts the current level again and reports it again.
    app.toResume();
    EXPECT_EQ(app.currentLevel, 4);
    app.toContinue(app.currentLevel + 1);
    EXPECT_EQ(app.currentLevel, 5);
    EXPECT_THAT(analytics.namesOf("startLevel"), ElementsAre("level4", "level5"));
}

// Each navigation replaces the page, or, while its target is not built yet,
// logs and keeps the current page.
TEST_F(GameAppTest, NavigationReplacesThePageOrStaysOnIt) {
    launch();
    driver.director()->runWithScene(eng::Scene::create());
    driver.step();
    const std::pair<const char*, std::function<void()>> moves[] = {
        {"gotoCards", [this] { app.gotoCards(); }},   {"toParent", [this] { app.toParent(); }},
        {"toMoreGame", [this] { app.toMoreGame(); }}, {"toWenhao", [this] { app.toWenhao(); }},
        {"gotoHome", [this] { app.gotoHome(); }},
    };
    for (const auto& [name, move] : moves) {
        eng::Scene* before = driver.runningScene();
        // Emptied for each move, so a "not built yet" line left by an earlier move cannot excuse a
        // later one that did nothing.
        driver.clearLog();
        move();
        driver.step(2);
        ASSERT_NE(driver.runningScene(), nullptr) << name;
        if (driver.runningScene() == before) {
            EXPECT_TRUE(driver.logContains("not built yet")) << name;
        }
    }
    // Checked once after all five moves: toParent reports one event and the other four report
    // none.
    EXPECT_EQ(analytics.namesOf("event"), std::vector<std::string>{"parent"});
}

TEST_F(GameAppTest, GotoHomeDropsUnusedTexturesAndShowsANewScene) {
    // The home screen builds from the generated assets.
    if (!std::filesystem::exists(std::string(TUPPO_ASSETS_DIR) + "/home/home.plist"))
        GTEST_SKIP() << "the generated assets are missing";
    eng::FileUtils::getInstance()->setSearchPaths({TUPPO_ASSETS_DIR});
    launch();
    eng::Scene* page = eng::Scene::create();
    driver.director()->runWithScene(page);
    driver.step();
    // One texture only the cache holds, one a node still uses.
    std::vector<uint8_t> rgba(4 * 4 * 4, 255);
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    for (const char* key : {"unused", "used"}) {
        eng::Image* image = new eng::Image();
        ASSERT_TRUE(image->initWithRawData(rgba.data(), 4, 4));
        ASSERT_NE(cache->addImage(image, key), nullptr);
        image->release();
    }
    eng::Texture2D* used = cache->getTextureForKey("used");
    // This reference plays the part of a node still showing the texture; without it both textures
    // would be held by the cache alone and both would go.
    used->retain();
    driver.step();  // the pool lets go of what the loads autoreleased

    // The release follows the change of page: the old page is gone by the new one's first tick.
    app.gotoHome();
    driver.step(2);
    EXPECT_NE(driver.runningScene(), page);
    EXPECT_NE(driver.runningScene(), nullptr);
    EXPECT_EQ(cache->getTextureForKey("unused"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("used"), used);
    used->release();
}

// Sheets hold their pictures through their frames: leaving a page drops the sheets no
// node uses, whole, with their pictures; a sheet still shown stays, and so does one the
// new page registered for later (the home screen's shell sheet).
TEST_F(GameAppTest, LeavingAPageReleasesItsUnusedSheetsAndTheirPictures) {
    if (!std::filesystem::exists(std::string(TUPPO_ASSETS_DIR) + "/home/home.plist"))
        GTEST_SKIP() << "the generated assets are missing";
    eng::FileUtils::getInstance()->setSearchPaths({TUPPO_ASSETS_DIR});
    launch();
    eng::SpriteFrameCache* frames = eng::SpriteFrameCache::getInstance();
    eng::TextureCache* cache = eng::TextureCache::getInstance();
    ASSERT_TRUE(frames->addSpriteFramesWithFile("flygame/dangeres.plist"));
    ASSERT_TRUE(frames->addSpriteFramesWithFile("flygame/jinbi.plist"));
    eng::Scene* page = eng::Scene::create();
    eng::Sprite* coin = eng::Sprite::createWithSpriteFrameName("jinbi_1.png");
    ASSERT_NE(coin, nullptr);
    eng::Node* keeper = eng::Node::create();
    // The keeper is in no scene, so without this reference the autorelease pool would free it, and
    // the coin with it, during the steps below.
    keeper->retain();
    keeper->addChild(coin);  // outlives the page, as a node another page adopted would
    driver.director()->runWithScene(page);
    // Ten frames put the loading of the two sheets well in the past, since a sheet asked for only
    // just now still counts as wanted.
    driver.step(10);
    ASSERT_NE(cache->getTextureForKey("flygame/dangeres.png"), nullptr);

    app.gotoHome();
    driver.step(2);
    ASSERT_NE(driver.runningScene(), page);
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded("flygame/dangeres.plist"));
    EXPECT_EQ(cache->getTextureForKey("flygame/dangeres.png"), nullptr);
    EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded("flygame/jinbi.plist"));
    // The coin shows only jinbi_1.png, so finding its neighbour proves that the sheet was kept
    // whole and not cut down to the frames in use.
    EXPECT_NE(frames->getSpriteFrameByName("jinbi_2.png"), nullptr) << "a kept sheet lost frames";
    EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded("flygame/paodans.plist"));
    EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded("home/home.plist"));

    // Once nothing shows the coin, the next change of page lets its sheet go too (after a
    // few frames: asking whether it is loaded, above, counts as wanting it).
    keeper->release();
    driver.step(10);
    // The page is changed on the Director here and not through gotoHome(), and the unused sheet
    // must still go.
    driver.director()->replaceScene(eng::Scene::create());
    driver.step(2);
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded("flygame/jinbi.plist"));
    EXPECT_EQ(cache->getTextureForKey("flygame/jinbi.png"), nullptr);
}

TEST_F(GameAppTest, PlayClickPlaysThePressedSoundOnce) {
    app.playClick();
    auto effects = audio->callsOf("playEffect");
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].path, "public/audio/p_pressed.wav");
    EXPECT_FALSE(effects[0].loop);
    EXPECT_FLOAT_EQ(effects[0].pitch, 1.0f);
    EXPECT_FLOAT_EQ(effects[0].pan, 0.0f);
    EXPECT_FLOAT_EQ(effects[0].gain, 1.0f);
}

TEST_F(GameAppTest, ClearFlyGameRecordResetsAllFiftyWordsMet) {
    eng::UserDefault* store = eng::UserDefault::getInstance();
    store->setBoolForKey("round100", true);
    store->setBoolForKey("round149", true);
    store->setBoolForKey("round123", true);
    store->setBoolForKey("level_1_preview", true);
    store->flush();

    app.clearFlyGameRecord();

    // The old pointer is dead once the store is reopened, so it has to be assigned again before
    // use.
    store = reopenedStore();
    char key[16];
    for (int level = 0; level < 5; ++level) {
        for (int word = 0; word < 10; ++word) {
            // Level and word are the last two digits: level 2, word 3 gives "round123". The keys
            // run from round100 to round149, and the three set above are the first, the last and
            // one between.
            std::snprintf(key, sizeof key, "round1%d%d", level, word);
            EXPECT_TRUE(store->hasKey(key)) << key;
            // The fallback is true, so a missing key would fail here: each mark must be stored as
            // false, not just removed.
            EXPECT_FALSE(store->getBoolForKey(key, true)) << key;
        }
    }
    // A key outside the round1xx group keeps its value, so the reset does not empty the whole
    // store.
    EXPECT_TRUE(store->getBoolForKey("level_1_preview"));
}

TEST_F(GameAppTest, DrawingPageOpensOnceBought) {
    EXPECT_FALSE(app.checkDrawLimit());
    // Nothing is launched before or after the purchase, so checkDrawLimit() must notice it when
    // called and cannot rely on values read at launch.
    ScoringSystem::saveUserBuyDraw();
    EXPECT_TRUE(app.checkDrawLimit());
    for (int level = 1; level <= 5; ++level) EXPECT_TRUE(app.canOpenLevel(level));
}

}  // namespace
