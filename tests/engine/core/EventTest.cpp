/*
 * Feeds touches and key presses through the driver into the EventDispatcher and compares what the
 * listeners heard, and in which order, with an expected list. Most touch tests use recorder()
 * listeners that append "name:phase" to one log shared by the fixture, so the log shows the
 * dispatch order across listeners. A touch listener hears the later phases of a touch only if its
 * began callback returned true, and swallowing matters only together with such a claim. Listeners
 * are bound to a node, and then ordered by the scene graph, or to a fixed number.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Node.h"
#include "engine/core/Touch.h"

namespace eng {
namespace {

class EventTest : public CoreTest {
protected:
    EventDispatcher* dispatcher() const { return Director::getInstance()->getEventDispatcher(); }

    // A listener that records "name:phase" and claims began when `claim` is set.
    EventListenerTouchOneByOne* recorder(const std::string& name, bool claim, bool swallow) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        // name and claim are captured by value because the callbacks run after recorder() has
        // returned; this gives them the fixture's log.
        l->onTouchBegan = [this, name, claim](Touch*, Event*) {
            log.push_back(name + ":began");
            return claim;
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { log.push_back(name + ":moved"); };
        l->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + ":ended"); };
        l->onTouchCancelled = [this, name](Touch*, Event*) { log.push_back(name + ":cancelled"); };
        return l;
    }
    Node* addNode(int z) {
        Node* n = Node::create();
        scene()->addChild(n, z);
        return n;
    }
    // One whole gesture. The finger lifts where it last moved to, so a claiming listener logs
    // exactly began, moved and ended.
    void touch(const Vec2& p = Vec2(10, 10)) {
        driver.touchDown(p);
        driver.touchMove(p + Vec2(5, 0));
        driver.touchUp(p + Vec2(5, 0));
    }

    // Tests that send several gestures clear it in between, so an expectation covers just the
    // latest one.
    std::vector<std::string> log;
};

TEST_F(EventTest, ClaimAndSwallowDecideWhoHearsTheRest) {
    Node* top = addNode(2);
    Node* bottom = addNode(1);
    // bottom is registered first, yet top is expected to hear first: the nodes' z decides, not the
    // order of registration.
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder("bottom", true, false), bottom);
    auto* topListener = recorder("top", true, true);
    dispatcher()->addEventListenerWithSceneGraphPriority(topListener, top);
    touch();
    EXPECT_EQ(log, (std::vector<std::string>{"top:began", "top:moved", "top:ended"}));

    log.clear();
    // Both listeners claim the touch now, so each phase goes to top and then to bottom before the
    // next phase starts.
    topListener->setSwallowTouches(false);
    touch();
    EXPECT_EQ(log, (std::vector<std::string>{"top:began", "bottom:began", "top:moved", "bottom:moved",
                                             "top:ended", "bottom:ended"}));

    // Not claimed: began only.
    log.clear();
    Node* third = addNode(3);
    // Asks to swallow but does not claim. The touch must still reach bottom, since swallowing
    // takes effect only for a claimed touch.
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder("unclaimed", false, true), third);
    // A disabled listener stays registered but is passed over, so top is absent from the expected
    // log.
    topListener->setEnabled(false);
    touch();
    EXPECT_EQ(log,
              (std::vector<std::string>{"unclaimed:began", "bottom:began", "bottom:moved", "bottom:ended"}));
}

TEST_F(EventTest, PriorityOrderFixedNegativeSceneGraphTopFirstThenPositive) {
    Node* low = addNode(0);
    Node* high = addNode(0);  // same z, added later: drawn on top
    Node* child = Node::create();
    low->addChild(child, -1);  // drawn before low itself
    // The fixed listeners are registered out of order on purpose of the sort: -2 and -1 come
    // before the scene graph and 1 after it. Within the scene graph the order is the reverse of
    // drawing, so high, low, child.
    dispatcher()->addEventListenerWithFixedPriority(recorder("fixed+1", false, false), 1);
    dispatcher()->addEventListenerWithFixedPriority(recorder("fixed-2", false, false), -2);
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder("low", false, false), low);
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder("child", false, false), child);
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder("high", false, false), high);
    dispatcher()->addEventListenerWithFixedPriority(recorder("fixed-1", false, false), -1);
    driver.touchDown(Vec2(1, 1));
    driver.touchUp(Vec2(1, 1));
    EXPECT_EQ(log, (std::vector<std::string>{"fixed-2:began", "fixed-1:began", "high:began", "low:began",
                                             "child:began", "fixed+1:began"}));
    log.clear();
    // At z -5 high is drawn before low, so it now hears after low. Entries 0 and 1 are the two
    // negative fixed listeners, which makes index 2 the first scene-graph one.
    high->setLocalZOrder(-5);
    driver.touchDown(Vec2(1, 1));
    EXPECT_EQ(log[2], "low:began");
}

TEST_F(EventTest, OnlyRunningUnpausedNodesHear) {
    Node* node = addNode(0);
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder("n", false, false), node);
    // Never gets a parent, so its listener is registered but must stay silent in all the touches
    // below.
    Node* offStage = Node::create();
    dispatcher()->addEventListenerWithSceneGraphPriority(recorder("off", false, false), offStage);
    node->pause();
    touch();
    EXPECT_TRUE(log.empty());
    node->resume();
    touch();
    EXPECT_EQ(log, (std::vector<std::string>{"n:began"}));
    log.clear();
    // The listener belongs to node and not to the scene, so the silence shows that the flag
    // carries the pause down to children.
    dispatcher()->pauseEventListenersForTarget(scene(), true);
    touch();
    EXPECT_TRUE(log.empty());
    dispatcher()->resumeEventListenersForTarget(scene(), true);
    // The extra reference keeps node alive after its removal, so the silence comes from being off
    // the stage and not from the listener being destroyed.
    node->retain();
    node->removeFromParent();
    touch();
    EXPECT_TRUE(log.empty());
    node->release();
    driver.step();  // the pool lets both nodes go, and their listeners with them
    EXPECT_EQ(dispatcher()->getListenerCount(), 0u);
}

TEST_F(EventTest, ListenersAddedOrRemovedDuringDispatch) {
    Node* a = addNode(3);
    Node* b = addNode(2);
    Node* c = addNode(1);
    auto* lb = recorder("b", false, false);
    auto* la = EventListenerTouchOneByOne::create();
    la->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("a:began");
        // b has a lower z than a and would hear this same touch next; the removal has to count at
        // once, in the middle of the dispatch.
        dispatcher()->removeEventListener(lb);
        dispatcher()->removeEventListener(la);  // itself
        // c comes after a in the order, so late could have heard this touch; an added listener is
        // expected to wait for the next one.
        dispatcher()->addEventListenerWithSceneGraphPriority(recorder("late", false, false), c);
        return false;
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(la, a);
    dispatcher()->addEventListenerWithSceneGraphPriority(lb, b);
    driver.touchDown(Vec2(0, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"a:began"}));
    driver.touchUp(Vec2(0, 0));
    log.clear();
    driver.touchDown(Vec2(0, 0), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"late:began"}));
}

TEST_F(EventTest, ClonedListenersServeSeveralNodes) {
    Node* one = addNode(1);
    Node* two = addNode(2);
    std::vector<Node*> seen;
    auto* l = EventListenerTouchOneByOne::create();
    l->setSwallowTouches(true);
    l->onTouchBegan = [&](Touch*, Event* e) {
        seen.push_back(e->getCurrentTarget());
        // two lies on top and is asked first. It declines, so the swallowing listener lets the
        // touch go on to one, which claims it.
        return e->getCurrentTarget() == one;
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(l, one);
    dispatcher()->addEventListenerWithSceneGraphPriority(l->clone(), two);
    dispatcher()->addEventListenerWithSceneGraphPriority(l, two);  // refused: already registered
    EXPECT_EQ(driver.errorLines().size(), 1u);
    driver.touchDown(Vec2(0, 0));
    // two appears once, which shows that the refused registration did not add a second call for
    // it.
    EXPECT_EQ(seen, (std::vector<Node*>{two, one}));
    // The claim is recorded on l, the listener bound to one; its clone keeps its own state.
    EXPECT_EQ(l->getClaimedTouches().size(), 1u);
}

TEST_F(EventTest, TouchCarriesStartPreviousAndDelta) {
    Node* node = addNode(0);
    std::vector<Touch*> got;
    Vec2 start, previous, location, delta;
    auto* l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [](Touch*, Event*) { return true; };
    // Overwritten by each move, so the checks see the second one: the start is still the point of
    // touch-down, the previous point is the first move, and the delta is (130 - 110, 100 - 105) =
    // (20, -5).
    l->onTouchMoved = [&](Touch* t, Event*) {
        start = t->getStartLocation();
        previous = t->getPreviousLocation();
        location = t->getLocation();
        delta = t->getDelta();
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
    driver.touchDown(Vec2(100, 100));
    driver.touchMove(Vec2(110, 105));
    driver.touchMove(Vec2(130, 100));
    EXPECT_EQ(start, Vec2(100, 100));
    EXPECT_EQ(previous, Vec2(110, 105));
    EXPECT_EQ(location, Vec2(130, 100));
    EXPECT_EQ(delta, Vec2(20, -5));
    driver.enterBackground();  // cancels touches that are down
    EXPECT_EQ(dispatcher()->getActiveTouchCount(), 0u);
}

TEST_F(EventTest, AllAtOnceGetsWhatWasNotSwallowed) {
    Node* node = addNode(0);
    auto* swallower = EventListenerTouchOneByOne::create();
    swallower->setSwallowTouches(true);
    // Claims and swallows just the first of three fingers, so the all-at-once listener is left
    // with IDs 1 and 2 in both began and ended.
    swallower->onTouchBegan = [](Touch* t, Event*) { return t->getID() == 0; };
    dispatcher()->addEventListenerWithSceneGraphPriority(swallower, node);
    std::vector<int> ids;
    int ended = 0;
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesBegan = [&](const std::vector<Touch*>& touches, Event*) {
        for (Touch* t : touches) ids.push_back(t->getID());
    };
    all->onTouchesEnded = [&](const std::vector<Touch*>& touches, Event*) {
        ended += static_cast<int>(touches.size());
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(all, node);
    driver.multiTouch({{0, 0}, {10, 10}, {20, 20}}, {{5, 5}, {15, 15}, {25, 25}}, 3);
    EXPECT_EQ(ids, (std::vector<int>{1, 2}));
    EXPECT_EQ(ended, 2);
}

TEST_F(EventTest, BackKeyReachesKeyboardListenersUntilStopped) {
    Node* node = addNode(0);
    std::vector<std::string> keys;
    auto* first = EventListenerKeyboard::create();
    first->onKeyReleased = [&](EventKeyboard::KeyCode k, Event* e) {
        keys.push_back(k == EventKeyboard::KeyCode::KEY_BACK ? "back" : "other");
        e->stopPropagation();
    };
    auto* second = EventListenerKeyboard::create();
    second->onKeyPressed = [&](EventKeyboard::KeyCode, Event*) { keys.push_back("pressed"); };
    second->onKeyReleased = [&](EventKeyboard::KeyCode, Event*) { keys.push_back("second"); };
    // The scene graph comes before fixed priority 1, so second hears the release before first
    // does. The press is logged once because first has no callback for it.
    dispatcher()->addEventListenerWithSceneGraphPriority(second, node);
    dispatcher()->addEventListenerWithFixedPriority(first, 1);
    driver.pressBack();
    EXPECT_EQ(keys, (std::vector<std::string>{"pressed", "second", "back"}));
    keys.clear();
    // Replaces the callback of a listener that is already registered. It now stops the event, so
    // the release no longer gets through to first.
    second->onKeyReleased = [&](EventKeyboard::KeyCode, Event* e) {
        keys.push_back("second");
        e->stopPropagation();
    };
    driver.pressBack();
    EXPECT_EQ(keys, (std::vector<std::string>{"pressed", "second"}));
}

}  // namespace
}  // namespace eng
