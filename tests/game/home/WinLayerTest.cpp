/*
 * Checks the result layer that covers the game when a play ends: how a grade becomes a word and
 * stars, where the counts stand, when each part of the entrance happens, and where the buttons and
 * Back lead. win() starts a level, hands the grade to a new WinLayer, adds it over the running
 * game and steps one frame, so the waits in a test add up along one timeline from there. Coin and
 * shell totals are set before win(), because the layer takes them up as it appears. Stars and
 * stored flags outlast a play and are reset where a case depends on them.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "HomeFixture.h"
#include "engine/base/NotificationCenter.h"
#include "engine/render/Label.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Menu.h"
#include "game/flygame/FlyGameGUI.h"
#include "game/flygame/WinLayer.h"

namespace {

class WinLayerTest : public hometest::HomeTest {
protected:
    // A play of `level` ends: the result layer over it with `grade`.
    WinLayer* win(int level, int grade) {
        EXPECT_NE(startLevel(level), nullptr);
        WinLayer* result = WinLayer::create();
        EXPECT_NE(result, nullptr);
        if (!result || !layer) return nullptr;
        // The grade goes in before the layer joins the scene, so its word and star count are
        // already set when the first frame runs.
        result->showButtleAndScore(grade);
        driver.runningScene()->addChild(result, 2, 100);
        driver.step();
        return result;
    }

    static bool shows(eng::Sprite* sprite, const char* file) {
        // The texture cache hands out one texture per file, so comparing pointers tells whether
        // the sprite shows that file. The first test keeps a sprite without a texture from
        // matching a file that failed to load, as both would be null.
        return sprite->getTexture() &&
               sprite->getTexture() == eng::TextureCache::getInstance()->addImage(file);
    }

    // Sprites of the layer at a star place.
    static int spritesAt(WinLayer* result, const eng::Vec2& at) {
        int n = 0;
        // Position and z-order must match exactly, so a star and the copy shrinking onto it count
        // as two while the copy is in flight.
        for (eng::Node* child : result->getChildren())
            if (dynamic_cast<eng::Sprite*>(child) && child->getPosition() == at &&
                child->getLocalZOrder() == 3)
                ++n;
        return n;
    }

    static int particlesIn(WinLayer* result) {
        int n = 0;
        for (eng::Node* child : result->getChildren())
            if (dynamic_cast<eng::ParticleSystem*>(child)) ++n;
        return n;
    }

    eng::Node* button(WinLayer* result, int tag) const { return result->getChildByTag(tag); }
};

TEST_F(WinLayerTest, GradeNamesTheWordAndStarsAndStoredStarsNeverDrop) {
    struct Case {
        int grade;
        const char* word;
        int stars;
    };
    // Grades 1 to 4 give 4 - grade stars: grade 1 gives 3, grade 4 gives 0. Grade 0 is treated
    // like grade 4, with the same word and no stars.
    for (const Case& c : {Case{1, "flygame/gui/w_word_1.png", 3}, Case{2, "flygame/gui/w_word_2.png", 2},
                          Case{3, "flygame/gui/w_word_3.png", 1}, Case{4, "flygame/gui/w_word_4.png", 0},
                          Case{0, "flygame/gui/w_word_4.png", 0}}) {
        // Stored stars never drop, so without this reset the 3 from the first case would still be
        // read back when grade 2 expects 2.
        store()->setIntegerForKey("level_2_star", 0);
        store()->flush();
        WinLayer* result = win(2, c.grade);
        ASSERT_NE(result, nullptr);
        EXPECT_TRUE(shows(result->gradeWord, c.word)) << c.grade;
        EXPECT_EQ(result->stars, c.stars) << c.grade;
        // The stars are stored by the time win() returns, well before they have flown in.
        EXPECT_EQ(ScoringSystem::getLevelStar(2), c.stars) << c.grade;
        // The third star comes at about 1.7 s, so after 3 s all are in place and the flying copies
        // are gone; that is why one sprite is expected at the first place and not two.
        driver.stepSeconds(3);
        EXPECT_EQ(result->starsShown, c.stars) << c.grade;
        EXPECT_EQ(spritesAt(result, WinLayer::kStarPlaces[0]), c.stars >= 1 ? 1 : 0) << c.grade;
    }
    // A weaker play later keeps the best.
    ScoringSystem::saveLevelStar(2, 3);
    // Grade 3 is worth one star, less than the three just saved.
    win(2, 3);
    EXPECT_EQ(reopenedStore()->getIntegerForKey("level_2_star", 0), 3);
}

TEST_F(WinLayerTest, LayoutShowsShellsAndCoinsAndBadgesComeIn) {
    app.totalScore = 123;
    app.totalBullet = 99999;  // normal shells never run out
    app.totalGuidedBullet = 77;
    WinLayer* result = win(1, 2);
    ASSERT_NE(result, nullptr);
    // The layer sits 10 to the left, so a child at x = 709 in it appears at 699 on the screen. The
    // child positions checked below are in the layer's own space.
    EXPECT_EQ(result->getPosition(), eng::Vec2(-10, 0));
    EXPECT_EQ(result->getContentSize(), eng::Size(2020, 1180));
    EXPECT_EQ(result->coinTotalLabel->getString(), "123");
    // The shell label counts guided shells, hence 77 and not 99999.
    EXPECT_EQ(result->shellLabel->getString(), "77");
    EXPECT_EQ(result->coinTotalLabel->getPosition(), eng::Vec2(1231, 658));
    EXPECT_EQ(result->shellLabel->getPosition(), eng::Vec2(775, 658));
    EXPECT_EQ(button(result, WinLayer::kPanelTag)->getPosition(), eng::Vec2(949, 575));
    EXPECT_EQ(analytics.namesOf("finishLevel"), std::vector<std::string>{"level1"});
    EXPECT_EQ(effectCount("s_winlayer"), 1u);

    driver.stepSeconds(0.5);
    EXPECT_FLOAT_EQ(result->getScale(), 1);
    EXPECT_EQ(result->getOpacity(), 180) << "the game behind goes dark";
    EXPECT_TRUE(result->shellBadge->isVisible());
    // The badge is visible by half a second, but its full scale is looked for only after its
    // pop-in has had time to end.
    driver.stepSeconds(3);
    EXPECT_FLOAT_EQ(result->shellBadge->getScale(), 1);
    EXPECT_EQ(result->gradeWord->getColor(), eng::Color3B::WHITE);

    // The counts follow the notices while the layer is up.
    app.totalScore = 5;
    app.totalGuidedBullet = 6;
    // Notices are delivered within the call, so the labels are compared right after it without
    // stepping a frame.
    eng::NotificationCenter::getInstance()->postNotification("COINCHANGED");
    eng::NotificationCenter::getInstance()->postNotification("BULLETCHANGED");
    EXPECT_EQ(result->coinTotalLabel->getString(), "5");
    EXPECT_EQ(result->shellLabel->getString(), "6");
}

TEST_F(WinLayerTest, EachCountHasItsPictureAndItsWordBesideIt) {
    // Level 1 gives its reward from 160 coins on, so 150 leaves both the shells and the coin text
    // alone during the five-second wait.
    app.totalScore = 150;  // under the next level's threshold: no reward changes the count
    app.totalGuidedBullet = 12;
    WinLayer* result = win(1, 1);
    ASSERT_NE(result, nullptr);
    driver.stepSeconds(5);
    struct Count {
        eng::Label* number;
        int icon, word;
        const char* text;
    };
    std::vector<eng::Rect> boxes;
    for (const Count& c :
         {Count{result->shellLabel, WinLayer::kShellIconTag, WinLayer::kShellWordTag, "12"},
          Count{result->coinTotalLabel, WinLayer::kCoinIconTag, WinLayer::kCoinWordTag, "150"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.number->getString(), c.text);
        eng::Node* icon = result->getChildByTag(c.icon);
        auto* word = dynamic_cast<eng::Label*>(result->getChildByTag(c.word));
        ASSERT_NE(icon, nullptr);
        ASSERT_NE(word, nullptr);
        EXPECT_TRUE(icon->isVisible() && word->isVisible());
        // Common Chinese characters start with a byte from 0xE4 to 0xE9 in UTF-8. The cast is
        // needed because plain char may be signed, which would turn such a byte negative and fail
        // the comparison.
        EXPECT_GE(static_cast<unsigned char>(word->getString()[0]), 0xE4) << "the word is Chinese";
        const eng::Rect number = hometest::HomeTest::worldBox(c.number);
        const eng::Rect picture = hometest::HomeTest::worldBox(icon);
        const eng::Rect name = hometest::HomeTest::worldBox(word);
        // The picture sits just left of the number, on its line; the word right under them.
        EXPECT_LE(picture.getMaxX(), number.getMinX());
        // Together with the line above, this allows a gap of 0 up to 60 between picture and
        // number.
        EXPECT_GT(picture.getMaxX(), number.getMinX() - 60);
        EXPECT_LT(std::abs(picture.getMidY() - number.getMidY()), 10.0f);
        // Y grows upwards, so "under" means that the word's top is near the lower of the two
        // bottoms. With bottoms at 640 and 630, the top may lie above 600 and up to 632.
        EXPECT_LE(name.getMaxY(), std::min(number.getMinY(), picture.getMinY()) + 2);
        EXPECT_GT(name.getMaxY(), std::min(number.getMinY(), picture.getMinY()) - 30);
        // Sideways, the word has to reach at least the picture's middle from the right and the
        // number's middle from the left, so it cannot drift off to one side of the pair.
        EXPECT_GE(name.getMaxX(), picture.getMidX());
        EXPECT_LE(name.getMinX(), number.getMidX());
        // Three boxes for each of the two counts fill indices 0 to 5; the panel check at the end
        // relies on their being first.
        for (const eng::Rect& box : {number, picture, name}) boxes.push_back(box);
    }
    // Nothing covers anything else, the panel holds it all.
    eng::Node* learn = nullptr;
    // This button is found by type: it is the first item of the menu under the layer, while the
    // other three buttons have tags of their own.
    for (eng::Node* child : result->getChildren())
        if (dynamic_cast<eng::Menu*>(child)) learn = child->getChildren().front();
    ASSERT_NE(learn, nullptr);
    boxes.push_back(hometest::HomeTest::worldBox(learn));
    for (int tag : {WinLayer::kHomeTag, WinLayer::kReplayTag, WinLayer::kNextTag})
        boxes.push_back(hometest::HomeTest::worldBox(button(result, tag)));
    boxes.push_back(hometest::HomeTest::worldBox(result->gradeWord));
    // Starting j at i + 1 compares each pair once and no box with itself: 11 boxes make 55 pairs.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].intersectsRect(boxes[j])) << i << " " << j;
    const eng::Rect panel = hometest::HomeTest::worldBox(button(result, WinLayer::kPanelTag));
    // Only the six count boxes are held against the panel, each by its lower left corner.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_TRUE(panel.containsPoint(boxes[i].origin)) << i;
}

TEST_F(WinLayerTest, StarsFlyInOneEverySixTenthsAndShakeThePanel) {
    WinLayer* result = win(3, 1);
    ASSERT_NE(result, nullptr);
    eng::Node* panel = button(result, WinLayer::kPanelTag);
    // The first star is due at about 0.5 s, so this looks just before it and the next wait ends
    // just after.
    driver.stepSeconds(0.45);
    EXPECT_EQ(result->starsShown, 0);
    driver.stepSeconds(0.1);
    EXPECT_EQ(result->starsShown, 1);
    EXPECT_EQ(spritesAt(result, WinLayer::kStarPlaces[0]), 2) << "the star and its shrinking copy";
    // The copy lands after 0.3 s; then the panel shakes while the sparks play.
    bool shook = false, sparks = false;
    // Shake and sparks are short, so every frame of this half second is sampled; one look at the
    // end could miss both.
    for (int frame = 0; frame < 30; ++frame) {
        driver.step();
        shook = shook || panel->getPosition() != eng::Vec2(949, 575);
        sparks = sparks || particlesIn(result) > 0;
    }
    EXPECT_EQ(spritesAt(result, WinLayer::kStarPlaces[0]), 1);
    EXPECT_TRUE(shook);
    EXPECT_TRUE(sparks);
    driver.stepSeconds(0.3);
    // About 1.37 s have passed. The second star came at about 1.1 s but its copy lands at about
    // 1.4 s, so the panel is at rest between two shakes; a longer wait above would run into the
    // second one.
    EXPECT_EQ(panel->getPosition(), eng::Vec2(949, 575));
    EXPECT_EQ(result->starsShown, 2);
    driver.stepSeconds(0.6);
    EXPECT_EQ(result->starsShown, 3);
    // The third star's copy may still be shrinking at this moment, so a place may hold one sprite
    // or two.
    for (const eng::Vec2& at : WinLayer::kStarPlaces) EXPECT_GE(spritesAt(result, at), 1);
}

TEST_F(WinLayerTest, ButtonsCannotBePressedBeforeTheyPopIn) {
    WinLayer* result = win(2, 2);
    ASSERT_NE(result, nullptr);
    eng::Scene* game = driver.runningScene();
    driver.stepSeconds(1);
    const eng::Vec2 home = result->convertToWorldSpace(eng::Vec2(709, 323));
    EXPECT_EQ(home, eng::Vec2(699, 323));
    driver.tap(home);
    driver.step(10);
    EXPECT_EQ(driver.runningScene(), game);
    EXPECT_FALSE(result->buttonsShown);
    // Brings the total to about 5.7 s, when the buttons have popped in and the same tap counts.
    driver.stepSeconds(4.5);
    EXPECT_TRUE(result->buttonsShown);
    EXPECT_FLOAT_EQ(button(result, WinLayer::kNextTag)->getScale(), 1);
    driver.tap(home);
    // Eight frames are 0.13 s, just past the delay before the scene changes.
    driver.step(8);
    EXPECT_NE(homeLayer(), nullptr) << "home after the 0.1 s delay";
}

TEST_F(WinLayerTest, NextLevelOrTheParentsPageAfterLevelFive) {
    WinLayer* result = win(2, 1);
    ASSERT_NE(result, nullptr);
    // Calls the button's action directly, so there is no need to wait for the buttons to pop in.
    result->toContinue();
    driver.step();
    EXPECT_EQ(app.currentLevel, 3);

    result = win(5, 1);
    ASSERT_NE(result, nullptr);
    analytics.clear();
    result->toContinue();
    // There is no sixth level, so the current level stays at 5 and the parents' page is logged
    // instead.
    EXPECT_EQ(app.currentLevel, 5);
    EXPECT_EQ(analytics.namesOf("event"), std::vector<std::string>{"parent"});
}

TEST_F(WinLayerTest, ThresholdRewardGivesGuidedShellsAndOpensTheNextLevel) {
    struct Case {
        int level, coins;
        bool reward, notice;
    };
    // 160 and 159 sit on either side of level 1's threshold. Levels 4 and 5 give the shells
    // without a notice, and level 5 does so even with no coins at all.
    for (const Case& c : {Case{1, 160, true, true}, Case{1, 159, false, false}, Case{3, 310, true, true},
                          Case{4, 400, true, false}, Case{5, 0, true, false}}) {
        app.totalScore = c.coins;
        app.totalGuidedBullet = 10;
        WinLayer* result = win(c.level, 2);
        ASSERT_NE(result, nullptr);
        // The reward falls at 3 s: at 2.9 s the shells are still 10, and 0.2 s later they are 20
        // where it is earned.
        driver.stepSeconds(2.9);
        EXPECT_EQ(app.totalGuidedBullet, 10);
        driver.stepSeconds(0.2);
        EXPECT_EQ(app.totalGuidedBullet, c.reward ? 20 : 10) << c.level << "/" << c.coins;
        EXPECT_EQ(result->shellLabel->getString(), c.reward ? "20" : "10") << "the reward shows on the panel";
        TostLayer* notice = childOfScene<TostLayer>();
        EXPECT_EQ(notice != nullptr, c.notice) << c.level << "/" << c.coins;
        if (notice) {
            // The result layer lies at 2, so the notice is drawn above it.
            EXPECT_EQ(notice->getLocalZOrder(), 5);
        }
    }
}

TEST_F(WinLayerTest, FireworksBurstFourTimesWithFiveBangs) {
    WinLayer* result = win(4, 4);
    ASSERT_NE(result, nullptr);
    driver.stepSeconds(4.9);
    EXPECT_EQ(effectCount("s_fire"), 0u);
    int bursts = 0;
    for (int frame = 0; frame < 5 * 60; ++frame) {
        // A burst is a frame in which the number of particle systems grows, so several started in
        // one frame count once, and those already burning are not counted again.
        const int before = particlesIn(result);
        driver.step();
        if (particlesIn(result) > before) ++bursts;
    }
    EXPECT_EQ(bursts, 4);
    EXPECT_EQ(effectCount("s_fire"), 5u);
    // Whatever happens to the effects volume during the show, it has to be back at full once the
    // show is over.
    EXPECT_FLOAT_EQ(eng::AudioEngine::getInstance()->getEffectsVolume(), 1.0f);
}

TEST_F(WinLayerTest, GameBeneathIsBlockedAndBackGoesHome) {
    WinLayer* result = win(1, 1);
    ASSERT_NE(result, nullptr);
    audio->clear();
    // The HUD's album button would open the album; the game layer's Back key would clear the records.
    ScoringSystem::saveLevelStar(1, 0);
    // This flag is the probe for the Back key: it survives only if the game layer beneath does not
    // hear it.
    store()->setBoolForKey("round100", true);
    store()->flush();
    driver.tap(centreOf(layer->gui->getChildByTag(FlyGameGUI::kAlbum)));
    // The album would be a second scene on the stack, so a count of 1 means the tap did not get
    // through.
    EXPECT_EQ(driver.director()->getSceneCount(), 1u);
    driver.pressBack();
    driver.step(8);
    EXPECT_NE(homeLayer(), nullptr);
    EXPECT_TRUE(reopenedStore()->getBoolForKey("round100", false)) << "only the result layer heard Back";
}

TEST_F(WinLayerTest, WinningThePlayAddsTheResultOverTheGame) {
    ASSERT_NE(startLevel(2), nullptr);
    layer->winLevel();
    // winLevel() adds the layer itself, under tag 100 and z-order 2, the same values win() uses by
    // hand. No frame is needed before it can be found.
    auto* result = dynamic_cast<WinLayer*>(driver.runningScene()->getChildByTag(100));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->getLocalZOrder(), 2);
    EXPECT_NE(result->screenshot, nullptr);
}

}  // namespace
