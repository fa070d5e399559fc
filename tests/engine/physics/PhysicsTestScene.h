#pragma once

#include "engine/core/Director.h"
#include "engine/core/Layer.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "support/TestDriver.h"

namespace phystest {

// A running scene with a physics world and a full-screen layer, set up like
// the puzzle page: no gravity, an edge box around the play area.
struct PhysicsScene {
    eng::testing::TestDriver driver;
    eng::Scene* scene = nullptr;
    eng::Layer* layer = nullptr;
    eng::PhysicsWorld* world = nullptr;

    explicit PhysicsScene(bool edgeBox = true) {
        scene = eng::Scene::create();
        world = eng::PhysicsWorld::attachTo(scene);
        world->setGravity(eng::Vec2::ZERO);
        layer = eng::Layer::create();
        scene->addChild(layer);
        if (edgeBox) {
            eng::Node* edge = eng::Node::create();
            edge->setPosition(960, 540);
            eng::PhysicsBody* box = eng::PhysicsBody::createEdgeBox(eng::Size(1915, 1075),
                                                                    eng::PHYSICSSHAPE_MATERIAL_DEFAULT, 1.0f);
            box->setGroup(1);
            box->attachTo(edge);
            layer->addChild(edge);
        }
        driver.director()->runWithScene(scene);
        driver.step();
    }

    // A node with a dynamic box body, on the layer.
    eng::Node* addBox(const eng::Vec2& at, const eng::Size& size = eng::Size(100, 100), int tag = 0) {
        eng::Node* node = eng::Node::create();
        node->setContentSize(size);
        node->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
        node->setPosition(at);
        eng::PhysicsBody* body = eng::PhysicsBody::createBox(size);
        body->setTag(tag);
        body->attachTo(node);
        layer->addChild(node);
        return node;
    }

    // An invisible node whose body is static and has no shape (a drag or snap anchor).
    eng::Node* addAnchor(const eng::Vec2& at) {
        eng::Node* node = eng::Node::create();
        node->setPosition(at);
        eng::PhysicsBody* body = eng::PhysicsBody::create();
        body->setDynamic(false);
        body->attachTo(node);
        layer->addChild(node);
        return node;
    }

    static eng::PhysicsBody* bodyOf(eng::Node* node) { return eng::PhysicsBody::getBody(node); }
};

}  // namespace phystest
