#pragma once

// A clean game environment per test: headless driver, a fresh writable
// directory and settings store, the recording host, analytics sink and audio
// backend. Header-only so every game test folder can use it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/base/FileUtils.h"
#include "engine/base/UserDefault.h"
#include "game/platform/ANDROIDPlayMovie.h"
#include "game/platform/Host.h"
#include "game/platform/NativeCallIns.h"
#include "game/platform/RecordingHost.h"
#include "game/platform/umeng/MobClickCpp.h"
#include "game/platform/umeng/RecordingSink.h"
#include "support/TestDriver.h"

namespace gametest {

inline std::string makeTempDir(const char* prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) + "/" : std::string();
}

class GameTestEnv : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir = makeTempDir("tuppo-game-");
        ASSERT_FALSE(dataDir.empty());
        eng::FileUtils::getInstance()->setWritablePath(dataDir);
        eng::UserDefault::setStorePath(dataDir + "settings.xml");
        audio = eng::AudioEngine::useRecordingBackend();
        Host::setCurrent(&host);
        umeng::MobClickCpp::setSink(&analytics);
    }

    void TearDown() override {
        // A hand-over still pending owns a scene: let it go before the engine does.
        if (ANDROIDPlayMovie* front = ANDROIDPlayMovie::sharePlayer()) front->moviePlayEnd();
        // Scenes go first (a loading layer waits for its worker, which reads files).
        eng::Director::destroyInstance();
        Host::setCurrent(nullptr);
        NativeCallIns::resetClosedApp();
        // The recorder dies with the fixture: nothing may report into it afterwards.
        umeng::MobClickCpp::setSink(nullptr);
        eng::AudioEngine::end();
        eng::UserDefault::destroyInstance();
        eng::FileUtils::destroyInstance();
        std::error_code ignored;
        std::filesystem::remove_all(dataDir, ignored);
    }

    // Drops the store's memory: what a new process would read back.
    static eng::UserDefault* reopenedStore() {
        eng::UserDefault::destroyInstance();
        return eng::UserDefault::getInstance();
    }

    eng::testing::TestDriver driver;
    std::string dataDir;
    RecordingHost host;
    umeng::RecordingSink analytics;
    eng::RecordingAudioBackend* audio = nullptr;
};

}  // namespace gametest
