/*
 * Runs the game loop and decides which scene is live. Each step drains the functions queued from
 * other threads, applies a pending scene change, turns elapsed time into whole ticks of the
 * scheduler, draws once and empties the autorelease pool. Scene calls edit the stack and record
 * _nextScene; setNextScene() later makes the switch, so a scene is not swapped out underneath its
 * own callback. Actions run as one scheduler callback, which is why pausing the scheduler freezes
 * them too.
 */
#include "engine/core/Director.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/core/ActionManager.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/GLView.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"

namespace eng {

namespace {
Director* g_director = nullptr;
// The counter is not reset on teardown, so 0 stays free to mean "no instance". The first director
// gets 1, teardown reports 0 and the next director gets 2.
uint64_t g_generation = 0;
uint64_t g_nextGeneration = 1;
}  // namespace

Director* Director::getInstance() {
    if (!g_director) {
        g_director = new Director();
        g_generation = g_nextGeneration++;
    }
    return g_director;
}

uint64_t Director::getGeneration() {
    return g_director ? g_generation : 0;
}

void Director::destroyInstance() {
    if (!g_director) return;
    Director* director = g_director;

    // Scenes first, while every service is still there for their destructors.
    if (director->_runningScene) {
        // Same callback order as in setNextScene(), with cleanup always sent because no scene will
        // return.
        director->_runningScene->onExitTransitionDidStart();
        director->_runningScene->onExit();
        director->_runningScene->cleanup();
    }
    director->_runningScene = nullptr;
    director->_nextScene = nullptr;
    director->_sceneStack.clear();
    // Drained while g_director is still set, so a destructor calling getInstance() gets this
    // director and does not create a new one.
    AutoreleasePool::getInstance().clear();

    // Caches of other subsystems (textures, audio, ...), newest first.
    std::vector<std::function<void()>> hooks;
    // Swapped into a local list so that a hook calling addPurgeHook() cannot invalidate the
    // iterators of the loop.
    hooks.swap(director->_purgeHooks);
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
    AutoreleasePool::getInstance().clear();

    {
        std::lock_guard<std::mutex> lock(director->_queueMutex);
        director->_mainThreadQueue.clear();
    }

    // From here on nodes that are still alive leave the services alone.
    g_director = nullptr;
    // Both globals are reset before the delete, so code reached from the destructor already sees
    // generation 0.
    g_generation = 0;
    delete director;
}

Director::Director() {
    _scheduler = new Scheduler();
    _actionManager = new ActionManager();
    _eventDispatcher = new EventDispatcher();
    ActionManager* actions = _actionManager;
    // The lambda holds a raw pointer, so the scheduler must not be updated once the action manager
    // is deleted.
    _scheduler->scheduleUpdate([actions](float dt) { actions->update(dt); }, _actionManager,
                               Scheduler::PRIORITY_SYSTEM, false);
}

Director::~Director() {
    delete _eventDispatcher;
    delete _actionManager;
    delete _scheduler;
    _view = nullptr;
}

// --- view ---

void Director::setOpenGLView(GLView* view) {
    _view = view;
    if (_view && _view->getRenderer()) _view->getRenderer()->setDesignSize(_view->getDesignResolutionSize());
}

Renderer* Director::getRenderer() const {
    return _view ? _view->getRenderer() : nullptr;
}

Size Director::getWinSize() const {
    // Without a view, layout code still gets a usable size; getVisibleSize() falls back to it as
    // well.
    return _view ? _view->getDesignResolutionSize() : Size(1920, 1080);
}

Size Director::getVisibleSize() const {
    return _view ? _view->getVisibleSize() : getWinSize();
}

Vec2 Director::getVisibleOrigin() const {
    return _view ? _view->getVisibleOrigin() : Vec2::ZERO;
}

// --- scenes ---

void Director::runWithScene(Scene* scene) {
    if (!scene) {
        log("Director::runWithScene: error, null scene");
        return;
    }
    if (_runningScene || !_sceneStack.empty()) {
        log("Director::runWithScene: error, a scene is already running (use replaceScene)");
        return;
    }
    // This only makes the scene pending. Its onEnter() comes with the next step that is animating.
    pushScene(scene);
    startAnimation();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        log("Director::replaceScene: error, null scene");
        return;
    }
    if (_sceneStack.empty()) {
        runWithScene(scene);
        return;
    }
    if (scene == _nextScene) return;
    if (_nextScene) {
        // Replaced again before the first replacement took effect.
        if (_nextScene->isRunning()) {
            _nextScene->onExitTransitionDidStart();
            _nextScene->onExit();
        }
        _nextScene->cleanup();
        _nextScene = nullptr;
    }
    _sendCleanupToScene = true;
    // The slot is overwritten, so the stack depth stays the same. A running scene that loses its
    // slot is kept alive by _runningScene until setNextScene() has sent its exit callbacks.
    _sceneStack.back() = scene;
    _nextScene = scene;
}

void Director::pushScene(Scene* scene) {
    if (!scene) {
        log("Director::pushScene: error, null scene");
        return;
    }
    // The scene below stays on the stack and will be entered again, so it gets onExit() without
    // cleanup().
    _sendCleanupToScene = false;
    _sceneStack.push_back(scene);
    _nextScene = scene;
}

void Director::popScene() {
    if (_sceneStack.empty()) return;
    _sceneStack.pop_back();
    // Popping the last scene requests no switch. It ends the loop, and a scene still running gets
    // its exit callbacks in destroyInstance().
    if (_sceneStack.empty()) {
        end();
        return;
    }
    _sendCleanupToScene = true;
    _nextScene = _sceneStack.back();
}

void Director::popToRootScene() {
    if (_sceneStack.size() <= 1) return;
    // Scenes above the root that are not running are cleaned up here; the
    // running one when the switch happens.
    while (_sceneStack.size() > 1) {
        // With A, B, C stacked and C running, C is popped without callbacks, B is cleaned up and A
        // becomes pending. C survives through _runningScene. The cleanup must precede pop_back(),
        // which may drop the last reference.
        Scene* top = _sceneStack.back();
        if (top != _runningScene) {
            if (top->isRunning()) {
                top->onExitTransitionDidStart();
                top->onExit();
            }
            top->cleanup();
        }
        _sceneStack.pop_back();
    }
    _sendCleanupToScene = true;
    _nextScene = _sceneStack.back();
}

void Director::setNextScene() {
    // _nextScene is taken before any callback runs, so a scene change requested inside onExit() or
    // onEnter() is recorded as a new pending one.
    RefPtr<Scene> next = std::move(_nextScene);  // moves on to _runningScene
    // Happens when a scene is pushed and popped again before a step: the running scene sees no
    // callbacks.
    if (_runningScene == next) return;
    if (_runningScene) {
        _runningScene->onExitTransitionDidStart();
        _runningScene->onExit();
        // Set by replace and pop, cleared by push. The old scene is exited and released before the
        // new one is entered.
        if (_sendCleanupToScene) _runningScene->cleanup();
        _runningScene = nullptr;
    }
    _runningScene = std::move(next);
    _sendCleanupToScene = false;
    if (_runningScene) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

// --- time ---

void Director::setAnimationInterval(double seconds) {
    // ticksForThisStep() divides by the interval, so zero must not get through.
    if (seconds <= 0.0) {
        log("Director::setAnimationInterval: error, interval must be positive");
        return;
    }
    _animationInterval = seconds;
}

void Director::startAnimation() {
    _animating = true;
}

void Director::stopAnimation() {
    // The real-time clock is not read while stopped. The first step after a restart sees the whole
    // gap, cut to kMaxStepSeconds.
    _animating = false;
}

void Director::pause() {
    _paused = true;
}

void Director::resume() {
    _paused = false;
}

void Director::end() {
    // Only a flag for the loop: the remaining ticks of this step are dropped, but its draw still
    // happens.
    _ended = true;
    if (_view) _view->end();
}

// --- the frame ---

void Director::runMainThreadQueue() {
    std::vector<std::function<void()>> functions;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        // The functions run after the lock is released, so one may queue another without deadlock;
        // that one waits for the next step.
        functions.swap(_mainThreadQueue);
    }
    for (auto& function : functions) function();
}

void Director::setClock(Clock clock) {
    _clock = clock;
    // A negative value marks "no reading yet", so the next step counts one interval instead of the
    // time since an unrelated reading.
    _lastRealTime = -1.0;
    _pendingSeconds = 0.0;
}

void Director::setRealTimeSource(std::function<double()> source) {
    _realTime = std::move(source);
    _lastRealTime = -1.0;
    _pendingSeconds = 0.0;
}

int Director::ticksForThisStep() {
    if (_clock == Clock::Fixed) return 1;
    const double now = _realTime ? _realTime()
                                 : std::chrono::duration<double>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count();
    // The first step after a start (or a change of clock) is one tick.
    double elapsed = _lastRealTime < 0.0 ? _animationInterval : now - _lastRealTime;
    _lastRealTime = now;
    // A source that runs backwards counts as no time. At 60 ticks a second, a half-second stall is
    // cut to 1/15 s, which is 4 ticks.
    elapsed = std::min(std::max(elapsed, 0.0), kMaxStepSeconds);
    // The remainder carries over. With 1/60 s ticks and 25 ms frames, the first frame holds 1.5
    // intervals and runs 1 tick, the next reaches 2.0 and runs 2.
    _pendingSeconds += elapsed;
    // A hair under a whole interval counts as one, or a 60 Hz loop that runs a little
    // fast would drop a tick now and then and run two the next frame.
    const double ticks = std::floor(_pendingSeconds / _animationInterval + 1e-3);
    // Rounding up at 0.9995 intervals leaves a slightly negative remainder, which is raised to
    // zero.
    _pendingSeconds = std::max(0.0, _pendingSeconds - ticks * _animationInterval);
    return int(ticks);
}

void Director::tick() {
    _deltaTime = static_cast<float>(_animationInterval);
    // While paused, ticks are still taken from the clock and counted, so no backlog builds up for
    // resume().
    if (!_paused) {
        _scheduler->update(_deltaTime);
        _time += _animationInterval;
    }
}

void Director::drawScene() {
    Renderer* renderer = getRenderer();
    if (!renderer) return;
    // Set again every frame so that a design resolution changed after setOpenGLView() takes
    // effect.
    renderer->setDesignSize(getWinSize());
    // The view's viewport is centred, so its origin is the same measured from the bottom.
    renderer->setViewportRect(_view->getViewportRect());
    renderer->beginFrame(_view->getFrameSize(), _clearColor);
    if (_runningScene) _runningScene->visit(renderer, AffineTransform::IDENTITY, 0);
    renderer->render();
    renderer->endFrame();
    // Asked after endFrame(). If the renderer kept the old picture, swapping is skipped and that
    // picture stays on screen.
    _lastStepDrawn = renderer->wasFrameDrawn();
    if (_lastStepDrawn) _view->swapBuffers();
}

void Director::step() {
    // Runs even when stopped or ended. Coming first, it lets a queued function request a scene
    // that is entered in this same step.
    runMainThreadQueue();
    _ticksLastStep = 0;
    _lastStepDrawn = false;
    if (_animating && !_ended) {
        if (_nextScene) setNextScene();
        const int ticks = ticksForThisStep();
        // A scene requested in the last tick stays pending, so the draw below still shows the
        // current one.
        for (int i = 0; i < ticks && !_ended; ++i) {
            tick();
            ++_ticksLastStep;
            // A scene replaced during a tick is entered before the next one.
            if (_nextScene && i + 1 < ticks) setNextScene();
        }
        drawScene();
        ++_totalFrames;
    }
    // Drained last, so objects autoreleased during the step stay valid through the draw.
    AutoreleasePool::getInstance().clear();
}

// Repeats the logic of step(), so a change to the tick loop there belongs here too.
void Director::stepWithoutDrawing() {
    runMainThreadQueue();
    _ticksLastStep = 0;
    _lastStepDrawn = false;
    if (_animating && !_ended) {
        if (_nextScene) setNextScene();
        const int ticks = ticksForThisStep();
        for (int i = 0; i < ticks && !_ended; ++i) {
            tick();
            ++_ticksLastStep;
            if (_nextScene && i + 1 < ticks) setNextScene();
        }
        ++_totalFrames;
    }
    AutoreleasePool::getInstance().clear();
}

// --- services ---

void Director::performFunctionInMainThread(std::function<void()> function) {
    // Calling an empty std::function throws, so empty ones are dropped here and not on the main
    // thread.
    if (!function) return;
    std::lock_guard<std::mutex> lock(_queueMutex);
    _mainThreadQueue.push_back(std::move(function));
}

std::size_t Director::pendingMainThreadFunctions() const {
    std::lock_guard<std::mutex> lock(_queueMutex);
    // Functions already taken by runMainThreadQueue() are no longer counted, even if they have yet
    // to run.
    return _mainThreadQueue.size();
}

void Director::addPurgeHook(std::function<void()> hook) {
    if (hook) _purgeHooks.push_back(std::move(hook));
}

}  // namespace eng
