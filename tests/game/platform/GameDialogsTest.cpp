// The exit question and the parents' gate as the player meets them on the
// launched game: drawn over the page, the page beneath deaf to taps and Back,
// the answers acting through the host.

#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/Label.h"
#include "game/DialogTaps.h"
#include "game/app/ExitDialog.h"
#include "game/app/ParentsGate.h"
#include "game/app/ParentsGateLayer.h"
#include "game/home/HomeFixture.h"

namespace {

class GameDialogsTest : public hometest::HomeTest {
protected:
    // The level buttons are tagged from kLevelButtonBase upwards, so base + 1 is the button that
    // sets app.currentLevel to 1. The tests tap it as a probe: the level changes only when the
    // home hears the tap.
    eng::Node* levelOne() { return homeLayer()->getChildByTag(HomeLayer::kLevelButtonBase + 1); }

    // The bounds of a node in screen space.
    static eng::Rect screenBox(const eng::Node* node) {
        // Two opposite corners of the node's own box go to world space, and min and abs turn them
        // into a box with a positive size even when a parent mirrors the node. The result is the
        // true box only for nodes that are not rotated.
        const eng::Size size = node->getContentSize();
        const eng::Vec2 a = node->convertToWorldSpace(eng::Vec2::ZERO);
        const eng::Vec2 b = node->convertToWorldSpace(eng::Vec2(size.width, size.height));
        return eng::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
    }
};

TEST_F(GameDialogsTest, BackOnHomeAsksOverTheHomeWhichHearsNothingUntilTheAnswer) {
    goHome();
    driver.pressBack();
    ExitDialog* dialog = gametest::waitForExitQuestion(driver);
    ASSERT_NE(dialog, nullptr);
    // Local z order ranks the children of one parent, so the parent is checked before the order is
    // compared with the home's.
    EXPECT_EQ(dialog->getParent(), driver.runningScene());
    EXPECT_GT(dialog->getLocalZOrder(), homeLayer()->getLocalZOrder());
    EXPECT_TRUE(app.inputLocked);
    // Both buttons on the screen, side by side in the middle.
    const eng::Rect screen(0, 0, 1920, 1080);
    const eng::Rect yes = screenBox(dialog->yesItem), no = screenBox(dialog->noItem);
    for (const eng::Rect& box : {yes, no}) {
        EXPECT_TRUE(screen.containsPoint(box.origin) &&
                    screen.containsPoint(eng::Vec2(box.getMaxX(), box.getMaxY())));
        EXPECT_GT(box.size.width, 200);
    }
    // The right edge of yes must lie left of the left edge of no, so the two can neither overlap
    // nor swap sides.
    EXPECT_LT(yes.getMaxX(), no.getMinX());

    // The home's level button under the dim starts nothing; a second Back answers no.
    driver.tap(centreOf(levelOne()));
    // Ten steps are also what the same tap gets at the end of this test, where it does start level
    // 1. So a level still at 0 here means the tap was not heard, not that it had too little time.
    driver.step(10);
    EXPECT_EQ(app.currentLevel, 0);
    EXPECT_NE(ExitDialog::current(), nullptr);
    driver.pressBack();
    driver.step(20);

    EXPECT_EQ(ExitDialog::current(), nullptr);
    // current() and the scene's children are two separate records of the dialog. Both must be
    // empty, or a dialog no longer current could stay on the stage over the home.
    EXPECT_EQ(driver.runningScene()->getChildByTag(ExitDialog::kTag), nullptr) << "the dialog left the stage";
    EXPECT_FALSE(app.inputLocked);
    EXPECT_FALSE(driver.director()->isEnded());
    EXPECT_TRUE(host.calls().empty() || host.countOf("sendMSG_CloseApp") == 0u);

    // The home is live again.
    driver.tap(centreOf(levelOne()));
    driver.step(10);
    EXPECT_EQ(app.currentLevel, 1);
}

TEST_F(GameDialogsTest, TheHomeHoldsStillBehindAWaitingQuestionAndMovesAgainAfter) {
    goHome();
    // Where everything of the home is drawn: positions, turns and scales of every node.
    auto pose = [this] {
        // Walks the home's tree with its own stack and writes six numbers per node, so three nodes
        // give 18. Two poses are equal only if the same number of nodes is drawn in the same way,
        // so an added or removed node shows as a difference too. The dialog is a child of the
        // scene, not of the home, and does not enter the pose.
        std::vector<float> out;
        std::vector<eng::Node*> stack{homeLayer()};
        while (!stack.empty()) {
            eng::Node* node = stack.back();
            stack.pop_back();
            const eng::Vec2 at = node->convertToWorldSpace(eng::Vec2::ZERO);
            out.insert(out.end(), {at.x, at.y, node->getRotation(), node->getScaleX(), node->getScaleY(),
                                   float(node->isVisible())});
            for (eng::Node* child : node->getChildren()) stack.push_back(child);
        }
        return out;
    };
    const std::vector<float> before = pose();
    // The control for what follows: if the home did not move by itself within 30 steps, an
    // unchanged pose behind the question would prove nothing.
    driver.step(30);
    ASSERT_NE(pose(), before) << "the home animates on its own";

    driver.pressBack();
    ASSERT_NE(gametest::waitForExitQuestion(driver), nullptr);
    const std::vector<float> waiting = pose();
    // Four times the 30 steps that were enough to show movement above, and compared exactly,
    // without a tolerance.
    driver.step(120);
    EXPECT_EQ(pose(), waiting) << "nothing under the question moves while it waits";

    driver.pressBack();
    driver.step(20);
    ASSERT_EQ(ExitDialog::current(), nullptr);
    // A fresh pose is taken once the question has gone, so the difference below comes from the
    // next 30 steps and not from the closing itself.
    const std::vector<float> after = pose();
    driver.step(30);
    EXPECT_NE(pose(), after) << "the home moves again once the question is answered";
}

TEST_F(GameDialogsTest, NoAndTheCloseButtonLetPlayGoOn) {
    goHome();
    // Both rounds use the same home. The second also shows that a no leaves Back able to raise the
    // question again.
    for (bool viaClose : {false, true}) {
        driver.pressBack();
        ExitDialog* dialog = gametest::waitForExitQuestion(driver);
        ASSERT_NE(dialog, nullptr);
        driver.tap(centreOf(viaClose ? dialog->closeItem : dialog->noItem));
        driver.step(20);
        EXPECT_EQ(ExitDialog::current(), nullptr);
        EXPECT_FALSE(driver.director()->isEnded());
    }
    // The host's record is not cleared between the rounds, so this zero covers both ways of
    // declining.
    EXPECT_EQ(host.countOf("sendMSG_CloseApp"), 0u);
    EXPECT_TRUE(driver.logContains("exit question answered no"));
}

// The host decides what yes does; a host that does not know the message leaves the closing to the game.
TEST_F(GameDialogsTest, YesTellsTheHostOrClosesTheGameItself) {
    // The round with a handling host has to come first: setMissing is called in the second round
    // and nothing here takes it back.
    for (bool hostHandles : {true, false}) {
        SCOPED_TRACE(hostHandles ? "host handles sendMSG_CloseApp" : "host without it");
        if (!hostHandles) host.setMissing("sendMSG_CloseApp");
        goHome();
        // A score set after goHome() and found in the store below can only have been written by
        // the closing.
        app.totalScore = 77;
        // Drops the calls recorded so far, so the count below is that of this round alone. The
        // missing mark has to outlive the clearing, or the second round would count a call.
        host.clear();
        driver.pressBack();
        ASSERT_TRUE(gametest::answerExitQuestion(driver, true));
        driver.step(2);
        EXPECT_EQ(ExitDialog::current(), nullptr);
        EXPECT_EQ(host.countOf("sendMSG_CloseApp"), hostHandles ? 1u : 0u);
        // The two outcomes exclude each other. With a handling host the engine keeps running after
        // yes; without one the game ends the engine itself, and must have saved before that.
        EXPECT_EQ(driver.director()->isEnded(), !hostHandles);
        if (!hostHandles) {
            EXPECT_EQ(reopenedStore()->getIntegerForKey("total_score"), 77);
        }
    }
}

TEST_F(GameDialogsTest, WithoutAPageShowingTheDialogsRefuseWithOneLogLine) {
    eng::Director::destroyInstance();  // a Director with no scene at all
    ASSERT_EQ(driver.runningScene(), nullptr);
    driver.clearLog();
    bool ran = false;
    EXPECT_FALSE(ParentsGateLayer::ask("视频页", [&ran] { ran = true; }));
    EXPECT_FALSE(ExitDialog::show());
    // Had either refused call queued its work instead of dropping it, these steps would run it and
    // set ran.
    driver.step(5);
    EXPECT_FALSE(ran);
    std::size_t refusals = 0;
    // Each matching line adds a true, which counts as 1. Two refused calls must give exactly 2, so
    // a refusal that logged twice would fail as well.
    for (const std::string& line : driver.logLines())
        refusals += line.find("no page is showing to ask on") != std::string::npos;
    EXPECT_EQ(refusals, 2u);
    EXPECT_TRUE(driver.logContains("视频页 is refused"));
}

TEST_F(GameDialogsTest, OneGateAtATimeAndBackRefusesTheAction) {
    HomeLayer* home = goHome();
    int opened = 0;
    // The two actions add different amounts, so the total names the culprit: 1 means the first
    // ran, 10 the second, 11 both. The refused request must not replace the action the open gate
    // is holding.
    ASSERT_TRUE(ParentsGateLayer::ask("视频页", [&opened] { ++opened; }));
    EXPECT_FALSE(ParentsGateLayer::ask("广告网页", [&opened] { opened += 10; }));
    EXPECT_TRUE(driver.logContains("already open; 广告网页 is refused"));
    ASSERT_NE(gametest::waitForGate(driver), nullptr);
    // The home's own Back does not hear it: the gate closes, no exit question comes.
    driver.pressBack();
    driver.step(20);
    // One Back is used up by the topmost layer. If it went on to the home, an exit question would
    // be up here.
    EXPECT_EQ(ParentsGateLayer::current(), nullptr);
    EXPECT_EQ(ExitDialog::current(), nullptr);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(driver.logContains("parents' gate closed: 视频页 stays closed"));
    EXPECT_EQ(homeLayer(), home);
}

TEST_F(GameDialogsTest, ALockedGateShowsNoKeysCountsDownAndOpensAgainAfterAMinute) {
    HomeLayer* home = goHome();
    driver.tap(centreOf(home->getChildByTag(HomeLayer::kVideoTag)));
    driver.step(4);
    // The last of these wrong answers is the one that locks. Each is asserted, since a missed one
    // would leave the gate open and make the checks below misleading.
    for (int i = 0; i < ParentsGate::kMaxWrong; ++i) ASSERT_TRUE(gametest::answerGate(driver, false));
    ParentsGateLayer* gate = ParentsGateLayer::current();
    ASSERT_NE(gate, nullptr);
    EXPECT_TRUE(gate->gate().isLocked());
    EXPECT_FALSE(gate->keyItem(ParentsGateLayer::kSubmitKey)->isVisible());
    EXPECT_EQ(gate->messageLabel->getString(), "答错三次了，请 60 秒后再试。");
    // The message follows game time: 60 seconds less the 10 stepped here leaves 50.
    driver.stepSeconds(10);
    EXPECT_EQ(gate->messageLabel->getString(), "答错三次了，请 50 秒后再试。");

    // Closing and asking again does not lift the lock.
    driver.pressBack();
    driver.step(20);
    driver.tap(centreOf(home->getChildByTag(HomeLayer::kVideoTag)));
    driver.step(4);
    // The earlier pointer belongs to the layer that Back closed, so the new layer must be fetched.
    // That it starts with hidden keys shows the lock is kept outside the layer.
    gate = gametest::waitForGate(driver);
    ASSERT_NE(gate, nullptr);
    EXPECT_FALSE(gate->keyItem(1)->isVisible());
    driver.tap(eng::Vec2(960, 400));  // where the keys were
    driver.step(2);
    EXPECT_EQ(host.countOf("sendMSG_showAD"), 0u);

    // With the 10 seconds stepped before, this makes 61 and passes the 60 of the lock. The open
    // gate has to notice by itself, as nothing is tapped before its keys are checked.
    driver.stepSeconds(51);
    EXPECT_TRUE(gate->keyItem(1)->isVisible());
    EXPECT_EQ(gate->messageLabel->getString(), "请再试一次。");
    EXPECT_EQ(gate->questionLabel->getString(), gate->gate().questionText());
    // The right answer runs the action held since the tap on the video button, which reaches the
    // host as one sendMSG_showAD. The count was still 0 while the lock held.
    ASSERT_TRUE(gametest::answerGate(driver, true));
    driver.step(2);
    EXPECT_EQ(host.countOf("sendMSG_showAD"), 1u);
}

TEST_F(GameDialogsTest, TheGateShowsItsSumInCharactersAndTheTypedDigits) {
    goHome();
    ASSERT_TRUE(ParentsGateLayer::ask("视频页", [] {}));
    ParentsGateLayer* gate = gametest::waitForGate(driver);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->questionLabel->getString(), gate->gate().questionText());
    EXPECT_EQ(gate->entryLabel->getString(), "？");
    // Digit keys are indexed by their digit, so keyItem(7) types 7. The label puts a space between
    // digits, and 1, 0, 7 reads "1 0 7" until erase takes the 7 away.
    for (int key : {1, 0, 7}) driver.tap(centreOf(gate->keyItem(key)));
    EXPECT_EQ(gate->entryLabel->getString(), "1 0 7");
    driver.tap(centreOf(gate->keyItem(ParentsGateLayer::kEraseKey)));
    EXPECT_EQ(gate->entryLabel->getString(), "1 0");
    // The keys sit on the screen, none over another.
    for (int a = 0; a < ParentsGateLayer::kKeyCount; ++a) {
        const eng::Rect box = screenBox(gate->keyItem(a));
        EXPECT_TRUE(eng::Rect(0, 0, 1920, 1080).containsPoint(eng::Vec2(box.getMaxX(), box.getMaxY()))) << a;
        // Starting at a + 1 compares each pair once and never a key with itself.
        for (int b = a + 1; b < ParentsGateLayer::kKeyCount; ++b)
            EXPECT_FALSE(box.intersectsRect(screenBox(gate->keyItem(b)))) << a << " and " << b;
    }
}

}  // namespace
