/*
 * Plays real levels with simulated touches and direct calls, then checks both what the HUD shows
 * and what it changes in the app. Each test begins with startLevel(), because the helpers reach
 * the HUD through layer->gui and find its parts by tag. Input and animations take effect as the
 * driver steps frames, so a check on a scale, a rotation or the running scene usually follows a
 * step. The guided shell, language and coin tests compare the display with the shared app state.
 */
#include <string>

#include "FlyPlayFixture.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/Plist.h"
#include "engine/render/Label.h"
#include "engine/render/ParticleSystem.h"
#include "game/flygame/AirShip.h"
#include "game/flygame/FlyGameGUI.h"

namespace {

class HudTest : public flytest::FlyPlayTest {
protected:
    FlyGameGUI* hud() const { return layer->gui; }

    // The row holds two children per wave: the empty slot under tag i and the filled star under
    // tag i + 100, so star(2) is the child tagged 102. Star numbers start at 1, like the waves.
    eng::Node* star(int i) const {
        return hud()->getChildByTag(FlyGameGUI::kStarRow)->getChildByTag(i + 100);
    }

    // World centre of a HUD item (or of its touch area).
    eng::Vec2 centreOf(eng::Node* node) const {
        // The content size is in the node's own unscaled coordinates, so half of it is the middle
        // before the conversion applies the node's and its parents' transforms.
        return node->convertToWorldSpace(
            eng::Vec2(node->getContentSize().width / 2, node->getContentSize().height / 2));
    }
    // Worked out anew on every call, so it follows the button while a press has it enlarged.
    eng::Vec2 homeArea() const {
        return centreOf(hud()->getChildByTag(FlyGameGUI::kHome)->getChildByTag(FlyGameGUI::kTouchArea));
    }
};

TEST_F(HudTest, OneStarSlotPerWaveFilledUpToTheWaveCleared) {
    // A four-wave level: copy level 2 with "wave" = 4.
    eng::ValueMap data = eng::FileUtils::getInstance()->getValueMapFromFile("flygame/flygamelevel2.plist");
    data["wave"] = eng::Value(4);
    // The override has to exist before startLevel() loads the level.
    writeOverride("flygame/flygamelevel2.plist", eng::Plist::serialize(data));
    ASSERT_NE(startLevel(2), nullptr);
    eng::Node* row = hud()->getChildByTag(FlyGameGUI::kStarRow);
    ASSERT_NE(row, nullptr);
    // Four slots plus four filled stars make eight children.
    EXPECT_EQ(row->getChildrenCount(), 8u);
    for (int i = 1; i <= 4; ++i) {
        ASSERT_NE(row->getChildByTag(i), nullptr);
        ASSERT_NE(star(i), nullptr);
        // A star not yet earned is there from the start, hidden by scale 0 on top of its slot.
        EXPECT_EQ(star(i)->getScale(), 0.0f);
        EXPECT_EQ(star(i)->getPosition(), row->getChildByTag(i)->getPosition());
    }
    EXPECT_EQ(row->getChildByTag(5), nullptr);

    hud()->changeStarUI(1);
    driver.stepSeconds(0.6);
    hud()->changeStarUI(2);
    driver.stepSeconds(0.6);
    // Star 1 has to stay full when wave 2 is reported, so both are checked after the second call.
    EXPECT_FLOAT_EQ(star(1)->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(star(2)->getScale(), 1.0f);
    EXPECT_EQ(star(3)->getScale(), 0.0f);
    EXPECT_EQ(star(4)->getScale(), 0.0f);
    // A lower wave again hides the stars above it.
    hud()->changeStarUI(1);
    // No frame runs after the call, so the star must be hidden at once and not by an animation.
    EXPECT_EQ(star(2)->getScale(), 0.0f);
}

TEST_F(HudTest, LayoutFollowsTheVisibleRectangle) {
    ASSERT_NE(startLevel(1), nullptr);
    eng::Node* home = hud()->getChildByTag(FlyGameGUI::kHome);
    ASSERT_NE(home, nullptr);
    const eng::Size h = home->getBoundingBox().size;
    // The button keeps 12 from the left edge and 41 from the top of the 1080 high screen. A 100 x
    // 100 button would stand at (62, 989).
    EXPECT_EQ(home->getPosition(), eng::Vec2(h.width / 2 + 12, 1080 - h.height / 2 - 41));
    eng::Node* album = hud()->getChildByTag(FlyGameGUI::kAlbum);
    ASSERT_NE(album, nullptr);
    // Anchored at the middle of its top edge, the button turns about that point when it rocks.
    EXPECT_EQ(album->getAnchorPoint(), eng::Vec2(0.5f, 1));
    EXPECT_GT(album->getNumberOfRunningActions(), 0u) << "the album button rocks";
    eng::Node* coinBoard = hud()->getChildByTag(FlyGameGUI::kCoinBoard);
    ASSERT_NE(coinBoard, nullptr);
    EXPECT_EQ(hud()->coinLabel->getPosition(), coinBoard->getPosition() + eng::Vec2(100, 0));
    eng::Node* guided = hud()->getChildByTag(FlyGameGUI::kGuided);
    ASSERT_NE(guided, nullptr);
    // Above the resting vehicle, clear of its shell switcher.
    EXPECT_EQ(guided->getPosition(), eng::Vec2(1800, 700));
    EXPECT_FLOAT_EQ(guided->getScale(), 2);
    EXPECT_EQ(hud()->guidedLabel->getString(), std::to_string(app.totalGuidedBullet));
    ASSERT_NE(hud()->guidedGlow, nullptr);
    EXPECT_FALSE(hud()->guidedGlow->isActive());
}

TEST_F(HudTest, HomeButtonSlidOffDoesNothingAndRestoresItsSize) {
    ASSERT_NE(startLevel(3), nullptr);
    eng::Node* home = hud()->getChildByTag(FlyGameGUI::kHome);
    eng::Scene* game = driver.runningScene();
    // Sounds played while the level started must not count in the check for the press sound below.
    audio->clear();
    driver.touchDown(homeArea());
    driver.step();
    EXPECT_FLOAT_EQ(home->getScale(), 1.1f);
    // The finger leaves the touch area before it lifts, which has to cancel the press: the size
    // comes back, no sound plays and the scene stays.
    driver.touchMove(homeArea() + eng::Vec2(400, -400));
    driver.touchUp(homeArea() + eng::Vec2(400, -400));
    driver.step(5);
    EXPECT_FLOAT_EQ(home->getScale(), 1.0f);
    EXPECT_EQ(driver.runningScene(), game);
    EXPECT_TRUE(effects("p_pressed").empty());

    // A real tap goes home, clearing the words met and closing the level's page.
    eng::UserDefault::getInstance()->setBoolForKey("round123", true);
    analytics.clear();
    driver.tap(homeArea());
    driver.step(3);
    EXPECT_NE(driver.runningScene(), game);
    // A word's key is "round1", then the level less one, then the word's index, so round123 is the
    // word at index 3 of level 3.
    EXPECT_FALSE(reopenedStore()->getBoolForKey("round123", false));
    bool ended = false;
    for (const auto& event : analytics.events())
        if (event.op == "endLogPageView" && event.name == "level3") ended = true;
    EXPECT_TRUE(ended);
}

TEST_F(HudTest, GuidedShellButtonLoadsOnceAndOnlyInPlay) {
    // During the preview the button does nothing.
    ASSERT_NE(startLevel(5, false), nullptr);
    // Passing false to startLevel() leaves the level in its preview, the state this first part
    // needs.
    ASSERT_EQ(layer->touchMode, TouchMode::Preview);
    const int shells = app.totalGuidedBullet;
    hud()->loadGuideBullet();
    EXPECT_EQ(app.totalGuidedBullet, shells);
    EXPECT_FALSE(layer->vehicle->guidedLoaded);

    // Sets the mode directly instead of tapping through all the preview cards.
    layer->touchMode = TouchMode::Play;
    eng::Node* button = hud()->getChildByTag(FlyGameGUI::kGuided);
    driver.tap(button->getPosition());
    driver.step(2);
    EXPECT_EQ(app.totalGuidedBullet, shells - 1);
    EXPECT_EQ(hud()->guidedLabel->getString(), std::to_string(shells - 1));
    EXPECT_TRUE(layer->vehicle->guidedLoaded);
    EXPECT_TRUE(hud()->guidedGlow->isActive());
    // A second press while loaded only restarts the glow.
    hud()->loadGuideBullet();
    EXPECT_EQ(app.totalGuidedBullet, shells - 1);
    layer->pauseGame();
    EXPECT_FALSE(hud()->guidedGlow->isActive());

    // With no guided shells left nothing happens.
    layer->vehicle->guidedLoaded = false;
    // The loaded flag has just been lowered, so a wrongly accepted load would show twice: the flag
    // would rise again and the count would fall to -1.
    app.totalGuidedBullet = 0;
    hud()->loadGuideBullet();
    EXPECT_FALSE(layer->vehicle->guidedLoaded);
    EXPECT_EQ(app.totalGuidedBullet, 0);
}

TEST_F(HudTest, LanguageSwitchFlipsTheLanguageAndTurnsThePointer) {
    ASSERT_NE(startLevel(2), nullptr);
    eng::Node* language = hud()->getChildByTag(FlyGameGUI::kLanguage);
    ASSERT_NE(language, nullptr);
    eng::Node* area = language->getChildByTag(FlyGameGUI::kLanguageArea);
    ASSERT_NE(area, nullptr);
    driver.tap(centreOf(area));
    // Half a second lets the turn finish before the angles are read: 90 degrees stands for
    // Chinese, 0 for English.
    driver.stepSeconds(0.5);
    EXPECT_EQ(app.language, Language::Chinese);
    EXPECT_FLOAT_EQ(language->getChildByTag(FlyGameGUI::kPointer)->getRotation(), 90);
    EXPECT_FLOAT_EQ(language->getChildByTag(FlyGameGUI::kLanguageBg2)->getRotation(), 90);
    EXPECT_EQ(language->getChildByTag(FlyGameGUI::kLanguageBg2)->getOpacity(), 255);
    driver.tap(centreOf(area));
    driver.stepSeconds(0.5);
    EXPECT_EQ(app.language, Language::English);
    EXPECT_FLOAT_EQ(language->getChildByTag(FlyGameGUI::kPointer)->getRotation(), 0);
}

TEST_F(HudTest, TouchesAreIgnoredWhileLockedOrAfterTheWin) {
    ASSERT_NE(startLevel(4), nullptr);
    eng::Node* home = hud()->getChildByTag(FlyGameGUI::kHome);
    // Variant 0 locks the input with the level not won, variant 1 lifts the lock and marks the
    // level won, so each condition has to block the touch by itself.
    for (int variant = 0; variant < 2; ++variant) {
        app.inputLocked = variant == 0;
        layer->model->levelWon = variant == 1;
        eng::Scene* game = driver.runningScene();
        driver.touchDown(homeArea());
        driver.step();
        // An accepted press would show here as scale 1.1, as in the slide-off test.
        EXPECT_FLOAT_EQ(home->getScale(), 1.0f) << variant;
        driver.touchUp(homeArea());
        driver.step(3);
        EXPECT_EQ(driver.runningScene(), game) << variant;
    }
}

TEST_F(HudTest, CoinCountFollowsTheTotalAndItsNotification) {
    ASSERT_NE(startLevel(1), nullptr);
    app.totalScore = 321;
    // No frame runs between the post and the check, so the label has to be up to date as soon as
    // the post returns.
    eng::NotificationCenter::getInstance()->postNotification("COINCHANGED");
    EXPECT_EQ(hud()->coinLabel->getString(), "321");
}

}  // namespace
