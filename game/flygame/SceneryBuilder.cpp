#include "game/flygame/SceneryBuilder.h"

#include <stdlib.h>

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
    return static_cast<float>(lrand48() * (1.0 / 2147483648.0));
}

float SceneryBuilder::uniform(float a, float b) {
    return a + unit() * (b - a);
}

bool SceneryBuilder::coin() {
    return lrand48() % 2 == 1;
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
