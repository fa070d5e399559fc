/*
 * Gets the game running in the browser: start() prepares files, view and application in that
 * order, then hands frame() to the browser as its main loop. s_runner is set only after a
 * successful launch, so current() is still null while the application launches.
 */
#include "engine/platform/WebRunner.h"

#include <emscripten/emscripten.h>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/platform/WebGLView.h"

namespace eng {

namespace {
WebRunner* s_runner = nullptr;
}

WebRunner* WebRunner::current() {
    return s_runner;
}

bool WebRunner::start(Application& app, const Options& options) {
    if (s_runner) return false;
    auto* files = FileUtils::getInstance();
    files->setSearchPaths({options.assetsDir});
    files->createDirectory(options.dataDir);
    files->setWritablePath(options.dataDir);

    // The view arrives autoreleased; this reference keeps it alive until the runner holds its own.
    RefPtr<WebGLView> view = WebGLView::create(options.canvas);
    if (!view) {
        log("WebRunner: this browser has no WebGL; the game cannot run");
        return false;
    }
    view->setDesignResolutionSize(1920, 1080, ResolutionPolicy::EXACT_FIT);
    Director::getInstance()->setOpenGLView(view);
    if (!app.applicationDidFinishLaunching()) {
        log("WebRunner: the application did not launch");
        return false;
    }
    s_runner = new WebRunner();
    s_runner->_view = view;
    s_runner->_app = &app;
    s_runner->_stepsPerFrame = options.stepsPerFrame > 0 ? options.stepsPerFrame : 1;
    // 0 fps: the browser's animation frames pace the loop; no simulated infinite loop,
    // so main() returns and the runtime stays alive for the callbacks.
    emscripten_set_main_loop_arg(&WebRunner::frame, s_runner, 0, 0);
    return true;
}

void WebRunner::frame(void* arg) {
    auto* runner = static_cast<WebRunner*>(arg);
    Director* director = Director::getInstance();
    if (director->isEnded()) {
        emscripten_cancel_main_loop();
        return;
    }
    // Done before the steps, so that they run and draw at the canvas's current size.
    runner->_view->syncFrameSize();
    // Counting from 1 leaves the last step for drawing: with 4 steps per frame, three run undrawn,
    // then step() draws the fourth.
    for (int i = 1; i < runner->_stepsPerFrame && !director->isEnded(); ++i) {
        director->stepWithoutDrawing();
        ++runner->_framesRun;
    }
    director->step();
    ++runner->_framesRun;
}

}  // namespace eng
