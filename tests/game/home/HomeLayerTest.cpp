/*
 * Checks the home screen: where its elements stand, what the cups and the lock show from saved
 * progress, and what taps and the Back key lead to. Each case writes the saved state it needs,
 * builds a fresh home with goHome, and then finds elements by tag and steps the driver until the
 * delayed reactions have run. Results are read from the nodes, the running scene, app, and the
 * recorded host calls and sounds. Saved state has to come before goHome, because an open home
 * redraws its cups only on the LEVELUNLOCK notice.
 */
#include <ctime>
#include <string>

#include "HomeFixture.h"
#include "engine/base/NotificationCenter.h"
#include "engine/render/Sprite.h"
#include "game/DialogTaps.h"
#include "game/flygame/FlyGameScene.h"

namespace {

// One second later than hometest::beforeTheBoard, so the two clocks stand on either side of the
// board's date. It is a plain function because setClock takes its address.
std::time_t afterTheBoard() {
    return 1473588723;
}

// The helpers follow homeLayer() without a null check, so a home must be on screen before they are
// used.
class HomeLayerTest : public hometest::HomeTest {
protected:
    // Levels 1 to 5 have the tags 20 to 24.
    eng::Node* levelButton(int level) const { return homeLayer()->getChildByTag(level + 19); }
    eng::Node* star(int level, int j) const {
        // The cup hangs under its level button with tags 40 to 44, and its stars have tags 1 to 3;
        // level 3, star 2 is therefore 22, then 42, then 2. A button without a cup gives null.
        eng::Node* cup = levelButton(level)->getChildByTag(level + 39);
        return cup ? cup->getChildByTag(j) : nullptr;
    }
    eng::Node* titleTail() const { return homeLayer()->getChildByTag(8)->getChildByTag(12); }
};

TEST_F(HomeLayerTest, FreshHomeShowsEveryElementInPlaceWithEmptyCups) {
    HomeLayer* home = goHome();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->getLocalZOrder(), 0);
    struct Element {
        int tag, z;
        eng::Vec2 at;
    };
    // Each row holds tag, z order and position. Tags 20 to 24 are the level buttons, and the lock,
    // 15, has a higher z than the drawing button, 7, so that it is drawn over it.
    for (const Element& e :
         {Element{20, 1, {217, 467}}, Element{21, 1, {576, 245}}, Element{22, 1, {938, 456}},
          Element{23, 1, {1405, 317}}, Element{24, 1, {1693, 663}}, Element{1, 3, {120, 6}},
          Element{6, 3, {1814, 987}}, Element{7, 4, {1726, 0}}, Element{15, 5, {1729, -17}},
          Element{16, 4, {1126, 0}}, Element{8, 4, {0, 0}}}) {
        eng::Node* node = home->getChildByTag(e.tag);
        ASSERT_NE(node, nullptr) << "tag " << e.tag;
        EXPECT_EQ(node->getLocalZOrder(), e.z) << "tag " << e.tag;
        EXPECT_EQ(node->getPosition(), e.at) << "tag " << e.tag;
    }
    EXPECT_EQ(titleTail()->getPosition(), eng::Vec2(1265, 843));
    EXPECT_EQ(home->getChildByTag(8)->getChildByTag(11)->getPosition(), eng::Vec2(989, 864));

    for (int level = 1; level <= 5; ++level) {
        eng::Node* cup = levelButton(level)->getChildByTag(level + 39);
        ASSERT_NE(cup, nullptr);
        EXPECT_EQ(cup->getLocalZOrder(), 2);
        for (int j = 1; j <= 3; ++j) {
            // Stars are present from the start and merely hidden until earned, so existence and
            // visibility are checked apart.
            ASSERT_NE(star(level, j), nullptr);
            EXPECT_FALSE(star(level, j)->isVisible()) << "level " << level << " star " << j;
        }
        EXPECT_EQ(levelButton(level)->getColor(), eng::Color3B::WHITE);
    }
    // Not bought yet: a grey drawing button behind its lock.
    EXPECT_EQ(home->getChildByTag(7)->getColor(), eng::Color3B(166, 166, 166));
    EXPECT_TRUE(home->getChildByTag(15)->isVisible());
    EXPECT_EQ(audio->currentMusic(), "home/home_bg_music.mp3");
}

TEST_F(HomeLayerTest, CupShowsTheBestStarsAndRedrawsOnLevelUnlock) {
    ScoringSystem::saveLevelStar(3, 2);
    goHome();
    EXPECT_TRUE(star(3, 1)->isVisible());
    EXPECT_TRUE(star(3, 2)->isVisible());
    EXPECT_FALSE(star(3, 3)->isVisible());
    EXPECT_FALSE(star(2, 1)->isVisible());

    ScoringSystem::saveLevelStar(5, 3);
    EXPECT_FALSE(star(5, 3)->isVisible()) << "nothing changes before the notice";
    eng::NotificationCenter::getInstance()->postNotification("LEVELUNLOCK");
    // No frame is stepped after the notice, so the cups must be redrawn while it is being
    // delivered.
    for (int j = 1; j <= 3; ++j) EXPECT_TRUE(star(5, j)->isVisible());
}

TEST_F(HomeLayerTest, BoughtDrawingPageShowsWhiteWithoutTheLock) {
    ScoringSystem::saveUserBuyDraw();
    HomeLayer* home = goHome();
    EXPECT_EQ(home->getChildByTag(7)->getColor(), eng::Color3B::WHITE);
    EXPECT_FALSE(home->getChildByTag(15)->isVisible());
}

TEST_F(HomeLayerTest, TappingALevelStartsItAfterThePressFeedback) {
    goHome();
    eng::Node* button = levelButton(2);
    const eng::Vec2 at = button->getPosition();
    // Press and release are sent separately so that the enlarged state in between can be seen.
    driver.touchDown(at);
    driver.step(4);
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);
    audio->clear();
    driver.touchUp(at);
    // One frame stays within the 0.05 s delay; the four frames after it go past the delay.
    driver.step();
    EXPECT_EQ(effectCount("p_pressed"), 0u) << "the level starts only after 0.05 s";
    driver.step(4);
    EXPECT_EQ(effectCount("p_pressed"), 1u);
    EXPECT_EQ(app.currentLevel, 2);
    // The level is already chosen, but the director needs another frame to switch scenes.
    driver.step();
    EXPECT_NE(dynamic_cast<FlyGameScene*>(driver.runningScene()), nullptr);
}

TEST_F(HomeLayerTest, PressSlideOffAndReleaseStartsNothing) {
    HomeLayer* home = goHome();
    eng::Node* button = levelButton(1);
    // The finger goes down on the button and comes up far outside it, which must cancel the press.
    driver.drag(button->getPosition(), eng::Vec2(960, 900), 10);
    driver.step(10);
    EXPECT_EQ(driver.runningScene()->getChildren().front(), home);
    EXPECT_EQ(app.currentLevel, 0);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    // The remembered button and level are reset as well, so the abandoned press cannot carry over
    // into the next touch.
    EXPECT_EQ(home->selectedButton, nullptr);
    EXPECT_EQ(home->selectedLevel, 0);
    EXPECT_EQ(effectCount("p_pressed"), 0u);
}

TEST_F(HomeLayerTest, TitleTailJumpsTwentyAndSnapsBackAfterThreeSeconds) {
    goHome();
    eng::Node* tail = titleTail();
    driver.tap(centreOf(tail));
    driver.step(2);
    // 843 + 20 = 863.
    EXPECT_FLOAT_EQ(tail->getPositionY(), 863);
    EXPECT_EQ(effectCount("home_animal_out"), 1u);
    driver.stepSeconds(1);
    // A second tap within the 3 s lifts it further; the first snap-back still comes on time.
    driver.tap(centreOf(tail));
    driver.step(2);
    EXPECT_FLOAT_EQ(tail->getPositionY(), 883);
    // This brings the time since the first tap to just over 3 s but leaves the second tap at about
    // 2 s. The tail must be back at 843, so the second tap does not restart the wait, and the
    // return goes to the fixed position instead of merely 20 down, which would leave it at 863.
    driver.stepSeconds(1.95);
    EXPECT_EQ(tail->getPosition(), eng::Vec2(1265, 843));
    EXPECT_EQ(app.currentLevel, 0) << "the tail starts nothing";
}

TEST_F(HomeLayerTest, BackKeyAsksTheGamesExitQuestionAndNothingElse) {
    HomeLayer* home = goHome();
    // Clearing after goHome drops whatever building the page recorded, so the empty lists below
    // speak for the Back key alone.
    host.clear();
    audio->clear();
    driver.pressBack();
    driver.step(5);
    EXPECT_NE(ExitDialog::current(), nullptr);
    EXPECT_TRUE(host.calls().empty()) << "the host is not asked";
    EXPECT_TRUE(audio->callsOf("playEffect").empty());
    EXPECT_EQ(homeLayer(), home);
}

TEST_F(HomeLayerTest, VideoButtonAsksForTheVideoPageWithoutAClickOnceTheGateIsPassed) {
    HomeLayer* home = goHome();
    host.clear();
    driver.tap(centreOf(home->getChildByTag(16)));
    driver.step(4);
    EXPECT_EQ(host.countOf("sendMSG_showAD"), 0u) << "not before the parents' gate";
    EXPECT_EQ(effectCount("p_pressed"), 0u);
    // Only a right answer at the gate lets the request through, and then exactly once.
    ASSERT_TRUE(gametest::answerGate(driver, true));
    driver.step(2);
    EXPECT_EQ(host.countOf("sendMSG_showAD"), 1u);
}

TEST_F(HomeLayerTest, LockedDrawingButtonOpensThePriceDialogThatBlocksTheHome) {
    app.totalScore = 30;
    HomeLayer* home = goHome();
    driver.tap(centreOf(home->getChildByTag(7)));
    driver.step(4);
    // The dialog is added to the scene beside the home, not inside it, with z 5 above the home's
    // 0.
    auto* dialog = dynamic_cast<TostLayer*>(driver.runningScene()->getChildByTag(100));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getLocalZOrder(), 5);
    EXPECT_EQ(effectCount("p_pressed"), 1u);
    driver.step(20);
    EXPECT_TRUE(app.inputLocked);

    // The home beneath hears neither taps nor the Back key while the dialog is up.
    driver.tap(levelButton(1)->getPosition());
    driver.step(5);
    EXPECT_EQ(app.currentLevel, 0);
    // This press belongs to the dialog: it closes it and must not also reach the home, which would
    // open the exit question.
    driver.pressBack();
    driver.step(30);
    EXPECT_EQ(ExitDialog::current(), nullptr);
    EXPECT_EQ(driver.runningScene()->getChildByTag(100), nullptr) << "Back closed the dialog";
    EXPECT_FALSE(app.inputLocked);

    // Home is live again.
    driver.pressBack();
    EXPECT_NE(ExitDialog::current(), nullptr);
}

TEST_F(HomeLayerTest, MoreAppsBoardShowsOnlyAfterItsDate) {
    // The board is recognised by its z order of 100 among the home's direct children.
    auto boardOf = [](HomeLayer* home) -> eng::Node* {
        for (eng::Node* child : home->getChildren())
            if (child->getLocalZOrder() == 100) return child;
        return nullptr;
    };
    HomeLayer::setClock(&hometest::beforeTheBoard);
    EXPECT_EQ(boardOf(goHome()), nullptr);
    // The clock is changed before a new home is built, and TearDown puts the default back for the
    // tests that follow.
    HomeLayer::setClock(&afterTheBoard);
    EXPECT_NE(boardOf(goHome()), nullptr);
}

}  // namespace
