/*
 * Builds an autoreleased scene as large as the Director's window size, or returns null when init
 * fails.
 */
#include "engine/core/Scene.h"

#include <new>

#include "engine/core/Director.h"

namespace eng {

Scene* Scene::create() {
    auto* scene = new (std::nothrow) Scene();
    if (scene && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool Scene::init() {
    if (!Node::init()) return false;
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Scene::describe() const {
    // substr(5) throws std::out_of_range if the base text is shorter than five characters.
    return "Scene " + Node::describe().substr(5);
}

}  // namespace eng
