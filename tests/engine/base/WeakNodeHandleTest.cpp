/*
 * Checks when a WeakNodeHandle stops returning its target: on destruction, and for nodes already
 * on cleanup, even if someone still owns them. The fixture runs a scene under a TestDriver; the
 * tests add nodes to it, drop references by different routes and look at get(). Frame steps matter
 * here, because a node fresh from create() is also held by the autorelease pool, and until a step
 * drains the pool, removal does not destroy it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/WeakNodeHandle.h"
#include "engine/core/Director.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "support/TestDriver.h"

namespace eng {
namespace {

// A Ref that is not a Node has no node cleanup, so here its handles are emptied by destruction
// alone.
class Plain : public Ref {
public:
    Plain() = default;
};

// A node that notes when it is destroyed.
class Watched : public Node {
public:
    // The first reference goes to the pool, so the caller owns nothing. The flag is written from
    // the destructor and must outlive the node.
    static Watched* create(bool* destroyed) {
        auto* node = new Watched();
        node->_destroyed = destroyed;
        node->init();
        node->autorelease();
        return node;
    }
    ~Watched() override {
        if (_destroyed) *_destroyed = true;
    }

private:
    bool* _destroyed = nullptr;
};

class WeakNodeHandleTest : public ::testing::Test {
protected:
    void SetUp() override {
        _scene = Scene::create();
        Director::getInstance()->runWithScene(_scene);
        driver.step();
    }
    Scene* scene() const { return _scene; }

    testing::TestDriver driver;

private:
    // Not owned. The Director keeps the scene, so scene() must not be used once replaceScene has
    // taken effect.
    Scene* _scene = nullptr;
};

TEST_F(WeakNodeHandleTest, EmptiesWhenTheObjectIsDestroyedAndCopiesFollow) {
    auto* plain = new Plain();
    WeakNodeHandle<Plain> handle(plain);
    WeakNodeHandle<Plain> copy = handle;
    WeakNodeHandle<Plain> moved = std::move(copy);
    EXPECT_EQ(handle.get(), plain);
    EXPECT_EQ(moved.get(), plain);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_EQ(plain->getReferenceCount(), 1u);  // a handle keeps nothing alive
    plain->release();
    EXPECT_EQ(handle.get(), nullptr);
    EXPECT_FALSE(moved);

    bool destroyed = false;
    Watched* node = Watched::create(&destroyed);
    scene()->addChild(node);
    driver.step();  // the pool lets go: the scene alone holds it
    WeakNodeHandle<Watched> nodeHandle(node);
    scene()->removeChild(node, /*cleanup=*/false);  // destroyed, not cleaned up
    ASSERT_TRUE(destroyed);
    EXPECT_EQ(nodeHandle.get(), nullptr);
}

TEST_F(WeakNodeHandleTest, CleanupEmptiesItEvenWhileSomebodyHoldsTheNode) {
    bool destroyed = false;
    // This second owner keeps the node through both removals, so the cleanup flag is the
    // difference under test.
    RefPtr<Watched> held = Watched::create(&destroyed);
    scene()->addChild(held);
    WeakNodeHandle<Watched> before(held);

    scene()->removeChild(held, /*cleanup=*/false);  // moving it elsewhere keeps it
    EXPECT_EQ(before.get(), held.get());
    scene()->addChild(held);

    scene()->removeChild(held, /*cleanup=*/true);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(before.get(), nullptr);

    // Back in play: a new handle sees it, the old one stays empty.
    scene()->addChild(held);
    WeakNodeHandle<Watched> after(held);
    EXPECT_EQ(after.get(), held.get());
    EXPECT_EQ(before.get(), nullptr);

    // A scene torn down cleans up its whole tree.
    WeakNodeHandle<Node> child(Node::create());
    // No step has run since create(), so the pool keeps the child alive long enough to be handed
    // over.
    held->addChild(child.get());
    Director::getInstance()->replaceScene(Scene::create());
    driver.step();
    EXPECT_EQ(after.get(), nullptr);
    EXPECT_EQ(child.get(), nullptr);
    held.reset();
    EXPECT_TRUE(destroyed);
}

TEST_F(WeakNodeHandleTest, EmptiesWhenTheNodeDiesInsideAnActionsCallback) {
    bool destroyed = false;
    Watched* node = Watched::create(&destroyed);
    scene()->addChild(node);
    Node* watcher = Node::create();
    scene()->addChild(watcher);

    WeakNodeHandle<Watched> handle(node);
    std::vector<bool> seen;
    // 0.05 s is 3 frames and the watcher's 0.2 s is 12, so 20 steps cover both. The lambdas refer
    // to locals of the test and must run before it ends.
    node->runAction(Sequence::create(DelayTime::create(0.05f), CallFunc::create([node, &handle, &seen] {
                                         node->removeFromParent();
                                         seen.push_back(handle.get() != nullptr);
                                     }),
                                     nullptr));
    // Another node's later callback only reaches the target through the handle.
    watcher->runAction(Sequence::create(DelayTime::create(0.2f), CallFunc::create([&handle, &seen] {
                                            if (Watched* target = handle.get()) target->setVisible(false);
                                            seen.push_back(handle.get() != nullptr);
                                        }),
                                        nullptr));
    driver.step(20);
    // Stops the test before seen is indexed if a callback did not run.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0]);  // empty at once, though the running action still holds the node
    EXPECT_FALSE(seen[1]);
    EXPECT_TRUE(destroyed);
}

TEST_F(WeakNodeHandleTest, LockHoldsTheNodeThroughACallThatDropsIt) {
    bool destroyed = false;
    Watched* node = Watched::create(&destroyed);
    scene()->addChild(node);
    // Drains the pool, leaving the scene as sole owner. Otherwise the node would outlive the block
    // below and the check after it would fail.
    driver.step();
    WeakNodeHandle<Watched> handle(node);
    {
        RefPtr<Watched> locked = handle.lock();
        scene()->removeChild(locked, /*cleanup=*/false);
        EXPECT_FALSE(destroyed);
        EXPECT_EQ(locked->getParent(), nullptr);
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(handle.lock().get(), nullptr);
}

}  // namespace
}  // namespace eng
