#pragma once

// The game environment with what every page test does: put a scene up, find
// its page layer, and list the effects played.

#include <string>
#include <vector>

#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "game/GameTestEnv.h"

namespace gametest {

class GamePageTest : public GameTestEnv {
protected:
    // Runs or replaces the scene and draws one frame.
    void show(eng::Scene* scene) {
        ASSERT_NE(scene, nullptr);
        eng::Director* director = driver.director();
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        driver.step();
    }

    // The running scene's first child of type T.
    template <class T>
    T* layerOf() const {
        eng::Scene* scene = driver.runningScene();
        if (!scene) return nullptr;
        for (eng::Node* child : scene->getChildren())
            if (auto* layer = dynamic_cast<T*>(child)) return layer;
        return nullptr;
    }

    // The effects played since the last clear whose path contains `part`.
    std::vector<std::string> effects(const std::string& part) const {
        std::vector<std::string> found;
        for (const eng::AudioCall& call : audio->callsOf("playEffect"))
            if (call.path.find(part) != std::string::npos) found.push_back(call.path);
        return found;
    }
};

}  // namespace gametest
