/*
 * Builds level models without starting a play and checks what they derive from a level file:
 * lanes, answer order, targets, hazards, penalties, the win and the sounds to load. Some tests use
 * the game's own level files, others first write an override with writeLevel(), which must happen
 * before makeModel() reads it. The random draws depend on the clock behind fixedNow() and repeat
 * within a second, so tests move that clock whenever they want a different draw. Models stay
 * retained until TearDown() releases them.
 */
#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "FlyPlayFixture.h"
#include "engine/base/Plist.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/flygame/Danger.h"

namespace {

using flytest::fixedNow;

class ModelTest : public flytest::FlyPlayTest {
protected:
    // The retain keeps the model alive when a test steps a frame and the autorelease pool is
    // drained. A null result is stored too, so a test may ask for a model that cannot be made.
    FlyGameModel* makeModel(int level) {
        FlyGameModel* model = FlyGameModel::create(level);
        if (model) model->retain();
        models.push_back(model);
        return model;
    }
    // Gives back the one reference makeModel() took on each model, before the base class takes
    // down the rest. Null entries come from refused level files.
    void TearDown() override {
        for (FlyGameModel* model : models)
            if (model) model->release();
        models.clear();
        FlyPlayTest::TearDown();
    }

    // A level file with `words` words (hp = index % 3 + 1), `waves` waves and the hazard block.
    void writeLevel(int level, int waves, int num, const std::vector<std::string>& sprites,
                    const std::vector<int>& hitvalues, int words = 10, int frame = 2) {
        eng::ValueVector enemys;
        // The English names come from the game's own list for the level, so `words` must not be
        // larger than that list.
        const std::vector<std::string>& names = FlyGameModel::levelWords(level);
        for (int i = 0; i < words; ++i) {
            eng::ValueMap e;
            e["hp"] = eng::Value(i % 3 + 1);
            // Only the first word takes the `frame` argument; the others keep 2, so a test can
            // spoil a single entry.
            e["frame"] = eng::Value(i == 0 ? frame : 2);
            e["name_ch"] = eng::Value("ch" + std::to_string(i));
            e["name_en"] = eng::Value(names[static_cast<std::size_t>(i)]);
            enemys.push_back(eng::Value(e));
        }
        eng::ValueVector spriteValues, hitValues;
        for (const std::string& s : sprites) spriteValues.push_back(eng::Value(s));
        for (int v : hitvalues) hitValues.push_back(eng::Value(v));
        eng::ValueMap danger;
        danger["num"] = eng::Value(num);
        danger["sprite"] = eng::Value(spriteValues);
        danger["hitvalue"] = eng::Value(hitValues);
        eng::ValueMap root;
        root["wave"] = eng::Value(waves);
        root["enemys"] = eng::Value(enemys);
        root["danger"] = eng::Value(danger);
        writeOverride("flygame/flygamelevel" + std::to_string(level) + ".plist", eng::Plist::serialize(root));
    }

    // Holds one reference per non-null entry, dropped in TearDown().
    std::vector<FlyGameModel*> models;
};

TEST_F(ModelTest, LanesAndEntryPointsOnA1080HighScreen) {
    FlyGameModel* model = makeModel(2);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->lanePositions.size(), 4u);
    ASSERT_EQ(model->spawnPositions.size(), 4u);
    // Highest lane first, mirrored about y = 460: 820 and 100 average to it, and so do 586 and
    // 334. Targets enter 200 left of the screen at the height of their lane and head for a point
    // 300 short of the right edge.
    const float ys[] = {820, 586, 334, 100};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(model->lanePositions[i].y, ys[i]) << i;
        EXPECT_FLOAT_EQ(model->lanePositions[i].x, 1920 - 300) << i;
        EXPECT_FLOAT_EQ(model->spawnPositions[i].y, ys[i]) << i;
        EXPECT_FLOAT_EQ(model->spawnPositions[i].x, -200) << i;
    }
    // Appending to existing points sorts them all, highest first.
    std::vector<eng::Vec2> more =
        model->makePathPos({eng::Vec2(0, 2000), eng::Vec2(0, -5)}, 10, 100, eng::Vec2());
    // Two points were passed in and two are added, 70 above and 70 below the middle height 540.
    // The result is sorted as a whole, so the old points end up around the new ones.
    ASSERT_EQ(more.size(), 4u);
    EXPECT_FLOAT_EQ(more[0].y, 2000);
    EXPECT_FLOAT_EQ(more[1].y, 540 + 70);
    EXPECT_FLOAT_EQ(more[2].y, 540 - 70);
    EXPECT_FLOAT_EQ(more[3].y, -5);
}

TEST_F(ModelTest, SetUpStartsAPlayAtTheStoredWave) {
    FlyGameModel* model = makeModel(3);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->playState, PlayState::SetUp);
    EXPECT_FALSE(model->levelWon);
    EXPECT_EQ(model->getWave(), 1);
    EXPECT_EQ(model->getLevelScore(), 0);
    EXPECT_EQ(model->getLevelButtle(), 0);
    EXPECT_EQ(model->getLevel(), 3);
    EXPECT_EQ(model->waveCount, 10);
    // The level's sheets are in the frame cache for the actors.
    EXPECT_NE(eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("apple_0001.png"), nullptr);
    EXPECT_NE(eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("jinbi_1.png"), nullptr);
}

TEST_F(ModelTest, DistinctDrawsAreDistinctInRangeAndRepeatWithinASecond) {
    struct Case {
        int low, high, count;
    };
    // Both ends of the range belong to it. The cases cover a full permutation (1 to 10, ten
    // draws), a partial draw (four out of 0 to 9) and a range with one value. The count never
    // exceeds the size of the range, as there would not be enough distinct values.
    for (const Case& c : {Case{1, 10, 10}, Case{0, 9, 4}, Case{2, 10, 9}, Case{0, 2, 3}, Case{5, 5, 1}}) {
        for (std::time_t second : {0, 1, 77, 123456}) {
            fixedNow() = second;
            std::vector<int> a(static_cast<std::size_t>(c.count)), b(a.size());
            FlyGameModel::drawDistinct(a.data(), c.low, c.high, c.count);
            FlyGameModel::drawDistinct(b.data(), c.low, c.high, c.count);
            EXPECT_EQ(a, b) << "same second, same draw";
            std::set<int> seen(a.begin(), a.end());
            // A set drops duplicates, so equal sizes mean that no number was drawn twice.
            EXPECT_EQ(seen.size(), a.size());
            EXPECT_GE(*seen.begin(), c.low);
            EXPECT_LE(*seen.rbegin(), c.high);
        }
    }
    // Different seconds give different answer orders (at least somewhere).
    std::set<std::vector<int>> orders;
    for (std::time_t second = 0; second < 20; ++second) {
        fixedNow() = second;
        std::vector<int> order(10);
        FlyGameModel::drawDistinct(order.data(), 1, 10, 10);
        orders.insert(order);
    }
    // Twenty seconds can give at most twenty orders. Asking for more than ten leaves room for a
    // few seconds that happen to agree.
    EXPECT_GT(orders.size(), 10u);
}

TEST_F(ModelTest, HazardsNeverInWaveOneAndAtMostThreeNames) {
    // Nine hazards for ten waves: wave 1 stays free, so waves 2 to 10 must each get one. Six names
    // are offered to show that no more than three are used.
    writeLevel(1, 10, 9, {"cangying", "wenzi", "wuya", "yu1", "yu2", "zhadan"}, {1, 2});
    // With "num" at 0 the level has no hazards, even though a sprite is listed.
    writeLevel(2, 10, 0, {"wuya"}, {3});
    for (std::time_t second = 0; second < 60; ++second) {
        // Spreads the sixty draws over clock values from 3 to 416 in steps of 7.
        fixedNow() = second * 7 + 3;
        FlyGameModel* model = makeModel(1);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->dangerByWave.size(), 9u);
        std::set<std::string> names;
        for (const auto& entry : model->dangerByWave) {
            EXPECT_GE(entry.first, 2);
            EXPECT_LE(entry.first, 10);
            names.insert(entry.second.asString());
        }
        EXPECT_LE(names.size(), 3u);
        EXPECT_EQ(model->dangerByWave.count(1), 0u);

        std::vector<int> order = model->answerOrder;
        std::sort(order.begin(), order.end());
        // The answer order holds the word numbers 1 to 10 once each. They count from 1, so code
        // that looks up a word has to subtract 1.
        EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

        FlyGameModel* calm = makeModel(2);
        ASSERT_NE(calm, nullptr);
        EXPECT_TRUE(calm->dangerByWave.empty());
    }
}

TEST_F(ModelTest, EveryWaveHasTheRightWordOnceAmongFourDistinctWords) {
    const int level = 4;
    FlyGameModel* model = makeModel(level);
    ASSERT_NE(model, nullptr);
    const std::vector<std::string>& words = FlyGameModel::levelWords(level);
    std::vector<std::string> asked;
    for (int wave = 1; wave <= 10; ++wave) {
        fixedNow() += 9;  // a real wave takes several seconds
        // The wave must be set first, because nextWaveEnemys() picks the right word for the
        // current wave.
        model->setWave(wave);
        std::vector<Enemy*> four = model->nextWaveEnemys();
        ASSERT_EQ(four.size(), 4u);
        std::set<std::string> names;
        int right = 0;
        for (int k = 0; k < 4; ++k) {
            Enemy* target = four[static_cast<std::size_t>(k)];
            names.insert(target->getNameEN());
            // The key is the lane index, counted from the top, so it also selects the spawn point
            // checked next.
            EXPECT_EQ(target->getKey(), k);
            EXPECT_FLOAT_EQ(target->getPositionY(), model->spawnPositions[static_cast<std::size_t>(k)].y);
            // Targets wait at different distances left of the screen, from 200 to just under 800
            // beyond the edge, so they need not arrive together.
            EXPECT_LE(target->getPositionX(), -200);
            EXPECT_GT(target->getPositionX(), -800);
            EXPECT_GE(target->getScale(), 0.6f);
            EXPECT_LT(target->getScale(), FlyGameModel::maxTargetScale());
            EXPECT_EQ(target->getOpacity(), 0);
            // Counted over all four, so a wave with no right word fails just like one with two.
            if (target->getNameEN() == model->getRightName()) ++right;
        }
        EXPECT_EQ(names.size(), 4u) << "wave " << wave;
        EXPECT_EQ(right, 1) << "wave " << wave;
        ASSERT_GE(model->rightIndex, 0);
        ASSERT_LT(model->rightIndex, 4);
        EXPECT_EQ(four[static_cast<std::size_t>(model->rightIndex)]->getNameEN(), model->getRightName());
        // Two shifts meet here: waves and word numbers both count from 1. If the order starts with
        // 7, wave 1 reads answerOrder[0] and asks for words[6].
        EXPECT_EQ(
            model->getRightName(),
            words[static_cast<std::size_t>(model->answerOrder[static_cast<std::size_t>(wave - 1)] - 1)]);
        asked.push_back(model->getRightName());
        eng::Director::getInstance()->stepWithoutDrawing();  // lets the pool take the targets
    }
    // The words were asked in a random order, so both lists are sorted before they are compared. A
    // repeated or skipped word would still show.
    std::sort(asked.begin(), asked.end());
    std::vector<std::string> all = words;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(asked, all) << "every word is the right one exactly once in ten waves";
}

TEST_F(ModelTest, PreviewHoldsTheTenWordsInAnswerOrder) {
    FlyGameModel* model = makeModel(5);
    ASSERT_NE(model, nullptr);
    std::vector<Enemy*> cards = model->preViewEnemys();
    ASSERT_EQ(cards.size(), 10u);
    const std::vector<std::string>& words = FlyGameModel::levelWords(5);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(cards[i]->getNameEN(), words[static_cast<std::size_t>(model->answerOrder[i] - 1)]);
        EXPECT_EQ(cards[i]->getKey(), static_cast<int>(i));
        // The cards queue up to the left in the top lane, 380 apart. With the first one at x =
        // -200, card 2 waits at -200 - 760 = -960.
        EXPECT_EQ(cards[i]->getPosition(), model->spawnPositions[0] - eng::Vec2(380.0f * i, 0));
        EXPECT_EQ(cards[i]->getInitPos(), cards[i]->getPosition());
        // The picture sits at the centre at half size, the bubble over it.
        ASSERT_NE(cards[i]->getPicture(), nullptr);
        EXPECT_FLOAT_EQ(cards[i]->getPicture()->getScale(), 0.5f);
        EXPECT_EQ(cards[i]->getPicture()->getLocalZOrder(), 0);
        ASSERT_NE(cards[i]->getBubble(), nullptr);
        EXPECT_EQ(cards[i]->getBubble()->getLocalZOrder(), 2);
        EXPECT_EQ(cards[i]->getBubble()->getOpacity(), 200);
    }
}

TEST_F(ModelTest, HazardOfAWaveAndItsPenalty) {
    // Hazards fill waves 2 to 10, so a wave with one can be taken from the map whatever the draw
    // was.
    writeLevel(3, 10, 9, {"wuya", "zhizhu"}, {2, 5});
    FlyGameModel* model = makeModel(3);
    ASSERT_NE(model, nullptr);
    model->setWave(1);
    EXPECT_EQ(model->nextWaveDanger(), nullptr);
    model->setWave(model->dangerByWave.begin()->first);
    Danger* hazard = model->nextWaveDanger();
    ASSERT_NE(hazard, nullptr);
    EXPECT_EQ(hazard->getNameEN(), model->dangerByWave.begin()->second.asString());
    EXPECT_TRUE(hazard->isFlippedX());
    EXPECT_FLOAT_EQ(hazard->getPositionX(), -200);
    // The hazard comes back with an action already running on it; the caller did not start one.
    EXPECT_EQ(hazard->getNumberOfRunningActions(), 1u);
    std::set<int> penalties;
    for (int i = 0; i < 50; ++i) penalties.insert(model->getHitValue());
    // The file lists penalties as positive numbers and getHitValue() returns them negated, so 2
    // becomes -2. Fifty calls give both values ample chance to turn up.
    EXPECT_EQ(penalties, (std::set<int>{-5, -2}));
}

TEST_F(ModelTest, AbsurdFrameAndHitNumbersAreClippedOnLoad) {
    // A frame count of two billion drove the picture animation's loop; INT_MIN could not be negated.
    writeLevel(3, 10, 9, {"wuya"}, {INT_MIN, INT_MAX}, 10, 2000000000);
    // Cleared just before the load so that the count below covers this model alone.
    driver.clearLog();
    FlyGameModel* model = makeModel(3);
    ASSERT_NE(model, nullptr);
    // Three numbers are out of range here, one frame count and two hit values, yet the file is
    // reported in a single line.
    EXPECT_EQ(driver.logLines().size(), 1u);
    EXPECT_TRUE(driver.logContains("flygamelevel3.plist has invalid hp, frame or hitvalue numbers"));
    std::vector<Enemy*> cards = model->preViewEnemys();
    ASSERT_EQ(cards.size(), 10u);
    for (Enemy* card : cards) {
        EXPECT_GE(card->getFrame(), 0);
        // Clipping keeps a frame count between 0 and 32, so showAnime() below has a short loop to
        // run.
        EXPECT_LE(card->getFrame(), 32);
        card->showAnime();
    }
    std::set<int> penalties;
    for (int i = 0; i < 50; ++i) penalties.insert(model->getHitValue());
    // Values are clipped to a million either way before the sign is turned: INT_MAX gives -1000000
    // and INT_MIN gives 1000000.
    EXPECT_EQ(penalties, (std::set<int>{-1000000, 1000000}));
}

TEST_F(ModelTest, WinAfterTheLastWaveAndNeverALoss) {
    writeLevel(2, 3, 0, {}, {1});
    FlyGameModel* model = makeModel(2);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->waveCount, 3);
    for (int wave = 1; wave <= 3; ++wave) {
        model->setWave(wave);
        // Being in the last wave is not yet a win. The level is won when the wave number has moved
        // past the count, here at 4 for three waves.
        EXPECT_FALSE(model->checkGameWin()) << wave;
    }
    model->setWave(4);
    EXPECT_TRUE(model->checkGameWin());
    EXPECT_FALSE(model->checkGameLose());
    model->addLevelButtle(1);
    model->addLevelButtle(1);
    EXPECT_EQ(model->getLevelButtle(), 2);
}

TEST_F(ModelTest, AnUnusableLevelFileGivesNoModel) {
    // Nine words are one short of the ten a level needs, so the file is refused as a whole.
    writeLevel(5, 10, 0, {}, {1}, 9);
    EXPECT_EQ(makeModel(5), nullptr);
    EXPECT_EQ(makeModel(6), nullptr);
}

TEST_F(ModelTest, WordSoundsArePreloadedInTheCurrentLanguage) {
    FlyGameModel* model = makeModel(1);
    ASSERT_NE(model, nullptr);
    // Drops whatever was recorded while the model was made, so only the preload calls are counted.
    audio->clear();
    model->perLoadAudio();
    std::vector<eng::AudioCall> loads = audio->callsOf("preloadEffect");
    ASSERT_EQ(loads.size(), 10u);
    // The path is made of the level number, the English word and a language suffix: s1, crocdile
    // and _en here.
    EXPECT_EQ(loads.front().path, "public/audio/s1/p_crocdile_en.mp3");
    EXPECT_EQ(loads.back().path, "public/audio/s1/p_whale_en.mp3");
    // The suffix follows the language at the time of the call, so after this switch the same
    // word's path ends in _ch.
    app.language = Language::Chinese;
    audio->clear();
    model->unLoadAudio();
    std::vector<eng::AudioCall> unloads = audio->callsOf("unloadEffect");
    ASSERT_EQ(unloads.size(), 10u);
    EXPECT_EQ(unloads.front().path, "public/audio/s1/p_crocdile_ch.mp3");
}

}  // namespace
