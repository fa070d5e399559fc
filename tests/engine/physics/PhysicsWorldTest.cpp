/*
 * Runs real physics steps on small scenes and checks where nodes and bodies end up, who collides,
 * and what the world holds after removals. Each scene comes from the shared PhysicsScene helper,
 * which has no gravity unless a test sets it and by default an edge box around the play area.
 * Tests place boxes through nodes, set velocities or masks on their bodies, step the driver, and
 * compare positions with values worked out by hand. Sixty steps count as one second throughout.
 * The last test needs no world and checks how polygon points are reduced to a hull.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "PhysicsTestScene.h"
#include "engine/physics/PhysicsJointPin.h"
#include "engine/physics/PhysicsShape.h"

using eng::Node;
using eng::PhysicsBody;
using eng::Size;
using eng::Vec2;
using phystest::PhysicsScene;

namespace {

// Looks through the world's own list, so it can be checked separately from what the body reports
// through getWorld.
bool inWorld(eng::PhysicsWorld* world, PhysicsBody* body) {
    const auto& bodies = world->getAllBodies();
    return std::find(bodies.begin(), bodies.end(), body) != bodies.end();
}

TEST(PhysicsWorld, NodeAndBodyFollowEachOther) {
    PhysicsScene s;
    Node* node = s.addBox(Vec2(300, 400));
    PhysicsBody* body = PhysicsScene::bodyOf(node);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->getWorld(), s.world);
    EXPECT_EQ(body->getPosition(), Vec2(300, 400));

    // Node setters move the body at once (before any step).
    node->setPosition(500, 600);
    // Compared before any step, so the setter itself must have passed the position on.
    EXPECT_EQ(body->getPosition(), Vec2(500, 600));
    node->setRotation(30);
    EXPECT_NEAR(body->getRotation(), 30.0f, 1e-4f);

    // The step moves the node: 120 px/s for one second.
    node->setRotation(0);
    body->setVelocity(Vec2(120, -60));
    s.driver.step(60);
    // 500 + 120 = 620 and 600 - 60 = 540. The tolerance is for rounding over the 60 steps.
    EXPECT_NEAR(node->getPositionX(), 620.0f, 0.5f);
    EXPECT_NEAR(node->getPositionY(), 540.0f, 0.5f);
    // Exact equality: after a step the node carries the body's position, not a separately computed
    // one.
    EXPECT_EQ(node->getPosition(), body->getPosition());
}

TEST(PhysicsWorld, BodiesAreInWorldSpaceUnderAnyParent) {
    PhysicsScene s(false);
    s.layer->setPosition(100, 50);
    Node* holder = Node::create();
    holder->setPosition(200, 0);
    s.layer->addChild(holder);
    Node* node = Node::create();
    node->setPosition(10, 20);
    // The body is attached while the node has no parent yet, so its world position can only be
    // settled once the node joins the tree.
    PhysicsBody::createCircle(10)->attachTo(node);
    holder->addChild(node);

    PhysicsBody* body = PhysicsScene::bodyOf(node);
    // The parents' offsets add up: 100 + 200 + 10 = 310 and 50 + 0 + 20 = 70.
    EXPECT_EQ(body->getPosition(), Vec2(310, 70));
    body->setVelocity(Vec2(60, 0));
    s.driver.step(60);
    EXPECT_NEAR(body->getPosition().x, 370.0f, 0.5f);
    // The body moved 60 in world space, so the node goes from 10 to 70 locally. Writing the world
    // value 370 back to the node would count the parents' offsets twice.
    EXPECT_NEAR(node->getPositionX(), 70.0f, 0.5f) << "the node stays in its parent's space";
    EXPECT_NEAR(node->getPositionY(), 20.0f, 0.01f);
}

TEST(PhysicsWorld, RemovingANodeRemovesItsBodyAndJoints) {
    PhysicsScene s;
    Node* anchor = s.addAnchor(Vec2(500, 500));
    Node* piece = s.addBox(Vec2(600, 500));
    PhysicsBody* pieceBody = PhysicsScene::bodyOf(piece);
    PhysicsBody* anchorBody = PhysicsScene::bodyOf(anchor);
    ASSERT_TRUE(s.world->addJoint(eng::PhysicsJointPin::construct(anchorBody, pieceBody, Vec2(500, 500))));
    ASSERT_EQ(s.world->getAllJoints().size(), 1u);

    // Keeps both bodies alive past the removal of their nodes, so the pointers can still be
    // examined. Each retain is matched by a release after the last use.
    pieceBody->retain();
    anchorBody->retain();
    anchor->removeFromParent();
    EXPECT_FALSE(inWorld(s.world, anchorBody));
    EXPECT_EQ(anchorBody->getWorld(), nullptr);
    anchorBody->release();
    // Removing one end must take the joint out of the world and out of the surviving body's list
    // as well.
    EXPECT_TRUE(s.world->getAllJoints().empty());
    EXPECT_TRUE(pieceBody->getJoints().empty());
    piece->removeFromParent();
    EXPECT_EQ(pieceBody->getWorld(), nullptr);
    EXPECT_FALSE(inWorld(s.world, pieceBody));
    pieceBody->release();
    s.driver.step(2);  // nothing left dangling in the world's step
    EXPECT_EQ(s.world->getAllBodies().size(), 1u) << "only the edge box";
}

TEST(PhysicsWorld, SpeedScalesTimeAndZeroFreezes) {
    // At 60 px/s for one second from x = 100, the expected x is 100 + 60 * speed: 160, 220, and
    // 100 when frozen.
    struct Case {
        float speed;
        float expectedX;
    } cases[] = {{1.0f, 160.0f}, {2.0f, 220.0f}, {0.0f, 100.0f}};
    for (const Case& c : cases) {
        PhysicsScene s;
        s.world->setSpeed(c.speed);
        Node* node = s.addBox(Vec2(100, 500));
        PhysicsScene::bodyOf(node)->setVelocity(Vec2(60, 0));
        s.driver.step(60);
        EXPECT_NEAR(node->getPositionX(), c.expectedX, 0.5f) << "speed " << c.speed;
    }
}

TEST(PhysicsWorld, GravityStaticBodiesAndRotation) {
    PhysicsScene s(false);
    s.world->setGravity(Vec2(0, -100));
    Node* falling = s.addBox(Vec2(300, 800));
    Node* fixed = s.addBox(Vec2(600, 800));
    PhysicsScene::bodyOf(fixed)->setDynamic(false);
    Node* spinning = s.addBox(Vec2(900, 800));
    Node* upright = s.addBox(Vec2(1200, 800));
    PhysicsScene::bodyOf(upright)->setRotationEnable(false);
    for (Node* n : {spinning, upright}) {
        // Leaves the impulse as the one thing acting on these two, so they differ only in whether
        // rotation is enabled.
        PhysicsScene::bodyOf(n)->setGravityEnable(false);
        // Pushing up at a point 50 to the right of the centre gives a turning impulse of 50 *
        // 20000 = 1e6. A box of mass 1000 has a moment of about 1.67e6, so it spins at about 0.6
        // rad/s, or 34 degrees in the second.
        PhysicsScene::bodyOf(n)->applyImpulse(Vec2(0, 20000), n->getPosition() + Vec2(50, 0));
    }
    s.driver.step(60);
    // The allowance of 1.5 covers stepping: simple integration at 60 steps a second differs from
    // the formula by about 100 / 2 / 60 = 0.83.
    EXPECT_NEAR(falling->getPositionY(), 800.0f - 50.0f, 1.5f) << "y = y0 - g t^2 / 2";
    EXPECT_EQ(fixed->getPosition(), Vec2(600, 800));
    EXPECT_GT(std::fabs(spinning->getRotation()), 10.0f);
    EXPECT_EQ(upright->getRotation(), 0.0f);

    // Made dynamic again, the body keeps its mass and starts to fall.
    PhysicsBody* body = PhysicsScene::bodyOf(fixed);
    body->setDynamic(true);
    EXPECT_NEAR(body->getMass(), 1000.0f, 0.01f);
    // Half a second of falling from rest is 100 * 0.25 / 2 = 12.5, so y comes to about 787.5, just
    // under the limit of 790.
    s.driver.step(30);
    EXPECT_LT(fixed->getPositionY(), 790.0f);
}

TEST(PhysicsWorld, QueryShapesAtAPoint) {
    PhysicsScene s;
    // a spans x 400 to 600 and b spans 500 to 700, so they share the strip from 500 to 600.
    Node* a = s.addBox(Vec2(500, 500), Size(200, 200), 1);
    Node* b = s.addBox(Vec2(600, 500), Size(200, 200), 2);
    s.driver.step();

    // Sorted so that the comparison does not depend on the order in which the world reports the
    // shapes.
    auto tagsAt = [&](const Vec2& p) {
        std::vector<int> tags;
        for (eng::PhysicsShape* shape : s.world->getShapes(p)) tags.push_back(shape->getBody()->getTag());
        std::sort(tags.begin(), tags.end());
        return tags;
    };
    EXPECT_EQ(tagsAt(Vec2(550, 500)), (std::vector<int>{1, 2}));
    EXPECT_EQ(tagsAt(Vec2(420, 500)), (std::vector<int>{1}));
    // This point is inside the edge box, yet nothing is found: only the box's border counts as a
    // shape, not its interior.
    EXPECT_EQ(tagsAt(Vec2(1500, 500)), (std::vector<int>{}));
    // The box is 1915 wide around x = 960, so its left border is at 960 - 957.5 = 2.5. Tag 0 is
    // the tag of a body that was never given one.
    EXPECT_EQ(tagsAt(Vec2(2.5f, 540)), (std::vector<int>{0})) << "the edge box border";

    // A body moved by its node is found at its new place without a step.
    a->setPosition(1500, 500);
    EXPECT_EQ(tagsAt(Vec2(1500, 500)), (std::vector<int>{1}));

    int visited = 0;
    s.world->queryPoint([&](eng::PhysicsWorld&, eng::PhysicsShape&) { return ++visited < 1; },
                        Vec2(600, 500));
    EXPECT_EQ(visited, 1) << "returning false stops the query";
    (void)b;
}

// Two bodies shot at each other along a line, inside the edge box.
struct CollisionCase {
    const char* name;
    // Both boxes get the same pair of masks. With category 1 and collision 2, 1 & 2 is 0, so
    // neither accepts the other.
    uint32_t category, collision;
    // Equal non-zero groups override the masks: positive forces a collision, negative prevents it.
    // Otherwise the masks decide.
    int groupA, groupB;
    // True when the boxes are expected to go through each other.
    bool passThrough;
};

TEST(PhysicsWorld, MasksAndGroupsDecideWhoCollides) {
    const CollisionCase cases[] = {
        {"category 1 / collision 2 pass", 1, 2, 0, 0, true},
        {"default masks collide", 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, false},
        {"same positive group always collides", 1, 2, 3, 3, false},
        {"same negative group never collides", 0xFFFFFFFFu, 0xFFFFFFFFu, -3, -3, true},
        {"different groups use the masks", 1, 2, 1, 2, true},
    };
    for (const CollisionCase& c : cases) {
        PhysicsScene s;
        Node* left = s.addBox(Vec2(800, 540));
        Node* right = s.addBox(Vec2(1100, 540));
        int group[2] = {c.groupA, c.groupB};
        int i = 0;
        for (Node* n : {left, right}) {
            PhysicsBody* body = PhysicsScene::bodyOf(n);
            body->setCategoryBitmask(c.category);
            body->setCollisionBitmask(c.collision);
            body->setContactTestBitmask(2);
            body->setGroup(group[i++]);
            // Removes the bounce, so boxes that collide are not thrown back from each other.
            body->getFirstShape()->setRestitution(0.0f);
        }
        // The boxes close in at equal speed and touch when their centres are 100 apart, at x = 900
        // and x = 1000. A blocked left box therefore stays below 1000, while a free one passes
        // 1100, where the right box started.
        PhysicsScene::bodyOf(left)->setVelocity(Vec2(900, 0));
        PhysicsScene::bodyOf(right)->setVelocity(Vec2(-900, 0));
        float minLeftX = 2000, maxLeftX = 0;
        // Four seconds is plenty: at 900 px/s a free box covers the 1067 px to the far wall in
        // about 1.2 seconds.
        for (int frame = 0; frame < 240; ++frame) {
            s.driver.step();
            minLeftX = std::min(minLeftX, left->getPositionX());
            // The peak is recorded every frame, so the verdict does not depend on where the box
            // comes to rest.
            maxLeftX = std::max(maxLeftX, left->getPositionX());
        }
        if (c.passThrough) {
            EXPECT_GT(maxLeftX, 1100.0f) << c.name;
        } else {
            EXPECT_LT(maxLeftX, 1000.0f) << c.name;
        }
        // Whatever they do to each other, the edge box holds both.
        for (Node* n : {left, right}) {
            // The borders are at 2.5 and 1917.5, which hold the centre of a 100-wide box between
            // 52.5 and 1867.5. The limits allow 12.5 of overlap while the contact is being
            // resolved.
            EXPECT_GT(n->getPositionX(), 40.0f) << c.name;
            EXPECT_LT(n->getPositionX(), 1880.0f) << c.name;
        }
        (void)minLeftX;
    }
}

TEST(PhysicsWorld, DampingDecidesHowFarAReleasedBodyGlides) {
    const float dampings[] = {0.0f, 1.5f, 3.0f};
    float glided[3] = {};
    for (int i = 0; i < 3; ++i) {
        PhysicsScene s(false);
        Node* node = s.addBox(Vec2(100, 500));
        PhysicsBody* body = PhysicsScene::bodyOf(node);
        body->setLinearDamping(dampings[i]);
        body->setVelocity(Vec2(600, 0));
        s.driver.step(120);
        glided[i] = node->getPositionX() - 100.0f;
        // v0 (1 - e^(-d t)) / d, or v0 t without damping.
        float d = dampings[i], t = 2.0f;
        // The case d = 0 is separate because the formula would divide by zero. Over 2 seconds the
        // distances are 1200 for no damping, 400 * (1 - e^-3) = 380 for 1.5, and 200 * (1 - e^-6)
        // = 199.5 for 3.
        float expected = d > 0.0f ? 600.0f * (1.0f - std::exp(-d * t)) / d : 600.0f * t;
        EXPECT_NEAR(glided[i], expected, expected * 0.02f) << "damping " << d;
    }
    EXPECT_GT(glided[0], glided[1]);
    EXPECT_GT(glided[1], glided[2]);
}

TEST(PhysicsWorld, ContactListenerHearsContactTestPairs) {
    PhysicsScene s;
    Node* a = s.addBox(Vec2(700, 540), Size(100, 100), 1);
    Node* b = s.addBox(Vec2(1000, 540), Size(100, 100), 2);
    // Set on one of the two bodies only; b keeps its default masks.
    PhysicsScene::bodyOf(a)->setContactTestBitmask(1);
    std::vector<std::pair<int, int>> heard;
    s.world->setContactBeginListener([&](eng::PhysicsShape& x, eng::PhysicsShape& y) {
        // The tags are stored before the removal below, while both bodies are certain to exist.
        heard.emplace_back(x.getBody()->getTag(), y.getBody()->getTag());
        // Removing a body from inside the listener is allowed.
        if (y.getBody()->getTag() == 2 || x.getBody()->getTag() == 2) b->removeFromParent();
    });
    PhysicsScene::bodyOf(a)->setVelocity(Vec2(600, 0));
    s.driver.step(60);
    ASSERT_FALSE(heard.empty());
    // The listener may get the two shapes in either order, so the smaller and the larger tag are
    // compared.
    EXPECT_EQ(std::min(heard[0].first, heard[0].second), 1);
    EXPECT_EQ(std::max(heard[0].first, heard[0].second), 2);
    // The removal made in the middle of the step has taken effect: no body with tag 2 is left in
    // the world.
    EXPECT_EQ(s.world->getBody(2), nullptr);
}

TEST(PhysicsWorld, BadShapesAndValuesAreRefused) {
    PhysicsScene s(false);
    // The points lie on one line, so they enclose no area. Passing a count of 2 further down tests
    // having too few points instead.
    const Vec2 line[] = {{0, 0}, {10, 10}, {20, 20}};
    const Vec2 bad[] = {{0, 0}, {NAN, 1}, {5, 5}};
    EXPECT_EQ(PhysicsBody::createPolygon(line, 3), nullptr);
    EXPECT_EQ(PhysicsBody::createPolygon(bad, 3), nullptr);
    EXPECT_EQ(PhysicsBody::createPolygon(line, 2), nullptr);
    EXPECT_EQ(PhysicsBody::createCircle(-1), nullptr);
    EXPECT_EQ(eng::PhysicsJointPin::construct(nullptr, nullptr, Vec2()), nullptr);

    Node* node = s.addBox(Vec2(500, 500));
    PhysicsBody* body = PhysicsScene::bodyOf(node);
    float mass = body->getMass();
    EXPECT_NEAR(mass, 0.1f * 100 * 100, 0.01f) << "default density times area";
    body->setMass(-5);
    body->setMass(INFINITY);
    // Both refused values must leave the old mass untouched, not clamp or reset it.
    EXPECT_EQ(body->getMass(), mass);
    body->setVelocity(Vec2(NAN, 0));
    s.driver.step(5);
    // Had NaN been stored as the velocity, the first step would have spread it to the position,
    // and NaN compares unequal to everything.
    EXPECT_EQ(node->getPosition(), Vec2(500, 500));
    // Eight calls above are refused. The bound is loose, so the test does not fix which of them
    // must log.
    EXPECT_GE(s.driver.errorLines().size(), 4u);
}

}  // namespace

namespace {

TEST(PhysicsShape, PolygonsAreTheirConvexHull) {
    eng::testing::TestDriver driver;  // drains the autorelease pool at the end
    const struct {
        const char* what;
        std::vector<Vec2> points;
        std::vector<Vec2> hull;  // counter-clockwise from the lowest x
        float area;
    } cases[] = {
        {"clockwise square", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 100},
        {"inner and repeated points",
         {{0, 0}, {10, 0}, {5, 5}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {2, 2}},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
         100},
        {"collinear on an edge", {{0, 0}, {5, 0}, {10, 0}, {0, 10}}, {{0, 0}, {10, 0}, {0, 10}}, 50},
        {"all on one vertical line and one more",
         {{0, 0}, {0, 0}, {0, 5}, {0, 10}, {3, 5}},
         {{0, 0}, {3, 5}, {0, 10}},
         15},
    };
    for (const auto& c : cases) {
        // Input order and duplicates must not matter: a clockwise square comes back
        // counter-clockwise, and a point in the middle of an edge, such as (5, 0), is dropped.
        eng::PhysicsShape* shape =
            eng::PhysicsShape::createPolygon(c.points.data(), static_cast<int>(c.points.size()));
        ASSERT_TRUE(shape) << c.what;
        // Exact comparison works because hull corners are picked from the input points, not
        // computed. When several share the lowest x, the one with the lower y comes first.
        EXPECT_EQ(shape->getPoints(), c.hull) << c.what;
        EXPECT_FLOAT_EQ(shape->getArea(), c.area) << c.what;
    }
    // The last set is a true triangle, but its area is only about 5e-9, so having some area is not
    // enough to be usable.
    const std::vector<Vec2> degenerate[] = {
        {{0, 0}, {0, 0}, {0, 0}},
        {{0, 0}, {0, 5}, {0, 10}, {0, 0}},
        {{1, 1}, {1.0001f, 1}, {1, 1.0001f}},
    };
    for (const auto& points : degenerate) {
        EXPECT_FALSE(eng::PhysicsShape::isUsablePolygon(points.data(), static_cast<int>(points.size())));
    }
}

}  // namespace
