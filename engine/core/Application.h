#pragma once

namespace eng {

// The game's application object derives from this. The platform layer (the
// desktop run loop, the Android glue, the test driver) creates the view,
// calls applicationDidFinishLaunching once, then steps the Director, and
// reports background/foreground changes.
class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The one live application (the most recently constructed), or null.
    static Application* getInstance();

    // Set up the Director (design resolution, interval) and run the first scene.
    // Returning false aborts the start.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
};

}  // namespace eng
