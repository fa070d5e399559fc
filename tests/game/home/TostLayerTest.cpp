/*
 * Drives TostLayer in its two forms, the price dialog from initWithScore and the level notice from
 * initWithLeveOpen, over the running home scene. Most tests go through open(), which makes a fresh
 * home, adds the dialog and steps until it has grown in; tests about growing or stacking add the
 * dialog themselves. Outcomes are read from tagged children, label strings, sprite frames,
 * app.inputLocked, the stored settings and the analytics log. A dialog leaves the scene when it
 * closes, so a test that still needs its pointer after that retains it first.
 */
#include <string>

#include "HomeFixture.h"
#include "engine/core/Action.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/MenuItem.h"
#include "game/DialogTaps.h"
#include "game/flygame/WinLayer.h"

namespace {

class TostLayerTest : public hometest::HomeTest {
protected:
    // A dialog over a fresh home screen, grown in.
    template <class Build>
    TostLayer* open(Build build, int tag = 100) {
        // The home must be running before the dialog is added, since it goes into whatever scene
        // runs then. ASSERT macros return void and cannot be used in a function with a result, so
        // failures are recorded with EXPECT and handed on as nullptr, which the caller asserts on.
        HomeLayer* home = goHome();
        TostLayer* dialog = build();
        EXPECT_NE(home, nullptr);
        EXPECT_NE(dialog, nullptr);
        if (!home || !dialog) return nullptr;
        driver.runningScene()->addChild(dialog, 5, tag);
        // Growing is over after 16 frames, as the growth test shows, so 20 leave a little room.
        driver.step(20);
        return dialog;
    }

    static std::string text(eng::Node* node) {
        // A null node or one of another type gives the marker text, so a comparison fails with a
        // readable message instead of crashing.
        auto* label = dynamic_cast<eng::Label*>(node);
        return label ? label->getString() : std::string("<no label>");
    }

    // Labels directly under the dialog, in child order.
    static std::vector<std::string> labels(TostLayer* dialog) {
        std::vector<std::string> out;
        for (eng::Node* child : dialog->getChildren())
            if (auto* label = dynamic_cast<eng::Label*>(child)) out.push_back(label->getString());
        return out;
    }

    // Does a sprite child show the named frame (at the given scale)?
    static eng::Node* childShowing(TostLayer* dialog, const char* frame) {
        // If the cache gives null for the name, no child can match and the result is nullptr, just
        // as when the frame is not shown. The scale is not compared here; the caller reads it from
        // the returned node.
        eng::SpriteFrame* wanted = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
        for (eng::Node* child : dialog->getChildren()) {
            auto* sprite = dynamic_cast<eng::Sprite*>(child);
            if (sprite && wanted && sprite->isFrameDisplayed(wanted)) return sprite;
        }
        return nullptr;
    }
};

TEST_F(TostLayerTest, PriceDialogWithThirtyCoinsCannotBuy) {
    app.totalScore = 30;
    // With 30 coins against a price of 100, the missing label has to read 100 - 30 = 70.
    TostLayer* dialog = open([&] { return TostLayer::initWithScore(30, 100); });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text(dialog->getChildByTag(TostLayer::kPriceTag)), "100");
    EXPECT_EQ(dialog->missingLabel->getString(), "70");
    EXPECT_EQ(dialog->buyItem->getActionByTag(TostLayer::kPulseAction), nullptr)
        << "no pulse below 100 coins";

    // Kept from before the tap, because the shake must both leave this spot and come back to
    // exactly it.
    const eng::Vec2 message = dialog->getChildByTag(TostLayer::kMessageTag)->getPosition();
    driver.tap(centreOf(dialog->buyItem));
    EXPECT_EQ(text(dialog->getChildByTag(TostLayer::kMessageTag)), "金币不足！前往学习吧。");
    driver.step(3);
    EXPECT_NE(dialog->getChildByTag(TostLayer::kMessageTag)->getPosition(), message) << "the message shakes";
    driver.step(30);
    EXPECT_EQ(dialog->getChildByTag(TostLayer::kMessageTag)->getPosition(), message);
    EXPECT_EQ(app.totalScore, 30);
    EXPECT_FALSE(ScoringSystem::isUserBuyDraw());
    // A refused purchase leaves no trace: coins, bought flag and analytics are all as before.
    EXPECT_TRUE(analytics.namesOf("use").empty());
}

TEST_F(TostLayerTest, BuyingTakesExactlyOneHundredAndOpensTheDrawingPage) {
    // 100 is the smallest sum that can buy and leaves 0; 257 leaves 157 and shows that the price
    // is taken, not the whole purse.
    for (int coins : {100, 257}) {
        app.totalScore = coins;
        TostLayer* dialog = open([&] { return TostLayer::initWithScore(coins, 100); });
        ASSERT_NE(dialog, nullptr);
        // The missing amount stops at zero: 100 - 257 would be -157, but the label reads "0".
        EXPECT_EQ(dialog->missingLabel->getString(), "0");
        EXPECT_NE(dialog->buyItem->getActionByTag(TostLayer::kPulseAction), nullptr);
        // Drops what opening the home and the dialog may have logged, so that exactly one event
        // can be expected below.
        analytics.clear();
        dialog->buyHuahua();
        EXPECT_EQ(app.totalScore, coins - 100);
        EXPECT_TRUE(reopenedStore()->getBoolForKey("userbuydraw", false));
        ASSERT_EQ(analytics.events().size(), 1u);
        EXPECT_EQ(analytics.events()[0].op, "use");
        EXPECT_EQ(analytics.events()[0].name, "tuya");
        EXPECT_EQ(analytics.events()[0].amount, 1);
        EXPECT_DOUBLE_EQ(analytics.events()[0].price, 100);
        // The coins, the flag and the event are there as soon as buyHuahua() returns; the change
        // of scene needs a frame.
        driver.step();
        EXPECT_EQ(homeLayer(), nullptr) << "the drawing chooser replaced the home, " << coins;
        // The flag outlives the pass, so it is put back, or the 257 pass would begin with the
        // drawing already bought.
        store()->setBoolForKey("userbuydraw", false);
        store()->flush();
    }
}

TEST_F(TostLayerTest, GrowsInDimsAndLocksInputUntilClosed) {
    HomeLayer* home = goHome();
    TostLayer* dialog = TostLayer::initWithScore(500, 100);
    ASSERT_NE(dialog, nullptr);
    // The dialog is built at scale 0; it grows once it is in a running scene.
    EXPECT_FLOAT_EQ(dialog->getScale(), 0);
    driver.runningScene()->addChild(dialog, 5, 100);
    driver.step();
    EXPECT_TRUE(app.inputLocked);
    driver.step(15);
    EXPECT_FLOAT_EQ(dialog->getScale(), 1);
    EXPECT_EQ(dialog->getOpacity(), 180);
    ASSERT_NE(home, nullptr);

    // Closing takes the dialog out of its parent, which drops the parent's reference. This one
    // keeps the pointer valid for getParent() until the release at the end.
    dialog->retain();
    audio->clear();
    driver.tap(centreOf(dialog->closeItem));
    EXPECT_EQ(effectCount("p_pressed"), 1u);
    driver.step(7);
    EXPECT_EQ(dialog->getOpacity(), 0) << "the dim goes first";
    driver.step(14);
    EXPECT_EQ(dialog->getParent(), nullptr);
    EXPECT_FALSE(app.inputLocked);
    dialog->release();
}

TEST_F(TostLayerTest, LevelOpenedNoticeShowsTheLevelAndItsTitle) {
    struct Case {
        int level;
        const char* title;
        float scale;
    };
    // Level n carries title n - 1, so level 1 has none, and only the first title is drawn reduced,
    // at 0.65.
    for (const Case& c :
         {Case{1, nullptr, 0}, Case{2, "toast_title1.png", 0.65f}, Case{3, "toast_title2.png", 1},
          Case{4, "toast_title3.png", 1}, Case{5, "toast_title4.png", 1}}) {
        TostLayer* notice = open([&] { return TostLayer::initWithLeveOpen(c.level); }, -1);
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(labels(notice), std::vector<std::string>{"开启成功!"});
        const std::string button = "home_levelbtn0" + std::to_string(c.level) + ".png";
        eng::Node* shown = childShowing(notice, button.c_str());
        ASSERT_NE(shown, nullptr) << c.level;
        // The screen's centre is (960, 540); the level button stands 320 to the left of it, at
        // (640, 540).
        EXPECT_EQ(shown->getPosition(), eng::Vec2(960 - 320, 540));
        for (const char* title :
             {"toast_title1.png", "toast_title2.png", "toast_title3.png", "toast_title4.png"}) {
            eng::Node* sprite = childShowing(notice, title);
            // All four titles are looked for at every level, so a second title beside the right
            // one fails too. The std::string makes this compare text rather than pointers.
            if (c.title && std::string(title) == c.title) {
                ASSERT_NE(sprite, nullptr) << c.level;
                EXPECT_FLOAT_EQ(sprite->getScale(), c.scale);
            } else {
                EXPECT_EQ(sprite, nullptr) << c.level << " " << title;
            }
        }
    }
}

TEST_F(TostLayerTest, NoticeClosesItselfAfterItsCountdown) {
    TostLayer* notice = open([&] { return TostLayer::initWithLeveOpen(3); }, -1);
    ASSERT_NE(notice, nullptr);
    notice->retain();
    // Opened 20 frames ago; the countdown 3, 2, 1, 0, -1 ends at 4 s, then 0.1 s and 0.2 s of shrinking.
    driver.stepSeconds(3.55);
    EXPECT_NE(notice->getParent(), nullptr);
    // 20 frames are 0.33 s, so this is 3.88 s after opening, just short of the step to -1. The
    // next wait reaches 4.18 s, inside the shrinking from 4.1 to 4.3 s, and the last one 4.38 s,
    // past its end.
    EXPECT_EQ(notice->closeCountdown, 0);
    driver.stepSeconds(0.3);
    EXPECT_LT(notice->closeCountdown, 0);
    EXPECT_NE(notice->getParent(), nullptr) << "still shrinking";
    driver.stepSeconds(0.2);
    EXPECT_EQ(notice->getParent(), nullptr);
    EXPECT_FALSE(app.inputLocked);
    notice->release();
}

TEST_F(TostLayerTest, LayerBlockedByTwoDialogsWaitsForBoth) {
    HomeLayer* home = goHome();
    ASSERT_NE(home, nullptr);
    TostLayer* first = TostLayer::initWithScore(10, 100);
    TostLayer* second = TostLayer::initWithScore(10, 100);
    driver.runningScene()->addChild(first, 5, 100);
    driver.runningScene()->addChild(second, 5, 101);
    driver.step(20);
    // Closes the first dialog by its own handler, so which of the two a tap would hit plays no
    // part.
    first->exitBtnaction();
    driver.step(30);
    ASSERT_EQ(driver.runningScene()->getChildByTag(100), nullptr);
    EXPECT_TRUE(app.inputLocked) << "the second dialog is still up";
    driver.pressBack();
    driver.step(30);
    EXPECT_EQ(ExitDialog::current(), nullptr) << "Back closes the second dialog, not the home";
    EXPECT_EQ(driver.runningScene()->getChildByTag(101), nullptr);
    // With both dialogs gone the same key reaches the home, which puts up its exit dialog at once,
    // without a frame between.
    driver.pressBack();
    EXPECT_NE(ExitDialog::current(), nullptr);
}

}  // namespace
