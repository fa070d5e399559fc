#pragma once

#include "engine/core/Scene.h"

class FlyGameLayer;

// The scene of one play; it holds the level's landscape controller layer.
class FlyGameScene : public eng::Scene {
public:
    ENG_CREATE_FUNC(FlyGameScene)
    // Builds the landscape layer of the level (1..5) and adds it at z-order 0.
    // Null (logged) for another level or when the layer cannot be built.
    FlyGameLayer* toGame(int level);
    FlyGameLayer* getGameLayer() const { return _layer; }

protected:
    FlyGameScene() = default;
    FlyGameLayer* _layer = nullptr;
};
