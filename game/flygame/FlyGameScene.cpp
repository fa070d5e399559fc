/*
 * Maps a level from 1 to 5 to its landscape layer class, builds that layer and adds it to the
 * scene. An unknown level and a failed build are logged separately, and both return null without
 * adding a child.
 */
#include "game/flygame/FlyGameScene.h"

#include "engine/base/Log.h"
#include "game/flygame/ForestGameLayer.h"
#include "game/flygame/GrasslandGameLayer.h"
#include "game/flygame/SandBeachGameLayer.h"
#include "game/flygame/SeaworldGameLayer.h"
#include "game/flygame/SkyGameLayer.h"

FlyGameLayer* FlyGameScene::toGame(int level) {
    FlyGameLayer* layer = nullptr;
    switch (level) {
        case 1:
            layer = FlyGameLayer::createForLevel<SeaworldGameLayer>(level);
            break;
        case 2:
            layer = FlyGameLayer::createForLevel<SandBeachGameLayer>(level);
            break;
        case 3:
            layer = FlyGameLayer::createForLevel<GrasslandGameLayer>(level);
            break;
        case 4:
            layer = FlyGameLayer::createForLevel<ForestGameLayer>(level);
            break;
        case 5:
            layer = FlyGameLayer::createForLevel<SkyGameLayer>(level);
            break;
        default:
            eng::log("FlyGameScene: invalid level %d", level);
            return nullptr;
    }
    if (!layer) {
        eng::log("FlyGameScene: cannot build level %d", level);
        return nullptr;
    }
    addChild(layer, 0);
    // Assigned only after a successful build, so a failed call leaves getGameLayer() returning
    // what it did before.
    _layer = layer;
    return layer;
}
