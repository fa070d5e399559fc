/*
 * Builds and draws a node that fills its content rectangle with one colour. The create and init
 * forms all end in the three-argument initWithColor, and finish then autoreleases the result or
 * deletes it. Later size changes go through setContentSize, so draw picks up the new rectangle
 * along with the colour and opacity passed down from ancestors.
 */
#include "engine/core/LayerColor.h"

#include <new>

#include "engine/core/Director.h"
#include "engine/core/Renderer.h"

namespace eng {

namespace {
LayerColor* finish(LayerColor* layer, bool ok) {
    if (layer && ok) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}
}  // namespace

LayerColor* LayerColor::create() {
    auto* layer = new (std::nothrow) LayerColor();
    return finish(layer, layer && layer->init());
}

LayerColor* LayerColor::create(const Color4B& color) {
    auto* layer = new (std::nothrow) LayerColor();
    return finish(layer, layer && layer->initWithColor(color));
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* layer = new (std::nothrow) LayerColor();
    return finish(layer, layer && layer->initWithColor(color, width, height));
}

bool LayerColor::init() {
    return initWithColor(Color4B(0, 0, 0, 0));
}

bool LayerColor::initWithColor(const Color4B& color) {
    Size size = Director::getInstance()->getWinSize();
    return initWithColor(color, size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    // Layer::init applies the window size, so the requested size has to be set after it.
    if (!Layer::init()) return false;
    _realColor = Color3B(color.r, color.g, color.b);
    _realOpacity = color.a;
    // draw reads the displayed values, so both are recomputed once the real ones are stored.
    updateCascadeColor();
    updateCascadeOpacity();
    setContentSize(Size(width, height));
    return true;
}

void LayerColor::changeWidth(float width) {
    setContentSize(Size(width, _contentSize.height));
}

void LayerColor::changeHeight(float height) {
    setContentSize(Size(_contentSize.width, height));
}

void LayerColor::changeWidthAndHeight(float width, float height) {
    setContentSize(Size(width, height));
}

void LayerColor::draw(Renderer* renderer, const AffineTransform& transform, uint32_t /*flags*/) {
    // Rounding can reach zero too: own opacity 1 under a cascading parent at 128 gives 1 * 128 /
    // 255 = 0.
    if (!renderer || _displayedOpacity == 0) return;
    renderer->drawColorRect(transform, _contentSize, Color4B(_displayedColor, _displayedOpacity),
                            _globalZOrder);
}

std::string LayerColor::describe() const {
    return "LayerColor " + Node::describe().substr(5);
}

}  // namespace eng
