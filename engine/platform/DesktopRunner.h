#pragma once

#include <functional>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/platform/DesktopOptions.h"
#include "engine/platform/ScriptRunner.h"

namespace eng {

class Application;
class GLView;

// The desktop main loop: makes the view the options ask for (window, headless
// GL or null), sets the asset and writable paths, launches the application and
// steps the Director until it ends, the window closes, the frame budget is
// spent or (headless, with a script) the script is done. A window is paced to
// the frame interval; headless runs as fast as the machine allows.
class DesktopRunner {
public:
    explicit DesktopRunner(const DesktopOptions& options);
    ~DesktopRunner();

    // Creates the view and sets the Director up; false (logged) when the backend is missing.
    bool setUp(const std::string& title = "tuppo");
    GLView* getView() const { return _view; }
    // Add host-specific script lines here before run().
    ScriptRunner& getScript() { return _script; }
    // Window close: default ends the Director; the game sets its save-and-end path.
    void setCloseHandler(std::function<void()> handler);

    // 0 on a clean end, 1 when launching or the script failed.
    int run(Application& app);
    long long getFramesRun() const { return _framesRun; }

    // Writes the frame the view captured last to path (PNG).
    bool writeCapture(const std::string& path);

private:
    DesktopOptions _options;
    RefPtr<GLView> _view;
    ScriptRunner _script;
    long long _framesRun = 0;
};

}  // namespace eng
