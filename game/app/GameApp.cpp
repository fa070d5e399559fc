/*
 * Holds the state of a running game (scores, bullets, language, current level) and drives its life
 * from launch through background and foreground to page changes. Launching prepares the view,
 * loads the saved values into members, sets up sound and starts the loading scene behind the movie
 * front. From then on the members are the working copy, written back when the app goes to the
 * background. Navigation calls wait in PageWait, then build a scene and pass it to showScene(). A
 * scheduled watcher notices each new running scene and frees pictures no longer in use.
 */
#include "game/app/GameApp.h"

#include <stdlib.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <string>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/UserDefault.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "game/app/HomeLayer.h"
#include "game/app/Loading.h"
#include "game/app/PageRegistry.h"
#include "game/app/PageWait.h"
#include "game/app/Resourses.h"
#include "game/app/ScoringSystem.h"
#include "game/platform/ANDROIDPlayMovie.h"
#include "game/platform/umeng/MobClickCpp.h"
#include "game/platform/umeng/MobClickPump.h"

// The key is a build setting (CMake cache variable TUPPO_UMENG_APPKEY) handed
// to this one source file.
#ifndef TUPPO_UMENG_APPKEY
#error "TUPPO_UMENG_APPKEY must be defined by the build"
#endif

namespace {

// The GameApp constructed last; not owned here.
GameApp* g_app = nullptr;
// Null means the wall clock. It is read once, for the random seed at launch, so a replacement must
// be set before applicationDidFinishLaunching().
GameApp::Clock g_launchClock = nullptr;

constexpr const char* kPageWatcherKey = "GameApp.pageWatcher";
// A page registers its sheets while it is built, one or two frames before it runs;
// sheets asked for within this many frames of the change stay.
constexpr uint64_t kWantedFrames = 4;

// Level 3 gives "level3"; 32 bytes hold the text of any int.
std::string levelName(int level) {
    char name[32];
    std::snprintf(name, sizeof name, "level%d", level);
    return name;
}

}  // namespace

GameApp::GameApp() : scoring(eng::RefPtr<ScoringSystem>::adopt(new ScoringSystem())) {
    g_app = this;
}

// The watcher's lambda holds a bare this, so it must leave the scheduler before the object dies.
// Generation 0 means no watcher was started, and a different generation means the director it was
// scheduled on is gone. g_app is cleared only if a later GameApp has not taken its place.
GameApp::~GameApp() {
    if (_watcherGeneration != 0 && eng::Director::getGeneration() == _watcherGeneration)
        eng::Director::getInstance()->getScheduler()->unschedule(kPageWatcherKey, this);
    scoring = nullptr;
    if (g_app == this) g_app = nullptr;
}

GameApp* GameApp::getInstance() {
    return g_app;
}

void GameApp::setLaunchClock(Clock clock) {
    g_launchClock = clock;
}

const char* GameApp::analyticsAppKey() {
    return TUPPO_UMENG_APPKEY;
}

// Decides by path alone which sounds count as speech for the audio engine. The first prefix is 14
// characters long, so path[14] is the character after the "s" and the size test must come before
// it is read. "public/audio/s3/p_cat_ch.mp3" is speech; "public/audio/star.mp3" is not, as "t" is
// no digit.
bool GameApp::isSpokenSound(const std::string& path) {
    auto startsWith = [&path](const char* prefix) { return path.rfind(prefix, 0) == 0; };
    // Word recordings "public/audio/s<level>/p_<word>_ch|en.mp3".
    if (startsWith("public/audio/s") && path.size() > 14 &&
        std::isdigit(static_cast<unsigned char>(path[14])) && path.find("/p_") != std::string::npos)
        return true;
    return startsWith("public/audio/p_success") || startsWith("memorycard/audio/c_intro") ||
           startsWith("memorycard/audio/c_next");
}

// Order matters here: the view must exist before the design resolution is set on it, and the saved
// values must be in the members before the first scene is built. Returns false only when the
// loading scene cannot be built.
bool GameApp::applicationDidFinishLaunching() {
    eng::Director* director = eng::Director::getInstance();
    eng::GLView* view = director->getOpenGLView();
    if (!view) {
        // Without a view from the host, a null one stands in so the rest of the launch has
        // something to work on.
        view = eng::NullGLView::create();
        view->setViewName("My Game");
        director->setOpenGLView(view);
    }
    director->setAnimationInterval(1.0 / 60.0);

    umeng::MobClickPump::getInstance()->start();
    umeng::MobClickCpp::startWithAppkey(analyticsAppKey(), "O");
    umeng::MobClickCpp::setLogEnabled(false);

    view->setDesignResolutionSize(1920, 1080, eng::ResolutionPolicy::EXACT_FIT);

    // Every launch starts with English word audio, whatever was saved.
    inputLocked = false;
    // Saved first and then read back, so the store and the member agree on English.
    ScoringSystem::saveLanguage(Language::English);
    language = ScoringSystem::getLanguage();

    totalScore = ScoringSystem::getTotalScoring();
    totalBullet = ScoringSystem::getTotalBullet();
    totalGuidedBullet = ScoringSystem::getTotalGuidedBullet();
    musicOption = ScoringSystem::getmusicOption();
    buttleType = 1;
    userLevel = ScoringSystem::getUserLevel();

    // Every word stands clear of the music.
    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    audio->setBackgroundMusicVolume(kMusicVolume);
    audio->setSpeechRule(&GameApp::isSpokenSound, kMusicUnderSpeech);
    director->getScheduler()->schedule([](float dt) { eng::AudioEngine::getInstance()->update(dt); }, this,
                                       0.0f, false, "gameapp.audio");

    // One seed per launch for every page's draws (the puzzle's scatter, the
    // fireworks...); the word game's model still reseeds before each draw.
    srand48(static_cast<long>(g_launchClock ? g_launchClock() : std::time(nullptr)));

    // Notes the scene running at this moment, so it comes before the loading scene is started and
    // that scene's arrival is seen as a change.
    watchPageChanges();

    // The movie front holds the scene until it runs it.
    eng::Scene* scene = Loading::createScene(LoadingTarget::HomeWithPreload, 0, 0);
    if (!scene) {
        eng::log("GameApp: the loading scene could not be built");
        return false;
    }
    ANDROIDPlayMovie::create(scene);
    // Set before PlayVideo(), so code that call runs already finds the launch marked as done.
    _launched = true;
    ANDROIDPlayMovie::PlayVideo();
    return true;
}

// Sheets go first, because a sheet still in the cache can keep its texture in use; the texture
// pass then finds what they let go.
void GameApp::releaseUnusedPictures() {
    eng::Director* director = eng::Director::getInstance();
    const uint64_t frame = director->getTotalFrames();
    // The frame count is unsigned, so early frames use 0 instead of wrapping round. At frame 100
    // the limit is 96; at frame 3 it is 0.
    const uint64_t since = frame > kWantedFrames ? frame - kWantedFrames : 0;
    eng::SpriteFrameCache::getInstance()->removeUnusedSpriteSheets(since);
    eng::TextureCache::getInstance()->removeUnusedTextures();
}

// Pages replace each other from many places (GameApp, the pages themselves, the loading
// scene), so the release follows the running scene rather than the navigation calls: on
// the first tick of a new page the old one has been released.
void GameApp::watchPageChanges() {
    eng::Director* director = eng::Director::getInstance();
    // Kept only to compare addresses. The old scene may already be destroyed, so it must not be
    // dereferenced.
    _watchedScene = director->getRunningScene();
    _watcherGeneration = eng::Director::getGeneration();
    director->getScheduler()->schedule(
        [this](float) {
            const eng::Scene* running = eng::Director::getInstance()->getRunningScene();
            if (running == _watchedScene) return;
            _watchedScene = running;
            releaseUnusedPictures();
        },
        this, 0.0f, false, kPageWatcherKey);
}

// Changes made during play live only in the members until they are written here. A new value that
// should outlast the process needs its save call here and its load in
// applicationDidFinishLaunching().
void GameApp::applicationDidEnterBackground() {
    eng::Director::getInstance()->stopAnimation();
    eng::AudioEngine::getInstance()->pauseBackgroundMusic();

    ScoringSystem::saveLanguage(language);
    ScoringSystem::saveTotalScore(totalScore);
    ScoringSystem::saveiTotalBullet(totalBullet);
    ScoringSystem::savemusicOption(musicOption);
    ScoringSystem::saveUserLevel(userLevel);
    ScoringSystem::saveTotalGuidedBullet(totalGuidedBullet);

    umeng::MobClickCpp::setUserLevel(levelName(currentLevel).c_str());
    umeng::MobClickCpp::applicationDidEnterBackground();
}

void GameApp::applicationWillEnterForeground() {
    eng::Director::getInstance()->startAnimation();
    eng::AudioEngine::getInstance()->resumeBackgroundMusic();
    umeng::MobClickCpp::applicationWillEnterForeground();
}

// Steps through 1 to 8 and round again: 7 gives 8, 8 gives 1.
int GameApp::changeButtleType() {
    buttleType = buttleType + 1;
    if (buttleType > 8) buttleType = 1;
    return buttleType;
}

// The total stops at zero: 30 with a delta of -50 becomes 0. Only the member changes; saving waits
// for the background.
void GameApp::addTotalScore(int delta) {
    totalScore = totalScore + delta;
    if (totalScore < 0) totalScore = 0;
}

// The choice lasts for this run only, since launching sets English again.
Language GameApp::changeLanguage() {
    umeng::MobClickCpp::event("language");
    language = language == Language::English ? Language::Chinese : Language::English;
    return language;
}

// True means the level is still locked. With a threshold of 100, a total of 99 gives true and 100
// gives false. A level without an entry keeps threshold 0, which any total of zero or more passes.
bool GameApp::checkLevelLimit(int level) {
    int threshold = 0;
    auto it = scoring->levelThresholds.find(level);
    if (it != scoring->levelThresholds.end()) {
        threshold = it->second;
    } else {
        std::printf("not found\n");
        std::fflush(stdout);
    }
    return totalScore < threshold;
}

// Checks only that the number is in range; the score requirement is checkLevelLimit()'s matter.
bool GameApp::canOpenLevel(int level) {
    return level >= 1 && level <= 5;
}

bool GameApp::checkDrawLimit() {
    return ScoringSystem::isUserBuyDraw();
}

void GameApp::playClick() {
    eng::AudioEngine::getInstance()->playEffect(Resourses::getInstance()->audio.p_pressed, false, 1.0f, 0.0f,
                                                1.0f);
}

// Resets 50 flags, "round100" to "round149": the digit after "round1" is the level index and the
// last one the word index, both from 0. One flush after the loops writes them together.
void GameApp::clearFlyGameRecord() {
    eng::UserDefault* store = eng::UserDefault::getInstance();
    char key[64];
    for (int level = 0; level < 5; ++level) {
        for (int word = 0; word < 10; ++word) {
            std::snprintf(key, sizeof key, "round1%d%d", level, word);
            store->setBoolForKey(key, false);
        }
    }
    store->flush();
}

// A null scene leaves the current page running, so callers can pass a failed build straight in.
// The first scene of a run has nothing to replace and goes through runWithScene().
void GameApp::showScene(eng::Scene* scene, const char* what) {
    if (!scene) {
        eng::log("GameApp: %s is not built yet; staying on the current page", what);
        return;
    }
    eng::Director* director = eng::Director::getInstance();
    if (director->getRunningScene()) {
        director->replaceScene(scene);
    } else {
        director->runWithScene(scene);
    }
}

// Returns null if either part fails, which showScene() logs before staying put.
eng::Scene* GameApp::createHomeScene() {
    eng::Scene* scene = eng::Scene::create();
    HomeLayer* layer = HomeLayer::create();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer, 0);
    return scene;
}

// The arguments are captured by value, so they remain valid if the wait outlasts this call. The
// lambda also holds this, so the GameApp must still exist when it runs.
void GameApp::showPage(PageId page, int level, int num) {
    PageWait::openWhenReady([this, page, level, num] { openPage(page, level, num); });
}

// Opens at once, without waiting. It is meant for code already inside a PageWait callback; other
// callers go through showPage().
void GameApp::openPage(PageId page, int level, int num) {
    PageRegistry* pages = PageRegistry::getInstance();
    if (!pages->hasPage(page)) {
        eng::log("GameApp: no page is registered for %s; staying on the current page",
                 PageRegistry::nameOf(page));
        return;
    }
    showScene(pages->createPage(page, level, num), PageRegistry::nameOf(page));
}

void GameApp::startFlyGame(int level) {
    PageWait::openWhenReady([this, level] { openFlyGame(level); });
}

void GameApp::openFlyGame(int level) {
    // Remembered before the page is built, so toResume() reopens this level.
    currentLevel = level;
    std::string name = levelName(level);
    umeng::MobClickCpp::startLevel(name.c_str());
    umeng::MobClickCpp::endLogPageView(name.c_str());
    // The level builds synchronously; its pictures decode side by side first.
    eng::TextureCache::getInstance()->addImagesNow(Loading::levelPictures(level));
    openPage(PageId::FlyGame, level, 0);
}

void GameApp::toResume() {
    startFlyGame(currentLevel);
}

void GameApp::toContinue(int level) {
    startFlyGame(level);
}

void GameApp::gotoHome() {
    PageWait::openWhenReady([this] { showScene(createHomeScene(), "the home screen"); });
}

void GameApp::gotoCards() {
    showPage(PageId::Puzzle, 0, 0);
}

// Calls openPage() and not showPage() because it is already inside the wait. The event is sent
// there too, so it is counted when the page opens rather than at the tap.
void GameApp::toParent() {
    PageWait::openWhenReady([this] {
        umeng::MobClickCpp::event("parent");
        openPage(PageId::Parents, 0, 0);
    });
}

void GameApp::toMoreGame() {
    showPage(PageId::MoreApps);
}

void GameApp::toWenhao() {
    showPage(PageId::DrawChooser);
}
