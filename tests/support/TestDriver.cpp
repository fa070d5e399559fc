/*
 * Runs the engine without a window, so that a test decides when each frame happens. The
 * constructor clears the engine's singletons, sets up a writable directory, redirects the log and
 * gives a new Director a null view; the destructor undoes this. Input goes straight to the event
 * dispatcher, and the compound gestures add the frames between and after their events. Scene and
 * settings queries ask the live singletons on each call. Captured log lines sit behind a mutex,
 * since worker threads may log while the test reads.
 */
#include "TestDriver.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/Ref.h"
#include "engine/base/UserDefault.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/GLView.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"

namespace eng {
namespace testing {

// The sink may be called from worker threads; it must not touch a driver
// that is gone, so it holds the state through a shared pointer.
struct TestDriver::LogState {
    std::mutex mutex;
    std::vector<std::string> lines;
};

namespace {
// Holds the only lasting strong reference to the log state; the driver has a raw pointer and the
// sink a weak one. This allows for one driver at a time, as the constructor replaces the slot and
// the destructor empties it.
std::shared_ptr<TestDriver::LogState>& sharedLogState() {
    static std::shared_ptr<TestDriver::LogState> state;
    return state;
}

std::string lower(const std::string& s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Each level indents by two spaces, so a grandchild of the scene starts after four.
void dumpNode(const Node* node, int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += node->describe();
    out += '\n';
    for (const Node* child : node->getChildren()) dumpNode(child, depth + 1, out);
}
}  // namespace

TestDriver::TestDriver(const std::string& dataDir) {
    // A clean slate even if an earlier test leaked something.
    Director::destroyInstance();
    // Drained before the stores below go, so objects freed here can still reach them.
    AutoreleasePool::getInstance().clear();
    UserDefault::destroyInstance();
    NotificationCenter::destroyInstance();
    FileUtils::destroyInstance();

    if (dataDir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "tuppo-test-XXXXXX").string();
        // mkdtemp writes the final name over the X's, so it needs a writable buffer that ends in a
        // null character. If it fails, the data directory stays empty and no writable path is set.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data())) {
            _dataDir = buffer.data();
            _ownsDataDir = true;
        }
    } else {
        _dataDir = dataDir;
        // With an error code the call does not throw, and a directory that already exists is no
        // error.
        std::error_code ignored;
        std::filesystem::create_directories(_dataDir, ignored);
    }
    if (!_dataDir.empty() && _dataDir.back() != '/') _dataDir += '/';
    if (!_dataDir.empty()) FileUtils::getInstance()->setWritablePath(_dataDir);
    UserDefault::setStorePath(std::string());  // the default file inside the writable directory

    auto state = std::make_shared<LogState>();
    sharedLogState() = state;
    _logState = state.get();
    // Once the destructor has reset the slot, a late line from a worker finds nothing to lock and
    // is dropped. During an append, the locked pointer keeps the state alive.
    std::weak_ptr<LogState> weak = state;
    setLogEcho(false);
    setLogSink([weak](const std::string& line) {
        if (auto locked = weak.lock()) {
            std::lock_guard<std::mutex> lock(locked->mutex);
            locked->lines.push_back(line);
        }
    });

    Director* d = Director::getInstance();
    NullGLView* view = NullGLView::create(1920, 1080);
    view->setDesignResolutionSize(1920, 1080, ResolutionPolicy::EXACT_FIT);
    d->setOpenGLView(view);
    // stepSeconds() reads this interval back to turn seconds into frames.
    d->setAnimationInterval(kFrame);
}

TestDriver::~TestDriver() {
    Director::destroyInstance();
    AutoreleasePool::getInstance().clear();
    UserDefault::destroyInstance();
    NotificationCenter::destroyInstance();
    FileUtils::destroyInstance();
    // Removed only after the stores are destroyed, so nothing they write on the way out lands in a
    // deleted directory. A directory passed in by the caller is kept.
    if (_ownsDataDir) {
        std::error_code ignored;
        std::filesystem::remove_all(_dataDir, ignored);
    }
    // The sink is taken out before the state it writes to is released.
    setLogSink(nullptr);
    setLogEcho(true);
    sharedLogState().reset();
    _logState = nullptr;
}

Director* TestDriver::director() const {
    return Director::getInstance();
}

bool TestDriver::launch(Application& app) {
    // Kept for the background and foreground calls, even if launching fails, so the application
    // must outlive those calls.
    _app = &app;
    return app.applicationDidFinishLaunching();
}

void TestDriver::step(int frames) {
    for (int i = 0; i < frames; ++i) Director::getInstance()->step();
}

// A frame that is only partly needed counts in full: 0.51 s at 60 frames per second is 30.6, so 31
// are stepped. The interval comes from the Director, so a rate changed by the application is
// respected.
void TestDriver::stepSeconds(double seconds) {
    if (seconds <= 0.0) return;
    double interval = Director::getInstance()->getAnimationInterval();
    // A hair of slack so 0.5 s is 30 frames, not 31 from rounding.
    int frames = static_cast<int>(std::ceil(seconds / interval - 1e-6));
    step(frames);
}

// --- input ---

void TestDriver::touchDown(const Vec2& point, int id) {
    // Dispatched at once, without a frame. The same id must be used for the moves and the end of
    // this touch.
    Director::getInstance()->getEventDispatcher()->dispatchTouchesBegan({{id, point}});
}

void TestDriver::touchMove(const Vec2& point, int id) {
    Director::getInstance()->getEventDispatcher()->dispatchTouchesMoved({{id, point}});
}

void TestDriver::touchUp(const Vec2& point, int id) {
    Director::getInstance()->getEventDispatcher()->dispatchTouchesEnded({{id, point}});
}

void TestDriver::touchCancel(const Vec2& point, int id) {
    Director::getInstance()->getEventDispatcher()->dispatchTouchesCancelled({{id, point}});
}

// With holdFrames at 0 or below, down and up arrive with no frame between them.
void TestDriver::tap(const Vec2& point, int holdFrames, int id) {
    touchDown(point, id);
    step(std::max(0, holdFrames));
    touchUp(point, id);
    step();
}

void TestDriver::drag(const Vec2& from, const Vec2& to, int frames, int id) {
    touchDown(from, id);
    int n = std::max(1, frames);
    // Counting from 1 to n makes the last move land on `to`: from x 0 to 100 in 4 frames the moves
    // are at 25, 50, 75 and 100. With frames at 0 or below, a single move jumps the whole way.
    for (int i = 1; i <= n; ++i) {
        step();
        touchMove(from.lerp(to, static_cast<float>(i) / static_cast<float>(n)), id);
    }
    touchUp(to, id);
    step();
}

void TestDriver::multiTouch(const std::vector<Vec2>& from, const std::vector<Vec2>& to, int frames) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // Points without a partner in the other list are ignored. The index of a pair is its touch id.
    const std::size_t count = std::min(from.size(), to.size());
    std::vector<TouchPoint> points;
    for (std::size_t i = 0; i < count; ++i) points.push_back({static_cast<int>(i), from[i]});
    dispatcher->dispatchTouchesBegan(points);
    int n = std::max(1, frames);
    for (int f = 1; f <= n; ++f) {
        step();
        for (std::size_t i = 0; i < count; ++i) {
            // Computed from the starting point each time, so rounding errors do not add up over
            // the frames.
            points[i].location = from[i].lerp(to[i], static_cast<float>(f) / static_cast<float>(n));
        }
        dispatcher->dispatchTouchesMoved(points);
    }
    dispatcher->dispatchTouchesEnded(points);
    step();
}

void TestDriver::pressBack() {
    pressKey(EventKeyboard::KeyCode::KEY_BACK);
}

// Both events are dispatched before the frame, so an update sees the key already released.
void TestDriver::pressKey(EventKeyboard::KeyCode key) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->dispatchKeyPressed(key);
    dispatcher->dispatchKeyReleased(key);
    step();
}

// --- app life cycle ---

void TestDriver::enterBackground() {
    Director* d = Director::getInstance();
    // Touches are cancelled before the Director is marked as in the background, and the
    // application is told last.
    d->getEventDispatcher()->cancelAllTouches();
    d->setInBackground(true);
    // A test that did not call launch() falls back to the global application, if there is one.
    Application* app = _app ? _app : Application::getInstance();
    if (app) app->applicationDidEnterBackground();
}

void TestDriver::enterForeground() {
    Director* d = Director::getInstance();
    // The flag is cleared first, so the application's callback already finds the Director in the
    // foreground.
    d->setInBackground(false);
    Application* app = _app ? _app : Application::getInstance();
    if (app) app->applicationWillEnterForeground();
}

// --- the node tree ---

Scene* TestDriver::runningScene() const {
    return Director::getInstance()->getRunningScene();
}

Node* TestDriver::findByTagPath(std::initializer_list<int> tags) const {
    return findByTagPath(runningScene(), tags);
}

// Each tag selects a direct child of the node found before it. An empty path returns the root
// itself, and a null root gives null.
Node* TestDriver::findByTagPath(Node* root, std::initializer_list<int> tags) const {
    Node* node = root;
    for (int tag : tags) {
        if (!node) return nullptr;
        node = node->getChildByTag(tag);
    }
    return node;
}

Node* TestDriver::findByName(const std::string& name) const {
    return findByName(runningScene(), name);
}

// Checks a node before its children, so the first match in depth-first order wins and a parent
// hides a descendant of the same name.
Node* TestDriver::findByName(Node* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->getName() == name) return root;
    for (Node* child : root->getChildren()) {
        if (Node* found = findByName(child, name)) return found;
    }
    return nullptr;
}

std::vector<Node*> TestDriver::findAllByTag(Node* root, int tag) {
    std::vector<Node*> out;
    if (!root) return out;
    if (root->getTag() == tag) out.push_back(root);
    for (Node* child : root->getChildren()) {
        std::vector<Node*> below = findAllByTag(child, tag);
        // A node's matches come before those of its later siblings, which keeps the depth-first
        // order.
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

std::string TestDriver::dumpTree() const {
    std::string out;
    if (Scene* scene = runningScene()) dumpNode(scene, 0, out);
    return out;
}

// --- settings store ---

int TestDriver::settingInt(const std::string& key, int defaultValue) const {
    return UserDefault::getInstance()->getIntegerForKey(key, defaultValue);
}

bool TestDriver::settingBool(const std::string& key, bool defaultValue) const {
    return UserDefault::getInstance()->getBoolForKey(key, defaultValue);
}

std::string TestDriver::settingString(const std::string& key, const std::string& defaultValue) const {
    return UserDefault::getInstance()->getStringForKey(key, defaultValue);
}

bool TestDriver::hasSetting(const std::string& key) const {
    return UserDefault::getInstance()->hasKey(key);
}

// --- log ---

std::vector<std::string> TestDriver::logLines() const {
    if (!_logState) return {};
    std::lock_guard<std::mutex> lock(_logState->mutex);
    // Copied under the lock, so errorLines() and logContains() can search without holding up
    // threads that log.
    return _logState->lines;
}

void TestDriver::clearLog() {
    if (!_logState) return;
    std::lock_guard<std::mutex> lock(_logState->mutex);
    _logState->lines.clear();
}

std::vector<std::string> TestDriver::errorLines() const {
    static const char* const kWords[] = {"error",   "fail",    "cannot",   "can't",
                                         "missing", "invalid", "not found"};
    std::vector<std::string> out;
    for (const std::string& line : logLines()) {
        // Only this copy is lowered; the result keeps the line as it was logged.
        std::string l = lower(line);
        for (const char* word : kWords) {
            if (l.find(word) != std::string::npos) {
                out.push_back(line);
                // A line with several of the words, such as "cannot open: not found", is listed
                // once.
                break;
            }
        }
    }
    return out;
}

// Case matters here, unlike in errorLines().
bool TestDriver::logContains(const std::string& text) const {
    for (const std::string& line : logLines()) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace testing
}  // namespace eng
