/*
 * Exercises Node through its public calls: drawing order, cascading opacity and colour, coordinate
 * conversion, the parent-child hierarchy, components and ownership. Small probe types defined here
 * record what the engine calls on them, and the tests compare the record with an expected list.
 * Lifetimes matter throughout: create() leaves a node to the autorelease pool, which drains in a
 * step, so a test that needs a node for longer parents or retains it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Layer.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Node.h"
#include "engine/core/Renderer.h"

namespace eng {
namespace {

using NodeTest = CoreTest;

// Records the order in which nodes draw.
struct DrawProbe : Node {
    // Set by make() and owned by the test; draw() writes through it, so a probe must not be
    // visited without it.
    std::vector<std::string>* out = nullptr;
    static DrawProbe* make(const std::string& name, std::vector<std::string>* out) {
        auto* p = new DrawProbe();
        p->init();
        p->autorelease();
        p->setName(name);
        p->out = out;
        return p;
    }
    void draw(Renderer*, const AffineTransform&, uint32_t) override { out->push_back(getName()); }
};

TEST_F(NodeTest, ZOrderTiesKeepArrivalAndVisitDrawsNegativeChildrenFirst) {
    std::vector<std::string> drawn;
    auto* parent = DrawProbe::make("parent", &drawn);
    scene()->addChild(parent);
    parent->addChild(DrawProbe::make("a1", &drawn), 1);
    parent->addChild(DrawProbe::make("b0", &drawn), 0);
    parent->addChild(DrawProbe::make("c1", &drawn), 1);
    parent->addChild(DrawProbe::make("d-1", &drawn), -1);
    parent->addChild(DrawProbe::make("e0", &drawn), 0);
    // One step visits the scene once: children with negative z, then the parent itself, then the
    // rest by z. b0 and e0 tie at 0, a1 and c1 tie at 1, and ties go by arrival.
    driver.step();
    EXPECT_EQ(drawn, (std::vector<std::string>{"d-1", "parent", "b0", "e0", "a1", "c1"}));

    drawn.clear();
    // Reordering to the same z still counts as a new arrival, which moves a1 behind c1.
    parent->reorderChild(parent->getChildByName("a1"), 1);  // same z, now the latest arrival
    parent->getChildByName("b0")->setLocalZOrder(-2);
    parent->getChildByName("e0")->setVisible(false);
    driver.step();
    EXPECT_EQ(drawn, (std::vector<std::string>{"b0", "d-1", "parent", "c1", "a1"}));
}

TEST_F(NodeTest, OpacityAndColourCascadeWhenEnabled) {
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    parent->addChild(child);
    child->addChild(grandchild);
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    child->setOpacity(128);
    // The displayed value is the product of both opacities over 255: 128 * 128 / 255 = 64.25,
    // stored as 64.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 255);  // child does not cascade
    child->setCascadeOpacityEnabled(true);
    // Switching the cascade on refreshes the subtree at once: the grandchild's own 255 now takes
    // on the child's displayed 64.
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 64);
    // The child falls back to its own 128, and since it still cascades, the grandchild follows to
    // 128.
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 128);

    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(255, 128, 0));
    child->setColor(Color3B(128, 255, 255));
    // Channel by channel: 255 * 128 / 255 = 128, 128 * 255 / 255 = 128, 0 * 255 / 255 = 0. The
    // child's own colour stays as it was set.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 128, 0));
    EXPECT_EQ(child->getColor(), Color3B(128, 255, 255));
    Node* late = Node::create();
    parent->addChild(late);  // a new child picks up the cascade
    EXPECT_EQ(late->getDisplayedColor(), Color3B(255, 128, 0));
}

TEST_F(NodeTest, TransformsConversionsAndBoundingBox) {
    Node* node = Node::create();
    node->setContentSize(Size(40, 20));
    node->setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    node->setPosition(100, 50);
    node->setScale(2.0f);
    node->setRotation(90.0f);  // clockwise
    scene()->addChild(node);
    // The anchor is at (20, 10), so the corner is (-20, -10) from it. Scaling by 2 gives (-40,
    // -20), a clockwise quarter turn maps (x, y) to (y, -x) = (-20, 40), and adding the position
    // gives (80, 90).
    EXPECT_TRUE(node->convertToWorldSpace(Vec2(0, 0)).fuzzyEquals(Vec2(80, 90), 1e-3f));
    EXPECT_TRUE(node->convertToWorldSpace(Vec2(40, 10)).fuzzyEquals(Vec2(100, 10), 1e-3f));
    EXPECT_TRUE(node->convertToWorldSpaceAR(Vec2(0, 0)).fuzzyEquals(Vec2(100, 50), 1e-3f));
    EXPECT_TRUE(node->convertToNodeSpace(Vec2(80, 90)).fuzzyEquals(Vec2(0, 0), 1e-3f));
    EXPECT_TRUE(node->convertToNodeSpaceAR(Vec2(100, 50)).fuzzyEquals(Vec2(0, 0), 1e-3f));
    // Scaled, the node is 80 by 40; the quarter turn makes it 40 wide and 80 high, centred on
    // (100, 50), so the origin is (80, 10).
    Rect box = node->getBoundingBox();
    EXPECT_NEAR(box.origin.x, 80, 1e-3);
    EXPECT_NEAR(box.origin.y, 10, 1e-3);
    EXPECT_NEAR(box.size.width, 40, 1e-3);
    EXPECT_NEAR(box.size.height, 80, 1e-3);

    // Nested: the parent's scale and offset apply to the child; x/y scale apart.
    Node* parent = Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2.0f, 3.0f);
    Node* child = Node::create();
    child->setPosition(10, 10);
    parent->addChild(child);
    scene()->addChild(parent);
    // In the parent's space the point is (10 + 1, 10 + 1) = (11, 11); times (2, 3) plus (100, 100)
    // gives (122, 133).
    EXPECT_TRUE(child->convertToWorldSpace(Vec2(1, 1)).fuzzyEquals(Vec2(122, 133), 1e-3f));
    EXPECT_TRUE(child->convertToNodeSpace(Vec2(122, 133)).fuzzyEquals(Vec2(1, 1), 1e-3f));

    // Layers ignore their anchor: the origin sits at the position even when scaled.
    Layer* layer = Layer::create();
    EXPECT_EQ(layer->getContentSize(), Size(1920, 1080));
    layer->setPosition(10, 20);
    layer->setScale(0.5f);
    EXPECT_TRUE(layer->convertToWorldSpace(Vec2(0, 0)).fuzzyEquals(Vec2(10, 20), 1e-3f));
    EXPECT_TRUE(layer->convertToWorldSpace(Vec2(100, 100)).fuzzyEquals(Vec2(60, 70), 1e-3f));
}

TEST_F(NodeTest, HierarchyLookupsAndRefusals) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child, 0, 7);
    parent->addChild(Node::create(), 0, std::string("named"));
    EXPECT_EQ(parent->getChildByTag(7), child);
    EXPECT_NE(parent->getChildByName("named"), nullptr);
    EXPECT_EQ(child->getParent(), parent);
    Node* other = Node::create();
    other->addChild(child);  // already has a parent
    // A node cannot be its own child. This refusal and the one before it log one error line each
    // and leave other empty.
    other->addChild(other);
    EXPECT_EQ(other->getChildrenCount(), 0u);
    EXPECT_EQ(driver.errorLines().size(), 2u);
    scene()->addChild(parent);
    EXPECT_EQ(child->getScene(), scene());
    // child may still be read after its removal: no step has run since it was created, so the pool
    // still holds it.
    parent->removeChildByTag(7);
    EXPECT_EQ(parent->getChildByTag(7), nullptr);
    EXPECT_EQ(child->getScene(), nullptr);
}

TEST_F(NodeTest, EnterExitAndCleanupReachTheSubtreeAndComponents) {
    struct Probe : NodeComponent {
        std::vector<std::string> events;
        void onAttach(Node*) override { events.push_back("attach"); }
        void onDetach() override { events.push_back("detach"); }
        void onOwnerEnter() override { events.push_back("enter"); }
        void onOwnerExit() override { events.push_back("exit"); }
        void onOwnerTransformSet() override { events.push_back("moved"); }
        void onOwnerCleanup() override { events.push_back("cleanup"); }
    };
    // The test keeps the reference from new until the release() at the end, so the events can be
    // read after the component is removed.
    auto* probe = new Probe();
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    child->addComponent(probe, "probe");
    child->runAction(MoveBy::create(1.0f, Vec2(10, 0)));
    EXPECT_EQ(child->getComponent("probe"), probe);
    scene()->addChild(parent);
    EXPECT_TRUE(child->isRunning());
    child->setRotation(10.0f);
    parent->retain();
    parent->removeFromParent();
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(child->getNumberOfRunningActions(), 0u);
    child->removeComponent("probe");
    // attach comes from addComponent, before the node is on stage; enter from joining the scene;
    // moved from setRotation. Removing the parent gives exit and then cleanup, and removeComponent
    // gives detach.
    EXPECT_EQ(probe->events,
              (std::vector<std::string>{"attach", "enter", "moved", "exit", "cleanup", "detach"}));
    probe->release();
    parent->release();
}

TEST_F(NodeTest, UserObjectIsRetainedAndReleased) {
    struct Flag : Ref {
        bool* gone;
        explicit Flag(bool* g) : gone(g) {}
        ~Flag() override { *gone = true; }
    };
    bool gone = false;
    auto* flag = new Flag(&gone);
    {
        Node* node = Node::create();
        node->setUserObject(flag);
        // Gives up the test's own reference, so from here on the node alone keeps the flag alive.
        flag->release();
        EXPECT_FALSE(gone);
    }
    driver.step();  // the node leaves the pool and takes the object with it
    EXPECT_TRUE(gone);
}

TEST_F(NodeTest, LayerColorDrawsItsDisplayedColour) {
    // Stands in for the real drawing: it keeps the colour and size of each rectangle and puts
    // nothing on screen.
    struct CountingRenderer : Renderer {
        std::vector<Color4B> colors;
        std::vector<Size> sizes;
        void drawColorRect(const AffineTransform&, const Size& size, const Color4B& color, float) override {
            colors.push_back(color);
            sizes.push_back(size);
        }
    };
    CountingRenderer renderer;
    Node* root = Node::create();
    root->setCascadeOpacityEnabled(true);
    root->setOpacity(128);
    LayerColor* layer = LayerColor::create(Color4B(10, 20, 30, 200), 300, 100);
    root->addChild(layer);
    // Visits the tree by hand with the recording renderer, so root needs neither a scene nor a
    // step.
    root->visit(&renderer, AffineTransform::IDENTITY, 0);
    ASSERT_EQ(renderer.colors.size(), 1u);
    // The alpha is the layer's 200 scaled by the root's opacity: 200 * 128 / 255 = 100.4, stored
    // as 100. Red, green and blue are unaffected.
    EXPECT_EQ(renderer.colors[0], Color4B(10, 20, 30, 100));
    EXPECT_EQ(renderer.sizes[0], Size(300, 100));
    EXPECT_EQ(LayerColor::create()->getContentSize(), Size(1920, 1080));
}

}  // namespace
}  // namespace eng
