#pragma once

#include <initializer_list>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Action.h"

// The interval actions: movement, rotation, scale, opacity, colour, delay
// and the composites (sequence, spawn, repeat, repeat forever).
// Every create() returns an autoreleased action, or null on bad arguments.

namespace eng {

// Moves by a delta. Concurrent moves on one node add up: each frame the
// action applies only its own change on top of wherever the node is now
// (so a bob and a drift, or a drag, combine).
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    bool initWithDuration(float duration, const Vec2& delta);
    Vec2 _delta;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    MoveTo* clone() const override;
    MoveTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

protected:
    Vec2 _endPosition;
};

// Parabolic hops: the node travels by delta while making `jumps` arcs of
// the given height (negative height arcs downwards). Stacks like MoveBy.
class JumpBy : public ActionInterval {
public:
    static JumpBy* create(float duration, const Vec2& delta, float height, int jumps);
    JumpBy* clone() const override;
    JumpBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    bool initWithDuration(float duration, const Vec2& delta, float height, int jumps);
    Vec2 _delta;
    float _height = 0.0f;
    int _jumps = 1;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

class JumpTo : public JumpBy {
public:
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);
    JumpTo* clone() const override;
    JumpTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

protected:
    Vec2 _endPosition;
};

// Cubic Bezier from the start position; for BezierBy the points are
// relative to the start, for BezierTo they are absolute.
struct BezierConfig {
    Vec2 endPosition;
    Vec2 controlPoint_1;
    Vec2 controlPoint_2;
};

class BezierBy : public ActionInterval {
public:
    static BezierBy* create(float duration, const BezierConfig& config);
    BezierBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    bool initWithDuration(float duration, const BezierConfig& config);
    BezierConfig _config;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

class BezierTo : public BezierBy {
public:
    static BezierTo* create(float duration, const BezierConfig& config);
    BezierTo* clone() const override;
    void startWithTarget(Node* target) override;

protected:
    BezierConfig _toConfig;
};

// Degrees, clockwise. RotateTo takes the shorter way round.
class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float duration, float degrees);
    RotateTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float _destination = 0.0f;
    float _start = 0.0f;
    float _diff = 0.0f;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float deltaDegrees);
    RotateBy* clone() const override;
    RotateBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float _delta = 0.0f;
    float _start = 0.0f;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    ScaleTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float _endX = 1.0f, _endY = 1.0f;
    float _startX = 1.0f, _startY = 1.0f;
    float _deltaX = 0.0f, _deltaY = 0.0f;
};

// Multiplies the scale the node has when the action starts.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float scale);
    static ScaleBy* create(float duration, float scaleX, float scaleY);
    ScaleBy* clone() const override;
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    FadeTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    uint8_t _to = 255;
    uint8_t _from = 255;
};

class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    FadeIn* clone() const override;
    FadeTo* reverse() const override;
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;
    FadeTo* reverse() const override;
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);
    static TintTo* create(float duration, const Color3B& color);
    TintTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Color3B _to;
    Color3B _from;
};

// Adds signed deltas to the colour (clamped to 0..255).
class TintBy : public ActionInterval {
public:
    static TintBy* create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);
    TintBy* clone() const override;
    TintBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    int16_t _dr = 0, _dg = 0, _db = 0;
    Color3B _from;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float /*t*/) override {}
};

// Runs actions one after another. Zero-length actions run at the boundary
// where they stand: in (MoveBy 2 s, CallFunc, MoveBy 0 s) the call-back and
// the jump run on the frame the first move ends. If a step stops the
// sequence (e.g. a call-back removes the node), the rest does not run.
class Sequence : public ActionInterval {
public:
    // Null arguments are skipped, so the classic trailing nullptr works.
    template <class... Actions>
    static Sequence* create(Actions... actions) {
        return create(std::vector<FiniteTimeAction*>{static_cast<FiniteTimeAction*>(actions)...});
    }
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    ~Sequence() override;
    Sequence* clone() const override;
    Sequence* reverse() const override;
    bool isForever() const override { return _forever < _actions.size(); }
    bool isDone() const override { return !isForever() && ActionInterval::isDone(); }
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;

protected:
    Sequence() = default;
    // Runs the finite actions up to time `now`; `end` finishes them all.
    void advance(double now, bool end);

    std::vector<FiniteTimeAction*> _actions;
    std::vector<double> _starts;  // start time of each action
    // Index of the first endless action (it runs for ever once reached; the
    // actions after it never start), or the action count when there is none.
    std::size_t _forever = 0;
    std::size_t _current = 0;
    bool _currentStarted = false;
};

// Runs actions at the same time; lasts as long as the longest one.
class Spawn : public ActionInterval {
public:
    template <class... Actions>
    static Spawn* create(Actions... actions) {
        return create(std::vector<FiniteTimeAction*>{static_cast<FiniteTimeAction*>(actions)...});
    }
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    ~Spawn() override;
    Spawn* clone() const override;
    Spawn* reverse() const override;
    bool isForever() const override { return _hasForever; }
    bool isDone() const override { return !_hasForever && ActionInterval::isDone(); }
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;

protected:
    Spawn() = default;
    bool _hasForever = false;  // endless members are stepped, the rest timed
    std::vector<FiniteTimeAction*> _actions;
    std::vector<bool> _finished;
};

// Runs an action `times` times back to back (instant actions too).
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned int times);
    ~Repeat() override;
    Repeat* clone() const override;
    Repeat* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    FiniteTimeAction* getInnerAction() const { return _inner; }

protected:
    Repeat() = default;
    RefPtr<FiniteTimeAction> _inner;
    unsigned int _times = 1;
    unsigned int _completed = 0;
};

// Restarts its action whenever it ends, carrying the time that overshot
// the end into the next pass, so passes keep an exact cadence. Never done.
class RepeatForever : public ActionInterval {
public:
    static RepeatForever* create(ActionInterval* action);
    ~RepeatForever() override;
    RepeatForever* clone() const override;
    bool isDone() const override { return false; }
    bool isForever() const override { return true; }
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float /*t*/) override {}
    ActionInterval* getInnerAction() const { return _inner; }

protected:
    RepeatForever() = default;
    RefPtr<ActionInterval> _inner;
};

}  // namespace eng
