#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"

namespace eng {

class ActionManager;
class EventDispatcher;
class GLView;
class Node;
class Renderer;
class Scene;
class Scheduler;

// Owns the scene stack and the one frame clock. The clock advances in ticks
// of exactly the animation interval: every action, scheduled callback and
// physics step reads it. With the fixed clock (the default: tests, scripts,
// the headless driver) each step() is one tick, so a run that steps N frames
// repeats exactly. With the real-time clock (play in a window or a browser)
// a step runs as many ticks as the real time since the last step holds,
// at most kMaxStepSeconds' worth, so a slow frame does not slow the game.
class Director {
public:
    static Director* getInstance();
    // Tears everything down (scenes, caches hooked via addPurgeHook); a new
    // instance is created by the next getInstance(). Tests call this between cases.
    static void destroyInstance();
    // Non-zero while an instance lives; a new value for every instance, so objects
    // that outlive a destroyInstance() know their services are gone.
    static uint64_t getGeneration();

    // --- view ---
    void setOpenGLView(GLView* view);
    GLView* getOpenGLView() const { return _view; }
    Renderer* getRenderer() const;
    // Design size of the screen (1920 x 1080 for the game).
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    void setClearColor(const Color4F& color) { _clearColor = color; }

    // --- scenes ---
    void runWithScene(Scene* scene);
    // The old scene receives onExit/cleanup and is released at the start of the next step.
    void replaceScene(Scene* scene);
    void pushScene(Scene* scene);
    void popScene();
    void popToRootScene();
    Scene* getRunningScene() const { return _runningScene; }
    std::size_t getSceneCount() const { return _sceneStack.size(); }

    // --- time ---
    enum class Clock { Fixed, RealTime };
    // A stall longer than this (a debugger, a slow device) is not caught up.
    static constexpr double kMaxStepSeconds = 1.0 / 15.0;
    void setClock(Clock clock);
    Clock getClock() const { return _clock; }
    // Where the real-time clock reads seconds (a monotonic clock by default);
    // tests hand in their own to run uneven frames without sleeping.
    void setRealTimeSource(std::function<double()> source);
    // Ticks the last step() ran (0 when a short frame held less than a tick).
    int getTicksLastStep() const { return _ticksLastStep; }
    // False when the last step() found nothing changed on screen and the
    // renderer kept the previous picture (on-demand drawing): the view was not swapped.
    bool wasLastStepDrawn() const { return _lastStepDrawn; }

    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return _animationInterval; }
    // Seconds of game time since the director started (sum of stepped intervals).
    double getTime() const { return _time; }
    uint64_t getTotalFrames() const { return _totalFrames; }
    float getDeltaTime() const { return _deltaTime; }

    // The frame loop: stopAnimation makes step() skip the tick and the draw
    // (the main-thread queue still runs); pause() keeps drawing but freezes
    // the scheduler and actions.
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return _animating; }
    void pause();
    void resume();
    bool isPaused() const { return _paused; }
    // Ends the loop after the current step; the host's main loop exits.
    void end();
    bool isEnded() const { return _ended; }

    // One frame: main-thread queue, pending scene change, the clock's ticks of
    // the scheduler (actions included), visit + render, pool drain.
    void step();
    // Like step() but without visiting/rendering (fast logic runs).
    void stepWithoutDrawing();

    // --- services ---
    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }

    // Thread-safe: the function runs on the main thread at the start of the next step.
    void performFunctionInMainThread(std::function<void()> function);
    std::size_t pendingMainThreadFunctions() const;

    // Engine subsystems (texture cache, audio, ...) register teardown here so
    // destroyInstance() leaves nothing behind.
    void addPurgeHook(std::function<void()> hook);

    // Called by the platform layer on background/foreground.
    bool isInBackground() const { return _inBackground; }
    void setInBackground(bool background) { _inBackground = background; }

private:
    Director();
    ~Director();
    void setNextScene();
    void drawScene();
    void tick();
    void runMainThreadQueue();

    RefPtr<GLView> _view;
    Color4F _clearColor{0, 0, 0, 1};

    RefPtr<Scene> _runningScene;
    RefPtr<Scene> _nextScene;
    bool _sendCleanupToScene = false;
    std::vector<RefPtr<Scene>> _sceneStack;

    Clock _clock = Clock::Fixed;
    std::function<double()> _realTime;
    double _lastRealTime = -1.0;
    double _pendingSeconds = 0.0;
    int _ticksLastStep = 0;
    bool _lastStepDrawn = false;
    int ticksForThisStep();

    double _animationInterval = 1.0 / 60.0;
    double _time = 0.0;
    uint64_t _totalFrames = 0;
    float _deltaTime = 0.0f;
    bool _animating = true;
    bool _paused = false;
    bool _ended = false;
    bool _inBackground = false;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;

    mutable std::mutex _queueMutex;
    std::vector<std::function<void()>> _mainThreadQueue;
    std::vector<std::function<void()>> _purgeHooks;
};

}  // namespace eng
