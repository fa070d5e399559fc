/*
 * Checks the word album: five pages of ten pictures in a scroll view, opened on top of a running
 * level and left again by going back to it. A picture is coloured once its word has been met,
 * which the store keeps as a flag named "round1", then the page index from 0, then the word index
 * from 0. Most cases open the album through the level's layer, while the ornament case builds it
 * directly after writing flags. Flags written by hand must be in the store before the album is
 * created, since its pictures are chosen from them.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "HomeFixture.h"
#include "engine/core/Director.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/ScrollView.h"
#include "game/flygame/Achieve1.h"
#include "game/flygame/FlyGameGUI.h"

namespace {

// The helpers reach nodes by tag: pages k count from 1 and words n from 0. Page k has tag k, its
// pictures 100 * k + n and its ornaments 10 * k + i, so word 7 of page 3 is 307 and the two ranges
// never meet.
class Achieve1Test : public hometest::HomeTest {
protected:
    // The album opened from the HUD of a running level.
    Achieve1* openFromGame(int level) {
        // GoogleTest's ASSERT macros need a function returning void, so a failure is recorded here
        // and null is returned for the caller to assert on.
        EXPECT_NE(startLevel(level), nullptr);
        if (!layer) return nullptr;
        layer->tryGotoChengjiu();
        driver.step();
        return album();
    }

    // Looks only at the running scene, so it finds the album while that is on top and null once
    // the game is back.
    Achieve1* album() const { return childOfScene<Achieve1>(); }

    static eng::Node* page(Achieve1* a, int k) { return a->scrollView->getContainer()->getChildByTag(k); }
    static eng::Sprite* picture(Achieve1* a, int k, int n) {
        return dynamic_cast<eng::Sprite*>(page(a, k)->getChildByTag(100 * k + n));
    }
    // A null node, a node that is no sprite and an unknown frame name all give false, so a false
    // result alone does not say which of them it was.
    static bool showsFrame(eng::Node* node, const std::string& frame) {
        auto* sprite = dynamic_cast<eng::Sprite*>(node);
        eng::SpriteFrame* wanted = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
        return sprite && wanted && sprite->isFrameDisplayed(wanted);
    }
    // Collects direct children only, in child order; callers rely on that order to tell the
    // caption from the word.
    static std::vector<std::string> labels(eng::Node* node) {
        std::vector<std::string> out;
        for (eng::Node* child : node->getChildren())
            if (auto* label = dynamic_cast<eng::Label*>(child)) out.push_back(label->getString());
        return out;
    }
    static std::string keyWord(eng::Node* picture) {
        // The cast is unchecked, so this may be called only on album pictures, whose user data is
        // a PictureInfo.
        return static_cast<const Achieve1::PictureInfo*>(picture->getUserData())->word;
    }
    // Scrolls level page k into view and returns word n's centre on the screen.
    eng::Vec2 onScreen(Achieve1* a, int k, int n) {
        // initialOffset counts levels from 0 while pages count from 1.
        a->scrollView->setContentOffset(eng::Vec2(0, Achieve1::initialOffset(k - 1)));
        driver.step();
        return centreOf(picture(a, k, n));
    }
    int spoken(const std::string& word) const {
        int n = 0;
        for (const eng::AudioCall& call : audio->callsOf("playEffect"))
            if (call.path.find("/p_" + word + "_") != std::string::npos) ++n;
        return n;
    }
};

TEST_F(Achieve1Test, NothingMetShowsGreyShapesAndUnlitOrnaments) {
    Achieve1* a = openFromGame(3);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(FlyGameLayer::isShowAchieve);
    EXPECT_EQ(driver.director()->getSceneCount(), 2u);
    EXPECT_EQ(a->getTag(), 1);
    EXPECT_EQ(a->getLocalZOrder(), 1);
    EXPECT_EQ(a->coinLabel->getString(), std::to_string(app.totalScore));
    for (int k = 1; k <= 5; ++k) {
        eng::Node* p = page(a, k);
        ASSERT_NE(p, nullptr);
        // Pages are stacked downwards 845 apart, from 3884 for page 1 to 3884 - 3380 = 504 for
        // page 5.
        EXPECT_EQ(p->getPosition(), eng::Vec2(960, 3884 - 845 * (k - 1)));
        EXPECT_TRUE(labels(p).empty()) << "page " << k;
        for (int n = 0; n < 10; ++n) {
            eng::Sprite* cell = picture(a, k, n);
            ASSERT_NE(cell, nullptr) << k << "/" << n;
            EXPECT_TRUE(showsFrame(cell, keyWord(cell) + "2.png")) << k << "/" << n;
            const eng::Size size = cell->getContentSize();
            // Pictures differ in size, so each is scaled until its longer side is 200; one 400
            // wide would get a scale of 0.5.
            EXPECT_NEAR(std::max(size.width, size.height) * cell->getScale(), 200, 0.01);
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(showsFrame(p->getChildByTag(10 * k + i), "thing_0" + std::to_string(k) + "02.png"))
                << "page " << k << " ornament " << i;
        }
    }
    EXPECT_EQ(picture(a, 1, 0)->getPosition(), eng::Vec2(-474, 230));
    // Word 7 sits two column steps of 298 to the right of word 0, at x = 122, and one row of 320
    // lower.
    EXPECT_EQ(picture(a, 1, 7)->getPosition(), eng::Vec2(298 * 2 - 474, -90));
    // The page of the level being played is in view.
    EXPECT_FLOAT_EQ(a->scrollView->getContentOffset().y, -1680);
    // The fallback is true, so reading false shows that the flag was really written to the store.
    EXPECT_FALSE(reopenedStore()->getBoolForKey("inFirst", true));
}

TEST_F(Achieve1Test, InitialOffsetsPutThePlayedLevelInView) {
    // The steps are 840 except for the first page: a full step would give -3360, but the scroll
    // range ends at -3330.
    const float expected[5] = {-3330, -2520, -1680, -840, 0};
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(Achieve1::initialOffset(i), expected[i]) << i;
}

TEST_F(Achieve1Test, WordMetInTheGameShowsInColourUntilTheGameGoesHome) {
    ASSERT_NE(startLevel(2), nullptr);
    ASSERT_TRUE(driver.stepUntil([&] { return layer->model->playState == PlayState::WaveRunning; }, 200));
    // The name and its index belong to the current wave, so both are read before that wave is
    // ended.
    const std::string word = layer->model->getRightName();
    const int n = layer->getCurrentRightIndex(word);
    ASSERT_GE(n, 0);
    layer->tryCurrentWaveEnd();
    layer->tryGotoChengjiu();
    driver.step();
    Achieve1* a = album();
    ASSERT_NE(a, nullptr);
    eng::Sprite* cell = picture(a, 2, n);
    EXPECT_EQ(keyWord(cell), word);
    EXPECT_TRUE(showsFrame(cell, word + ".png"));
    const std::vector<std::string> names = labels(page(a, 2));
    // A met word adds two labels to its page, a caption ending in a colon and the word itself;
    // pages without met words have none.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], word);
    EXPECT_EQ(names[0].back(), ':');
    EXPECT_TRUE(showsFrame(page(a, 2)->getChildByTag(20), "thing_0201.png"));
    EXPECT_TRUE(showsFrame(page(a, 2)->getChildByTag(21), "thing_0202.png"));
    EXPECT_TRUE(labels(page(a, 1)).empty());

    // Back to the game, then home with the HUD's home button: the records are gone.
    a->replaceScene();
    driver.step();
    EXPECT_FALSE(FlyGameLayer::isShowAchieve);
    // The game scene must be alone on the stack again before its home button is used.
    ASSERT_EQ(driver.director()->getSceneCount(), 1u);
    layer->gui->homeBtnClick();
    driver.step();
    a = openFromGame(2);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(showsFrame(picture(a, 2, n), word + "2.png"));
    EXPECT_TRUE(labels(page(a, 2)).empty());
}

TEST_F(Achieve1Test, OrnamentsLightAtOneSixAndTenWordsMet) {
    struct Case {
        int met;
        bool lit[3];
    };
    // Five words lie just below the second threshold and must light no more than one does.
    for (const Case& c : {Case{1, {true, false, false}}, Case{5, {true, false, false}},
                          Case{6, {true, true, false}}, Case{10, {true, true, true}}}) {
        // The flags outlast an album, so each case starts by removing those of the one before.
        app.clearFlyGameRecord();
        for (int n = 0; n < c.met; ++n) store()->setBoolForKey("round14" + std::to_string(n), true);
        // Level index 4 is page 5, hence the flags "round14n" and the ornament tags 50 to 52.
        Achieve1* a = Achieve1::createScene(4, 0);
        ASSERT_NE(a, nullptr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(
                showsFrame(page(a, 5)->getChildByTag(50 + i), c.lit[i] ? "thing_0501.png" : "thing_0502.png"))
                << c.met << " met, ornament " << i;
        }
    }
}

TEST_F(Achieve1Test, TappingSpeaksMetWordsOncePerSecondAndAnimatesThem) {
    // "round102" is page index 0 and word index 2, the picture looked up below as page 1, word 2.
    store()->setBoolForKey("round102", true);
    Achieve1* a = openFromGame(1);
    ASSERT_NE(a, nullptr);
    eng::Sprite* met = picture(a, 1, 2);
    const std::string word = keyWord(met);
    audio->clear();

    driver.tap(onScreen(a, 1, 3));
    EXPECT_EQ(audio->callsOf("playEffect").size(), 1u) << "an unmet word: the press sound only";
    EXPECT_EQ(effectCount("p_pressed"), 1u);

    // Waiting more than a second keeps the tap on the unmet word from silencing this one.
    driver.stepSeconds(1.1);
    driver.tap(centreOf(met));
    EXPECT_EQ(spoken(word), 1);
    EXPECT_EQ(effects("public/audio/s1/p_" + word + "_en.mp3").size(), 1u);
    EXPECT_FLOAT_EQ(met->getScale(), 0.41f);
    EXPECT_EQ(met->getOpacity(), 240);
    EXPECT_EQ(a->animatedPicture, met);
    driver.stepSeconds(0.3);
    EXPECT_FALSE(showsFrame(met, word + ".png")) << "the picture animates";

    driver.tap(centreOf(met));
    EXPECT_EQ(spoken(word), 1) << "a second tap within 1 s stays silent";
    // Now 1.3 s have passed since the word was spoken, so it may be heard again. The language is
    // changed while the album is open, which shows that it is read at each tap.
    driver.stepSeconds(1.0);
    app.language = Language::Chinese;
    driver.tap(centreOf(met));
    EXPECT_EQ(effects("public/audio/s1/p_" + word + "_ch.mp3").size(), 1u);
}

TEST_F(Achieve1Test, DragOverAPictureScrollsWithoutSpeaking) {
    // The word under the finger counts as met, so a plain tap would speak it and the silence below
    // must come from the drag.
    store()->setBoolForKey("round120", true);
    Achieve1* a = openFromGame(3);
    ASSERT_NE(a, nullptr);
    const eng::Vec2 at = centreOf(picture(a, 3, 0));
    const float before = a->scrollView->getContentOffset().y;
    audio->clear();
    driver.drag(at, at + eng::Vec2(0, 150), 10);
    driver.stepSeconds(1);
    EXPECT_EQ(spoken(keyWord(picture(a, 3, 0))), 0);
    EXPECT_EQ(effectCount("p_pressed"), 0u);
    EXPECT_GT(a->scrollView->getContentOffset().y, before);
    EXPECT_FLOAT_EQ(a->scrollView->getContentOffset().x, 0);
}

TEST_F(Achieve1Test, ScrollingIsClampedToThePages) {
    Achieve1* a = openFromGame(5);
    ASSERT_NE(a, nullptr);
    // Level 5 opens at offset 0, already the upper end, so this drag up and to the right must
    // spring back or not move at all.
    driver.drag(eng::Vec2(960, 300), eng::Vec2(1200, 900), 10);
    driver.stepSeconds(2);
    EXPECT_EQ(a->scrollView->getContainer()->getPosition(), eng::Vec2(0, 0));
    // Eight drags of 850 make 6800, well over the 3330 of the range, so the lower end is surely
    // reached.
    for (int i = 0; i < 8; ++i) driver.drag(eng::Vec2(900, 950), eng::Vec2(700, 100), 6);
    driver.stepSeconds(2);
    EXPECT_EQ(a->scrollView->getContainer()->getPosition(), eng::Vec2(0, -3330));
}

TEST_F(Achieve1Test, BackButtonAndBackKeyReturnToTheGame) {
    // The first round leaves by the on-screen button and the second by the Back key, from a level
    // started after the first return.
    for (bool key : {false, true}) {
        Achieve1* a = openFromGame(2);
        ASSERT_NE(a, nullptr);
        eng::Scene* albumScene = driver.runningScene();
        if (key) {
            driver.pressBack();
        } else {
            driver.tap(eng::Vec2(78, 992));
        }
        driver.step(5);
        // The old scene may be gone by now, so its pointer is only compared and never followed.
        EXPECT_NE(driver.runningScene(), albumScene);
        EXPECT_EQ(driver.director()->getSceneCount(), 1u);
        EXPECT_FALSE(FlyGameLayer::isShowAchieve);
        EXPECT_NE(dynamic_cast<FlyGameScene*>(driver.runningScene()), nullptr);
    }
}

}  // namespace
