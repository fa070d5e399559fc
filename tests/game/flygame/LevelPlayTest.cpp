// Whole plays: every level from its first-visit preview to the win, driven
// like a child would drive it (tap the preview cards, then hold a finger on
// the right target until it bursts).

#include <algorithm>
#include <string>
#include <vector>

#include "FlyPlayFixture.h"
#include "game/flygame/AirShip.h"
#include "game/flygame/FlyGameGUI.h"

namespace {

using flytest::fixedNow;

class LevelPlayTest : public flytest::FlyPlayTest, public ::testing::WithParamInterface<int> {
protected:
    // Taps every preview card while it may be tapped, until the first wave starts.
    void playPreview() {
        int tapped = 0;
        const bool started = driver.stepUntil(
            [&] {
                if (layer->touchMode == TouchMode::Play) return true;
                Enemy* card = layer->previewCard;
                if (card && layer->getPreviewisClickenable() && card->getIsEnable()) {
                    driver.tap(card->getPosition());
                    ++tapped;
                }
                return false;
            },
            60 * 70);
        ASSERT_TRUE(started) << "the preview ends";
        EXPECT_EQ(tapped, 10) << "every card could be tapped away";
    }

    // Holds a finger on the right target until the wave is won. False on timeout.
    bool shootRightTarget() {
        if (!driver.stepUntil([&] { return layer->model->playState == PlayState::WaveRunning; }, 60 * 10))
            return false;
        for (int attempt = 0; attempt < 40 && layer->model->playState == PlayState::WaveRunning; ++attempt) {
            Enemy* right = rightTarget();
            if (!right) return false;
            const eng::Vec2 point = right->getPosition();
            // The controller takes the first target whose box holds the point.
            Enemy* first = nullptr;
            for (Enemy* t : layer->targets)
                if (!first && t->getIsEnable() && !t->isDying() && t->getBoundingBox().containsPoint(point))
                    first = t;
            if (first != right || layer->vehicle->getBoundingBox().containsPoint(point)) {
                driver.step(10);
                continue;
            }
            driver.touchDown(point);
            driver.stepUntil([&] { return layer->model->playState != PlayState::WaveRunning; }, 60 * 3);
            driver.touchUp(point);
            driver.step();
        }
        return layer->model->playState == PlayState::WaveCleared;
    }
};

TEST_P(LevelPlayTest, FromPreviewToWinWithoutAnErrorInTheLog) {
    const int level = GetParam();
    fixedNow() = 5000 + level;
    ASSERT_NE(startLevel(level, false), nullptr);
    ASSERT_EQ(layer->touchMode, TouchMode::Preview);
    ASSERT_EQ(layer->targets.size(), 10u);
    playPreview();
    EXPECT_TRUE(ScoringSystem::isLevelPreView(level));

    const int waves = layer->model->waveCount;
    std::vector<std::string> met;
    for (int wave = 1; wave <= waves; ++wave) {
        fixedNow() += 13;
        ASSERT_TRUE(shootRightTarget()) << "level " << level << " wave " << wave << "\n" << driver.dumpTree();
        met.push_back(layer->model->getRightName());
        EXPECT_EQ(layer->model->getWave(), wave + 1);
    }
    EXPECT_TRUE(layer->model->levelWon);
    // Preview cards and waves take their time: about 4 s per card and 9 s or more per wave.
    EXPECT_GT(driver.director()->getTime(), 10 * 1.0 + (waves - 1) * 9.0);
    EXPECT_GT(layer->model->getLevelButtle(), 0);
    EXPECT_GT(layer->model->getLevelScore(), 0);
    ASSERT_TRUE(driver.stepUntil([&] { return !effects("s_levelwin").empty(); }, 60 * 6));
    EXPECT_NE(layer->screenshot, nullptr);
    driver.stepSeconds(3);
    for (int wave = 1; wave <= waves; ++wave)
        EXPECT_FLOAT_EQ(
            layer->gui->getChildByTag(FlyGameGUI::kStarRow)->getChildByTag(wave + 100)->getScale(), 1)
            << "star " << wave;

    // Every word asked was recorded as met.
    for (const std::string& word : met) {
        const int index = layer->getCurrentRightIndex(word);
        ASSERT_GE(index, 0) << word;
        EXPECT_TRUE(eng::UserDefault::getInstance()->getBoolForKey(
            ("round1" + std::to_string(level - 1) + std::to_string(index)).c_str(), false))
            << word;
    }
    // Praise for waves 1..9 of the ten, none for the last.
    EXPECT_EQ(effects("p_success").size(), static_cast<std::size_t>(std::min(waves - 1, 9)));
    const std::vector<std::string> errors = driver.errorLines();
    EXPECT_TRUE(errors.empty()) << errors.size()
                                << " error lines, first: " << (errors.empty() ? "" : errors[0]);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelPlayTest, ::testing::Values(1, 2, 3, 4, 5));

}  // namespace
