#pragma once

#include "engine/base/Ref.h"

namespace eng {

class Node;

// Base of every action. The ActionManager retains running actions and calls
// step(dt) each frame with the fixed frame interval.
class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    // A fresh, unstarted copy (actions are not shared between targets).
    virtual Action* clone() const = 0;
    virtual bool isDone() const { return true; }
    virtual void startWithTarget(Node* target);
    virtual void stop();
    // dt in seconds since the last frame.
    virtual void step(float dt);
    // t is 0..1 progress for interval actions.
    virtual void update(float t);

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    Node* getOriginalTarget() const { return _originalTarget; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

protected:
    Action() = default;
    Node* _originalTarget = nullptr;
    Node* _target = nullptr;
    int _tag = INVALID_TAG;
};

// An action with a duration (0 for instant ones).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    FiniteTimeAction* clone() const override = 0;
    // Reverse, where it makes sense (null otherwise).
    virtual FiniteTimeAction* reverse() const { return nullptr; }
    // True for an action that never ends (a repeat-forever, or a composite
    // that reaches one). Its duration is only the time before the endless
    // part, so composites must step it rather than drive it by progress.
    virtual bool isForever() const { return false; }

protected:
    float _duration = 0.0f;
};

// An action that takes time: update(t) sees eased 0..1 progress.
//
// Time is accumulated in double precision and an action counts as finished
// when it is within kTimeTolerance of its duration, so an action of n/60 s
// ends on exactly the n-th frame despite float rounding of the frame step.
class ActionInterval : public FiniteTimeAction {
public:
    static constexpr double kTimeTolerance = 1e-5;

    float getElapsed() const { return static_cast<float>(_elapsed); }
    double getElapsedExact() const { return _elapsed; }
    bool isDone() const override;
    void step(float dt) override;
    void startWithTarget(Node* target) override;
    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override { return nullptr; }

protected:
    bool initWithDuration(float duration);
    double _elapsed = 0.0;
    bool _firstTick = true;
    bool _done = false;
};

// An action that happens at once (its update(1) runs on its first step).
class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return _done; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override { return nullptr; }

protected:
    bool _done = false;
};

}  // namespace eng
