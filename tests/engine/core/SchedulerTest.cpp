/*
 * Counts and orders scheduler callbacks while the driver steps 1/60 s at a time, so expected
 * counts follow from the number of frames. Timers are identified by a target address and a key,
 * updates by the target and a priority. The tests cover when callbacks fire, in which order, what
 * happens when they change the schedule from inside a tick, and how pausing a target or a node
 * holds its time still.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Node.h"
#include "engine/core/Scheduler.h"

namespace eng {
namespace {

class SchedulerTest : public CoreTest {
protected:
    Scheduler* sched() const { return Director::getInstance()->getScheduler(); }
    int targetA = 0, targetB = 0, targetC = 0;  // addresses used as targets
};

// repeat counts the runs after the first, so 2 means 3 calls and 0 means one. An interval of 0
// runs on every frame.
struct CountCase {
    const char* name;
    float interval;
    unsigned int repeat;
    float delay;
    int frames;
    int expected;
};

TEST_F(SchedulerTest, IntervalRepeatAndDelayCounts) {
    // 1/45 s is 1.33 frames, so 45 calls in 60 frames need the time past each due moment to count
    // towards the next; rounding up to 2 frames would give 30. With a delay of 0.25 s and an
    // interval of 0.5 s, calls fall at 0.25 and 0.75 s.
    const CountCase cases[] = {
        {"every frame", 0.0f, kRepeatForever, 0.0f, 60, 60},
        {"quarter second", 0.25f, kRepeatForever, 0.0f, 60, 4},
        {"aligned 0.1 s", 0.1f, kRepeatForever, 0.0f, 60, 10},
        {"unaligned 0.3 s", 0.3f, kRepeatForever, 0.0f, 600, 33},
        {"shorter than a frame carries over", 1.0f / 45.0f, kRepeatForever, 0.0f, 60, 45},
        {"repeat 2 runs 3 times", 0.1f, 2, 0.0f, 120, 3},
        {"delay then interval", 0.5f, kRepeatForever, 0.25f, 60, 2},
        {"once after a delay", 0.0f, 0, 0.5f, 120, 1},
        {"not yet due", 1.0f, kRepeatForever, 0.0f, 59, 0},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        sched()->schedule([&calls](float) { ++calls; }, &targetA, c.interval, c.repeat, c.delay, false, "k");
        driver.step(c.frames);
        EXPECT_EQ(calls, c.expected);
        // calls ends with this iteration and the callback refers to it, so the timer has to go
        // before the next case steps the driver.
        sched()->unscheduleAllForTarget(&targetA);
    }
}

TEST_F(SchedulerTest, FiresOnTheDueFrameWithItsInterval) {
    std::vector<int> frames;
    std::vector<float> dts;
    int frame = 0;
    sched()->schedule(
        [&](float dt) {
            frames.push_back(frame);
            dts.push_back(dt);
        },
        &targetA, 0.5f, 1, 0.25f, false, "k");
    // frame is both the loop counter and what the callback records. The delay of 0.25 s is due on
    // frame 15 and the interval 30 frames later, on 45; with repeat 1 the timer then removes
    // itself.
    for (frame = 1; frame <= 120; ++frame) driver.step();
    EXPECT_EQ(frames, (std::vector<int>{15, 45}));
    EXPECT_NEAR(dts[0], 0.25f, 1e-6);
    EXPECT_NEAR(dts[1], 0.5f, 1e-6);
    EXPECT_FALSE(sched()->isScheduled("k", &targetA));
}

TEST_F(SchedulerTest, UpdatesRunInPriorityOrderThenTimers) {
    std::vector<std::string> order;
    // Scheduled first but expected last: timers run after the updates, whatever the order of the
    // calls here.
    sched()->schedule([&](float) { order.push_back("timer"); }, &targetC, 0.0f, false, "t");
    sched()->scheduleUpdate([&](float) { order.push_back("p5"); }, &targetA, 5, false);
    sched()->scheduleUpdate([&](float) { order.push_back("p-1"); }, &targetB, -1, false);
    sched()->scheduleUpdate([&](float) { order.push_back("p0 first"); }, &targetC, 0, false);
    int d = 0;
    sched()->scheduleUpdate([&](float) { order.push_back("p0 second"); }, &d, 0, false);
    driver.step();
    EXPECT_EQ(order, (std::vector<std::string>{"p-1", "p0 first", "p0 second", "p5", "timer"}));
}

TEST_F(SchedulerTest, ChangesDuringATickAreSafe) {
    int a = 0, b = 0, self = 0, added = 0;
    sched()->schedule(
        [&](float) {
            ++a;
            sched()->unschedule("b", &targetB);  // runs later in this same tick
            sched()->schedule([&](float) { ++added; }, &targetC, 0.0f, false, "new");
        },
        &targetA, 0.0f, false, "a");
    sched()->schedule([&](float) { ++b; }, &targetB, 0.0f, false, "b");
    sched()->schedule(
        [&](float) {
            ++self;
            sched()->unschedule("self", &targetB);
        },
        &targetB, 0.0f, false, "self");
    // In this tick a runs before b and removes it, so b never gets its turn, while self runs once
    // and then drops itself.
    driver.step();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(self, 1);
    EXPECT_EQ(added, 0);  // starts next tick
    driver.step();
    EXPECT_EQ(self, 1);
    EXPECT_EQ(added, 1);

    // A callback that clears everything, itself included.
    int wiped = 0;
    // As an update this runs ahead of the timers, so w is wiped before its first call, together
    // with the timers left from above.
    sched()->scheduleUpdate([&](float) { sched()->unscheduleAll(); }, &targetA, -5, false);
    sched()->schedule([&](float) { ++wiped; }, &targetB, 0.0f, false, "w");
    driver.step();
    EXPECT_EQ(wiped, 0);
    EXPECT_EQ(sched()->getTimerCount(), 0u);
}

TEST_F(SchedulerTest, PausedTargetsNeitherRunNorAccumulate) {
    int calls = 0;
    sched()->schedule([&](float) { ++calls; }, &targetA, 0.5f, false, "k");
    driver.step(20);
    sched()->pauseTarget(&targetA);
    EXPECT_TRUE(sched()->isTargetPaused(&targetA));
    // 100 frames are 1.67 s, more than three intervals; none of it may count towards the next
    // call.
    driver.step(100);
    EXPECT_EQ(calls, 0);
    sched()->resumeTarget(&targetA);
    driver.step(9);
    EXPECT_EQ(calls, 0);
    driver.step(1);  // 20 + 10 frames of unpaused time
    EXPECT_EQ(calls, 1);
}

TEST_F(SchedulerTest, NodeHelpersFollowTheNodesLife) {
    struct Ticker : Node {
        int updates = 0, ticks = 0;
        void update(float) override { ++updates; }
        void tick(float) { ++ticks; }
    };
    auto* node = new Ticker();
    node->init();
    node->autorelease();
    // The node is not parented during the first 30 steps, so without this reference the pool would
    // destroy it.
    node->retain();
    node->scheduleUpdate();
    node->schedule(schedule_selector(Ticker::tick), 0.1f);
    int once = 0;
    node->scheduleOnce([&](float) { ++once; }, 0.2f, "once");
    driver.step(30);  // not on the stage yet: paused
    EXPECT_EQ(node->updates, 0);
    scene()->addChild(node);
    // The offstage frames count for nothing. From here, 30 frames give 30 updates, 0.5 / 0.1 = 5
    // ticks and the single call due at 0.2 s.
    driver.step(30);
    EXPECT_EQ(node->updates, 30);
    EXPECT_EQ(node->ticks, 5);
    EXPECT_EQ(once, 1);
    EXPECT_TRUE(node->isScheduled(schedule_selector(Ticker::tick)));
    node->runAction(MoveBy::create(0.5f, Vec2(30, 0)));
    node->pause();  // callbacks and actions alike
    driver.step(30);
    EXPECT_EQ(node->updates, 30);
    EXPECT_EQ(node->getPositionX(), 0.0f);
    node->resume();
    // Removes just the one timer: updates go on from 30 to 60 while ticks stays at 5.
    node->unschedule(schedule_selector(Ticker::tick));
    driver.step(30);
    EXPECT_EQ(node->updates, 60);
    EXPECT_EQ(node->ticks, 5);
    node->removeFromParent();  // cleanup unschedules everything
    // Asked before release(), while the test's reference still keeps the node alive.
    EXPECT_FALSE(sched()->isUpdateScheduled(node));
    node->release();
    EXPECT_EQ(sched()->getTimerCount(), 0u);
}

}  // namespace
}  // namespace eng
