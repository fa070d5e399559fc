/*
 * Checks the strip that spells a word letter by letter as hits land, and the switcher that cycles
 * the shell colour in app.buttleType. The strip and switcher cases add a node to an otherwise
 * empty scene and step the driver so that its movements run, while the right-target case plays a
 * real level and lands hits through Enemy::hited, which ties target, model and strip together. A
 * strip gets its word from reInintWithString first; after that showWordByIndex releases one letter
 * a call, and showAllWords ends the word with a burst that takes its letters off the strip.
 */
#include <string>

#include "FlyPlayFixture.h"
#include "engine/base/NotificationCenter.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/WordNames.h"
#include "game/flygame/AirShip.h"
#include "game/flygame/BulletGUI.h"
#include "game/flygame/WordsGUI.h"

namespace {

class WordStripTest : public flytest::FlyPlayTest {
protected:
    void SetUp() override {
        FlyPlayTest::SetUp();
        scene = eng::Scene::create();
        eng::Director::getInstance()->runWithScene(scene);
        // The director gets one frame to bring the scene in before a test adds nodes to it.
        driver.step();
    }
    eng::Scene* scene = nullptr;
};

TEST_F(WordStripTest, AppleWithThreeHitsReleasesThreeLettersThenBursts) {
    WordsGUI* strip = WordsGUI::create();
    ASSERT_NE(strip, nullptr);
    scene->addChild(strip, 10);
    EXPECT_EQ(strip->stripOrigin, eng::Vec2(72, 856));
    EXPECT_EQ(strip->burstCentre, eng::Vec2(960, 790));

    strip->reInintWithString("apple", eng::Color3B::WHITE);
    ASSERT_EQ(strip->letters.size(), 5u);
    ASSERT_EQ(strip->letterOffsets.size(), 5u);
    // Offsets must grow strictly in x, or the letters would overlap or read out of order.
    for (std::size_t i = 1; i < 5; ++i) EXPECT_GT(strip->letterOffsets[i].x, strip->letterOffsets[i - 1].x);
    // Letters are built up front but stay without a parent until a hit releases them.
    for (eng::Label* letter : strip->letters) EXPECT_EQ(letter->getParent(), nullptr);

    const eng::Vec2 target(300, 400);
    for (int hit = 0; hit < 3; ++hit) strip->showWordByIndex(target);
    EXPECT_EQ(strip->nextLetter, 3);
    // The two p's are separate labels, released by position in the word, so a repeated letter
    // needs no special handling.
    const char expected[] = {'a', 'p', 'p'};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(strip->letters[i]->getString(), std::string(1, expected[i]));
        EXPECT_EQ(strip->letters[i]->getParent(), strip);
        EXPECT_EQ(strip->letters[i]->getPosition(), target);
        // A letter starts small at the point of the hit, then flies to its slot and grows to full
        // size within the 1.05 s stepped below.
        EXPECT_FLOAT_EQ(strip->letters[i]->getScale(), 0.2f);
    }
    EXPECT_EQ(strip->letters[3]->getParent(), nullptr) << "letters not yet released never show";
    driver.stepSeconds(1.05);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(strip->letters[i]->getPosition(), strip->stripOrigin + strip->letterOffsets[i]);
        EXPECT_FLOAT_EQ(strip->letters[i]->getScale(), 1.0f);
    }

    strip->showAllWords();
    driver.stepSeconds(2.55);
    // Half the width of five letters at 100 each is 250. Letter 1 therefore ends at burstCentre
    // plus twice its offset, moved 250 to the left, which centres the widened word.
    const float half = 5 * 0.5f * 100;
    EXPECT_EQ(strip->letters[1]->getPosition(),
              strip->burstCentre + strip->letterOffsets[1] * 2 - eng::Vec2(half, 0));
    driver.stepSeconds(0.3);
    // The last two letters were not released by a hit, yet after the burst they too must be
    // without a parent.
    for (eng::Label* letter : strip->letters) EXPECT_EQ(letter->getParent(), nullptr);
    EXPECT_EQ(strip->letters[4]->getParent(), nullptr);

    // More hits than letters release nothing more.
    strip->showWordByIndex(target);
    strip->showWordByIndex(target);
    strip->showWordByIndex(target);
    // Six calls were made for five letters; the counter stops at letters.size(), so it cannot
    // index past the end.
    EXPECT_EQ(strip->nextLetter, 5);
}

TEST_F(WordStripTest, ANewWaveClearsThePreviousWord) {
    WordsGUI* strip = WordsGUI::create();
    scene->addChild(strip, 10);
    strip->reInintWithString("watermelon", eng::Color3B::WHITE);
    strip->showWordByIndex(eng::Vec2(100, 100));
    eng::Label* shown = strip->letters[0];
    // The extra reference keeps the label alive when the strip drops its old letters, so its
    // parent can still be read afterwards.
    shown->retain();
    strip->reInintWithString("pear", eng::Color3B::WHITE);
    EXPECT_EQ(shown->getParent(), nullptr);
    shown->release();
    EXPECT_EQ(strip->getNameEN(), "pear");
    EXPECT_EQ(strip->nextLetter, 0);
    EXPECT_EQ(strip->letters.size(), 4u);
    ASSERT_NE(strip->wordLabel, nullptr);
    // The label for the whole word exists from the start but is fully transparent.
    EXPECT_EQ(strip->wordLabel->getOpacity(), 0);
}

TEST_F(WordStripTest, HitsOnTheRightTargetSpellItsWord) {
    ASSERT_NE(startLevel(3), nullptr);
    // The right target is looked up only once a wave runs. The bound of 200 turns a level that
    // never gets there into a failure instead of an endless loop.
    ASSERT_TRUE(driver.stepUntil([&] { return layer->model->playState == PlayState::WaveRunning; }, 200));
    Enemy* right = rightTarget();
    ASSERT_NE(right, nullptr);
    // Both values are set so that exactly three hits destroy the target, whatever the level gave
    // it.
    right->setHp(3);
    right->fullHp = 3;
    const std::string word = right->getNameEN();
    EXPECT_TRUE(right->hited(HitKind::Normal));
    EXPECT_TRUE(right->hited(HitKind::Normal));
    EXPECT_EQ(layer->wordsStrip->nextLetter, 2);
    EXPECT_EQ(layer->model->playState, PlayState::WaveRunning);
    EXPECT_TRUE(right->hited(HitKind::Normal));
    // The destroying hit releases the rest: the whole word, not one letter per hit point.
    const std::size_t n = layer->wordsStrip->letters.size();
    // The strip spells the form returned by WordNames::shown, so its length is compared with that
    // and not with the raw name.
    EXPECT_EQ(n, WordNames::shown(word).size());
    EXPECT_EQ(layer->wordsStrip->nextLetter, static_cast<int>(n));
    EXPECT_EQ(layer->model->playState, PlayState::WaveCleared);
    EXPECT_EQ(layer->model->getLevelScore(), 3);
    EXPECT_FALSE(right->hited(HitKind::Normal)) << "a dying target takes no more hits";
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_EQ(layer->wordsStrip->letters[i]->getString(), std::string(1, WordNames::shown(word)[i]));
    // The letters of the destroying hit burst with the others instead of staying in the row.
    driver.stepSeconds(3.4);
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_EQ(layer->wordsStrip->letters[i]->getParent(), nullptr)
            << "letter " << i << " was left behind";
}

TEST_F(WordStripTest, ShellSwitcherCyclesEightColoursAndCountsNothing) {
    app.buttleType = 1;
    BulletGUI* switcher = BulletGUI::create();
    ASSERT_NE(switcher, nullptr);
    switcher->setPosition(eng::Vec2(800, 500));
    scene->addChild(switcher);
    driver.step();
    // Building the switcher already advances the type from 1 to 2, before any tap.
    EXPECT_EQ(app.buttleType, 2) << "each new switcher starts one colour further";
    EXPECT_EQ(switcher->shellCount->getString(), "99999");
    EXPECT_TRUE(switcher->shellIcon->isFrameDisplayed(
        eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("paodan_0202.png")));

    // Tap the icon where the counter is not.
    const eng::Rect icon = switcher->shellIcon->getBoundingBox();
    // The point lies 2 units inside the icon's left edge at mid height, converted to world space
    // because the tap is given there. The assertion below makes sure the counter does not cover
    // it.
    const eng::Vec2 point = switcher->convertToWorldSpace(eng::Vec2(icon.getMinX() + 2, icon.getMidY()));
    ASSERT_FALSE(switcher->shellCount->getBoundingBox().containsPoint(switcher->convertToNodeSpace(point)));
    for (int tap = 1; tap <= 8; ++tap) {
        driver.tap(point);
        // Types run from 1 to 8 and wrap without passing 0: tap 1 gives 2 % 8 + 1 = 3, tap 6 gives
        // 8, tap 7 gives 8 % 8 + 1 = 1 and tap 8 gives 2 again.
        EXPECT_EQ(app.buttleType, (1 + tap) % 8 + 1) << tap;
    }
    EXPECT_EQ(app.buttleType, 2) << "eight taps come back to the starting colour";

    // Neither a direct update nor the notification may change the displayed count.
    switcher->changeBulletNumUI(1, false);
    eng::NotificationCenter::getInstance()->postNotification("BULLETCHANGED");
    EXPECT_EQ(switcher->shellCount->getString(), "99999");
}

}  // namespace
