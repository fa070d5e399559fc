// Word targets: hits and death, the hit-point bar, the word's animation
// frames, the name by language, the flight to the centre and the preview card.

#include <set>
#include <string>
#include <vector>

#include "FlyPlayFixture.h"
#include "engine/render/Label.h"
#include "engine/render/ProgressTimer.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"

namespace {

// Plays word targets in a launched game and checks what hits, timers and taps do to them. Tests of
// hits take the right target from a running wave of level 1, while tests of looks add a hand-built
// card to the level's layer. Both routes need a level started first, because the layer pointer is
// set by startLevel and shared through the fixture. Most expectations then depend on the seconds
// stepped through the driver, so the order and length of the steps are part of each check.
class EnemyTest : public flytest::FlyPlayTest {
protected:
    // Level 1's first wave, shooting open; returns the right target.
    Enemy* startWave() {
        // The default argument marks the preview as already seen, so the level goes on to its
        // wave. Null comes back if the running scene is not a flying game, if the wave does not
        // start within the limit, or if no target has the right key; callers must assert before
        // using the result.
        if (!startLevel(1)) return nullptr;
        if (!driver.stepUntil([&] { return layer->model->playState == PlayState::WaveRunning; }, 200))
            return nullptr;
        return rightTarget();
    }

    // A target built like the model builds one, outside any wave.
    Enemy* card(const std::string& word, int frames, int hp = 1) {
        // Needs a started level, since the card is added to its layer. The word must have a sprite
        // frame named with the suffix _0001.png, which becomes the first picture.
        Enemy* enemy =
            Enemy::createWithTexture(eng::TextureCache::getInstance()->addImage("flygame/s1/pic/s1_pao.png"));
        enemy->setHp(hp);
        enemy->setFrame(frames);
        enemy->setNameEN(word);
        enemy->setNameCH("鱼");
        eng::Sprite* picture = eng::Sprite::createWithSpriteFrameName(word + "_0001.png");
        enemy->addChild(picture, 0);
        // The picture is both a child, so that it is drawn, and registered with the card, so that
        // getPicture in the animation test finds the sprite whose frames change.
        enemy->setPicture(picture);
        enemy->setPosition(600, 500);
        layer->addChild(enemy, 9);
        return enemy;
    }

    int points() const { return layer->model->getLevelScore(); }
};

TEST_F(EnemyTest, OnlyTheRightTargetPassesTheHitTest) {
    ASSERT_NE(startWave(), nullptr);
    int right = 0;
    for (Enemy* target : layer->targets) {
        EXPECT_EQ(target->hitTest(), target->getKey() == layer->model->rightIndex);
        // Adds the bool as 0 or 1, so the sum after the loop is the number of targets that accept
        // a hit.
        right += target->hitTest();
    }
    EXPECT_EQ(right, 1);
    // Outside a game controller every target counts as the right one.
    Enemy* loose =
        Enemy::createWithTexture(eng::TextureCache::getInstance()->addImage("flygame/s1/pic/s1_pao.png"));
    loose->setKey(3);
    EXPECT_TRUE(loose->hitTest());
}

TEST_F(EnemyTest, OneHitPointDiesAtOnceAndScoresOnce) {
    Enemy* target = startWave();
    ASSERT_NE(target, nullptr);
    // Both values are set together because the current points decide when the target dies, while
    // the full points set the bar's percentage and the score.
    target->hp = target->fullHp = 1;
    const int total = app.totalScore;
    const float scale = target->getScaleX();
    EXPECT_TRUE(target->hited(HitKind::Normal));
    EXPECT_TRUE(target->isDying());
    EXPECT_EQ(target->getActionByTag(Enemy::kShakeTag), nullptr) << "no surviving-hit shake";
    EXPECT_FLOAT_EQ(target->getScaleX(), scale);
    EXPECT_EQ(points(), 1);
    EXPECT_EQ(app.totalScore, total + 1);
    EXPECT_EQ(layer->model->playState, PlayState::WaveCleared) << "the wave ends";
    // Further hits are refused: the score is booked once.
    EXPECT_FALSE(target->hited(HitKind::Normal));
    EXPECT_FALSE(target->hited(HitKind::Guided));
    EXPECT_EQ(points(), 1);
    // The refused hits must not take the points below zero.
    EXPECT_EQ(target->getHp(), 0);
}

TEST_F(EnemyTest, ThreeHitPointsTakeTwoSurvivingHitsThenDie) {
    Enemy* target = startWave();
    ASSERT_NE(target, nullptr);
    target->hp = target->fullHp = 3;
    const float scale = target->getScaleX();
    std::set<uint32_t> colours;
    for (int hit = 1; hit <= 2; ++hit) {
        EXPECT_TRUE(target->hited(HitKind::Normal));
        EXPECT_FALSE(target->isDying());
        EXPECT_NE(target->getActionByTag(Enemy::kShakeTag), nullptr);
        // The target shrinks by 0.06 for each hit it survives: 0.06 below the starting scale after
        // the first, 0.12 after the second.
        EXPECT_NEAR(target->getScaleX(), scale - 0.06f * hit, 1e-5f);
        EXPECT_EQ(target->hpLabel->getString(), std::to_string(3 - hit));
        EXPECT_TRUE(target->hpBarShown);
        driver.stepSeconds(0.4);  // the bubble pops and re-forms
        // With 3 full points the bar stands at about 66.67 after the first hit and 33.33 after the
        // second.
        EXPECT_NEAR(target->hpBar->getPercentage(), (3.0f - hit) / 3.0f * 100.0f, 0.01f);
        EXPECT_EQ(target->hpBar->getOpacity(), 255);
        const eng::Color3B c = target->getBubble()->getColor();
        // Packs the colour as 0xRRGGBB to compare with the palette below. A set merges repeats, so
        // both hits may give the same colour.
        colours.insert((uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b);
    }
    const std::set<uint32_t> palette = {0x83defd, 0xa092e7, 0xde8b77, 0x9afebd, 0xfff98d};
    for (uint32_t c : colours) EXPECT_TRUE(palette.count(c)) << std::hex << c;
    EXPECT_EQ(points(), 0);
    EXPECT_TRUE(target->hited(HitKind::Guided));
    EXPECT_TRUE(target->isDying());
    EXPECT_EQ(points(), 3) << "worth its full hit points";
}

TEST_F(EnemyTest, BarHidesFiveSecondsAfterTheLastHit) {
    Enemy* target = startWave();
    ASSERT_NE(target, nullptr);
    target->hp = target->fullHp = 5;
    target->hited(HitKind::Normal);
    driver.stepSeconds(3.0);
    target->hited(HitKind::Normal);  // restarts the count
    // Now 6.9 s after the first hit but only 3.9 s after the second. Had the second hit not
    // restarted the count, the bar would be gone by now.
    driver.stepSeconds(3.9);
    EXPECT_TRUE(target->hpBarShown);
    EXPECT_EQ(target->hpBar->getOpacity(), 255);
    // Brings the time since the last hit to 5.2 s, past the five-second limit and long enough for
    // the bar and its label to have faded out.
    driver.stepSeconds(1.3);
    EXPECT_FALSE(target->hpBarShown);
    EXPECT_EQ(target->hpBar->getOpacity(), 0);
    EXPECT_EQ(target->hpLabel->getOpacity(), 0);
}

TEST_F(EnemyTest, AnimationFramesByTheWordsFrameCount) {
    ASSERT_NE(startLevel(1), nullptr);
    struct Case {
        std::string word;
        int frames;
        std::vector<std::string> shown;
        std::vector<std::string> never;
    };
    // One frame stays still, two alternate, and with three only the second and third are shown,
    // the first being left out.
    const std::vector<Case> cases = {
        {"hippo", 1, {"hippo_0001.png"}, {}},
        {"fish", 2, {"fish_0001.png", "fish_0001_2.png"}, {}},
        {"frog", 3, {"frog_0001_2.png", "frog_0001_3.png"}, {"frog_0001.png"}},
    };
    auto* frames = eng::SpriteFrameCache::getInstance();
    for (const Case& c : cases) {
        Enemy* enemy = card(c.word, c.frames);
        driver.step();
        enemy->showAnime();
        std::set<std::string> seen;
        // Watches for the forbidden frames as well as the expected ones; otherwise the check on
        // them could not fail.
        std::set<std::string> names(c.shown.begin(), c.shown.end());
        names.insert(c.never.begin(), c.never.end());
        // 8 passes; look at the first two.
        for (int frame = 0; frame < 60; ++frame) {
            driver.step();
            for (const std::string& name : names)
                if (enemy->getPicture()->isFrameDisplayed(frames->getSpriteFrameByName(name)))
                    seen.insert(name);
        }
        for (const std::string& name : c.shown) EXPECT_TRUE(seen.count(name)) << c.word << ": " << name;
        for (const std::string& name : c.never) EXPECT_FALSE(seen.count(name)) << c.word << ": " << name;
    }
}

TEST_F(EnemyTest, NameShownByLanguageAndTheWordSpokenThreeTimesAtTheCentre) {
    ASSERT_NE(startLevel(1), nullptr);
    for (Language language : {Language::English, Language::Chinese}) {
        // Set before showName, which picks the Chinese or English name by the app's language.
        app.language = language;
        Enemy* enemy = card("fish", 2);
        enemy->showName();
        EXPECT_EQ(enemy->nameLabel->getString(), language == Language::Chinese ? "鱼" : "fish");
    }

    app.language = Language::English;
    Enemy* target = startWave();
    ASSERT_NE(target, nullptr);
    target->hp = target->fullHp = 1;
    // Keeps the target alive after it leaves the layer, so that its parent can still be read at
    // the end.
    target->retain();
    driver.stepSeconds(2.5);  // the wave's own two calls of the word are over
    audio->clear();
    target->hited(HitKind::Normal);
    driver.stepSeconds(2.7);
    // To the centre, lowered so that its name stays below the HUD board.
    EXPECT_FLOAT_EQ(target->getPositionX(), 960);
    EXPECT_LE(target->getPositionY(), 660);
    EXPECT_GT(target->getPositionY(), 400);
    EXPECT_NEAR(target->getScaleX(), 2.0f, 1e-4f);
    EXPECT_EQ(target->nameLabel->getString(), target->getNameEN());
    // 8.4 s after the hit the target is still there; the last 0.4 s step takes it to 8.8 s, past
    // its removal.
    driver.stepSeconds(5.7);
    EXPECT_NE(target->getParent(), nullptr);
    const std::string word = FlyGameLayer::wordAudioPath(1, target->getNameEN(), Language::English);
    EXPECT_EQ(effects(word).size(), 3u) << "named and spoken three times";
    driver.stepSeconds(0.4);
    EXPECT_EQ(target->getParent(), nullptr) << "gone about 8.6 s after the last hit";
    target->release();
}

TEST_F(EnemyTest, PreviewCardCanBeTappedWhileOnShowAndLeaves) {
    // Passing false leaves the preview unmarked, so the level shows its cards before the wave.
    ASSERT_NE(startLevel(1, false), nullptr);
    ASSERT_TRUE(
        driver.stepUntil([&] { return layer->previewCard && layer->getPreviewisClickenable(); }, 200));
    Enemy* shown = layer->previewCard;
    shown->retain();
    EXPECT_TRUE(shown->getPosition().fuzzyEquals({960, 540}, 31.0f)) << "at the centre (bobbing)";
    EXPECT_TRUE(shown->getIsEnable());
    driver.tap(shown->getPosition());
    EXPECT_FALSE(layer->getPreviewisClickenable());
    // The card is still present 2.3 s after the tap and gone at 2.5 s, which brackets the removal.
    driver.stepSeconds(2.3);
    EXPECT_NE(shown->getParent(), nullptr);
    driver.stepSeconds(0.2);
    EXPECT_EQ(shown->getParent(), nullptr) << "removed 2.4 s after the tap";
    shown->release();

    // The next card is not tapped: it leaves by itself 3 s after landing.
    ASSERT_TRUE(driver.stepUntil(
        [&] { return layer->previewCard && layer->previewCard != shown && layer->getPreviewisClickenable(); },
        400));
    Enemy* next = layer->previewCard;
    next->retain();
    // Just past the 3 s on show, the card no longer takes taps; 0.55 s later, 3.6 s in all, it has
    // left the layer.
    driver.stepSeconds(3.05);
    EXPECT_FALSE(next->getIsEnable());
    EXPECT_FALSE(layer->getPreviewisClickenable());
    driver.stepSeconds(0.55);
    EXPECT_EQ(next->getParent(), nullptr);
    next->release();
}

}  // namespace
