#pragma once

// One headless engine for the whole fuzzing process: the test driver's
// Director on a null 1920 x 1080 view, the generated assets behind an
// overrides folder, so a target drops its bytes in as the file the game asks
// for and the rest of the page finds the real sprite sheets and sounds.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/base/Data.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Ref.h"
#include "engine/render/Label.h"
#include "support/TestDriver.h"

namespace fuzzgame {

class Engine {
public:
    static Engine& get() {
        if (!instance()) {
            instance() = new Engine();
            // Torn down before the leak check at exit, while the caches it empties still exist.
            std::atexit([] {
                delete instance();
                instance() = nullptr;
            });
        }
        return *instance();
    }

    eng::testing::TestDriver& driver() { return *_driver; }

    // Makes `bytes` the file the game reads as `relative`.
    void putFile(const std::string& relative, const uint8_t* data, size_t size) {
        const std::string full = _overrides + relative;
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path(), ignored);
        eng::FileUtils::getInstance()->writeDataToFile(eng::Data(data, size), full);
        eng::FileUtils::getInstance()->purgeCachedEntries();
    }

    // End of one input: the pool drained, the captured log and sounds dropped.
    void finish() {
        eng::AutoreleasePool::getInstance().clear();
        _driver->clearLog();
        if (_audio) _audio->clear();
    }

private:
    Engine() : _dir(workDir()), _driver(new eng::testing::TestDriver(_dir)) {
        _audio = eng::AudioEngine::useRecordingBackend();
        _overrides = _driver->dataDir() + "overrides/";
        eng::FileUtils::getInstance()->setSearchPaths({_overrides, std::string(TUPPO_ASSETS_DIR) + "/"});
        // Caches that live in function statics must exist before the tear-down is registered,
        // or they are destroyed first and what they hold looks leaked.
        eng::Label::createWithTTF("warm", "fonts/fangzhengchuyuan.ttf", 40);
        eng::AutoreleasePool::getInstance().clear();
    }

    ~Engine() {
        delete _driver;
        eng::AudioEngine::end();
        std::error_code ignored;
        std::filesystem::remove_all(_dir, ignored);
    }

    static Engine*& instance() {
        static Engine* engine = nullptr;
        return engine;
    }

    static std::string workDir() {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(base) + "/tuppo-fuzz-game-" + std::to_string(::getpid()) + "/";
    }

    std::string _dir;
    eng::testing::TestDriver* _driver;
    std::string _overrides;
    eng::RecordingAudioBackend* _audio = nullptr;
};

}  // namespace fuzzgame
