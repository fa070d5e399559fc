/*
 * Drives two kinds of callback from one update(dt) call: per-frame updates in priority order, then
 * timers grouped by target. Callbacks may schedule or unschedule while the lists are being walked,
 * so a removal just sets a flag and an addition is stamped with the current tick. compact() later
 * erases what was flagged and restores the order, before or after the walk. Pausing is a flag on
 * the target's entry and covers both kinds.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"

namespace eng {

namespace {
// Absorbs float rounding of the frame step (1/60 s as a float is a hair long,
// durations like 0.1f a hair off): a timer due within this much fires now.
constexpr double kTolerance = 1e-5;
// Bound on catch-up firings of one timer in one tick (tiny intervals).
constexpr int kMaxFiringsPerTick = 1000;
}  // namespace

// Holds either a selector with its target or a function with its key; a set selector decides which
// one fires. The target pointer is raw, so a waiting timer does not keep its target alive.
struct Scheduler::Timer {
    Callback callback;
    std::string key;
    SEL_SCHEDULE selector = nullptr;
    Ref* selectorTarget = nullptr;
    double interval = 0.0;
    double delay = 0.0;
    double elapsed = 0.0;
    unsigned int repeat = 0;
    unsigned int timesExecuted = 0;
    bool useDelay = false;
    bool forever = false;
    bool removed = false;
    uint64_t addedAt = 0;

    // Negative times become 0. repeat counts the firings after the first: with repeat 2 the timer
    // fires three times, because runTimer retires it once timesExecuted (3) exceeds 2.
    void configure(float newInterval, unsigned int newRepeat, float newDelay) {
        interval = std::max(0.0f, newInterval);
        delay = std::max(0.0f, newDelay);
        repeat = newRepeat;
        forever = newRepeat == kRepeatForever;
        useDelay = delay > 0.0;
        elapsed = 0.0;
        timesExecuted = 0;
    }
    // Scheduling a key that is already scheduled: new timing, same function
    // and progress (the function may be the one running right now).
    void retune(float newInterval, unsigned int newRepeat, float newDelay) {
        interval = std::max(0.0f, newInterval);
        repeat = newRepeat;
        forever = newRepeat == kRepeatForever;
        // The delay matters only before the first firing, so a later retune leaves it alone.
        // elapsed is kept in both cases: a timer past its delay with 0.6 s gathered, retuned to an
        // interval of 0.5, is due when it next runs.
        if (timesExecuted == 0) {
            delay = std::max(0.0f, newDelay);
            useDelay = delay > 0.0;
        }
    }
    void fire(float dt) {
        if (selector) {
            // Holds a reference during the call, since the method may release the last other one.
            RefPtr<Ref> self(selectorTarget);
            (self.get()->*selector)(dt);
        } else if (callback) {
            callback(dt);
        }
    }
};

// arrival breaks ties between equal priorities, which lets compact() rebuild the order after
// entries were appended mid-tick. target is used to look up the pause flag.
struct Scheduler::UpdateEntry {
    Callback callback;
    const void* target = nullptr;
    int priority = 0;
    uint64_t arrival = 0;
    uint64_t addedAt = 0;
    bool removed = false;
};

// liveTimers counts the timers not marked removed. Code that marks a timer must lower it too,
// because update() skips a target whose count is 0.
struct Scheduler::TargetEntry {
    void* target = nullptr;
    bool paused = false;
    std::vector<std::unique_ptr<Timer>> timers;
    std::size_t liveTimers = 0;
    bool hasUpdate = false;
    bool removed = false;
};

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

Scheduler::TargetEntry* Scheduler::findTarget(const void* target) const {
    // An entry marked removed can stay in the index until compact() runs, so it has to count as
    // absent here.
    auto it = _targetIndex.find(target);
    if (it == _targetIndex.end() || it->second->removed) return nullptr;
    return it->second;
}

// paused applies only to a new entry; a known target keeps its present pause state whatever is
// passed.
Scheduler::TargetEntry* Scheduler::findOrAddTarget(void* target, bool paused) {
    TargetEntry* entry = findTarget(target);
    if (entry) return entry;
    auto owned = std::make_unique<TargetEntry>();
    owned->target = target;
    owned->paused = paused;
    entry = owned.get();
    _targets.push_back(std::move(owned));
    // Takes over the slot if a removed entry for the same target is still waiting for the sweep.
    _targetIndex[target] = entry;
    return entry;
}

Scheduler::Timer* Scheduler::findTimer(TargetEntry* entry, const std::string& key,
                                       SEL_SCHEDULE selector) const {
    if (!entry) return nullptr;
    for (auto& timer : entry->timers) {
        if (timer->removed) continue;
        // A selector search ignores keys, and a key search passes over selector timers, so the two
        // kinds never match each other.
        if (selector ? timer->selector == selector : (!timer->selector && timer->key == key))
            return timer.get();
    }
    return nullptr;
}

void Scheduler::addTimer(TargetEntry* entry, std::unique_ptr<Timer> timer) {
    // A timer added during a tick belongs to the next one.
    timer->addedAt = _updating ? _tick : 0;
    // This may reallocate the vector during a tick. The timers are owned by pointer, so the Timer
    // that update() is working on does not move.
    entry->timers.push_back(std::move(timer));
    ++entry->liveTimers;
}

void Scheduler::schedule(const Callback& callback, void* target, float interval, unsigned int repeat,
                         float delay, bool paused, const std::string& key) {
    if (!callback || key.empty()) {
        log("Scheduler::schedule: error, a keyed callback needs a function and a key");
        return;
    }
    TargetEntry* entry = findOrAddTarget(target, paused);
    if (Timer* existing = findTimer(entry, key, nullptr)) {
        existing->retune(interval, repeat, delay);
        return;
    }
    auto timer = std::make_unique<Timer>();
    timer->callback = callback;
    timer->key = key;
    timer->configure(interval, repeat, delay);
    addTimer(entry, std::move(timer));
}

void Scheduler::schedule(const Callback& callback, void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(callback, target, interval, kRepeatForever, 0.0f, paused, key);
}

// Interval 0 with repeat 0 gives a single firing after the delay. If the key already belongs to a
// repeating timer, that timer keeps its old function and is retuned to end with its next firing.
void Scheduler::scheduleOnce(const Callback& callback, void* target, float delay, const std::string& key) {
    TargetEntry* entry = findTarget(target);
    schedule(callback, target, 0.0f, 0, delay, entry ? entry->paused : false, key);
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, unsigned int repeat, float delay,
                         bool paused) {
    if (!selector || !target) {
        log("Scheduler::schedule: error, a selector needs a target");
        return;
    }
    TargetEntry* entry = findOrAddTarget(target, paused);
    if (Timer* existing = findTimer(entry, std::string(), selector)) {
        existing->retune(interval, repeat, delay);
        return;
    }
    auto timer = std::make_unique<Timer>();
    timer->selector = selector;
    timer->selectorTarget = target;
    timer->configure(interval, repeat, delay);
    addTimer(entry, std::move(timer));
}

void Scheduler::schedule(SEL_SCHEDULE selector, Ref* target, float interval, bool paused) {
    schedule(selector, target, interval, kRepeatForever, 0.0f, paused);
}

void Scheduler::unschedule(const std::string& key, void* target) {
    TargetEntry* entry = findTarget(target);
    Timer* timer = findTimer(entry, key, nullptr);
    if (!timer) return;
    // Marked, not erased: this may be the timer that is firing right now, and freeing it would
    // destroy the function being run.
    timer->removed = true;
    --entry->liveTimers;
    _needsCompact = true;
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const {
    return findTimer(findTarget(target), key, nullptr) != nullptr;
}

void Scheduler::unschedule(SEL_SCHEDULE selector, Ref* target) {
    TargetEntry* entry = findTarget(target);
    Timer* timer = findTimer(entry, std::string(), selector);
    if (!timer) return;
    timer->removed = true;
    --entry->liveTimers;
    _needsCompact = true;
}

bool Scheduler::isScheduled(SEL_SCHEDULE selector, const Ref* target) const {
    // Without the null check, findTimer would turn to its key search with an empty key.
    return selector && findTimer(findTarget(target), std::string(), selector) != nullptr;
}

void Scheduler::scheduleUpdate(const Callback& callback, void* target, int priority, bool paused) {
    if (!callback) return;
    TargetEntry* entry = findOrAddTarget(target, paused);
    auto found = _updateIndex.find(target);
    if (found != _updateIndex.end()) {
        UpdateEntry* existing = found->second;
        // Outside a tick the function can be swapped in place, and the target keeps its turn among
        // equal priorities.
        if (existing->priority == priority && !_updating) {
            existing->callback = callback;
            return;
        }
        // Drop the old entry and insert again (never replace a function that may be running).
        existing->removed = true;
        _updateIndex.erase(found);
        _needsCompact = true;
    }
    auto update = std::make_unique<UpdateEntry>();
    update->callback = callback;
    update->target = target;
    update->priority = priority;
    update->arrival = _arrival++;
    update->addedAt = _updating ? _tick : 0;
    UpdateEntry* raw = update.get();
    // Keep the list sorted by (priority, arrival): insert after every entry of <= priority.
    auto pos = std::upper_bound(_updates.begin(), _updates.end(), priority,
                                [](int p, const std::unique_ptr<UpdateEntry>& e) { return p < e->priority; });
    if (_updating) {
        // Indices must stay valid while the tick walks the list; append and sort afterwards.
        _updates.push_back(std::move(update));
        _needsCompact = true;
    } else {
        _updates.insert(pos, std::move(update));
    }
    _updateIndex[target] = raw;
    entry->hasUpdate = true;
}

// The lambda captures a bare pointer and does not retain the node between ticks, so the update
// must be unscheduled before the node is freed.
void Scheduler::scheduleUpdate(Node* node, int priority, bool paused) {
    if (!node) return;
    // Kept alive for the call: update() may remove the node from the stage.
    scheduleUpdate(
        [node](float dt) {
            RefPtr<Node> keep(node);
            node->update(dt);
        },
        node, priority, paused);
}

void Scheduler::unscheduleUpdate(void* target) {
    auto found = _updateIndex.find(target);
    if (found == _updateIndex.end()) return;
    found->second->removed = true;
    // The index holds live updates only, so isUpdateScheduled() and getUpdateCount() are correct
    // even before the sweep.
    _updateIndex.erase(found);
    if (TargetEntry* entry = findTarget(target)) entry->hasUpdate = false;
    _needsCompact = true;
}

bool Scheduler::isUpdateScheduled(const void* target) const {
    return _updateIndex.count(target) != 0;
}

// The entry itself is marked removed, so scheduling the same target again, even later in this
// tick, starts a fresh entry with its own pause flag. The timers are marked as well because
// update() may be in the middle of this entry.
void Scheduler::unscheduleAllForTarget(void* target) {
    TargetEntry* entry = findTarget(target);
    if (!entry) return;
    for (auto& timer : entry->timers) timer->removed = true;
    entry->liveTimers = 0;
    auto found = _updateIndex.find(target);
    if (found != _updateIndex.end()) {
        found->second->removed = true;
        _updateIndex.erase(found);
    }
    entry->hasUpdate = false;
    entry->removed = true;
    _needsCompact = true;
}

// Target entries stay, with their pause flags, until compact() finds them empty. Something
// scheduled on a target before then still meets the old flag.
void Scheduler::unscheduleAll() {
    for (auto& entry : _targets) {
        for (auto& timer : entry->timers) timer->removed = true;
        entry->liveTimers = 0;
        entry->hasUpdate = false;
    }
    for (auto& update : _updates) update->removed = true;
    _updateIndex.clear();
    _needsCompact = true;
}

// With no entry there is nowhere to keep the flag, so pausing a target that has nothing scheduled
// does nothing. Such a caller has to pass paused when it schedules.
void Scheduler::pauseTarget(void* target) {
    if (TargetEntry* entry = findTarget(target)) entry->paused = true;
}

// elapsed stands still during a pause, so a timer that was 0.3 s short of firing is still 0.3 s
// short afterwards.
void Scheduler::resumeTarget(void* target) {
    if (TargetEntry* entry = findTarget(target)) entry->paused = false;
}

bool Scheduler::isTargetPaused(const void* target) const {
    TargetEntry* entry = findTarget(target);
    return entry && entry->paused;
}

std::size_t Scheduler::getTimerCount() const {
    std::size_t count = 0;
    // Timers marked removed but not yet swept are left out of the live counts.
    for (const auto& entry : _targets) count += entry->liveTimers;
    return count;
}

std::size_t Scheduler::getUpdateCount() const {
    return _updateIndex.size();
}

// Fires as often as the gathered time allows. Interval 0.1 and a step of 0.25 from zero: one
// firing leaves 0.15, a second leaves 0.05, then it returns; each call receives 0.1. Time left
// over when the firing cap is reached stays in elapsed for the next tick. A callback may remove
// the timer or pause the target, so both flags are tested before each firing.
void Scheduler::runTimer(TargetEntry& entry, Timer& timer, float dt) {
    timer.elapsed += dt;
    for (int firings = 0; firings < kMaxFiringsPerTick && !timer.removed && !entry.paused; ++firings) {
        // The delay replaces the first interval and is not added to it: delay 2 with interval 0.5
        // fires at 2.0, 2.5 and 3.0.
        double due = timer.useDelay ? timer.delay : timer.interval;
        if (timer.elapsed + kTolerance < due) return;
        // Interval 0 runs once per frame with the frame's time.
        float argument = due > 0.0 ? static_cast<float>(due) : static_cast<float>(timer.elapsed);
        // A firing let through early by the tolerance would leave a tiny negative rest, hence the
        // clamp to 0.
        timer.elapsed = due > 0.0 ? std::max(0.0, timer.elapsed - due) : 0.0;
        timer.useDelay = false;
        ++timer.timesExecuted;
        if (!timer.forever && timer.timesExecuted > timer.repeat) {
            // Unschedule before the call so the callback may schedule the same key again.
            timer.removed = true;
            --entry.liveTimers;
            _needsCompact = true;
            // The callback may destroy the target's timers; keep the function alive.
            Callback callback = timer.callback;
            SEL_SCHEDULE selector = timer.selector;
            RefPtr<Ref> selectorTarget(timer.selectorTarget);
            if (selector) {
                (selectorTarget.get()->*selector)(argument);
            } else if (callback) {
                callback(argument);
            }
            return;
        }
        timer.fire(argument);
        // An interval of 0 is due on every pass; without this return it would fire until the cap.
        if (due <= 0.0) return;
    }
}

void Scheduler::update(float dt) {
    // Removals between ticks are only marked and swept here, once.
    if (_needsCompact) compact();
    _updating = true;
    // Raised before the walk, so whatever a callback adds carries this tick's number and is
    // skipped until the next one.
    ++_tick;
    // Scales updates and timers alike: at a time scale of 2, a step of 0.016 counts as 0.032.
    dt *= _timeScale;

    // Per-frame updates in priority order. The list may grow while we walk it
    // (new entries are appended and skipped until the next tick).
    const std::size_t updateCount = _updates.size();
    for (std::size_t i = 0; i < updateCount; ++i) {
        UpdateEntry* update = _updates[i].get();
        if (update->removed || update->addedAt == _tick) continue;
        TargetEntry* entry = findTarget(update->target);
        if (entry && entry->paused) continue;
        // The entry outlives the call even if the callback unschedules it, because entries are
        // freed only in compact().
        update->callback(dt);
    }

    // Timers, target by target in order of arrival.
    const std::size_t targetCount = _targets.size();
    for (std::size_t i = 0; i < targetCount; ++i) {
        TargetEntry* entry = _targets[i].get();
        if (entry->paused || entry->liveTimers == 0) continue;
        const std::size_t timerCount = entry->timers.size();
        // The pause flag is tested again for each timer, since one callback may pause its own
        // target and so hold back the rest.
        for (std::size_t j = 0; j < timerCount && !entry->paused; ++j) {
            Timer* timer = entry->timers[j].get();
            // The fixed counts alone are not enough: timers added by the updates above are already
            // in the lists when the counts are taken.
            if (timer->removed || timer->addedAt == _tick) continue;
            runTimer(*entry, *timer, dt);
        }
    }

    _updating = false;
    if (_needsCompact) compact();
}

// Must not run during the walk, because it frees entries and shifts the positions update() counts
// on.
void Scheduler::compact() {
    _needsCompact = false;
    _updates.erase(std::remove_if(_updates.begin(), _updates.end(),
                                  [](const std::unique_ptr<UpdateEntry>& e) { return e->removed; }),
                   _updates.end());
    // Moves updates appended mid-tick to their place: a new one with priority -1 goes ahead of
    // those at 0.
    std::stable_sort(_updates.begin(), _updates.end(),
                     [](const std::unique_ptr<UpdateEntry>& a, const std::unique_ptr<UpdateEntry>& b) {
                         if (a->priority != b->priority) return a->priority < b->priority;
                         return a->arrival < b->arrival;
                     });
    for (auto& entry : _targets) {
        entry->timers.erase(std::remove_if(entry->timers.begin(), entry->timers.end(),
                                           [](const std::unique_ptr<Timer>& t) { return t->removed; }),
                            entry->timers.end());
        // A target with nothing left is dropped along with its pause flag, so the next schedule
        // call for it sets the flag anew.
        if (entry->timers.empty() && !entry->hasUpdate) entry->removed = true;
    }
    _targets.erase(std::remove_if(_targets.begin(), _targets.end(),
                                  [this](const std::unique_ptr<TargetEntry>& e) {
                                      if (!e->removed) return false;
                                      auto it = _targetIndex.find(e->target);
                                      // The slot may already point to a newer entry for the same
                                      // target; erasing it then would leave the live entry
                                      // impossible to find.
                                      if (it != _targetIndex.end() && it->second == e.get()) {
                                          _targetIndex.erase(it);
                                      }
                                      return true;
                                  }),
                   _targets.end());
}

}  // namespace eng
