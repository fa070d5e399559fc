/*
 * Drives a Director through TestDriver, one step at a time, and checks scene changes, both clocks,
 * the main-thread queue, teardown and the mapping between frame and design coordinates. Scene
 * changes are requested first and carried out by the next step, so the tests step before they look
 * at the result. Scene lifetimes are watched through a counter that TrackedScene raises and
 * lowers. The tests build their own TestDriver instead of using CoreTest, so they start with no
 * scene running.
 */
#include <gtest/gtest.h>

#include <thread>

#include "CoreFixture.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Scene.h"
#include "support/TestDriver.h"

namespace eng {
namespace {

// Create it through make(): the destructor writes through alive, which is null until make() sets
// it.
struct TrackedScene : Scene {
    int* alive = nullptr;
    // The reference from new goes to the autorelease pool, so a scene that nobody retains dies
    // when the pool drains in the next step.
    static TrackedScene* make(int* alive) {
        auto* s = new TrackedScene();
        s->init();
        s->autorelease();
        s->alive = alive;
        ++*alive;
        return s;
    }
    ~TrackedScene() override { --*alive; }
};

TEST(DirectorTest, ReplaceReleasesTheOldSceneAndPushPopKeepsIt) {
    testing::TestDriver driver;
    Director* d = driver.director();
    int alive = 0;
    TrackedScene* first = TrackedScene::make(&alive);
    d->runWithScene(first);
    EXPECT_EQ(d->getRunningScene(), nullptr);  // takes effect on the next step
    driver.step();
    EXPECT_EQ(d->getRunningScene(), first);
    EXPECT_TRUE(first->isRunning());

    TrackedScene* second = TrackedScene::make(&alive);
    // The step lets first go, so alive drops from 2 to 1. The count stays 1 because second takes
    // the place of first instead of lying on top of it.
    d->replaceScene(second);
    driver.step();
    EXPECT_EQ(d->getRunningScene(), second);
    EXPECT_EQ(alive, 1);  // first is gone
    EXPECT_EQ(d->getSceneCount(), 1u);

    TrackedScene* pushed = TrackedScene::make(&alive);
    // Started before the push so that second has movement to freeze: 30 frames at 60 units/s would
    // otherwise carry it 30 units.
    second->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    d->pushScene(pushed);
    driver.step(30);
    EXPECT_EQ(d->getRunningScene(), pushed);
    EXPECT_FALSE(second->isRunning());
    EXPECT_EQ(second->getPositionX(), 0.0f);  // paused underneath
    EXPECT_EQ(alive, 2);
    // One step both destroys pushed and runs the first resumed frame of second: 60 units/s * 1/60
    // s = 1 unit.
    d->popScene();
    driver.step();
    EXPECT_EQ(d->getRunningScene(), second);
    EXPECT_EQ(alive, 1);
    EXPECT_NEAR(second->getPositionX(), 1.0f, 1e-3);  // resumed: one frame of movement

    d->pushScene(TrackedScene::make(&alive));
    driver.step();
    d->pushScene(TrackedScene::make(&alive));
    driver.step();
    EXPECT_EQ(alive, 3);
    d->popToRootScene();
    driver.step();
    EXPECT_EQ(d->getRunningScene(), second);
    EXPECT_EQ(alive, 1);
    // Ending shows at once, without a step, unlike the scene changes above.
    d->popScene();  // the last one: the director ends
    EXPECT_TRUE(d->isEnded());
}

TEST(DirectorTest, ClockAdvancesExactlyAndPauseFreezesIt) {
    testing::TestDriver driver;
    Director* d = driver.director();
    d->runWithScene(Scene::create());
    driver.step(60);
    EXPECT_NEAR(d->getTime(), 1.0, 1e-12);
    EXPECT_EQ(d->getTotalFrames(), 60u);
    EXPECT_FLOAT_EQ(d->getDeltaTime(), 1.0f / 60.0f);
    driver.stepSeconds(0.5);
    EXPECT_EQ(d->getTotalFrames(), 90u);

    Node* node = Node::create();
    d->getRunningScene()->addChild(node);
    node->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    d->pause();
    driver.step(30);
    EXPECT_EQ(node->getPositionX(), 0.0f);
    EXPECT_NEAR(d->getTime(), 1.5, 1e-9);
    d->resume();
    // Stopping is a separate way to halt, tested with the pause already lifted: queued functions
    // are served while actions stand still.
    d->stopAnimation();
    int ran = 0;
    d->performFunctionInMainThread([&] { ++ran; });
    driver.step(5);
    EXPECT_EQ(ran, 1);  // the queue still runs
    EXPECT_EQ(node->getPositionX(), 0.0f);
    d->startAnimation();
    driver.step(30);
    EXPECT_NEAR(node->getPositionX(), 30.0f, 1e-3);
}

TEST(DirectorTest, RealTimeClockFollowsUnevenFramesAndClampsAStall) {
    testing::TestDriver driver;
    Director* d = driver.director();
    Scene* scene = Scene::create();
    d->runWithScene(scene);
    driver.step();

    double now = 100.0;
    d->setRealTimeSource([&now] { return now; });
    d->setClock(Director::Clock::RealTime);
    double firedAt = -1.0;
    // firedAt is read from the hand-moved clock and can lag the due moment by up to one frame, 50
    // ms at the longest, hence the tolerance of 0.051 below.
    scene->runAction(Sequence::create(DelayTime::create(3.0f), CallFunc::create([&] { firedAt = now; }), nullptr));

    // Frames of 8 ms and 50 ms by turns: game time keeps to real time within a tick.
    const double start = now, gameStart = d->getTime();
    driver.step();  // the first real-time step is one tick
    int shortFramesWithoutATick = 0;
    // A tick is 16.7 ms, so an 8 ms frame is about half a tick and a 50 ms frame is three. Time
    // left over from one step has to carry to the next, or game time would fall behind real time.
    for (int i = 0; i < 200; ++i) {
        now += i % 2 ? 0.050 : 0.008;
        driver.step();
        if (i % 2 == 0 && d->getTicksLastStep() == 0) ++shortFramesWithoutATick;
        EXPECT_LE(d->getTicksLastStep(), 4);
    }
    const double real = now - start, game = d->getTime() - gameStart;
    EXPECT_NEAR(game, real, 2.0 / 60.0) << "5.8 s of uneven frames";
    EXPECT_GT(shortFramesWithoutATick, 0) << "an 8 ms frame usually holds less than a tick";
    EXPECT_NEAR(firedAt - start, 3.0, 0.051) << "a 3 s delay ends 3 s later in real time";

    // A stall of a second is caught up by at most 1/15 s.
    const double before = d->getTime();
    // One second is 60 ticks, but this step may run 4, which make 4/60 = 1/15 s of game time.
    now += 1.0;
    driver.step();
    EXPECT_EQ(d->getTicksLastStep(), 4);
    EXPECT_NEAR(d->getTime() - before, Director::kMaxStepSeconds, 1e-9);

    // The fixed clock ignores the real time: one tick a step.
    d->setClock(Director::Clock::Fixed);
    now += 0.5;
    driver.step();
    EXPECT_EQ(d->getTicksLastStep(), 1);
    // driver outlives now, so the source that refers to now is taken away before now goes out of
    // scope.
    d->setRealTimeSource(nullptr);
}

TEST(DirectorTest, MainThreadQueueFromAnotherThreadRunsAtTheNextStep) {
    testing::TestDriver driver;
    Director* d = driver.director();
    std::thread::id ranOn;
    int order = 0, first = 0, second = 0;
    std::thread worker([&] {
        d->performFunctionInMainThread([&] {
            ranOn = std::this_thread::get_id();
            first = ++order;
            // Queued while the queue runs: waits for the following step.
            d->performFunctionInMainThread([&] { second = ++order; });
        });
    });
    // After the join the count below is settled at one: the inner function is not queued until the
    // outer one runs.
    worker.join();
    EXPECT_EQ(d->pendingMainThreadFunctions(), 1u);
    EXPECT_EQ(first, 0);
    driver.step();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(second, 0);
    driver.step();
    EXPECT_EQ(second, 2);
}

TEST(DirectorTest, PoolDrainsEveryFrameAndTeardownIsComplete) {
    // Declared outside the block so that it outlives the driver and any scene destroyed with it.
    int alive = 0;
    {
        testing::TestDriver driver;
        TrackedScene::make(&alive);  // nobody keeps it
        EXPECT_EQ(alive, 1);
        driver.step();
        EXPECT_EQ(alive, 0);

        Director* d = driver.director();
        bool purged = false;
        d->addPurgeHook([&] { purged = true; });
        d->runWithScene(TrackedScene::make(&alive));
        driver.step();
        uint64_t generation = Director::getGeneration();
        EXPECT_NE(generation, 0u);
        Node* survivor = Node::create();
        survivor->retain();  // outlives the director
        Director::destroyInstance();
        EXPECT_TRUE(purged);
        EXPECT_EQ(alive, 0);
        EXPECT_EQ(Director::getGeneration(), 0u);
        survivor->runAction(MoveBy::create(1.0f, Vec2(1, 1)));  // no services: ignored
        survivor->release();                                    // must not touch the dead services
        EXPECT_NE(Director::getInstance(), nullptr);
        // A new director gets a new number, so a stored generation tells whether the director it
        // came from is still the current one.
        EXPECT_NE(Director::getGeneration(), generation);
    }
}

TEST(DirectorTest, ViewGivesDesignAndVisibleGeometry) {
    testing::TestDriver driver;
    Director* d = driver.director();
    EXPECT_EQ(d->getWinSize(), Size(1920, 1080));
    EXPECT_EQ(d->getVisibleSize(), Size(1920, 1080));
    EXPECT_EQ(d->getVisibleOrigin(), Vec2(0, 0));
    GLView* view = d->getOpenGLView();
    view->setFrameSize(960, 720);  // exact fit stretches each axis on its own
    EXPECT_FLOAT_EQ(view->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(view->getScaleY(), 720.0f / 1080.0f);
    // Frame y runs down from the top left and design y runs up from the bottom left, so frame (0,
    // 0) is design (0, 1080).
    EXPECT_TRUE(view->frameToDesign(Vec2(0, 0)).fuzzyEquals(Vec2(0, 1080), 1e-3f));
    EXPECT_TRUE(view->frameToDesign(Vec2(480, 360)).fuzzyEquals(Vec2(960, 540), 1e-3f));
    EXPECT_TRUE(view->designToFrame(Vec2(1920, 0)).fuzzyEquals(Vec2(960, 720), 1e-3f));
    EXPECT_EQ(d->getVisibleSize(), Size(1920, 1080));
    // SHOW_ALL uses the smaller scale, 0.5, on both axes: the picture is 1080 * 0.5 = 540 high in
    // a 720 frame, and the 180 left over splits into bars of 90.
    view->setDesignResolutionSize(1920, 1080, ResolutionPolicy::SHOW_ALL);
    EXPECT_FLOAT_EQ(view->getScaleY(), 0.5f);
    EXPECT_NEAR(view->getViewportRect().origin.y, 90.0f, 1e-3);
}

}  // namespace
}  // namespace eng
