/*
 * Builds image strips that scroll by a fixed offset per cycle, singly or as a pair. The create()
 * that takes a file fetches the texture before making an object, then sets pace and offset and
 * starts the loop last. createPair() gives both copies the same cycle and width and passes them to
 * placePair() even if they are null.
 */
#include "game/flygame/FlyGameMovingBG.h"

#include "engine/base/Log.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

using namespace eng;

FlyGameMovingBG* FlyGameMovingBG::create() {
    auto* bg = new (std::nothrow) FlyGameMovingBG();
    // Deleting null does nothing, so one branch covers a failed allocation and a failed init().
    if (!bg || !bg->init()) {
        delete bg;
        return nullptr;
    }
    bg->autorelease();
    return bg;
}

FlyGameMovingBG* FlyGameMovingBG::create(const std::string& file, float cycle, const Vec2& offset) {
    Texture2D* texture = TextureCache::getInstance()->addImage(file);
    if (!texture) {
        log("FlyGameMovingBG: missing image %s", file.c_str());
        return nullptr;
    }
    FlyGameMovingBG* bg = create();
    if (!bg) return nullptr;
    bg->setTexture(texture);
    bg->setSpeed(cycle);
    bg->setOffset(offset);
    bg->startMoving();
    return bg;
}

bool FlyGameMovingBG::init() {
    if (!Sprite::init()) return false;
    boosting = false;
    return true;
}

std::pair<FlyGameMovingBG*, FlyGameMovingBG*> FlyGameMovingBG::createPair(Node* parent,
                                                                          const std::string& file,
                                                                          float cycle, const Vec2& pos, int z,
                                                                          int tagA, int tagB) {
    const float width = visibleWidth();
    FlyGameMovingBG* a = create(file, cycle, Vec2(width, 0));
    FlyGameMovingBG* b = create(file, cycle, Vec2(width, 0));
    placePair(parent, a, b, pos, width, z, tagA, tagB);
    return {a, b};
}
