/*
 * Builds an autoreleased node sized to the Director's window, or deletes it and returns null when
 * init fails.
 */
#include "engine/core/Layer.h"

#include <new>

#include "engine/core/Director.h"

namespace eng {

Layer* Layer::create() {
    auto* layer = new (std::nothrow) Layer();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool Layer::init() {
    if (!Node::init()) return false;
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Layer::describe() const {
    // Cuts the five characters "Node ", so "Node tag=3" becomes "Layer tag=3".
    return "Layer " + Node::describe().substr(5);
}

}  // namespace eng
