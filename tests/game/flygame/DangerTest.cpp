// Hazards: waiting off screen, the voice three times, one hit on the
// vehicle's box with the penalty, or crossing and fading out.

#include <string>

#include "FlyPlayFixture.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/flygame/AirShip.h"
#include "game/flygame/Danger.h"

namespace {

class DangerTest : public flytest::FlyPlayTest {
protected:
    // Level 1 in its first wave; no target is the right one, so no shell of
    // ours ends the wave, and nobody touches the vehicle.
    void SetUp() override {
        FlyPlayTest::SetUp();
        ASSERT_NE(startLevel(1), nullptr);
        ASSERT_TRUE(driver.stepUntil([&] { return layer->model->playState == PlayState::WaveRunning; }, 200));
        layer->model->rightIndex = 99;
        ship = layer->vehicle;
        ASSERT_NE(ship, nullptr);
    }

    // A fish hazard entering at height y, just left of the screen.
    Danger* launch(float y, bool withVehicle = true) {
        Danger* hazard = Danger::createWithFrame(
            eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("danger_yu1_01.png"));
        hazard->setNameEN("yu1");
        hazard->setFlippedX(true);
        hazard->setPosition(-hazard->getContentSize().width, y);
        if (withVehicle) hazard->setVehicle(ship);
        layer->addChild(hazard, 7);
        hazard->runMove();
        hazard->retain();
        return hazard;
    }

    AirShip* ship = nullptr;
};

TEST_F(DangerTest, WaitsOffScreenCallsThreeTimesAndHitsTheVehicleOnce) {
    layer->model->setLevelScore(10);
    const int total = app.totalScore;
    audio->clear();
    Danger* hazard = launch(ship->getPositionY());
    driver.stepSeconds(4.9);
    EXPECT_NE(hazard->getParent(), nullptr) << "not removed while it is still coming in";
    EXPECT_FALSE(hazard->onScreen);
    EXPECT_TRUE(effects("s_eff_yu2.mp3").empty());

    ASSERT_TRUE(driver.stepUntil([&] { return !effects("s_eff_dangerboo.mp3").empty(); }, 60 * 12));
    EXPECT_EQ(effects("s_eff_yu2.mp3").size(), 3u) << "yu1 calls with the second fish sound";
    EXPECT_EQ(effects("s_eff_dangerboo.mp3").size(), 1u);
    const int lost = 10 - layer->model->getLevelScore();
    EXPECT_TRUE(lost == 1 || lost == 2) << lost;
    EXPECT_EQ(app.totalScore, total - lost);
    // The vehicle shakes; the hazard puffs away and is gone after 1 s.
    EXPECT_GT(ship->getNumberOfRunningActions(), 0u);
    driver.stepSeconds(0.95);
    EXPECT_NE(hazard->getParent(), nullptr);
    driver.stepSeconds(0.1);
    EXPECT_EQ(hazard->getParent(), nullptr);
    EXPECT_EQ(effects("s_eff_dangerboo.mp3").size(), 1u) << "a hazard hits at most once";
    hazard->release();
}

TEST_F(DangerTest, PassingAboveTheVehicleCrossesTheScreenAndFades) {
    const float above = ship->getBoundingBox().getMaxY() + 40;
    Danger* high = launch(above);
    Danger* loose = launch(ship->getPositionY(), false);
    audio->clear();
    const int score = layer->model->getLevelScore();
    // 5 s of waiting, 10 s of sweep past the right edge + 300.
    driver.stepSeconds(14.0);
    EXPECT_EQ(effects("s_eff_dangerboo.mp3").size(), 0u);
    EXPECT_EQ(effects("s_eff_yu2.mp3").size(), 6u) << "three calls each, no more";
    EXPECT_EQ(layer->model->getLevelScore(), score);
    EXPECT_NE(high->getParent(), nullptr);
    driver.stepSeconds(2.5);
    EXPECT_EQ(high->getParent(), nullptr) << "left the screen, faded in 1 s";
    EXPECT_EQ(loose->getParent(), nullptr);
    high->release();
    loose->release();
}

TEST_F(DangerTest, SoundsByKey) {
    struct Case {
        const char* key;
        const char* voice;
        const char* boo;
    };
    const Case cases[] = {
        {"cangying", "flygame/audio/s_eff_wenzi.mp3", "flygame/audio/s_eff_dangerboo.mp3"},
        {"yu2", "flygame/audio/s_eff_yu.mp3", "flygame/audio/s_eff_dangerboo.mp3"},
        {"zhadan", "flygame/audio/s_eff_zhadan.mp3", "flygame/audio/s_bullet_bong.wav"},
        {"dragon", "", "flygame/audio/s_eff_dangerboo.mp3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Danger::voiceFor(c.key), c.voice) << c.key;
        EXPECT_EQ(Danger::booFor(c.key), c.boo) << c.key;
    }
}

}  // namespace
