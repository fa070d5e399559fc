#pragma once

// The engine set up the way the game benchmarks run it: the generated asset
// folder, no log echo, silent audio, a scratch writable folder and settings
// store under the temp directory, and `view` at the 1920 x 1080 design size.

#include <filesystem>
#include <string>

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/UserDefault.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"

namespace benchgame {

// `scratch` names the folder under the temp directory, e.g. "tuppo-flybench/".
inline void setUpEngine(const std::string& scratch, eng::GLView* view) {
    const std::string data = (std::filesystem::temp_directory_path() / scratch).string();
    std::filesystem::create_directories(data);
    eng::setLogEcho(false);
    eng::FileUtils::getInstance()->setSearchPaths({std::string(TUPPO_ASSETS_DIR) + "/"});
    eng::FileUtils::getInstance()->setWritablePath(data);
    eng::UserDefault::setStorePath(data + "settings.xml");
    eng::AudioEngine::setDefaultBackend(eng::AudioEngine::BackendKind::Silent);
    eng::Director::getInstance()->setOpenGLView(view);
    view->setDesignResolutionSize(1920, 1080, eng::ResolutionPolicy::EXACT_FIT);
}

}  // namespace benchgame
