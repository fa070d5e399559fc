#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/core/Application.h"
#include "game/app/Language.h"

class ScoringSystem;
enum class PageId;

namespace eng {
class Scene;
}

// The application object and the state every page shares. One instance per
// process, created by the platform glue before the engine starts; pages read
// and write the public fields directly. Main thread only.
class GameApp : public eng::Application {
public:
    GameApp();
    ~GameApp() override;
    static GameApp* getInstance();

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    int getButtleType() const { return buttleType; }
    void setButtleType(int type) { buttleType = type; }
    // Next shell colour, 8 wraps to 1.
    int changeButtleType();
    // Never leaves the total below 0.
    void addTotalScore(int delta);
    // Flips the word-audio language and returns the new one.
    Language changeLanguage();
    // True while the total score is below the level's threshold.
    bool checkLevelLimit(int level);
    bool canOpenLevel(int level);
    bool checkDrawLimit();
    void playClick();
    void clearFlyGameRecord();

    // Navigation: each replaces the running scene with a new one at once.
    // The page openers: at once, or after a PageWait while the files are still arriving.
    void startFlyGame(int level);
    void toResume();
    void toContinue(int level);
    void gotoHome();
    void gotoCards();
    void toParent();
    void toMoreGame();
    void toWenhao();
    // A page of the registry by its id, opened like the others (every method
    // above but gotoHome builds its page from the registry); an unregistered
    // one logs and keeps the current page.
    void showPage(PageId page, int level = 0, int num = 0);

    // Drops the sheets and pictures that no page holds any more (those a page asked for
    // in the last few frames stay). Runs by itself at every change of page.
    static void releaseUnusedPictures();

    // The clock the launch seeds every page's draws from; the system clock without one.
    using Clock = std::time_t (*)();
    static void setLaunchClock(Clock clock);

    // True once the launch sequence has completed.
    bool isLaunched() const { return _launched; }

    // The home screen's scene (also the loading scene's target for -1 and 0).
    static eng::Scene* createHomeScene();
    // The analytics application key of this build (24 lowercase hex characters).
    static const char* analyticsAppKey();
    // Spoken sounds (words, praise, the puzzle's lion): the music steps back
    // while one plays.
    static bool isSpokenSound(const std::string& path);
    // The music's volume when nothing is spoken, and its share while a word is.
    static constexpr float kMusicVolume = 0.6f;
    static constexpr float kMusicUnderSpeech = 0.2f;

    int userLevel = 0;
    int currentLevel = 0;
    int totalScore = 0;
    int totalBullet = 0;
    int totalGuidedBullet = 0;
    Language language = Language::English;
    bool musicOption = false;
    int buttleType = 0;
    bool inputLocked = false;
    eng::RefPtr<ScoringSystem> scoring;

private:
    bool _launched = false;
    // The page seen by the watcher that releases pictures on every change of page.
    const eng::Scene* _watchedScene = nullptr;
    uint64_t _watcherGeneration = 0;
    void watchPageChanges();

    // Replaces the running scene (or runs the first one); a null scene logs
    // and keeps the current page.
    void showScene(eng::Scene* scene, const char* what);
    // The registry's page at once (inside a PageWait).
    void openPage(PageId page, int level, int num);
    void openFlyGame(int level);
};
