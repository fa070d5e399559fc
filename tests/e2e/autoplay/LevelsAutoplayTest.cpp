// The five levels of the word-shooting game played the way a child plays them:
// from the level's button on the home screen, through the preview (tapping the
// cards), wave after wave to the result, mostly shooting the right target, now
// and then a wrong one, dragging the vehicle about, firing guided shells,
// switching the word audio to Chinese, opening the word album and pressing Back
// where a child would. What a child would see is checked along the way: coins,
// the words met, the stars on the result and on the home screen, the reward,
// and after a fresh launch on the same data folder the progress is still there.
// Each test is one level (its own process, so they run side by side); every
// distinct moment is photographed into <build>/autoplay/.

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "e2e/autoplay/AutoplayBot.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/UserDefault.h"
#include "engine/render/Label.h"
#include "engine/ui/ScrollView.h"
#include "game/app/WordNames.h"
#include "game/flygame/Achieve1.h"
#include "game/flygame/Danger.h"
#include "game/flygame/WordsGUI.h"

namespace {

// What the child does in which wave (1-based); every other wave is a plain shoot-down.
struct Plan {
    std::set<int> wrong;     // one shell at a wrong target first
    std::set<int> drag;      // holds and drags the vehicle about
    std::set<int> guided;    // loads a guided shell and fires the volley at the right target
    std::set<int> language;  // flips the word audio (English <-> Chinese)
    std::set<int> album;     // opens the word album from the HUD and comes back with Back
    int backAtWave = 0;      // presses Back in this wave
};

enum class Leave { HomeButton, BackKey, Replay, Next };

// Stars of the result for a play, from the grade table: shells fired per point, in whole numbers.
int starsFor(int shells, int points) {
    if (points <= 0) return 0;
    const int r = shells / points;
    if (r == 1) return 3;
    if (r == 2 || r == 3) return 2;
    if (r == 4 || r == 5) return 1;
    return 0;
}

std::string metKey(int level, int index) {
    char key[32];
    std::snprintf(key, sizeof key, "round1%d%d", level - 1, index);
    return key;
}

// The praise after wave w of a play that has not ended, in the language of the moment.
std::string praiseAfter(int wave, Language language) {
    const int n = wave <= 2 ? 1 : wave <= 4 ? 2 : 3;
    return "public/audio/p_success" + std::to_string(n) +
           (language == Language::Chinese ? ".mp3" : "_en.mp3");
}

class LevelsAutoplayTest : public AutoplayBot {
protected:
    void TearDown() override {
        if (session && !IsSkipped()) {
            collectErrors();
            std::printf("%s: %d screenshots in %s\n", shotPrefix.c_str(), shots, shotDir.c_str());
            for (const std::string& v : visited) std::printf("  %s\n", v.c_str());
            std::string lines;
            for (const std::string& e : errors) lines += "\n  " + e;
            EXPECT_TRUE(errors.empty()) << errors.size() << " error lines in the log:" << lines;
        }
        AutoplayBot::TearDown();
    }

    GameApp& app() { return session->app(); }

    // A launch to the home screen; a purse >= 0 is what an earlier session left in the store.
    void launch(int purse = -1) {
        if (purse >= 0) {
            eng::UserDefault::getInstance()->setIntegerForKey("total_score", purse);
            eng::UserDefault::getInstance()->flush();
        }
        ASSERT_TRUE(session->launchToHome()) << "the home screen never came";
        session->step(30);
    }

    // Home screen -> the level's button -> the level's scene.
    FlyGameLayer* startFromHome(int level) {
        if (!reach("HomeLayer")) {
            ADD_FAILURE() << "not on the home screen but on " << session->currentPage();
            return nullptr;
        }
        tapNode(home()->getChildByTag(HomeLayer::kLevelButtonBase + level));
        if (!reach("FlyGameScene", 60)) {
            ADD_FAILURE() << "the button of level " << level << " did not start it";
            return nullptr;
        }
        EXPECT_EQ(app().currentLevel, level);
        return playLayer();
    }

    // Stars lit in the cup of a level button; -1 when the lit ones are not the first ones.
    int cupStars(int level) {
        eng::Node* button = home() ? home()->getChildByTag(HomeLayer::kLevelButtonBase + level) : nullptr;
        eng::Node* cup = button ? button->getChildByTag(HomeLayer::kCupBase + level) : nullptr;
        if (!cup) return -1;
        int lit = 0;
        for (int j = 1; j <= 3; ++j) {
            eng::Node* star = cup->getChildByTag(j);
            if (!star) return -1;
            if (star->isVisible()) {
                if (lit != j - 1) return -1;
                ++lit;
            }
        }
        return lit;
    }

    int wordsMetAnywhere() {
        int n = 0;
        for (int level = 1; level <= 5; ++level)
            for (int i = 0; i < 10; ++i) n += driver().settingBool(metKey(level, i)) ? 1 : 0;
        return n;
    }

    std::string name(int level, const std::string& moment) {
        return "level" + std::to_string(level) + "-" + moment;
    }

    // The first visit of a level: all ten cards, each tapped as soon as it may be.
    void playPreview(int level, FlyGameLayer* play) {
        ASSERT_EQ(play->touchMode, TouchMode::Preview) << "a level's first visit starts with its preview";
        std::set<std::string> words;
        for (Enemy* card : play->targets) words.insert(card->getNameEN());
        EXPECT_EQ(words.size(), 10u) << "the preview shows the level's ten words";
        const std::size_t mark = audioMark();
        session->step(150);
        shot(name(level, "preview"));
        const int tapped = tapThroughPreview(play);
        EXPECT_EQ(play->touchMode, TouchMode::Play) << "the waves never started after the preview";
        EXPECT_EQ(tapped, 10) << "every card comes to the centre and can be tapped";
        EXPECT_TRUE(ScoringSystem::isLevelPreView(level));
        for (const std::string& word : words)
            EXPECT_GT(effectsSince(mark, FlyGameLayer::wordAudioPath(level, word, Language::English)), 0)
                << word << " was not spoken in the preview";
    }

    // Back during the preview: home, and the preview comes again at the next visit.
    void backInPreview(int level, FlyGameLayer* play) {
        ASSERT_EQ(play->touchMode, TouchMode::Preview);
        session->step(120);
        driver().pressBack();
        ASSERT_TRUE(reach("HomeLayer", 30)) << "Back in the preview did not lead home";
        EXPECT_FALSE(ScoringSystem::isLevelPreView(level)) << "an interrupted preview was stored as seen";
    }

    void wrongHit(int level, FlyGameLayer* play, bool photograph) {
        Enemy* wrong = waveTarget(play, false);
        Enemy* right = waveTarget(play, true);
        ASSERT_TRUE(wrong && right);
        wrong->retain();
        const int wrongHp = wrong->getHp(), rightHp = right->getHp();
        const int score = play->model->getLevelScore(), total = app().totalScore;
        const int shells = play->model->getLevelButtle();
        const bool calm = childrenOf<Danger>(play) == 0;
        const bool bounced = shootWrong(play);
        EXPECT_TRUE(bounced) << "the shell never met the wrong target";
        const eng::Vec2 at = wrong->getPosition();
        session->step(8);
        if (photograph) shot(name(level, "wrong-hit"));
        if (bounced) {
            EXPECT_GT(wrong->getPosition().distance(at), 10.0f) << "the wrong target did not bounce away";
            EXPECT_EQ(wrong->getHp(), wrongHp) << "a wrong target took damage";
            EXPECT_FALSE(wrong->isDying());
            EXPECT_EQ(right->getHp(), rightHp);
            EXPECT_EQ(play->model->getLevelScore(), score) << "a wrong hit scored";
            if (calm) {
                EXPECT_EQ(app().totalScore, total) << "a wrong hit changed the coins";
            }
            EXPECT_EQ(play->model->playState, PlayState::WaveRunning) << "a wrong hit ended the wave";
            EXPECT_EQ(play->model->getLevelButtle(), shells + 1) << "the shell fired was not counted";
        }
        wrong->release();
    }

    void guidedVolley(int level, FlyGameLayer* play, bool photograph) {
        AirShip* vehicle = play->vehicle;
        const int before = app().totalGuidedBullet;
        ASSERT_GT(before, 0) << "no guided shell left";
        tapHud(play, FlyGameGUI::kGuided);
        session->step(2);
        EXPECT_EQ(app().totalGuidedBullet, before - 1) << "loading a guided shell did not count it";
        EXPECT_EQ(play->gui->guidedLabel->getString(), std::to_string(before - 1));
        EXPECT_TRUE(vehicle->guidedLoaded);

        Enemy* right = waveTarget(play, true);
        ASSERT_NE(right, nullptr);
        right->retain();
        const int hp = right->getFullHp();
        const int shells = play->model->getLevelButtle();
        driver().tap(worldOf(right));
        int flying = 0;
        for (int i = 0; i < 150 && !right->isDying(); ++i) {
            session->step();
            flying = std::max(flying, childrenOf<AirShipGuidedBullet>(play));
            if (photograph && i == 14) shot(name(level, "guided-shells"));
        }
        EXPECT_TRUE(right->isDying()) << "the guided shells never brought the target down";
        EXPECT_EQ(flying, hp) << "a volley is one guided shell per hit point of the target";
        EXPECT_EQ(play->model->getLevelButtle(), shells + hp);
        session->step(45);
        EXPECT_FALSE(vehicle->guidedLoaded) << "the vehicle stayed loaded after its volley";
        EXPECT_FALSE(vehicle->guidedFiring);
        right->release();
    }

    void switchLanguage(int level, FlyGameLayer* play) {
        const Language now = app().language == Language::English ? Language::Chinese : Language::English;
        const Language before = app().language;
        const std::size_t mark = audioMark();
        tapHud(play, FlyGameGUI::kLanguage, FlyGameGUI::kLanguageArea);
        EXPECT_EQ(app().language, now) << "the language switch did not flip the word audio";
        const std::string path = FlyGameLayer::wordAudioPath(level, play->model->rightName, now);
        // At the idle check's next tick, or at the one after when a word was still being spoken.
        for (int i = 0; i < 240 && effectsSince(mark, path) == 0; ++i) session->step();
        EXPECT_GT(effectsSince(mark, path), 0) << "the word was not repeated from " << path;
        EXPECT_EQ(effectsSince(mark, FlyGameLayer::wordAudioPath(level, play->model->rightName, before)), 0)
            << "the word was still spoken in the other language";
    }

    void dragVehicle(int level, FlyGameLayer* play, bool photograph) {
        AirShip* vehicle = play->vehicle;
        const float home = AirShip::homeX();
        const float top = eng::Director::getInstance()->getVisibleOrigin().y +
                          eng::Director::getInstance()->getVisibleSize().height;
        // The glider and the plane bob up and down by 30 on their own.
        const float bob = (level == 2 || level == 5) ? 31.0f : 0.5f;
        const eng::Vec2 start = vehicle->getPosition();
        const eng::Vec2 finger = worldOf(vehicle);
        driver().touchDown(finger);
        session->step();
        EXPECT_TRUE(vehicle->hasState(AIRSHIP_STATE_HOLD)) << "the vehicle did not take the finger";
        const float leftmost = home - play->driveSpan;
        for (int i = 1; i <= 20; ++i) {
            driver().touchMove(finger + eng::Vec2(-10.0f * i, 8.0f * i));
            session->step();
        }
        EXPECT_NEAR(vehicle->getPositionX(), std::max(start.x - 200, leftmost), 1.0f)
            << "the vehicle did not follow the finger";
        EXPECT_NEAR(vehicle->getPositionY(), std::min(start.y + 160, top - 250), bob);
        if (photograph) shot(name(level, "drag"));
        // Far beyond its bounds: left and down, then up.
        for (int i = 1; i <= 10; ++i) {
            driver().touchMove(finger + eng::Vec2(-300.0f * i, -100.0f * i));
            session->step();
        }
        EXPECT_NEAR(vehicle->getPositionX(), leftmost, 0.5f) << "dragged past its left limit";
        EXPECT_NEAR(vehicle->getPositionY(), 150.0f, bob) << "dragged below its floor";
        for (int i = 1; i <= 10; ++i) {
            driver().touchMove(finger + eng::Vec2(-3000.0f, 300.0f * i));
            session->step();
        }
        EXPECT_NEAR(vehicle->getPositionY(), top - 250, bob) << "dragged above its ceiling";
        driver().touchUp(finger + eng::Vec2(-3000.0f, 3000.0f));
        session->step();
        EXPECT_FALSE(vehicle->hasState(AIRSHIP_STATE_HOLD));
        // Released, it drifts home and never leaves its bounds.
        for (int i = 0; i < 60; ++i) {
            session->step();
            ASSERT_GE(vehicle->getPositionX(), leftmost - 0.5f);
            ASSERT_LE(vehicle->getPositionX(), home + 0.5f);
        }
        EXPECT_GT(vehicle->getPositionX(), leftmost + 1.0f) << "the released vehicle did not drift home";
        if (level == 4) {
            EXPECT_NEAR(vehicle->getPositionY(), 176.0f, 0.5f) << "the tank did not land";
        }
    }

    // The album from the HUD: the level's page shows exactly the words met, in colour and named.
    void openAlbum(int level, FlyGameLayer* play, const std::vector<std::string>& met,
                   const std::string& moment) {
        const int wave = play->model->getWave();
        tapHud(play, FlyGameGUI::kAlbum, FlyGameGUI::kTouchArea);
        ASSERT_TRUE(reach("Achieve1", 30)) << "the album button did not open the album";
        EXPECT_TRUE(FlyGameLayer::isShowAchieve);
        session->step(40);
        Achieve1* album = layer<Achieve1>();
        ASSERT_NE(album, nullptr);
        eng::Node* page = album->scrollView->getContainer()->getChildByTag(level);
        ASSERT_NE(page, nullptr);
        std::set<std::string> named;
        for (eng::Node* child : page->getChildren())
            if (auto* label = dynamic_cast<eng::Label*>(child))
                if (label->getAnchorPoint().x == 0) named.insert(label->getString());
        // Named as the child reads them: the real spellings, not the keys.
        std::set<std::string> shown;
        for (const std::string& key : met) shown.insert(WordNames::shown(key));
        EXPECT_EQ(named, shown) << "the album's page of level " << level;
        const eng::Vec2 onScreen = page->convertToWorldSpace(eng::Vec2::ZERO);
        EXPECT_GT(onScreen.y, 0.0f) << "the album did not open at the level's page";
        EXPECT_LT(onScreen.y, 1080.0f) << "the album did not open at the level's page";
        shot(name(level, moment));
        driver().pressBack();
        ASSERT_TRUE(reach("FlyGameScene", 30)) << "Back in the album did not return to the game";
        EXPECT_EQ(playLayer(), play) << "the game underneath was not the one left";
        EXPECT_FALSE(FlyGameLayer::isShowAchieve);
        EXPECT_EQ(play->model->getWave(), wave);
    }

    struct Run {
        std::vector<std::string> met;  // right words shot down, in order
        int totalBefore = 0;
        bool leftEarly = false;  // Back left the level before its end
    };

    // Every wave of the running play, following the plan.
    Run playWaves(int level, FlyGameLayer* play, const Plan& plan) {
        Run run;
        run.totalBefore = app().totalScore;
        const int waves = play->model->waveCount;
        bool firstWrong = true, firstGuided = true, firstDrag = true;
        for (int wave = 1; wave <= waves; ++wave) {
            SCOPED_TRACE("level " + std::to_string(level) + " wave " + std::to_string(wave));
            if (!waitForWave(play)) {
                ADD_FAILURE() << "the wave never opened";
                return run;
            }
            const std::size_t waveMark = audioMark();
            EXPECT_EQ(play->model->getWave(), wave);
            if (wave == 1) shot(name(level, "wave"));
            if (plan.backAtWave == wave) {
                driver().pressBack();
                EXPECT_TRUE(reach("HomeLayer", 30)) << "Back in a wave did not lead home";
                EXPECT_EQ(wordsMetAnywhere(), 0) << "leaving a level forgets every word met";
                EXPECT_TRUE(ScoringSystem::isLevelPreView(level));
                run.leftEarly = true;
                return run;
            }
            if (plan.language.count(wave)) switchLanguage(level, play);
            if (plan.wrong.count(wave)) {
                wrongHit(level, play, firstWrong);
                firstWrong = false;
            }
            if (plan.album.count(wave)) openAlbum(level, play, run.met, "album");
            const std::string word = play->model->rightName;
            Enemy* right = waveTarget(play, true);
            if (!right) {
                ADD_FAILURE() << "no right target for " << word;
                return run;
            }
            right->retain();
            const int hp = right->getFullHp();
            const int total = app().totalScore;
            const bool calm = childrenOf<Danger>(play) == 0;
            if (plan.drag.count(wave)) {
                dragVehicle(level, play, firstDrag);
                firstDrag = false;
            }
            // Holding the vehicle fires at its lane: the drag may already have won the wave.
            if (!right->isDying()) {
                if (plan.guided.count(wave)) {
                    guidedVolley(level, play, firstGuided);
                    firstGuided = false;
                } else {
                    EXPECT_TRUE(shootDown(play)) << word << " would not come down";
                }
            }
            if (!right->isDying()) {
                right->release();
                return run;
            }
            run.met.push_back(word);
            EXPECT_EQ(play->model->playState, PlayState::WaveCleared);
            if (calm) {
                EXPECT_EQ(app().totalScore, total + hp) << "shooting " << word << " down";
            }
            EXPECT_EQ(play->gui->coinLabel->getString(), std::to_string(app().totalScore));
            const int index = play->getCurrentRightIndex(word);
            EXPECT_NE(index, -1) << word;
            EXPECT_TRUE(driver().settingBool(metKey(level, index))) << word << " was not recorded as met";
            const Language language = app().language;
            if (wave < waves) {
                EXPECT_GT(effectsSince(waveMark, praiseAfter(wave, language)), 0)
                    << "no praise after the wave";
            }
            if (language == Language::Chinese) {
                // The burst shows and speaks the Chinese name.
                const std::size_t mark = audioMark();
                for (int i = 0; i < 200 && right->nameLabel->getString().empty(); ++i) session->step();
                EXPECT_EQ(right->nameLabel->getString(), right->getNameCH());
                EXPECT_GT(effectsSince(mark, FlyGameLayer::wordAudioPath(level, word, Language::Chinese)), 0);
            }
            right->release();
        }
        EXPECT_TRUE(play->model->levelWon);
        return run;
    }

    // The result of a won play; then the child leaves it as told. Returns the play that
    // follows when the way out starts one (replay, next), else null.
    FlyGameLayer* result(int level, FlyGameLayer* play, const Run& run, int starsBefore, Leave leave) {
        if (!driver().stepUntil([&] { return layer<WinLayer>() != nullptr; }, 6 * 60)) {
            ADD_FAILURE() << "no result after the last wave";
            return nullptr;
        }
        WinLayer* win = layer<WinLayer>();
        // What the result shows; a hazard still crossing may take points later, which the result
        // does not show (nothing in play posts "COINCHANGED").
        const int shownTotal = app().totalScore;
        const int shells = play->model->getLevelButtle(), points = play->model->getLevelScore();
        const int stars = starsFor(shells, points);
        EXPECT_EQ(win->stars, stars) << shells << " shells for " << points << " points";
        EXPECT_EQ(ScoringSystem::getLevelStar(level), std::max(starsBefore, stars));
        const int guided = app().totalGuidedBullet;
        // Before the buttons pop in they cannot be pressed.
        session->step(30);
        tapNode(win->getChildByTag(WinLayer::kReplayTag));
        session->step(20);
        EXPECT_EQ(playLayer(), play) << "a button still hidden started a play";
        const bool rewardDue = !app().checkLevelLimit(level + 1);
        session->step(150);  // past the reward check at 3 s
        TostLayer* notice = layer<TostLayer>();
        if (rewardDue) {
            EXPECT_EQ(app().totalGuidedBullet, guided + 10)
                << "reaching the next threshold gives 10 guided shells";
            EXPECT_EQ(notice != nullptr, level + 1 <= 4) << "the level-opened notice";
        } else {
            EXPECT_EQ(app().totalGuidedBullet, guided);
            EXPECT_EQ(notice, nullptr);
        }
        if (notice) {
            session->step(30);
            shot(name(level, "level-opened"));
            // It closes by itself after a few seconds.
            EXPECT_TRUE(driver().stepUntil([&] { return layer<TostLayer>() == nullptr; }, 6 * 60));
        }
        EXPECT_TRUE(driver().stepUntil([&] { return win->buttonsShown; }, 3 * 60))
            << "the buttons never popped in";
        session->step(30);
        EXPECT_EQ(win->starsShown, stars);
        EXPECT_GT(app().totalScore, run.totalBefore) << "a won level earned no coins";
        EXPECT_EQ(win->coinTotalLabel->getString(), std::to_string(shownTotal));
        if (eng::Node* row = play->gui->getChildByTag(FlyGameGUI::kStarRow)) {
            for (int i = 1; i <= play->model->waveCount; ++i)
                EXPECT_FLOAT_EQ(row->getChildByTag(100 + i)->getScale(), 1.0f) << "HUD star " << i;
        }
        for (std::size_t i = 0; i < play->wordsStrip->letters.size(); ++i)
            EXPECT_EQ(play->wordsStrip->letters[i]->getParent(), nullptr)
                << "a letter of the last word stayed";
        shot(name(level, "result"));

        switch (leave) {
            case Leave::HomeButton:
                tapNode(win->getChildByTag(WinLayer::kHomeTag));
                EXPECT_TRUE(reach("HomeLayer", 30)) << "the result's home button";
                return nullptr;
            case Leave::BackKey:
                driver().pressBack();
                EXPECT_TRUE(reach("HomeLayer", 30)) << "Back on the result";
                return nullptr;
            case Leave::Replay:
                tapNode(win->getChildByTag(WinLayer::kReplayTag));
                break;
            case Leave::Next:
                tapNode(win->getChildByTag(WinLayer::kNextTag));
                if (level == 5) {
                    EXPECT_TRUE(reach("ToParents", 60)) << "after the last level comes the parents' page";
                    return nullptr;
                }
                break;
        }
        session->step(12);
        FlyGameLayer* next = playLayer();
        EXPECT_TRUE(next && next != play) << "no new play after the result";
        return next;
    }

    // The home screen's cups after a play.
    void checkCups() {
        session->step(10);
        for (int level = 1; level <= 5; ++level)
            EXPECT_EQ(cupStars(level), ScoringSystem::getLevelStar(level)) << "the cup of level " << level;
    }
};

// The sea floor, by a returning player with 150 coins: Back in the preview first, then a
// careful play (two wrong shells, a guided volley, a look into the album) that earns three
// stars and opens the beach; home, exit, and the next launch finds it all again.
TEST_F(LevelsAutoplayTest, SeaFloorEarnsThreeStarsAndOpensTheBeach) {
    launch(150);
    ASSERT_EQ(app().totalScore, 150);
    FlyGameLayer* play = startFromHome(1);
    ASSERT_NE(play, nullptr);
    backInPreview(1, play);
    play = startFromHome(1);
    ASSERT_NE(play, nullptr);
    playPreview(1, play);

    Plan plan;
    plan.wrong = {2, 6};
    plan.guided = {4};
    plan.album = {7};
    const Run run = playWaves(1, play, plan);
    ASSERT_EQ(run.met.size(), 10u);
    result(1, play, run, 0, Leave::HomeButton);
    EXPECT_EQ(ScoringSystem::getLevelStar(1), 3) << "a careful play earns three stars";
    checkCups();
    EXPECT_EQ(cupStars(1), 3);
    shot("home-after-level1");

    // The home screen redraws its cups whenever "LEVELUNLOCK" is posted (nothing in play posts it).
    ScoringSystem::saveLevelStar(3, 1);
    eng::NotificationCenter::getInstance()->postNotification("LEVELUNLOCK");
    EXPECT_EQ(cupStars(3), 1);

    // Exit through the dialog (it saves), then a fresh launch on the same folder.
    const int purse = app().totalScore;
    session->setExitAnswer(e2e::GameSession::ExitAnswer::Confirm);
    driver().pressBack();
    session->step(30);  // the question grows in, the grown-up taps yes
    ASSERT_TRUE(session->hasEnded());
    collectErrors();
    ASSERT_TRUE(session->restart());
    session->step(30);
    EXPECT_EQ(app().totalScore, purse) << "the coins were lost";
    EXPECT_EQ(cupStars(1), 3) << "the stars were lost";
    FlyGameLayer* again = startFromHome(1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->touchMode, TouchMode::Play) << "a seen preview came again";
    ASSERT_TRUE(waitForWave(again, 10));
    openAlbum(1, again, run.met, "album-after-restart");
}

// The beach: the word audio switched to Chinese and back, a drag, then Back in a wave (home,
// every word met forgotten); the next visit skips the preview and is won in Chinese; Back on
// the result; the app goes to the background and the next launch speaks English again.
TEST_F(LevelsAutoplayTest, BeachInChineseWithBackInAWave) {
    launch();
    FlyGameLayer* play = startFromHome(2);
    ASSERT_NE(play, nullptr);
    playPreview(2, play);
    Plan first;
    first.language = {2, 4};
    first.drag = {3};
    first.backAtWave = 6;
    const Run left = playWaves(2, play, first);
    EXPECT_TRUE(left.leftEarly);
    EXPECT_EQ(ScoringSystem::getLevelStar(2), 0);

    play = startFromHome(2);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->touchMode, TouchMode::Play) << "a seen preview came again";
    EXPECT_EQ(play->model->getLevelScore(), 0);
    Plan second;
    second.language = {2};
    second.wrong = {3};
    second.guided = {5};
    const Run run = playWaves(2, play, second);
    ASSERT_EQ(run.met.size(), 10u);
    result(2, play, run, 0, Leave::BackKey);
    checkCups();
    EXPECT_GT(cupStars(2), 0);

    EXPECT_EQ(app().language, Language::Chinese);
    const int purse = app().totalScore;
    const int stars = ScoringSystem::getLevelStar(2);
    driver().enterBackground();
    ASSERT_TRUE(session->restart());
    session->step(30);
    EXPECT_EQ(app().totalScore, purse);
    EXPECT_EQ(app().language, Language::English) << "every launch starts with English word audio";
    EXPECT_EQ(cupStars(2), stars);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(driver().settingBool(metKey(2, i))) << "word " << i;
}

// The grassland: drags, a wrong shell, a guided volley and two language flips; the result's
// replay starts the level again at once, and Back in its first wave keeps the stars.
TEST_F(LevelsAutoplayTest, GrasslandReplayedFromTheResult) {
    launch();
    FlyGameLayer* play = startFromHome(3);
    ASSERT_NE(play, nullptr);
    playPreview(3, play);
    Plan plan;
    plan.drag = {2, 7};
    plan.wrong = {4};
    plan.language = {5, 6};
    plan.guided = {8};
    const Run run = playWaves(3, play, plan);
    ASSERT_EQ(run.met.size(), 10u);
    const int stars = ScoringSystem::getLevelStar(3);
    FlyGameLayer* again = result(3, play, run, 0, Leave::Replay);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(app().currentLevel, 3);
    EXPECT_EQ(again->touchMode, TouchMode::Play) << "the replay showed the preview again";
    EXPECT_EQ(again->model->getWave(), 1);
    Plan back;
    back.backAtWave = 1;
    playWaves(3, again, back);
    checkCups();
    EXPECT_EQ(cupStars(3), ScoringSystem::getLevelStar(3));
    EXPECT_GE(ScoringSystem::getLevelStar(3), std::max(stars, 1));
}

// The forest in the tank: a drag (the tank lands again), two guided volleys, wrong shells
// and the album late in the level; the result's next button leads into the sky's preview,
// which Back leaves unseen.
TEST_F(LevelsAutoplayTest, ForestInTheTankThenOnToTheSky) {
    launch();
    FlyGameLayer* play = startFromHome(4);
    ASSERT_NE(play, nullptr);
    playPreview(4, play);
    Plan plan;
    plan.drag = {2};
    plan.guided = {3, 6};
    plan.wrong = {5, 8};
    plan.album = {9};
    const Run run = playWaves(4, play, plan);
    ASSERT_EQ(run.met.size(), 10u);
    FlyGameLayer* sky = result(4, play, run, 0, Leave::Next);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(app().currentLevel, 5);
    backInPreview(5, sky);
    checkCups();
    EXPECT_GT(cupStars(4), 0);
}

// The sky, after Back in its preview: every kind of play once; the last level always earns
// the reward shells, and its next button opens the parents' page.
TEST_F(LevelsAutoplayTest, SkyToTheParentsPage) {
    launch();
    FlyGameLayer* play = startFromHome(5);
    ASSERT_NE(play, nullptr);
    backInPreview(5, play);
    play = startFromHome(5);
    ASSERT_NE(play, nullptr);
    playPreview(5, play);
    Plan plan;
    plan.wrong = {2};
    plan.guided = {3};
    plan.drag = {4};
    plan.language = {6};
    const Run run = playWaves(5, play, plan);
    ASSERT_EQ(run.met.size(), 10u);
    ASSERT_FALSE(app().checkLevelLimit(6));
    result(5, play, run, 0, Leave::Next);
    EXPECT_GT(ScoringSystem::getLevelStar(5), 0);
}

}  // namespace
