#pragma once

#include <string>

#include "engine/base/RefPtr.h"

namespace eng {

class Application;
class WebGLView;

// The browser's main loop: the canvas view, the asset folder and the
// writable directory (IndexedDB-backed) set up, the application launched,
// then one Director step per animation frame of the browser
// (emscripten_set_main_loop; never a blocking loop). The run outlives main().
class WebRunner {
public:
    struct Options {
        std::string canvas = "#canvas";
        std::string assetsDir = "/assets";
        std::string dataDir = "/data";
        // Game frames per browser frame (tests play faster); only the last is drawn.
        int stepsPerFrame = 1;
    };

    // The one runner of the page; null before start().
    static WebRunner* current();

    // Sets up and launches; false (logged) when there is no WebGL or the
    // application did not launch. The main loop then runs until the page goes.
    static bool start(Application& app, const Options& options);

    WebGLView* getView() const { return _view; }
    long long getFramesRun() const { return _framesRun; }

private:
    WebRunner() = default;
    static void frame(void* runner);

    RefPtr<WebGLView> _view;
    Application* _app = nullptr;
    int _stepsPerFrame = 1;
    long long _framesRun = 0;
};

}  // namespace eng
