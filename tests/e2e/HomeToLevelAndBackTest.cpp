// A whole visit as a child makes it: the app launches through the intro and
// the loading scene to the home screen, level 1 is started with a tap, every
// wave is won by holding a finger on the right target, the result shows its
// stars, fireworks and the level-opened notice, and its home button leads
// back to a home screen whose cup holds the stars just earned.

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "engine/core/Scene.h"
#include "engine/render/ParticleSystem.h"
#include "game/GameTestEnv.h"
#include "game/app/GameApp.h"
#include "game/app/HomeLayer.h"
#include "game/app/ScoringSystem.h"
#include "game/flygame/Enemy.h"
#include "game/flygame/FlyGameLayer.h"
#include "game/flygame/FlyGameModel.h"
#include "game/flygame/FlyGameScene.h"
#include "game/flygame/TostLayer.h"
#include "game/flygame/WinLayer.h"

namespace {

// Before the more-apps board's date: the board asks a server for its apps, which is not this visit's subject.
std::time_t beforeTheBoard() {
    return 1473588722;
}

class HomeToLevelAndBackTest : public gametest::GameTestEnv {
protected:
    void SetUp() override {
        GameTestEnv::SetUp();
        eng::FileUtils::getInstance()->setSearchPaths({std::string(TUPPO_ASSETS_DIR) + "/"});
        FlyGameLayer::isShowAchieve = false;
        HomeLayer::setClock(&beforeTheBoard);
    }

    void TearDown() override {
        HomeLayer::setClock(nullptr);
        GameTestEnv::TearDown();
    }

    template <class T>
    T* onStage() const {
        eng::Scene* scene = driver.runningScene();
        if (!scene) return nullptr;
        for (eng::Node* child : scene->getChildren())
            if (auto* found = dynamic_cast<T*>(child)) return found;
        return nullptr;
    }

    FlyGameLayer* game() const {
        auto* scene = dynamic_cast<FlyGameScene*>(driver.runningScene());
        return scene ? scene->getGameLayer() : nullptr;
    }

    Enemy* rightTarget(FlyGameLayer* play) const {
        for (Enemy* target : play->targets)
            if (target->getKey() == play->model->rightIndex && target->getIsEnable()) return target;
        return nullptr;
    }

    GameApp app;
};

TEST_F(HomeToLevelAndBackTest, HomeLevelOneWinResultHome) {
    host.onCall = [](const RecordingHost::Call& call) {
        if (call.name == "sendMSG_PlayVedio") NativeCallIns::playMovieEnd();
    };
    // A purse close to level 2's threshold of 160, so that winning opens it.
    eng::UserDefault::getInstance()->setIntegerForKey("total_score", 150);
    eng::UserDefault::getInstance()->flush();
    ASSERT_TRUE(driver.launch(app));
    // The loading scene decodes its pictures on the engine's loader threads: real
    // I/O, so frames are stepped until it is done, within a bounded wall time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!onStage<HomeLayer>() && std::chrono::steady_clock::now() < deadline) {
        driver.step();
        std::this_thread::yield();
    }
    ASSERT_NE(onStage<HomeLayer>(), nullptr)
        << "the loading scene never reached home: " << driver.dumpTree().substr(0, 400);
    HomeLayer* home = onStage<HomeLayer>();
    for (int j = 1; j <= 3; ++j)
        EXPECT_FALSE(home->getChildByTag(20)->getChildByTag(40)->getChildByTag(j)->isVisible());

    driver.tap(home->getChildByTag(20)->getPosition());
    ASSERT_TRUE(driver.stepUntil([&] { return game() != nullptr; }, 30));
    FlyGameLayer* play = game();
    EXPECT_EQ(FlyGameLayer::current_level, 1);

    // First visit: ten preview cards, then the waves. A finger on the right
    // target keeps the vehicle firing until the target bursts.
    const int waves = play->model->waveCount;
    ASSERT_GT(waves, 0);
    for (int wave = 1; wave <= waves; ++wave) {
        ASSERT_TRUE(
            driver.stepUntil([&] { return play->model->playState == PlayState::WaveRunning; }, 80 * 60))
            << "wave " << wave;
        while (play->model->playState == PlayState::WaveRunning) {
            Enemy* target = rightTarget(play);
            ASSERT_NE(target, nullptr) << "wave " << wave;
            const eng::Vec2 at = target->getParent()->convertToWorldSpace(target->getPosition());
            driver.touchDown(at);
            driver.stepUntil([&] { return play->model->playState != PlayState::WaveRunning; }, 90);
            driver.touchUp(at);
            driver.step();
            ASSERT_LT(driver.director()->getTime(), 1200.0) << "wave " << wave << " is not being won";
        }
    }
    EXPECT_TRUE(play->model->levelWon);

    ASSERT_TRUE(driver.stepUntil([&] { return onStage<WinLayer>() != nullptr; }, 6 * 60));
    WinLayer* result = onStage<WinLayer>();
    const int stars = result->stars;
    EXPECT_EQ(ScoringSystem::getLevelStar(1), stars);
    const bool reward = !app.checkLevelLimit(2);
    EXPECT_TRUE(reward) << "the play earned " << app.totalScore - 150 << " coins";
    const int guided = app.totalGuidedBullet;
    int bursts = 0;
    bool notice = false;
    ASSERT_TRUE(driver.stepUntil(
        [&] {
            for (eng::Node* child : result->getChildren())
                if (dynamic_cast<eng::ParticleSystem*>(child) && child->getLocalZOrder() == 3) ++bursts;
            notice = notice || onStage<TostLayer>() != nullptr;
            return result->buttonsShown && result->starsShown == stars;
        },
        8 * 60));
    EXPECT_GT(bursts, 0) << "fireworks";
    EXPECT_EQ(notice, reward) << "the level-opened notice follows the threshold";
    EXPECT_EQ(app.totalGuidedBullet, guided + (reward ? 10 : 0));
    driver.stepSeconds(5);  // the notice closes itself

    driver.tap(result->convertToWorldSpace(result->getChildByTag(WinLayer::kHomeTag)->getPosition()));
    ASSERT_TRUE(driver.stepUntil([&] { return onStage<HomeLayer>() != nullptr; }, 30));
    home = onStage<HomeLayer>();
    for (int j = 1; j <= 3; ++j)
        EXPECT_EQ(home->getChildByTag(20)->getChildByTag(40)->getChildByTag(j)->isVisible(), j <= stars) << j;
    EXPECT_TRUE(driver.errorLines().empty()) << driver.errorLines().front();
}

}  // namespace
