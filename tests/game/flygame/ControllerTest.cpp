/*
 * Plays whole levels on a stepped clock and checks how the layer leads them from the word preview
 * through the waves to the win or the way home. A wave goes through playState 4 while the targets
 * enter, 2 while shooting is open and 3 once it has ended, and then the next one comes. Most tests
 * jump to the state they need by setting model fields or calling tryCurrentWaveEnd, then step
 * frames and look at the nodes, the log of played sounds and the saved values. Tests that change
 * shared state such as the clock or the album flag put it back before they finish.
 */
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "FlyPlayFixture.h"
#include "engine/core/Director.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "game/flygame/AirShip.h"
#include "game/flygame/Danger.h"
#include "game/flygame/FlyGameGUI.h"
#include "game/flygame/WordsGUI.h"

namespace {

using flytest::fixedNow;

// The helpers read the level from FlyGameLayer and the sounds from the shared audio log, so a
// level has to be started before they are used.
class ControllerTest : public flytest::FlyPlayTest {
protected:
    // Starts a previewed level and steps into its first wave's shooting phase.
    void startPlaying(int level) {
        ASSERT_NE(startLevel(level), nullptr);
        // Stops at the frame in which shooting opens, which is also when the word is spoken for
        // the first time. Tests that count words start from that one.
        ASSERT_TRUE(driver.stepUntil([&] { return layer->model->playState == 2; }, 200));
    }

    // Uses the static level number, so the path follows the level started last: "apple" in level 3
    // gives public/audio/s3/p_apple_en.mp3.
    std::string wordPath(const std::string& word, const char* suffix = "_en.mp3") const {
        return "public/audio/s" + std::to_string(FlyGameLayer::current_level) + "/p_" + word + suffix;
    }

    // Compares the full path, so the English and the Chinese recording of one word are counted
    // apart. The count runs from the last time the log was cleared.
    int countWord(const std::string& word, const char* suffix = "_en.mp3") const {
        const std::string path = wordPath(word, suffix);
        int n = 0;
        for (const eng::AudioCall& call : audio->callsOf("playEffect"))
            if (call.path == path) ++n;
        return n;
    }
};

TEST_F(ControllerTest, SetUpBuildsThePlay) {
    // Level 4 is the tank, the vehicle whose starting height differs from the others.
    ASSERT_NE(startLevel(4), nullptr);
    EXPECT_EQ(FlyGameLayer::current_level, 4);
    ASSERT_NE(layer->gui, nullptr);
    EXPECT_EQ(layer->gui->getLocalZOrder(), 10);
    ASSERT_NE(layer->vehicle, nullptr);
    EXPECT_EQ(layer->getChildByTag(3), layer->vehicle);
    EXPECT_EQ(layer->vehicle->getLocalZOrder(), 6);
    // The tank sits lower than the other vehicles.
    EXPECT_EQ(layer->vehicle->getPosition(), eng::Vec2(1920 - 300, 176));
    ASSERT_NE(layer->wordsStrip, nullptr);
    EXPECT_EQ(layer->wordsStrip->getLocalZOrder(), 10);
    ASSERT_EQ(layer->laneBands.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        eng::Node* band = layer->laneBands[i];
        EXPECT_FALSE(band->isVisible());
        EXPECT_EQ(band->getLocalZOrder(), 5);
        EXPECT_EQ(band->getContentSize(), eng::Size(1920, 264));
        // A band is as wide as the screen and centred on its lane, so its x is half of 1920.
        EXPECT_EQ(band->getPosition(), eng::Vec2(960, layer->model->lanePositions[i].y));
    }
    EXPECT_EQ(layer->clearedWaves, 1);
    EXPECT_EQ(layer->touchMode, 2);  // previewed: straight into play
    EXPECT_EQ(audio->currentMusic(), "flygame/audio/s4_bg_effect.mp3");
    EXPECT_TRUE(eng::AudioEngine::getInstance()->isBackgroundMusicPlaying());
    const auto* coins = dynamic_cast<eng::Label*>(layer->gui->coinLabel);
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->getString(), std::to_string(app.totalScore));
}

TEST_F(ControllerTest, FirstVisitPreviewsTheTenWordsThenStartsTheWaves) {
    // The second argument marks the level as not yet previewed, which leads into the word cards
    // instead of a wave.
    ASSERT_NE(startLevel(1, false), nullptr);
    EXPECT_EQ(layer->touchMode, 1);
    ASSERT_EQ(layer->targets.size(), 10u);
    // A copy, because the layer's own list changes while the cards go away and the waves begin.
    std::vector<Enemy*> cards(layer->targets.begin(), layer->targets.end());
    for (Enemy* card : cards) {
        // Keeps each card alive after the layer removes it, since names, positions and parents are
        // read at the end; the last loop gives the references back.
        card->retain();
        EXPECT_EQ(card->getLocalZOrder(), 6);
        eng::Node* name = card->getChildByTag(Enemy::kNameLabelTag);
        ASSERT_NE(name, nullptr);
        EXPECT_FLOAT_EQ(name->getPositionY(), card->getContentSize().height + 75);
    }

    // A new card every sixth beat of 0.8 s, in answer order; the waiting row slides up.
    std::vector<uint64_t> shownAt;
    Enemy* last = nullptr;
    float secondX = 0;
    const bool done = driver.stepUntil(
        [&] {
            // Runs after every step and notes the frame in which the shown card changes, so
            // shownAt holds one entry per card.
            if (layer->previewCard && layer->previewCard != last) {
                last = layer->previewCard;
                shownAt.push_back(driver.director()->getTotalFrames());
                // The second card is still waiting in the row at this moment; its x is compared
                // later to show that the row moved.
                if (shownAt.size() == 1) secondX = cards[1]->getPositionX();
            }
            return layer->touchMode == 2;
        },
        60 * 60);
    ASSERT_TRUE(done);
    ASSERT_EQ(shownAt.size(), 10u);
    // Six counted beats apart; beats that fall while the row slides (0.3 s per waiting
    // card) are not counted, so the gaps shrink as the row gets shorter.
    for (std::size_t i = 1; i < shownAt.size(); ++i) {
        const int gap = static_cast<int>(shownAt[i] - shownAt[i - 1]);
        // Six beats of 0.8 s are 4.8 s, or 288 frames; one frame less is allowed for rounding.
        EXPECT_GE(gap, 288 - 1) << i;
        // Rounds the gap to the nearest multiple of 48 frames, which is one beat. A gap of 335
        // gives (335 + 24) / 48 = 7, so 336, and is one frame off.
        EXPECT_LE(std::abs(gap - (gap + 24) / 48 * 48), 1) << "a whole number of beats: " << gap;
        // A gap can be compared with the one before it only from the third card on.
        if (i > 1) {
            EXPECT_LE(gap, static_cast<int>(shownAt[i - 1] - shownAt[i - 2]) + 1) << i;
        }
    }
    EXPECT_NEAR(static_cast<double>(shownAt[9] - shownAt[8]), 288, 1) << "one card left: no beat lost";
    // answerOrder counts words from 1 while the word list starts at 0, hence the - 1.
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(cards[i]->getNameEN(),
                  FlyGameModel::levelWords(1)[static_cast<std::size_t>(layer->model->answerOrder[i] - 1)]);
    EXPECT_GT(cards[1]->getPositionX(), secondX) << "the row slid on after the first card left";
    // The beat after the last card closes the preview; the game starts 4 s later.
    const double sinceLast = static_cast<double>(driver.director()->getTotalFrames() - shownAt.back());
    // One beat of 0.8 s and the pause of 4 s make 288 frames.
    EXPECT_NEAR(sinceLast, (0.8 + 4.0) * 60, 2);
    EXPECT_TRUE(ScoringSystem::isLevelPreView(1));
    EXPECT_EQ(layer->model->playState, 4);
    for (Enemy* card : cards) {
        EXPECT_EQ(card->getParent(), nullptr) << "every card went away";
        card->release();
    }
}

TEST_F(ControllerTest, WaveCycleTakesTwoSecondsToOpenAndSevenToTheNext) {
    ASSERT_NE(startLevel(2), nullptr);
    FlyGameModel* model = layer->model;
    EXPECT_EQ(model->playState, 4);
    ASSERT_EQ(layer->targets.size(), 4u);
    for (Enemy* target : layer->targets) {
        EXPECT_EQ(target->getParent(), layer);
        EXPECT_EQ(target->getLocalZOrder(), 9);
        EXPECT_TRUE(target->getIsEnable());
    }
    float minX = 1e9f;
    for (Enemy* target : layer->targets) minX = std::min(minX, target->getInitPos().x);
    // The vehicle may drive further when the leftmost target rests further right: a smallest x of
    // 300 would give a span of 1500.
    EXPECT_FLOAT_EQ(layer->driveSpan, minX + 1200);
    EXPECT_EQ(layer->wordsStrip->getNameEN(), model->getRightName());
    EXPECT_TRUE(layer->vehicle->getCanShooting());

    // The opening takes 120 frames. Checking at 117 and again at 121 pins the change down from
    // both sides.
    driver.step(117);
    EXPECT_EQ(model->playState, 4);
    EXPECT_EQ(countWord(model->getRightName()), 0);
    driver.step(4);
    EXPECT_EQ(model->playState, 2);
    EXPECT_EQ(countWord(model->getRightName()), 1);
    driver.stepSeconds(2.05);
    EXPECT_EQ(countWord(model->getRightName()), 2) << "the word is said twice, 2 s apart";

    // Copied now, because the end of the wave moves the model on and the right name may then be
    // another.
    const std::string word = model->getRightName();
    // Ends the wave directly, without any shell, so the timing below does not depend on aim or
    // flight.
    layer->tryCurrentWaveEnd();
    EXPECT_EQ(model->playState, 3);
    EXPECT_EQ(model->getWave(), 2);
    EXPECT_FALSE(layer->vehicle->getCanShooting());
    EXPECT_TRUE(layer->targets.empty());
    // The word is recorded as met under its index in the object-info file.
    const int index = layer->getCurrentRightIndex(word);
    ASSERT_GE(index, 0);
    // Read through a reopened store, so the value must really have been saved and not just kept in
    // memory. The key is the prefix followed by the index: 3 gives "round113".
    EXPECT_TRUE(reopenedStore()->getBoolForKey("round11" + std::to_string(index), false));

    // Seven seconds are 420 frames; 418 must still be quiet and 421 must have brought the next
    // wave.
    driver.step(7 * 60 - 2);
    EXPECT_EQ(model->playState, 3);
    driver.step(3);
    EXPECT_EQ(model->playState, 4);
    EXPECT_EQ(layer->targets.size(), 4u);
}

TEST_F(ControllerTest, WaveTimingsHoldInRealTimeAtAnUnevenFrameRate) {
    // A slow device: frames of 8 ms and 50 ms by turns, on the real-time clock of play.
    double now = 0.0;
    eng::Director* director = eng::Director::getInstance();
    // The lambda refers to the local variable now, so the source has to be taken away again before
    // this test returns.
    director->setRealTimeSource([&now] { return now; });
    // Set before the level starts, so that the waits of the level run on this clock from their
    // beginning.
    director->setClock(eng::Director::Clock::RealTime);
    int frame = 0;
    auto unevenFrame = [&] {
        // Even frames add 8 ms and odd ones 50 ms, about 29 ms on average. Timers that counted
        // frames as sixtieths of a second would be far off.
        now += frame++ % 2 ? 0.050 : 0.008;
        driver.step();
    };
    // Returns the elapsed time even when the limit is reached, so a condition that is not met
    // shows up as a wrong duration and not as an endless loop.
    auto realSecondsUntil = [&](auto done, double limit) {
        const double start = now;
        while (!done() && now - start < limit) unevenFrame();
        return now - start;
    };

    ASSERT_NE(startLevel(2), nullptr);
    FlyGameModel* model = layer->model;
    const std::string word = model->getRightName();
    // An event can be noticed only at the end of a frame, up to 50 ms late; 0.06 leaves just a
    // little more than that.
    EXPECT_NEAR(realSecondsUntil([&] { return model->playState == 2; }, 10), 2.0, 0.06)
        << "targets enter for 2 s";
    EXPECT_EQ(countWord(word), 1);
    EXPECT_NEAR(realSecondsUntil([&] { return countWord(word) == 2; }, 10), 2.0, 0.06)
        << "the word is said again 2 s later";

    layer->tryCurrentWaveEnd();
    EXPECT_NEAR(realSecondsUntil([&] { return model->playState == 4; }, 20), 7.0, 0.06)
        << "the next wave comes 7 s after the kill";
    // The director is shared with the other tests, so the fixed clock comes back first and only
    // then does the source go.
    director->setClock(eng::Director::Clock::Fixed);
    director->setRealTimeSource(nullptr);
}

TEST_F(ControllerTest, OtherTargetsLeaveToTheRightWhenTheWaveEnds) {
    startPlaying(1);
    std::vector<Enemy*> others;
    for (Enemy* target : layer->targets)
        if (target->getKey() != layer->model->rightIndex) others.push_back(target);
    ASSERT_EQ(others.size(), 3u);
    // The layer drops these targets once they are outside, but their last position is still
    // checked.
    for (Enemy* target : others) target->retain();
    layer->tryCurrentWaveEnd();
    // Disabled at once, before they have moved away, so they can no longer be aimed at while
    // leaving.
    for (Enemy* target : others) EXPECT_FALSE(target->getIsEnable());
    driver.stepSeconds(1.1);
    for (Enemy* target : others) {
        EXPECT_EQ(target->getParent(), nullptr) << "removed after reaching the right edge";
        // Still bobbing and floating while it goes, so at least as far as the edge + 300.
        EXPECT_GE(target->getPositionX(), 1920 + 300);
        target->release();
    }
}

TEST_F(ControllerTest, LastWaveWinsAfterFiveSecondsWithoutPraise) {
    startPlaying(3);
    FlyGameModel* model = layer->model;
    // Makes the current wave the last one, so that ending it wins the level.
    model->setWave(model->waveCount);
    audio->clear();
    layer->tryCurrentWaveEnd();
    EXPECT_TRUE(model->levelWon);
    EXPECT_TRUE(layer->checkGameWin());
    EXPECT_TRUE(effects("p_success").empty());
    // The win sound is due after 300 frames; 298 and then 301 enclose it.
    driver.step(5 * 60 - 2);
    EXPECT_TRUE(effects("s_levelwin").empty());
    driver.step(3);
    EXPECT_EQ(effects("s_levelwin").size(), 1u);
    // Nothing else starts: no new wave.
    driver.stepSeconds(8);
    EXPECT_EQ(model->playState, 3);
    EXPECT_TRUE(layer->targets.empty());
}

TEST_F(ControllerTest, AHazardWaveIsAnnouncedAndTheHazardTargetsTheVehicle) {
    startPlaying(1);
    ASSERT_FALSE(layer->model->dangerByWave.empty());
    layer->tryCurrentWaveEnd();
    // Has to follow tryCurrentWaveEnd, which moves the wave number on itself. The wave that opens
    // seven seconds later then reads the number set here and brings its hazard.
    layer->model->setWave(layer->model->dangerByWave.begin()->first);
    driver.stepSeconds(7.05);
    ASSERT_EQ(layer->model->playState, 4);

    Danger* hazard = nullptr;
    std::vector<eng::Label*> marks;
    for (eng::Node* child : layer->getChildren()) {
        if (auto* d = dynamic_cast<Danger*>(child)) hazard = d;
        // The marks are found by type and text; they stand in the order in which the layer holds
        // them, the large middle one first.
        if (auto* label = dynamic_cast<eng::Label*>(child))
            if (label->getString() == "！") marks.push_back(label);
    }
    ASSERT_NE(hazard, nullptr);
    EXPECT_EQ(hazard->getLocalZOrder(), 7);
    EXPECT_EQ(hazard->getVehicle(), layer->vehicle);
    ASSERT_EQ(marks.size(), 3u);
    const float y = hazard->getPositionY();
    EXPECT_FLOAT_EQ(marks[0]->getFontSize(), 140);
    EXPECT_NEAR(marks[0]->getPositionX(), 90, 0.01);
    EXPECT_NEAR(marks[0]->getPositionY(), y, 31);  // the hazard bobs 30 up from where it was announced
    EXPECT_FLOAT_EQ(marks[1]->getFontSize(), 70);
    // The two small marks stand 40 to the left and right of the large one at 90, and 40 lower.
    EXPECT_NEAR(marks[1]->getPositionX(), 50, 0.01);
    EXPECT_NEAR(marks[2]->getPositionX(), 130, 0.01);
    EXPECT_FLOAT_EQ(marks[1]->getPositionY(), marks[0]->getPositionY() - 40);
    for (eng::Label* mark : marks) {
        EXPECT_EQ(mark->getTextColor(), eng::Color4B::RED);
        EXPECT_EQ(mark->getLocalZOrder(), 10);
        // They are checked once more after the layer has removed them, so each needs a reference
        // of its own.
        mark->retain();
    }
    driver.stepSeconds(5.05);
    for (eng::Label* mark : marks) {
        EXPECT_EQ(mark->getParent(), nullptr) << "the marks go after 5 s";
        mark->release();
    }
}

TEST_F(ControllerTest, PraiseFollowsTheClearedWaves) {
    struct Case {
        int cleared;
        int language;
        const char* sound;  // null: no praise
    };
    // Two clears share each of the first two recordings, five to nine get the third, and from ten
    // on there is silence. Language 0 takes the file with _en, language 1 the one without.
    const Case cases[] = {
        {1, 0, "public/audio/p_success1_en.mp3"},
        {2, 1, "public/audio/p_success1.mp3"},
        {3, 0, "public/audio/p_success2_en.mp3"},
        {4, 1, "public/audio/p_success2.mp3"},
        {5, 0, "public/audio/p_success3_en.mp3"},
        {9, 1, "public/audio/p_success3.mp3"},
        {10, 0, nullptr},
        {12, 1, nullptr},
    };
    startPlaying(5);
    for (const Case& c : cases) {
        // Each end of a wave moves the number on; setting it back keeps the loop from reaching the
        // last wave, which has no praise.
        layer->model->setWave(1);
        layer->clearedWaves = c.cleared;
        app.language = c.language;
        audio->clear();
        layer->tryCurrentWaveEnd();
        std::vector<std::string> praise = effects("p_success");
        if (c.sound) {
            ASSERT_EQ(praise.size(), 1u) << c.cleared;
            EXPECT_EQ(praise[0], c.sound);
        } else {
            EXPECT_TRUE(praise.empty()) << c.cleared;
        }
        // The counter goes up even when no praise was played.
        EXPECT_EQ(layer->clearedWaves, c.cleared + 1);
    }
}

TEST_F(ControllerTest, ScoringBooksPointsCoinsAndAFloatingNote) {
    startPlaying(1);
    app.totalScore = 40;
    // Taken before the note and the coins exist, so that a return to this number shows they were
    // cleaned up.
    const int before = static_cast<int>(layer->getChildrenCount());
    audio->clear();
    layer->tryAddScore(5, eng::Vec2(600, 500));
    EXPECT_EQ(app.totalScore, 45);
    EXPECT_EQ(layer->model->getLevelScore(), 5);
    EXPECT_EQ(layer->gui->coinLabel->getString(), "45");

    // The note: coin icon and "+5" in yellow, 50 left and 100 above the hit.
    eng::Node* note = nullptr;
    // Looked up before any frame is stepped, while the note still stands exactly at 600 - 50 and
    // 500 + 100.
    for (eng::Node* child : layer->getChildren())
        if (child->getPosition() == eng::Vec2(550, 600)) note = child;
    ASSERT_NE(note, nullptr);
    ASSERT_EQ(note->getChildrenCount(), 2u);
    eng::Label* text = nullptr;
    for (eng::Node* child : note->getChildren())
        if (auto* label = dynamic_cast<eng::Label*>(child)) text = label;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "+5");
    EXPECT_EQ(text->getTextColor(), eng::Color4B::YELLOW);

    // 5 points: n = 2, so three coins, 0.2 s apart, each with its sound.
    driver.stepSeconds(1.0);
    // Three coins start within about half a second, so one second is enough to hear them and the
    // later check shows that no fourth follows.
    EXPECT_EQ(effects("s_jingbi_effect").size(), 3u);
    EXPECT_GT(static_cast<int>(layer->getChildrenCount()), before);
    driver.stepSeconds(4.0);
    EXPECT_EQ(effects("s_jingbi_effect").size(), 3u);
    EXPECT_EQ(static_cast<int>(layer->getChildrenCount()), before) << "note and coins are gone";

    audio->clear();
    layer->tryAddScore(1, eng::Vec2(600, 500));
    driver.stepSeconds(1.0);
    EXPECT_EQ(effects("s_jingbi_effect").size(), 1u) << "1 point: one coin";
}

TEST_F(ControllerTest, PenaltiesClampThePlayScoreAndTheTotal) {
    startPlaying(1);
    // 1 - 3 would be -2; both the score of this play and the total have to stop at 0.
    layer->model->setLevelScore(1);
    app.totalScore = 1;
    audio->clear();
    layer->tryAddScore(-3, eng::Vec2(600, 500));
    EXPECT_EQ(layer->model->getLevelScore(), 0);
    EXPECT_EQ(app.totalScore, 0);
    EXPECT_EQ(layer->gui->coinLabel->getString(), "0");
    driver.stepSeconds(1.0);
    EXPECT_TRUE(effects("s_jingbi_effect").empty()) << "no coins for a loss";

    // A hazard touch takes one of the level's hit values.
    layer->model->setLevelScore(10);
    app.totalScore = 10;
    layer->tryLoseScore(0, eng::Vec2(600, 500));
    // The amount is picked from the level's values, so only the direction is checked. Both scores
    // started at 10, and if the same amount is taken from each they stay equal.
    EXPECT_LT(layer->model->getLevelScore(), 10);
    EXPECT_EQ(app.totalScore, layer->model->getLevelScore());
}

TEST_F(ControllerTest, IdleChildHearsTheWordAgainAfterTenChecks) {
    startPlaying(3);
    const std::string word = layer->model->getRightName();
    driver.stepSeconds(3);
    // The word spoken at the start and its repeat two seconds later are both over, so what is
    // counted next comes from the idle check.
    ASSERT_EQ(countWord(word), 2);
    driver.stepSeconds(5);
    EXPECT_EQ(countWord(word), 2);
    ASSERT_TRUE(driver.stepUntil([&] { return countWord(word) == 3; }, 8 * 60));
    ASSERT_TRUE(driver.stepUntil([&] { return countWord(word) == 4; }, 3 * 60)) << "repeated twice";

    // Eight seconds after the last word it would come again; a touch at five puts it off.
    driver.stepSeconds(5);
    // The touch starts the idle count anew. Eleven seconds pass without the word, but only six of
    // them since the touch.
    driver.tap(eng::Vec2(960, 1060));
    driver.stepSeconds(6);
    EXPECT_EQ(countWord(word), 4);
}

TEST_F(ControllerTest, LanguageSwitchRepeatsTheWordInChineseAtTheNextCheck) {
    startPlaying(2);
    const std::string word = layer->model->getRightName();
    driver.stepSeconds(3);
    layer->gui->changeLanguage();
    EXPECT_EQ(app.language, 1);
    // One short of the ten checks that trigger the word, so the next check, a second later, speaks
    // it in the new language.
    EXPECT_EQ(layer->idleTicks, 9);
    driver.stepSeconds(1.05);
    EXPECT_EQ(countWord(word, "_ch.mp3"), 1);
}

TEST_F(ControllerTest, NoWordIsSpokenWhileTheAlbumIsOpen) {
    startPlaying(2);
    const std::string word = layer->model->getRightName();
    // Lets the two opening calls of the word pass, so that the count holds still before the album
    // opens.
    driver.stepSeconds(3);
    ASSERT_EQ(countWord(word), 2);
    // This flag is static and outlives the layer, so it is set back below before the test ends.
    FlyGameLayer::isShowAchieve = true;
    layer->playWords(word, 2);
    driver.stepSeconds(5);
    EXPECT_EQ(countWord(word), 2);
    FlyGameLayer::isShowAchieve = false;
    layer->playWords(word, 1);
    // One more call is counted right away, without a step: the word starts inside playWords
    // itself.
    EXPECT_EQ(countWord(word), 3);
    // A second word within 1 s of the last one is not started.
    layer->playWords(word, 1);
    EXPECT_EQ(countWord(word), 3);
}

TEST_F(ControllerTest, TapOnATargetAimsTheVehicleOnlyWhileShootingIsOpen) {
    ASSERT_NE(startLevel(1), nullptr);
    // Half of the two seconds in which the targets enter, so shooting is still closed.
    driver.stepSeconds(1);
    ASSERT_EQ(layer->model->playState, 4);
    Enemy* target = layer->targets[0];
    driver.touchDown(target->getPosition());
    driver.step();
    EXPECT_EQ(layer->vehicle->getTouchedTarget(), nullptr) << "no shooting before the word is spoken";
    driver.touchUp(target->getPosition());
    ASSERT_TRUE(driver.stepUntil([&] { return layer->model->playState == 2; }, 120));
    driver.step(60);
    // Target boxes can overlap, so the expected target is worked out from this point and need not
    // be targets[2].
    const eng::Vec2 point = layer->targets[2]->getPosition();
    target = nullptr;  // the first target whose box holds the point is chosen
    for (Enemy* t : layer->targets)
        if (!target && t->getBoundingBox().containsPoint(point)) target = t;
    driver.touchDown(point);
    driver.step();
    EXPECT_EQ(layer->vehicle->getTouchedTarget(), target);
    EXPECT_TRUE(layer->vehicle->hasState(AIRSHIP_STATE_SHOOTING));
    driver.touchUp(point);
    driver.step();
    EXPECT_FALSE(layer->vehicle->hasState(AIRSHIP_STATE_SHOOTING));
}

TEST_F(ControllerTest, GradeIsShellsPerPoint) {
    struct Case {
        int shells, points, grade;
    };
    // The ratio falls into bands and is not itself the grade: 19 / 10 still gives 1, 40 / 10 gives
    // 3 and 60 / 10 gives 4. Fewer shells than points give 0, and so do zero or negative points,
    // where the ratio has no meaning.
    for (const Case& c : {Case{10, 10, 1}, Case{19, 10, 1}, Case{25, 10, 2}, Case{40, 10, 3}, Case{60, 10, 4},
                          Case{5, 10, 0}, Case{0, 0, 0}, Case{30, 0, 0}, Case{7, -1, 0}})
        EXPECT_EQ(FlyGameLayer::gradeFor(c.shells, c.points), c.grade) << c.shells << "/" << c.points;
}

TEST_F(ControllerTest, WordAudioPathFollowsTheLanguage) {
    EXPECT_EQ(FlyGameLayer::wordAudioPath(3, "apple", 0), "public/audio/s3/p_apple_en.mp3");
    // The word goes into the path letter for letter, so its spelling has to match the name of the
    // recording.
    EXPECT_EQ(FlyGameLayer::wordAudioPath(1, "crocdile", 1), "public/audio/s1/p_crocdile_ch.mp3");
}

TEST_F(ControllerTest, BackKeyLeavesForHomeAndForgetsTheWordsMet) {
    startPlaying(2);
    // Ending a wave records its word as met, so there is something saved for the way home to
    // clear.
    layer->tryCurrentWaveEnd();
    eng::Scene* game = driver.runningScene();
    driver.pressBack();
    driver.step();
    EXPECT_NE(driver.runningScene(), game);
    // A level has ten words, so indices 0 to 9 cover every key that play could have set; each is
    // read from the reopened store.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(reopenedStore()->getBoolForKey("round11" + std::to_string(i), false));
    EXPECT_EQ(effects("p_pressed").size(), 1u);
}

}  // namespace
