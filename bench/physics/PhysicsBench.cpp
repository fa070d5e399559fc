/*
 * Times one fixed arrangement of bodies and joints, first as bare physics steps and then as whole
 * Director frames without drawing. openPuzzle replaces the global Director, starts a scene with a
 * physics world and has Puzzle fill it; each iteration then moves the finger and advances by one
 * step or frame. build has to run before moveFinger, which uses the node that build creates. Both
 * benchmarks work on the Director singleton, so each destroys it at the end.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/core/Layer.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsJointDistance.h"
#include "engine/physics/PhysicsJointPin.h"
#include "engine/physics/PhysicsJointSpring.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

using eng::Node;
using eng::PhysicsBody;
using eng::Vec2;

// The puzzle at its busiest: three pieces with traced outlines, two labels,
// the whole picture; one piece dragged by the finger (pin), two snapped in
// (distance 0), a label snapped, and the picture on its four springs.
struct Puzzle {
    // Null until build sets it. The node is a child of the layer, so the pointer must not be used
    // once the Director and its scene are gone.
    Node* finger = nullptr;
    float angle = 0.0f;

    void build(eng::Layer* layer, eng::PhysicsWorld* world) {
        world->setGravity(Vec2::ZERO);
        Node* edge = Node::create();
        edge->setPosition(960, 478.5f);
        PhysicsBody* box =
            PhysicsBody::createEdgeBox(eng::Size(1915, 952), eng::PHYSICSSHAPE_MATERIAL_DEFAULT, 1);
        box->setGroup(1);
        box->attachTo(edge);
        layer->addChild(edge);

        const Vec2 outline[] = {{-180, -120}, {-40, -160}, {150, -130}, {200, 20},
                                {90, 150},    {-120, 140}, {-200, 10}};
        std::vector<PhysicsBody*> movers;
        // Indexes 0 to 2 are the outlined pieces and 3 and 4 the labels, placed 300 apart from x =
        // 300 to x = 1500. Index 0 is dragged, 1 to 3 are snapped, and 4 gets no joint.
        for (int i = 0; i < 5; ++i) {
            Node* node = Node::create();
            node->setPosition(300.0f + 300.0f * i, 400.0f);
            PhysicsBody* body =
                i < 3 ? PhysicsBody::createPolygon(outline, 7) : PhysicsBody::createBox(eng::Size(300, 150));
            if (i >= 3) body->setMass(200);
            body->setTag(1102 + i);
            body->setGroup(i);
            // Category 1 and mask 2 share no bit (1 & 2 = 0), so by their masks the movers do not
            // collide with one another even when several are pulled to the same place.
            body->setCategoryBitmask(1);
            body->setContactTestBitmask(2);
            body->setCollisionBitmask(2);
            body->setRotationEnable(false);
            body->setLinearDamping(i == 0 ? 0.0f : 2.0f);
            body->attachTo(node);
            layer->addChild(node);
            movers.push_back(body);
        }
        Node* picture = Node::create();
        picture->setPosition(960, 540);
        PhysicsBody* pictureBody = PhysicsBody::createBox(eng::Size(600, 600));
        pictureBody->setRotationEnable(false);
        pictureBody->setLinearDamping(2.0f);
        pictureBody->attachTo(picture);
        layer->addChild(picture);

        // The finger's anchor and the pin's pivot must be the same point. It lies 30 to the right
        // of the first piece's centre at (300, 400), and with rotation disabled that offset cannot
        // make the piece swing.
        finger = anchorAt(layer, Vec2(330, 400));
        auto* pin = eng::PhysicsJointPin::construct(PhysicsBody::getBody(finger), movers[0], Vec2(330, 400));
        pin->setMaxForce(5000000.0f);
        world->addJoint(pin);
        // Movers 1 to 3 share the target (960, 540) but start elsewhere: mover 1, at (600, 400),
        // has about 386 to travel. The pull therefore happens in the steps after build.
        for (int i = 1; i <= 3; ++i) {
            Node* place = anchorAt(layer, Vec2(960, 540));
            auto* snap = eng::PhysicsJointDistance::construct(PhysicsBody::getBody(place), movers[i],
                                                              Vec2::ZERO, Vec2::ZERO);
            snap->setDistance(0);
            snap->setMaxForce(500000000.0f);
            world->addJoint(snap);
        }
        const Vec2 corners[] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        for (const Vec2& c : corners) {
            // For the corner (-1, 1) the post stands at (680, 820). The four posts and their
            // anchors on the picture mirror each other about (960, 540), so the spring forces
            // cancel while the picture is centred there.
            Node* post = anchorAt(layer, Vec2(960, 540) + c * 280.0f);
            world->addJoint(eng::PhysicsJointSpring::construct(PhysicsBody::getBody(post), pictureBody,
                                                               Vec2::ZERO, c * 1250.0f, 5000000.0f, 1.0f));
        }
    }

    // Makes a non-dynamic body without a shape, so the joints cannot drag it away and it stays
    // where its node is put. Callers get the node and fetch the body from it with getBody.
    static Node* anchorAt(eng::Layer* layer, const Vec2& at) {
        Node* node = Node::create();
        node->setPosition(at);
        PhysicsBody* body = PhysicsBody::create();
        body->setDynamic(false);
        body->attachTo(node);
        layer->addChild(node);
        return node;
    }

    // The finger circles, so the drag never settles.
    void moveFinger() {
        // At 0.05 radians a call, a full circle takes about 126 calls. The first call takes the
        // finger from (330, 400) to about (850, 512), so the drag begins with a long pull.
        angle += 0.05f;
        finger->setPosition(Vec2(600, 500) + Vec2(std::cos(angle), std::sin(angle)) * 250.0f);
    }
};

// A fresh Director on the null renderer running a scene with a physics
// world and the puzzle built on one layer.
eng::PhysicsWorld* openPuzzle(Puzzle& puzzle, bool autoStep) {
    eng::setLogEcho(false);
    // Dropping any earlier Director first keeps bodies, joints and settings of a previous run out
    // of this one.
    eng::Director::destroyInstance();
    eng::Director* director = eng::Director::getInstance();
    director->setOpenGLView(eng::NullGLView::create(1920, 1080));
    eng::Scene* scene = eng::Scene::create();
    eng::PhysicsWorld* world = eng::PhysicsWorld::attachTo(scene);
    if (!autoStep) world->setAutoStep(false);
    eng::Layer* layer = eng::Layer::create();
    scene->addChild(layer);
    director->runWithScene(scene);
    // This step runs while the world is still empty, so nothing moves before build has set gravity
    // to zero and added the joints.
    director->step();
    puzzle.build(layer, world);
    return world;
}

// World step and node sync only (4 sub-steps, 10 iterations each).
void BM_PuzzleWorstCaseStep(benchmark::State& state) {
    Puzzle puzzle;
    eng::PhysicsWorld* world = openPuzzle(puzzle, false);
    for (auto _ : state) {
        puzzle.moveFinger();
        world->step(1.0f / 60.0f);
    }
    // Read before destroyInstance, because the world goes with the scene. build itself creates 15
    // bodies (edge, five movers, picture, finger, three places, four posts) and 8 joints.
    state.counters["bodies"] = static_cast<double>(world->getAllBodies().size());
    state.counters["joints"] = static_cast<double>(world->getAllJoints().size());
    eng::Director::destroyInstance();
}
BENCHMARK(BM_PuzzleWorstCaseStep)->Unit(benchmark::kMicrosecond);

// The same as a whole frame of the Director (scheduler, step, node sync, pool).
void BM_PuzzleWorstCaseFrame(benchmark::State& state) {
    Puzzle puzzle;
    // Automatic stepping stays on, so the Director advances the world itself and the returned
    // pointer is not needed.
    openPuzzle(puzzle, true);
    eng::Director* director = eng::Director::getInstance();
    for (auto _ : state) {
        puzzle.moveFinger();
        director->stepWithoutDrawing();
    }
    eng::Director::destroyInstance();
}
BENCHMARK(BM_PuzzleWorstCaseFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
