/*
 * Checks pin, distance and spring joints by stepping a physics scene and measuring where the
 * bodies end up. Boxes are the bodies being pulled, while anchors stand for a finger, a target
 * place or a fixed post. Each joint is constructed from two bodies, tuned, and then added to the
 * world, after which frames are stepped until the body arrives or a frame limit is reached. The
 * last test covers how joints are listed and removed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "PhysicsTestScene.h"
#include "engine/physics/PhysicsJointDistance.h"
#include "engine/physics/PhysicsJointPin.h"
#include "engine/physics/PhysicsJointSpring.h"

using eng::Node;
using eng::PhysicsBody;
using eng::Size;
using eng::Vec2;
using phystest::PhysicsScene;

namespace {

TEST(PhysicsJoint, PinDragsABodyToTheFinger) {
    PhysicsScene s;
    Node* piece = s.addBox(Vec2(400, 400), Size(150, 150));
    PhysicsBody* body = PhysicsScene::bodyOf(piece);
    // With rotation off, the grabbed point stays 30 px right of the centre, so the final centre
    // can be worked out from the finger alone.
    body->setRotationEnable(false);
    body->setLinearDamping(0.0f);
    body->setMass(200.0f);  // what the puzzle gives its labels

    // Finger down 30 px right of the centre, as the puzzle's drag does.
    const Vec2 grab(430, 400);
    Node* finger = s.addAnchor(grab);
    auto* pin = eng::PhysicsJointPin::construct(PhysicsScene::bodyOf(finger), body, grab);
    pin->setMaxForce(5000000.0f);
    ASSERT_TRUE(s.world->addJoint(pin));

    // The finger moves 600 px to the right and up over 20 frames, then rests.
    for (int frame = 1; frame <= 20; ++frame) {
        finger->setPosition(grab + Vec2(30.0f * frame, 15.0f * frame));
        s.driver.step();
    }
    // The finger ends at (1030, 700). The body is held 30 px right of its centre, so the centre
    // should settle at (1000, 700), within 2 px.
    const Vec2 target = grab + Vec2(600, 300);
    int frames = 0;
    while (frames < 60 && body->local2World(Vec2(30, 0)).distance(target) > 2.0f) {
        s.driver.step();
        ++frames;
    }
    EXPECT_LT(frames, 60) << "pinned point still " << body->local2World(Vec2(30, 0)).distance(target)
                          << " px away";
    EXPECT_NEAR(piece->getPositionX(), target.x - 30.0f, 2.0f);
    EXPECT_NEAR(piece->getPositionY(), target.y, 2.0f);

    // Lifting the finger removes the anchor node, and the joint with it.
    finger->removeFromParent();
    EXPECT_TRUE(s.world->getAllJoints().empty());
}

// The finger jumps 60 px and one frame is stepped. With the default bias more than 20 px must
// remain, while a bias of 0 must leave less than 1 px.
TEST(PhysicsJoint, ErrorBiasSetsHowFastAPinClosesItsGap) {
    // The default closes a part of the gap each frame; no bias left closes it at once.
    float gapAfterOneFrame[2];
    const float biases[2] = {-1.0f, 0.0f};  // -1: the engine's default
    for (int i = 0; i < 2; ++i) {
        PhysicsScene s;
        Node* piece = s.addBox(Vec2(400, 400), Size(150, 150));
        PhysicsBody* body = PhysicsScene::bodyOf(piece);
        body->setRotationEnable(false);
        body->setLinearDamping(0.0f);
        Node* finger = s.addAnchor(Vec2(400, 400));
        auto* pin = eng::PhysicsJointPin::construct(PhysicsScene::bodyOf(finger), body, Vec2(400, 400));
        // The limit is scaled by the mass so that the force is ample in both runs and the bias
        // alone decides how much of the gap is left.
        pin->setMaxForce(5000000.0f * body->getMass());
        if (biases[i] >= 0.0f) pin->setErrorBias(biases[i]);
        ASSERT_TRUE(s.world->addJoint(pin));
        finger->setPosition(Vec2(460, 400));
        s.driver.step();
        gapAfterOneFrame[i] = piece->getPosition().distance(Vec2(460, 400));
    }
    EXPECT_GT(gapAfterOneFrame[0], 20.0f);
    EXPECT_LT(gapAfterOneFrame[1], 1.0f);
}

// Both runs pull the same 200-mass body toward a finger 500 px away for 60 frames. By force over
// mass, 20000 / 200 accelerates it by about 100 px per second squared, or some 50 px in one
// second, so the weak pin is still far short.
TEST(PhysicsJoint, PinMaxForceBoundsThePull) {
    // A weak pin lags far behind where a strong one has already arrived.
    float lag[2];
    const float forces[2] = {5000000.0f, 20000.0f};
    for (int i = 0; i < 2; ++i) {
        PhysicsScene s;
        Node* piece = s.addBox(Vec2(400, 400));
        PhysicsScene::bodyOf(piece)->setMass(200.0f);
        Node* finger = s.addAnchor(Vec2(400, 400));
        auto* pin = eng::PhysicsJointPin::construct(PhysicsScene::bodyOf(finger), PhysicsScene::bodyOf(piece),
                                                    Vec2(400, 400));
        pin->setMaxForce(forces[i]);
        s.world->addJoint(pin);
        finger->setPosition(900, 400);
        s.driver.step(60);
        lag[i] = 900.0f - piece->getPositionX();
    }
    EXPECT_LT(std::fabs(lag[0]), 2.0f);
    EXPECT_GT(lag[1], 100.0f);
}

TEST(PhysicsJoint, DistanceZeroBringsABodyOntoItsAnchor) {
    PhysicsScene s;
    Node* piece = s.addBox(Vec2(600, 300), Size(120, 80));
    PhysicsBody* body = PhysicsScene::bodyOf(piece);
    body->setRotationEnable(false);
    body->setLinearDamping(2.0f);
    Node* place = s.addAnchor(Vec2(960, 540));
    auto* snap =
        eng::PhysicsJointDistance::construct(PhysicsScene::bodyOf(place), body, Vec2::ZERO, Vec2::ZERO);
    // A new distance joint takes the current gap as its length: offsets of 360 and 240 px give
    // about 432.7. Setting the length to 0 afterwards is what pulls the body onto the anchor.
    EXPECT_NEAR(snap->getDistance(), Vec2(600, 300).distance(Vec2(960, 540)), 0.01f);
    snap->setDistance(0.0f);
    snap->setMaxForce(500000000.0f);
    ASSERT_TRUE(s.world->addJoint(snap));

    bool arrived =
        s.driver.stepUntil([&] { return piece->getPosition().distance(Vec2(960, 540)) < 1.0f; }, 120);
    EXPECT_TRUE(arrived) << "still at " << piece->getPositionX() << ", " << piece->getPositionY();
    // Another 60 frames show that the body rests on the anchor and was not merely passing through
    // it when the condition held.
    s.driver.step(60);
    EXPECT_LT(piece->getPosition().distance(Vec2(960, 540)), 1.0f) << "and it stays there";
}

TEST(PhysicsJoint, SpringReturnsADisplacedBody) {
    PhysicsScene s;
    Node* picture = s.addBox(Vec2(960, 540), Size(300, 300));
    PhysicsBody* body = PhysicsScene::bodyOf(picture);
    body->setRotationEnable(false);
    body->setLinearDamping(2.0f);
    // Four long springs from the corners, as the living picture hangs.
    const Vec2 corners[] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (const Vec2& c : corners) {
        // Each spring joins a post 130 px out along both axes to a point 1250 px out on the body.
        // The 1120 px between them on each axis becomes the rest length, about 1583.9, so the
        // springs start without tension and the body should not move.
        Node* post = s.addAnchor(Vec2(960, 540) + c * 130.0f);
        auto* spring = eng::PhysicsJointSpring::construct(PhysicsScene::bodyOf(post), body, Vec2::ZERO,
                                                          c * 1250.0f, 5000000.0f, 1.0f);
        ASSERT_TRUE(spring);
        EXPECT_NEAR(spring->getRestLength(), (c * 1120.0f).length(), 0.1f);
        ASSERT_TRUE(s.world->addJoint(spring));
    }
    s.driver.step();
    EXPECT_LT(picture->getPosition().distance(Vec2(960, 540)), 0.5f) << "at rest the springs balance";

    // Moves the body 200 px right and 100 px up from its rest. It must overshoot to the left of x
    // = 960 at least once and still settle within 5 px after 300 frames.
    picture->setPosition(1160, 640);  // pulled aside and let go
    bool crossed = false;
    for (int frame = 0; frame < 300; ++frame) {
        s.driver.step();
        if (picture->getPositionX() < 960.0f) crossed = true;
    }
    EXPECT_TRUE(crossed) << "a spring swings back past its rest";
    EXPECT_LT(picture->getPosition().distance(Vec2(960, 540)), 5.0f);
}

// The three joints form a triangle in which each body has two. Removing the rope between the boxes
// leaves the first box with only its pin.
TEST(PhysicsJoint, RemoveOneOrAll) {
    PhysicsScene s;
    Node* a = s.addBox(Vec2(300, 300));
    Node* b = s.addBox(Vec2(600, 300));
    Node* c = s.addAnchor(Vec2(450, 600));
    PhysicsBody *ba = PhysicsScene::bodyOf(a), *bb = PhysicsScene::bodyOf(b), *bc = PhysicsScene::bodyOf(c);
    auto* pin = eng::PhysicsJointPin::construct(bc, ba, Vec2(450, 600));
    auto* rope = eng::PhysicsJointDistance::construct(ba, bb, Vec2::ZERO, Vec2::ZERO);
    auto* spring = eng::PhysicsJointSpring::construct(bc, bb, Vec2::ZERO, Vec2::ZERO, 100.0f, 1.0f);
    for (eng::PhysicsJoint* joint :
         {static_cast<eng::PhysicsJoint*>(pin), static_cast<eng::PhysicsJoint*>(rope),
          static_cast<eng::PhysicsJoint*>(spring)}) {
        ASSERT_TRUE(s.world->addJoint(joint));
    }
    EXPECT_EQ(bc->getJoints().size(), 2u);

    s.world->removeJoint(rope);
    EXPECT_EQ(s.world->getAllJoints().size(), 2u);
    EXPECT_EQ(ba->getJoints().size(), 1u);
    EXPECT_FALSE(s.world->addJoint(eng::PhysicsJointPin::construct(ba, PhysicsBody::create(), Vec2())))
        << "a body outside the world";

    // Removal has to clear the lists kept by the bodies as well as the world's own. The closing
    // steps run the simulation once more with no joints left.
    s.world->removeAllJoints();
    EXPECT_TRUE(s.world->getAllJoints().empty());
    for (PhysicsBody* body : {ba, bb, bc}) EXPECT_TRUE(body->getJoints().empty());
    s.driver.step(10);
}

}  // namespace
