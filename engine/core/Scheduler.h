#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Node.h"

namespace eng {

// Runs per-frame updates and timed callbacks on the Director's fixed clock.
//
// Per-frame updates run in priority order (lower first; ties keep the order
// in which they were scheduled), then the timers, grouped by target in the
// order the targets first scheduled something. A timer fires when its
// accumulated time reaches its interval; the remainder carries over, so a
// 0.25 s timer fires exactly four times a second at 60 frames/s.
//
// Scheduling and unscheduling from inside a callback is safe: a callback
// removed during a tick does not run later in that tick; one added during
// a tick first runs on the next tick.
class Scheduler {
public:
    using Callback = std::function<void(float)>;
    // Runs before every other update (the action manager uses it).
    static constexpr int PRIORITY_SYSTEM = INT_MIN;

    Scheduler();
    ~Scheduler();

    // Advances every unpaused callback by dt (scaled by the time scale).
    void update(float dt);
    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }

    // --- timers keyed by a string (the target only groups them) ---
    // interval 0: every frame; repeat kRepeatForever: until unscheduled,
    // otherwise repeat + 1 runs; the first run comes after delay when
    // delay > 0, else after interval. Scheduling a key that is already
    // scheduled changes its interval and repeat (and its delay if it has not
    // fired yet) but keeps its function and its accumulated time.
    void schedule(const Callback& callback, void* target, float interval, unsigned int repeat, float delay,
                  bool paused, const std::string& key);
    void schedule(const Callback& callback, void* target, float interval, bool paused,
                  const std::string& key);
    void scheduleOnce(const Callback& callback, void* target, float delay, const std::string& key);
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, const void* target) const;

    // --- timers keyed by a member function of a Ref target ---
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                  bool paused);
    void schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused);
    void unschedule(SEL_SCHEDULE selector, Ref* target);
    bool isScheduled(SEL_SCHEDULE selector, const Ref* target) const;

    // --- per-frame updates (one per target) ---
    void scheduleUpdate(const Callback& callback, void* target, int priority, bool paused);
    // Calls node->update(dt) every frame.
    void scheduleUpdate(Node* node, int priority, bool paused);
    void unscheduleUpdate(void* target);
    bool isUpdateScheduled(const void* target) const;

    // --- whole targets ---
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    // A paused target keeps its callbacks but none of them runs (nor accumulates time).
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(const void* target) const;

    // Number of live timers and updates (for tests and diagnostics).
    std::size_t getTimerCount() const;
    std::size_t getUpdateCount() const;

private:
    struct Timer;
    struct TargetEntry;
    struct UpdateEntry;

    TargetEntry* findTarget(const void* target) const;
    TargetEntry* findOrAddTarget(void* target, bool paused);
    Timer* findTimer(TargetEntry* entry, const std::string& key, SEL_SCHEDULE selector) const;
    void addTimer(TargetEntry* entry, std::unique_ptr<Timer> timer);
    void runTimer(TargetEntry& entry, Timer& timer, float dt);
    void compact();

    std::vector<std::unique_ptr<TargetEntry>> _targets;
    std::unordered_map<const void*, TargetEntry*> _targetIndex;
    std::vector<std::unique_ptr<UpdateEntry>> _updates;  // sorted by priority, then arrival
    std::unordered_map<const void*, UpdateEntry*> _updateIndex;
    float _timeScale = 1.0f;
    uint64_t _tick = 0;  // serial of the current/last update() call
    bool _updating = false;
    bool _needsCompact = false;
    uint64_t _arrival = 0;
};

}  // namespace eng
