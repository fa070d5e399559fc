#pragma once

// A launched game on the generated asset folder, with the level model's
// clock fixed so its draws repeat. Levels start through GameApp the way the
// home screen starts them.

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/base/UserDefault.h"
#include "game/GamePageTest.h"
#include "game/app/GameApp.h"
#include "game/app/ScoringSystem.h"
#include "game/flygame/Enemy.h"
#include "game/flygame/FlyGameLayer.h"
#include "game/flygame/FlyGameModel.h"
#include "game/flygame/FlyGameScene.h"

namespace flytest {

inline std::time_t& fixedNow() {
    static std::time_t now = 1000;
    return now;
}
inline std::time_t fixedClock() {
    return fixedNow();
}

class FlyPlayTest : public gametest::GamePageTest {
protected:
    void SetUp() override {
        GameTestEnv::SetUp();
        searchPaths = {dataDir + "overrides/", std::string(TUPPO_ASSETS_DIR) + "/"};
        eng::FileUtils::getInstance()->setSearchPaths(searchPaths);
        fixedNow() = 1000;
        FlyGameModel::setClock(&fixedClock);
        FlyGameLayer::isShowAchieve = false;
        ASSERT_TRUE(driver.launch(app));
    }

    void TearDown() override {
        FlyGameModel::setClock(nullptr);
        FlyGameLayer::isShowAchieve = false;
        GameTestEnv::TearDown();
    }

    // Writes a file under the overrides folder, searched before the assets.
    void writeOverride(const std::string& relative, const std::string& text) {
        const std::string full = dataDir + "overrides/" + relative;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        ASSERT_TRUE(eng::FileUtils::getInstance()->writeStringToFile(text, full));
        eng::FileUtils::getInstance()->purgeCachedEntries();
    }

    // Starts a level through the app; `previewed` skips the preview.
    FlyGameLayer* startLevel(int level, bool previewed = true) {
        if (previewed) ScoringSystem::saveLevelPreView(level);
        app.startFlyGame(level);
        driver.step();
        auto* scene = dynamic_cast<FlyGameScene*>(driver.runningScene());
        layer = scene ? scene->getGameLayer() : nullptr;
        return layer;
    }

    Enemy* rightTarget() const {
        for (Enemy* target : layer->targets)
            if (target->getKey() == layer->model->rightIndex) return target;
        return nullptr;
    }

    GameApp app;
    FlyGameLayer* layer = nullptr;
    std::vector<std::string> searchPaths;
};

}  // namespace flytest
