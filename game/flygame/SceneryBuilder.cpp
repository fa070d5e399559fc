/*
 * Supplies the screen geometry, random draws and sprite placement that the landscapes share.
 * Creating an instance takes a snapshot of the visible rectangle, while the draws and placement
 * helpers are static and need no instance. The correction that keeps decorations inside one pass
 * width reads a fresh snapshot each time it runs.
 */
#include "game/flygame/SceneryBuilder.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/render/Sprite.h"

using namespace eng;

SceneryBuilder::SceneryBuilder() {
    Director* director = Director::getInstance();
    origin = director->getVisibleOrigin();
    visible = director->getVisibleSize();
    centre = origin + Vec2(visible.width / 2, visible.height / 2);
}

float SceneryBuilder::unit() {
    // lrand48 yields 0 to 2^31 - 1, and the factor is 1 / 2^31, so a draw of 2^30 gives 0.5.
    return static_cast<float>(lrand48() * (1.0 / 2147483648.0));
}

float SceneryBuilder::uniform(float a, float b) {
    return a + unit() * (b - a);
}

bool SceneryBuilder::coin() {
    return lrand48() % 2 == 1;
}

void SceneryBuilder::keepInPeriod(Node* strip, float baseX) {
    if (!strip) return;
    const SceneryBuilder screen;
    const float width = screen.visible.width;
    const float scale = std::fabs(strip->getScaleX());
    // A zero scale would make the division at the end of the loop impossible.
    if (scale <= 0.0f) return;
    // Offsets from the strip's position (screen units) that one pass covers.
    const float low = screen.origin.x - baseX;
    const float high = low + width;
    // Swaying decorations turn by up to 20 degrees; the fish swims 10 px.
    const float turn = 20.0f * 3.14159265f / 180.0f;
    constexpr float kMargin = 12.0f;
    const float anchorX = strip->getAnchorPointInPoints().x;
    for (Node* child : strip->getChildren()) {
        const Size size = child->getContentSize();
        const float w = size.width * std::fabs(child->getScaleX());
        const float h = size.height * std::fabs(child->getScaleY());
        // Half the width of the picture's box when turned by the full sway angle, plus the margin,
        // in screen units.
        const float half = (0.5f * (w * std::cos(turn) + h * std::sin(turn)) + kMargin) * scale;
        // A picture this wide cannot fit inside the span, and the clamp below would have its
        // limits crossed.
        if (2 * half >= width) continue;
        const float mid = child->getBoundingBox().getMidX();
        const float offset = (mid - anchorX) * scale;
        // With origin 0, width 1000 and baseX 500 the span is -500 to 500. A half width of 100
        // limits the middle to -400..400, so an offset of 450 becomes 400.
        const float wanted = std::min(std::max(offset, low + half), high - half);
        // Dividing by the strip's scale turns the screen shift back into the strip's own units.
        if (wanted != offset) child->setPositionX(child->getPositionX() + (wanted - offset) / scale);
    }
}

Sprite* SceneryBuilder::place(Node* parent, const std::string& image, const Vec2& at, int z) {
    Sprite* sprite = Sprite::create(image);
    if (!sprite) return nullptr;
    sprite->setPosition(at);
    parent->addChild(sprite, z);
    return sprite;
}

Sprite* SceneryBuilder::place(Node* parent, const std::string& image, const Vec2& at, int z, int tag) {
    Sprite* sprite = Sprite::create(image);
    if (!sprite) return nullptr;
    sprite->setPosition(at);
    parent->addChild(sprite, z, tag);
    return sprite;
}
