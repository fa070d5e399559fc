#pragma once

#include <chrono>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/core/Event.h"

namespace eng {
class Node;
class Scene;

namespace testing {

// Drives the engine headless for logic tests: a Director with a null view of
// 1920 x 1080 (design 1920 x 1080, exact fit), frames stepped by hand, input
// injected through the dispatcher's platform entry points, log lines
// captured. Nothing sleeps and nothing reads the wall clock.
//
// Each driver gets its own writable directory (settings store, caches) under
// the system temp folder, removed at the end; pass a directory to reuse one
// (e.g. to "restart the app" with the same saved settings: that directory is
// kept). The destructor tears down the Director, the settings store, the
// notification centre and the file-utility instance, so each test starts
// from nothing.
class TestDriver {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    explicit TestDriver(const std::string& dataDir = std::string());
    ~TestDriver();
    TestDriver(const TestDriver&) = delete;
    TestDriver& operator=(const TestDriver&) = delete;

    Director* director() const;
    // Calls the application's applicationDidFinishLaunching(); false if it failed.
    bool launch(Application& app);

    // Full frames (queue, tick, draw, pool drain).
    void step(int frames = 1);
    // ceil(seconds * 60) frames.
    void stepSeconds(double seconds);
    // Steps until pred() is true or maxFrames have passed; true if pred held.
    template <class Pred>
    bool stepUntil(Pred pred, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            step();
        }
        return pred();
    }
    // For waits on real background work (texture decoding threads): steps until
    // pred() is true or `wallSeconds` of real time have passed, however many
    // frames that takes. Game time still advances only by whole frames.
    template <class Pred>
    bool stepUntilWithin(Pred pred, double wallSeconds) {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(wallSeconds));
        while (!pred()) {
            if (std::chrono::steady_clock::now() >= deadline) return pred();
            step();
        }
        return true;
    }

    // --- input (design coordinates) ---
    void touchDown(const Vec2& point, int id = 0);
    void touchMove(const Vec2& point, int id = 0);
    void touchUp(const Vec2& point, int id = 0);
    void touchCancel(const Vec2& point, int id = 0);
    // Down, holdFrames frames, up, then one frame so reactions run.
    void tap(const Vec2& point, int holdFrames = 1, int id = 0);
    // Down at from, one move per frame along the line for `frames` frames, up at to, one frame.
    void drag(const Vec2& from, const Vec2& to, int frames, int id = 0);
    // Several fingers at once: all go down together, move together, lift together.
    void multiTouch(const std::vector<Vec2>& from, const std::vector<Vec2>& to, int frames);
    // KEY_BACK pressed and released, then one frame.
    void pressBack();
    void pressKey(EventKeyboard::KeyCode key);

    // --- app life cycle ---
    void enterBackground();
    void enterForeground();

    // --- the node tree ---
    Scene* runningScene() const;
    // Follows child tags from the running scene: {100, 3, 7}. Null if any step is missing.
    Node* findByTagPath(std::initializer_list<int> tags) const;
    Node* findByTagPath(Node* root, std::initializer_list<int> tags) const;
    // Depth-first search of the running scene (or root) for a node with that name.
    Node* findByName(const std::string& name) const;
    static Node* findByName(Node* root, const std::string& name);
    // Every node with that tag under root (depth-first, drawing order).
    static std::vector<Node*> findAllByTag(Node* root, int tag);
    // A one-line-per-node dump of the running scene (for failure messages).
    std::string dumpTree() const;

    // --- settings store and data ---
    // The writable directory of this run (ends with "/").
    const std::string& dataDir() const { return _dataDir; }
    // Shortcuts to the settings store (engine/base/UserDefault) of this run.
    int settingInt(const std::string& key, int defaultValue = 0) const;
    bool settingBool(const std::string& key, bool defaultValue = false) const;
    std::string settingString(const std::string& key, const std::string& defaultValue = std::string()) const;
    bool hasSetting(const std::string& key) const;

    // --- log ---
    std::vector<std::string> logLines() const;
    // Lines that report a failure: they contain "error", "fail", "cannot",
    // "can't", "missing", "invalid" or "not found" (any case). Engine code
    // logs failures with one of these words.
    std::vector<std::string> errorLines() const;
    bool logContains(const std::string& text) const;
    void clearLog();

    struct LogState;

private:
    Application* _app = nullptr;
    LogState* _logState = nullptr;
    std::string _dataDir;
    bool _ownsDataDir = false;
};

}  // namespace testing
}  // namespace eng
