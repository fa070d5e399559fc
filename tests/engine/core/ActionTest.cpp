/*
 * Plays actions on nodes in a scene and compares the result with values worked out by hand. A test
 * adds a node through addNode, hands it an action with runAction and advances time with
 * driver.step; a frame lasts 1/60 s, so a 0.5 s action takes 30 steps. The table test samples
 * positions along single and nested actions, and the later tests cover other properties,
 * overlapping actions, tags, removal, callbacks, cloning and bad arguments.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/EaseActions.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Node.h"
#include "engine/core/Speed.h"

namespace eng {
namespace {

struct Sample {
    int frame;  // frames stepped since runAction
    Vec2 position;
};

// make builds the action when its row runs. An action created with the table would have to outlive
// the frames stepped for earlier rows.
struct PositionCase {
    std::string name;
    std::function<Action*()> make;
    std::vector<Sample> samples;
};

class ActionTest : public CoreTest {
protected:
    // The scene owns the node, so the returned pointer is good until the node is removed, unless
    // the caller retains it. Expected positions in the table count from the default (100, 100).
    Node* addNode(const Vec2& at = Vec2(100, 100)) {
        Node* node = Node::create();
        node->setPosition(at);
        scene()->addChild(node);
        return node;
    }
};

TEST_F(ActionTest, PositionsAtFramesMatchHandComputedValues) {
    // Two hops in 60 frames take 30 each; at frame 15 the first hop is at its top, 40 up, and x
    // has covered a quarter of 120, hence (130, 140). Repeat covers 10 units in 15 frames, so
    // frame 7 gives 100 + 10 * 7/15 = 104.6667. EaseIn with rate 2 squares the progress: 0.5
    // becomes 0.25 and x is 125.
    const std::vector<PositionCase> cases = {
        {"MoveBy",
         [] { return MoveBy::create(1.0f, Vec2(60, 0)); },
         {{30, {130, 100}}, {60, {160, 100}}, {90, {160, 100}}}},
        {"MoveTo", [] { return MoveTo::create(0.5f, Vec2(200, 300)); }, {{15, {150, 200}}, {30, {200, 300}}}},
        {"JumpBy two hops",
         [] { return JumpBy::create(1.0f, Vec2(120, 0), 40, 2); },
         {{15, {130, 140}}, {30, {160, 100}}, {45, {190, 140}}, {60, {220, 100}}}},
        {"JumpTo",
         [] { return JumpTo::create(1.0f, Vec2(300, 100), 50, 1); },
         {{30, {200, 150}}, {60, {300, 100}}}},
        {"JumpBy downward arc",
         [] { return JumpBy::create(1.0f, Vec2(0, 0), -100, 1); },
         {{30, {100, 0}}, {60, {100, 100}}}},
        {"BezierBy",
         [] {
             // The end point comes first, then the two control points. Halfway, the weights are
             // 3/8 for a control point and 1/8 for the end: x = 0 + 37.5 + 12.5 = 50 and y = 37.5
             // + 37.5 + 0 = 75, added to (100, 100).
             return BezierBy::create(1.0f, {{100, 0}, {0, 100}, {100, 100}});
         },
         {{30, {150, 175}}, {60, {200, 100}}}},
        {"BezierTo",
         [] {
             return BezierTo::create(1.0f, {{200, 100}, {100, 200}, {200, 200}});
         },
         {{30, {150, 175}}, {60, {200, 100}}}},
        {"Sequence with a delay",
         [] {
             return Sequence::create(MoveBy::create(0.5f, Vec2(30, 0)), DelayTime::create(0.5f),
                                     MoveBy::create(0.5f, Vec2(0, 30)), nullptr);
         },
         {{30, {130, 100}}, {45, {130, 100}}, {60, {130, 100}}, {75, {130, 115}}, {90, {130, 130}}}},
        {"Spawn of unequal lengths",
         [] { return Spawn::create(MoveBy::create(1.0f, Vec2(60, 0)), MoveBy::create(0.5f, Vec2(0, 30))); },
         {{15, {115, 115}}, {30, {130, 130}}, {60, {160, 130}}}},
        {"Repeat",
         [] { return Repeat::create(MoveBy::create(0.25f, Vec2(10, 0)), 4); },
         {{7, {104.6667f, 100}}, {30, {120, 100}}, {60, {140, 100}}, {75, {140, 100}}}},
        {"RepeatForever there and back",
         [] {
             // A lap is 60 frames and nets zero, so frame 600 ends lap ten back at the start;
             // drift would add up and show there.
             return RepeatForever::create(
                 Sequence::create(MoveBy::create(0.5f, Vec2(30, 0)), MoveBy::create(0.5f, Vec2(-30, 0))));
         },
         {{15, {115, 100}},
          {30, {130, 100}},
          {45, {115, 100}},
          {60, {100, 100}},
          {75, {115, 100}},
          {600, {100, 100}}}},
        {"Sequence into a RepeatForever",
         [] {
             // The loop starts after the 30 frames of the first move. Frame 600 is 570 frames into
             // it, nine laps and a half, so the node is at the top.
             return Sequence::create(
                 MoveBy::create(0.5f, Vec2(30, 0)),
                 RepeatForever::create(Sequence::create(MoveBy::create(0.5f, Vec2(0, 30)),
                                                        MoveBy::create(0.5f, Vec2(0, -30)))));
         },
         {{30, {130, 100}},
          {45, {130, 115}},
          {60, {130, 130}},
          {75, {130, 115}},
          {90, {130, 100}},
          {600, {130, 130}}}},
        {"Spawn with a RepeatForever",
         [] {
             return Spawn::create(
                 MoveBy::create(0.5f, Vec2(30, 0)),
                 RepeatForever::create(Sequence::create(MoveBy::create(0.5f, Vec2(0, 30)),
                                                        MoveBy::create(0.5f, Vec2(0, -30)))));
         },
         {{15, {115, 115}}, {30, {130, 130}}, {45, {130, 115}}, {60, {130, 100}}, {600, {130, 100}}}},
        {"Speed doubles the pace",
         [] { return Speed::create(MoveBy::create(1.0f, Vec2(60, 0)), 2.0f); },
         {{15, {130, 100}}, {30, {160, 100}}, {40, {160, 100}}}},
        {"EaseIn rate 2",
         [] { return EaseIn::create(MoveBy::create(1.0f, Vec2(100, 0)), 2.0f); },
         {{30, {125, 100}}, {60, {200, 100}}}},
        {"Place", [] { return Place::create(Vec2(7, 8)); }, {{1, {7, 8}}}},
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = addNode();
        node->runAction(c.make());
        int stepped = 0;
        // Sample frames count from the start, so a step covers the difference: 30, 60, 90 become
        // three steps of 30. Samples must be in ascending order.
        for (const Sample& s : c.samples) {
            driver.step(s.frame - stepped);
            stepped = s.frame;
            SCOPED_TRACE("frame " + std::to_string(s.frame));
            EXPECT_NEAR(node->getPositionX(), s.position.x, 1e-2);
            EXPECT_NEAR(node->getPositionY(), s.position.y, 1e-2);
        }
        // Also ends the RepeatForever rows, which would otherwise run on during later cases.
        node->removeFromParent();
    }
}

TEST_F(ActionTest, RotationScaleOpacityAndColourAtHalfway) {
    Node* node = addNode();
    node->setScale(2.0f);
    node->runAction(RotateBy::create(1.0f, 90));
    node->runAction(ScaleBy::create(1.0f, 3.0f));  // 2 -> 6
    node->runAction(FadeOut::create(1.0f));
    node->runAction(TintTo::create(1.0f, 0, 0, 0));
    driver.step(30);
    EXPECT_NEAR(node->getRotation(), 45.0f, 1e-3);
    EXPECT_NEAR(node->getScaleX(), 4.0f, 1e-3);
    // 255 * 0.5 is 127.5, so the result is rounded up, not cut off; the colour channels below do
    // the same.
    EXPECT_EQ(node->getOpacity(), 128);
    EXPECT_EQ(node->getColor(), Color3B(128, 128, 128));
    driver.step(30);
    EXPECT_NEAR(node->getRotation(), 90.0f, 1e-3);
    EXPECT_NEAR(node->getScaleY(), 6.0f, 1e-3);
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_EQ(node->getColor(), Color3B::BLACK);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, RotateToTakesTheShortWayAndScaleToSetsAxes) {
    Node* node = addNode();
    node->runAction(RotateTo::create(1.0f, 270.0f));  // 0 -> -90, not +270
    node->runAction(ScaleTo::create(0.5f, 3.0f, 0.5f));
    driver.step(15);
    EXPECT_NEAR(node->getRotation(), -22.5f, 1e-3);
    EXPECT_NEAR(node->getScaleX(), 2.0f, 1e-3);
    EXPECT_NEAR(node->getScaleY(), 0.75f, 1e-3);
    // Starts at frame 15 of the rotation. After 15 of its own 30 frames red is 255 - 27.5 = 227.5,
    // rounded to 228.
    node->runAction(TintBy::create(0.5f, -55, 0, 0));
    driver.step(15);
    EXPECT_NEAR(node->getRotation(), -45.0f, 1e-3);
    EXPECT_EQ(node->getColor(), Color3B(228, 255, 255));  // halfway through the tint
}

TEST_F(ActionTest, ConcurrentMovesAddUpAndSurviveDirectMoves) {
    Node* node = addNode();
    node->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    node->runAction(MoveBy::create(1.0f, Vec2(0, 60)));
    driver.step(30);
    EXPECT_TRUE(node->getPosition().fuzzyEquals(Vec2(130, 130), 1e-2f));
    // Moves add their step to the current position, so this jump is kept: (1130, 130) plus the
    // remaining (30, 30) is (1160, 160). Writing start plus progress would undo it.
    node->setPosition(node->getPosition() + Vec2(1000, 0));  // e.g. a drag
    driver.step(30);
    EXPECT_TRUE(node->getPosition().fuzzyEquals(Vec2(1160, 160), 1e-2f));
}

TEST_F(ActionTest, ZeroLengthStepsRunOnTheBoundaryFrame) {
    Node* node = addNode();
    int callFrame = -1;
    Vec2 atCall;
    int frame = 0;
    // The move ends on frame 10 at x 110. The callback runs in that same frame and before the jump
    // back, so it sees 110 and not 100.
    node->runAction(Sequence::create(MoveBy::create(10.0f / 60.0f, Vec2(10, 0)),
                                     CallFuncN::create([&](Node* n) {
                                         callFrame = frame;
                                         atCall = n->getPosition();
                                     }),
                                     MoveBy::create(0.0f, Vec2(-10, 0)), nullptr));
    // Reuses the frame variable declared above, which the callback reads; a new one here would
    // leave that one at 0.
    for (frame = 1; frame <= 12; ++frame) driver.step();
    EXPECT_EQ(callFrame, 10);
    EXPECT_TRUE(atCall.fuzzyEquals(Vec2(110, 100), 1e-3f));
    EXPECT_TRUE(node->getPosition().fuzzyEquals(Vec2(100, 100), 1e-3f));
}

TEST_F(ActionTest, InstantActionsRepeatAndLoopsKeepAnExactCadence) {
    Node* node = addNode();
    int burst = 0;
    // A zero-length action has no time to share out, so all three runs fall into one frame.
    node->runAction(Repeat::create(CallFunc::create([&] { ++burst; }), 3));
    driver.step();
    EXPECT_EQ(burst, 3);

    // The scrolling-scenery loop: move, call back, jump back, under a speed control.
    Node* strip = addNode(Vec2(0, 0));
    int passes = 0;
    // A pass lasts 0.5 s: 30 frames at speed 1, 15 at speed 2. The 150 frames below give 10
    // passes; after setSpeed(1.0f) 30 more give one, then 29 * 30 give 29, 40 in all.
    auto* loop = Speed::create(RepeatForever::create(Sequence::create(
                                   MoveBy::create(0.5f, Vec2(1920, 0)), CallFuncN::create([&](Node* n) {
                                       ++passes;
                                       EXPECT_NEAR(n->getPositionX(), 1920.0f, 1e-2);
                                   }),
                                   MoveBy::create(0.0f, Vec2(-1920, 0)), nullptr)),
                               2.0f);
    strip->runAction(loop);
    driver.step(150);  // 2.5 s at speed 2: a pass every 15 frames
    EXPECT_EQ(passes, 10);
    EXPECT_NEAR(strip->getPositionX(), 0.0f, 1e-2);
    loop->setSpeed(1.0f);  // changed while running
    driver.step(30);
    EXPECT_EQ(passes, 11);
    driver.step(29 * 30);
    EXPECT_EQ(passes, 40);

    // A non-aligned loop: 0.3 s passes still average out exactly.
    int ticks = 0;
    node->runAction(
        RepeatForever::create(Sequence::create(DelayTime::create(0.3f), CallFunc::create([&] { ++ticks; }))));
    // 10 / 0.3 is 33.3, so 33 passes are complete. Losing one frame per pass would stretch 18
    // frames to 19 and leave 31.
    driver.step(600);  // 10 s
    EXPECT_EQ(ticks, 33);
}

TEST_F(ActionTest, TagsFindAndStopActions) {
    Node* node = addNode();
    Action* a = MoveBy::create(1.0f, Vec2(60, 0));
    a->setTag(4);
    Action* b = RotateBy::create(1.0f, 90);
    b->setTag(4);
    Action* c = ScaleTo::create(1.0f, 2.0f);
    c->setTag(7);
    node->runAction(a);
    node->runAction(b);
    node->runAction(c);
    EXPECT_EQ(node->getActionByTag(4), a);
    EXPECT_EQ(node->getActionByTag(99), nullptr);
    node->stopActionByTag(4);  // only the first with that tag
    EXPECT_EQ(node->getActionByTag(4), b);
    EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
    // Tag 4 now belongs to b and this move; stopping both leaves just the scaling.
    node->runAction(MoveBy::create(1.0f, Vec2(0, 1)))->setTag(4);
    node->stopAllActionsByTag(4);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    driver.step(30);
    EXPECT_NEAR(node->getScale(), 1.5f, 1e-3);
    EXPECT_EQ(node->getPosition(), Vec2(100, 100));
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    driver.step(30);
    EXPECT_NEAR(node->getScale(), 1.5f, 1e-3);
}

TEST_F(ActionTest, RemovingANodeStopsItsActionsAndKeepingItPausesThem) {
    Node* gone = addNode();
    gone->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    gone->retain();
    gone->removeFromParent();  // cleanup
    EXPECT_EQ(gone->getNumberOfRunningActions(), 0u);
    gone->release();

    Node* kept = addNode();
    kept->retain();
    kept->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    driver.step(30);
    // Without cleanup the action stays attached. It has done 30 of its 60 frames, stands still for
    // the next 30 and finishes after addChild.
    kept->removeFromParentAndCleanup(false);
    driver.step(30);
    EXPECT_NEAR(kept->getPositionX(), 130.0f, 1e-2);  // paused while off the stage
    scene()->addChild(kept);
    driver.step(30);
    EXPECT_NEAR(kept->getPositionX(), 160.0f, 1e-2);
    kept->release();
}

TEST_F(ActionTest, ACallBackRemovingItsOwnNodeStopsTheRestSafely) {
    Node* node = addNode();
    int after = 0;
    // The first callback removes the node that is running this sequence; the steps behind it must
    // not run, so after stays 0.
    node->runAction(Sequence::create(CallFuncN::create([](Node* n) { n->removeFromParent(); }),
                                     CallFunc::create([&] { ++after; }), MoveBy::create(1.0f, Vec2(1, 0)),
                                     nullptr));
    // The same inside a loop under a speed control.
    Node* other = addNode();
    other->runAction(
        Speed::create(RepeatForever::create(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create(),
                                                             CallFunc::create([&] { ++after; }))),
                      1.0f));
    driver.step(10);  // ASan catches any use of the freed nodes
    EXPECT_EQ(after, 0);
    EXPECT_EQ(scene()->getChildrenCount(), 0u);
}

TEST_F(ActionTest, ActionsStartedDuringTheUpdateBeginNextFrame) {
    Node* first = addNode();
    Node* second = addNode();
    first->runAction(Sequence::create(
        DelayTime::create(0.5f),
        CallFunc::create([second] { second->runAction(MoveBy::create(0.5f, Vec2(30, 0))); }), nullptr));
    driver.step(30);  // the call-back ran on frame 30
    // The new move has not advanced in the frame that started it. Its 30 frames then end exactly
    // with the step below.
    EXPECT_EQ(second->getPosition(), Vec2(100, 100));
    driver.step(30);
    EXPECT_NEAR(second->getPositionX(), 130.0f, 1e-2);
}

TEST_F(ActionTest, VisibilityFlipAndMemberCallBacks) {
    // Records what the actions call: FlipX goes through the virtual setter, and hitN receives the
    // node running the action.
    struct Probe : Node {
        bool flipped = false;
        int calls = 0;
        Node* seen = nullptr;
        void setFlippedX(bool f) override { flipped = f; }
        void hit() { ++calls; }
        void hitN(Node* n) { seen = n; }
    };
    auto* probe = new Probe();
    probe->init();
    probe->autorelease();
    scene()->addChild(probe);
    probe->runAction(Sequence::create(Hide::create(), FlipX::create(true),
                                      CallFunc::create(probe, callfunc_selector(Probe::hit)),
                                      CallFuncN::create(probe, callfuncN_selector(Probe::hitN)), nullptr));
    driver.step();
    EXPECT_FALSE(probe->isVisible());
    EXPECT_TRUE(probe->flipped);
    EXPECT_EQ(probe->calls, 1);
    EXPECT_EQ(probe->seen, probe);
    probe->runAction(Show::create());
    driver.step();
    EXPECT_TRUE(probe->isVisible());
}

TEST_F(ActionTest, ClonesAreIndependentAndReversesUndo) {
    Node* a = addNode();
    Node* b = addNode();
    auto* original =
        Sequence::create(MoveBy::create(0.5f, Vec2(30, 0)), JumpBy::create(0.5f, Vec2(0, 0), 20, 1));
    a->runAction(original);
    // At frame 45 both nodes are through the move and halfway through the jump, at (130, 120).
    // Shared state would let one node's progress upset the other's.
    b->runAction(original->clone());
    driver.step(45);
    EXPECT_EQ(a->getPosition(), b->getPosition());
    Node* c = addNode();
    c->runAction(
        Sequence::create(MoveBy::create(0.5f, Vec2(30, 10)), MoveBy::create(0.5f, Vec2(30, 10))->reverse()));
    driver.step(60);
    EXPECT_TRUE(c->getPosition().fuzzyEquals(Vec2(100, 100), 1e-3f));
}

TEST_F(ActionTest, BadArgumentsGiveNullAndALogLine) {
    EXPECT_EQ(JumpBy::create(1.0f, Vec2(1, 1), 10, 0), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(Speed::create(nullptr, 1.0f), nullptr);
    EXPECT_EQ(EaseIn::create(nullptr, 2.0f), nullptr);
    EXPECT_EQ(addNode()->runAction(nullptr), nullptr);
    // One line per bad call above; a second line for the same mistake would fail too.
    EXPECT_EQ(driver.errorLines().size(), 5u);
}

}  // namespace
}  // namespace eng
