// Shells: straight flight at 30 per frame, the hit rule (the target's centre
// inside the shell's box), deflection by a wrong target, the guided shell's
// re-aimed parabola, leaving the screen, and targets that go away mid-flight.

#include <cmath>
#include <string>
#include <vector>

#include "FlyPlayFixture.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Layer.h"
#include "engine/render/MotionStreak.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "game/flygame/AirShipBullet.h"
#include "game/flygame/AirShipGuidedBullet.h"

namespace {

class ShellTest : public gametest::GameTestEnv {
protected:
    void SetUp() override {
        GameTestEnv::SetUp();
        eng::FileUtils::getInstance()->setSearchPaths({std::string(TUPPO_ASSETS_DIR) + "/"});
        auto* frames = eng::SpriteFrameCache::getInstance();
        ASSERT_TRUE(frames->addSpriteFramesWithFile("flygame/paodans.plist"));
        ASSERT_TRUE(frames->addSpriteFramesWithFile("flygame/baozha.plist"));
        scene = eng::Scene::create();
        eng::Director::getInstance()->runWithScene(scene);
        field = eng::Layer::create();
        scene->addChild(field);
        driver.step();
    }

    void TearDown() override {
        GameTestEnv::TearDown();
        // The shared environment leaves this fixture's analytics sink installed;
        // without a GameApp nobody replaces it before the next test reads it.
        umeng::MobClickCpp::setSink(nullptr);
    }

    // A still target with hp, outside any game controller (so it is the right one).
    Enemy* target(const eng::Vec2& at, int hp = 3) {
        Enemy* enemy =
            Enemy::createWithTexture(eng::TextureCache::getInstance()->addImage("flygame/s1/pic/s1_pao.png"));
        enemy->setHp(hp);
        enemy->setPosition(at);
        field->addChild(enemy, 9);
        return enemy;
    }

    template <class Shell>
    Shell* fire(const eng::Vec2& from, Enemy* at) {
        Shell* shell = Shell::createWithFrame(
            eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("paodan_0302.png"));
        shell->setPosition(from);
        shell->setScale(2);
        shell->setTarget(at);
        field->addChild(shell, 9);
        return shell;
    }

    template <class T>
    int countOf() const {
        int n = 0;
        for (eng::Node* child : field->getChildren())
            if (dynamic_cast<T*>(child)) ++n;
        return n;
    }

    eng::Scene* scene = nullptr;
    eng::Layer* field = nullptr;
};

TEST_F(ShellTest, NormalShellFliesThirtyAFrameAndHitsOnlyWithTheCentreInsideItsBox) {
    Enemy* enemy = target({1500, 500});
    AirShipBullet* shell = fire<AirShipBullet>({100, 480}, enemy);
    shell->retain();
    const eng::Vec2 d = (eng::Vec2(1500, 500) - eng::Vec2(100, 480)).getNormalized();
    EXPECT_TRUE(shell->direction.fuzzyEquals(d, 1e-5f));
    EXPECT_EQ(countOf<eng::ParticleSystem>(), 1) << "the sparkle trail lives in the shell's parent";

    // Fly past just above the target: the boxes overlap but the centre stays outside.
    const float clearance = shell->getBoundingBox().size.height / 2 + 6;
    shell->setPosition(100, 500 + clearance);
    shell->direction = {1, 0};
    shell->stopAllActions();  // no spin: a steady box
    int overlapped = 0;
    for (int frame = 1; frame <= 60; ++frame) {
        driver.step();
        ASSERT_NEAR(shell->getPositionX(), 100 + 30 * frame, 0.01f) << "30 per frame";
        if (shell->getBoundingBox().intersectsRect(enemy->getBoundingBox())) ++overlapped;
    }
    EXPECT_GT(overlapped, 0);
    EXPECT_EQ(enemy->getHp(), 3) << "overlapping boxes alone do not hit";
    shell->release();

    // Straight at the centre: one hit, and the shell bursts and is gone after 0.6 s.
    AirShipBullet* second = fire<AirShipBullet>({100, 500}, enemy);
    second->retain();
    ASSERT_TRUE(driver.stepUntil([&] { return enemy->getHp() < 3; }, 60));
    EXPECT_EQ(enemy->getHp(), 2);
    EXPECT_FALSE(second->flying);
    driver.stepSeconds(0.7);
    EXPECT_EQ(second->getParent(), nullptr);
    second->release();
    EXPECT_EQ(countOf<eng::ParticleSystem>(), 0) << "trails removed 0.1 s after their shells ended";
    EXPECT_EQ(enemy->getHp(), 2) << "hit once";
}

TEST_F(ShellTest, ShellsIgnoreDisabledOrDyingTargetsAndFadeOffScreen) {
    Enemy* enemy = target({900, 500}, 1);
    enemy->setIsEnable(false);
    fire<AirShipBullet>({100, 500}, enemy);
    driver.stepSeconds(1.0);  // 30 a frame: well past the right edge
    EXPECT_EQ(enemy->getHp(), 1);
    EXPECT_EQ(countOf<AirShipBullet>(), 1) << "fading for 2 s";
    driver.stepSeconds(2.1);
    EXPECT_EQ(countOf<AirShipBullet>(), 0);
    EXPECT_EQ(countOf<eng::ParticleSystem>(), 0);

    enemy->setIsEnable(true);
    enemy->dying = true;
    fire<AirShipGuidedBullet>({100, 500}, enemy);
    driver.stepSeconds(1.5);
    EXPECT_EQ(enemy->getHp(), 1);
}

TEST_F(ShellTest, GuidedShellReAimsAtAMovingTarget) {
    Enemy* enemy = target({400, 700});
    enemy->runAction(eng::RepeatForever::create(eng::MoveBy::create(1.0f, eng::Vec2(300, -120))));
    AirShipGuidedBullet* shell = fire<AirShipGuidedBullet>({1600, 300}, enemy);
    EXPECT_NEAR(std::fabs(shell->getRotation()), 30.0f, 1e-4f) << "launch tilt";
    EXPECT_GE(shell->gravity, -5.5f);
    EXPECT_LT(shell->gravity, 5.5f);
    EXPECT_EQ(countOf<eng::MotionStreak>(), 1);
    // The path meets the target at step 20, 0.6 a frame: about 34 frames.
    int frames = 0;
    while (enemy->getHp() == 3 && frames < 60) {
        driver.step();
        ++frames;
    }
    EXPECT_EQ(enemy->getHp(), 2);
    EXPECT_GE(frames, 28);
    EXPECT_LE(frames, 36);
    driver.stepSeconds(0.7);
    EXPECT_EQ(countOf<AirShipGuidedBullet>(), 0);
    EXPECT_EQ(countOf<eng::MotionStreak>(), 0);
}

TEST_F(ShellTest, GuidedPathWithoutGravityIsStraightAndHeadsAlongIt) {
    Enemy* enemy = target({300, 800});
    AirShipGuidedBullet* shell = fire<AirShipGuidedBullet>({1500, 200}, enemy);
    shell->gravity = 0;
    shell->vy = (800 - 200) / shell->steps;
    shell->stopAllActions();
    const eng::Vec2 start(1500, 200);
    const eng::Vec2 along = (eng::Vec2(300, 800) - start).getNormalized();
    for (int frame = 0; frame < 20; ++frame) {
        driver.step();
        const eng::Vec2 off = shell->getPosition() - start;
        EXPECT_NEAR(off.cross(along), 0.0f, 0.05f) << "frame " << frame;
    }
    // Heading in clockwise degrees: up-left at atan2(600, -1200).
    const float heading = -std::atan2(600.0f, -1200.0f) * 180.0f / eng::kPi;
    EXPECT_NEAR(shell->getRotation(), heading, 0.01f);
    // Step 20 is the target's position.
    EXPECT_TRUE(shell->pathPoint(20, 300, 800).fuzzyEquals({300, 800}, 0.01f));
}

TEST_F(ShellTest, ATargetThatGoesAwayIsNeverTouched) {
    Enemy* first = target({1000, 500});
    Enemy* second = target({1000, 300});
    AirShipBullet* normal = fire<AirShipBullet>({100, 500}, first);
    AirShipGuidedBullet* guided = fire<AirShipGuidedBullet>({100, 300}, second);
    driver.step(5);
    // Removed and destroyed mid-flight: the shells must not reach for them.
    first->removeFromParent();
    second->removeFromParent();
    driver.step();  // the pool lets them go
    EXPECT_EQ(normal->getTarget(), nullptr);
    EXPECT_EQ(guided->getTarget(), nullptr);
    const eng::Vec2 before = guided->getPosition();
    driver.step();
    EXPECT_GT(guided->getPosition().distance(before), 29.0f) << "flies on straight";
    driver.stepSeconds(4);
    EXPECT_EQ(countOf<AirShipBullet>(), 0);
}

class ShellInPlayTest : public flytest::FlyPlayTest {};

TEST_F(ShellInPlayTest, AWrongTargetBouncesTheShellAwayWithTheErrorSound) {
    ASSERT_NE(startLevel(1), nullptr);
    ASSERT_TRUE(driver.stepUntil([&] { return layer->model->playState == PlayState::WaveRunning; }, 200));
    Enemy* wrong = nullptr;
    for (Enemy* t : layer->targets)
        if (t->getKey() != layer->model->rightIndex) wrong = t;
    ASSERT_NE(wrong, nullptr);
    wrong->stopAllActions();
    wrong->setPosition(800, 500);
    const int hp = wrong->getHp();
    audio->clear();
    auto* shell = AirShipBullet::createWithFrame(
        eng::SpriteFrameCache::getInstance()->getSpriteFrameByName("paodan_0101.png"));
    shell->setPosition(200, 500);
    shell->setScale(2);
    shell->setTarget(wrong);
    layer->addChild(shell, 9);
    ASSERT_TRUE(driver.stepUntil([&] { return shell->getTarget() == nullptr; }, 60));
    EXPECT_EQ(effects("s_error.wav").size(), 1u);
    // Pushed 30 along the shell's direction (+x) and back.
    driver.stepSeconds(0.3);
    EXPECT_NEAR(wrong->getPositionX(), 830, 1.0f);
    driver.stepSeconds(0.15);
    EXPECT_NEAR(wrong->getPositionX(), 800, 0.01f);
    EXPECT_EQ(wrong->getHp(), hp);
    // Off in a random direction, hitting nothing, until it leaves the screen.
    shell->retain();
    driver.stepSeconds(3);
    EXPECT_EQ(shell->getParent(), nullptr);
    shell->release();
    for (Enemy* t : layer->targets) EXPECT_EQ(t->getHp(), t->getFullHp());
    EXPECT_EQ(effects("s_error.wav").size(), 1u);
}

}  // namespace
