/*
 * Changes a node's properties over time and combines such actions into sequences, parallel groups
 * and repeats. startWithTarget() captures the node's current state, update() turns progress from 0
 * to 1 into a new state, and stop() ends the run, so the calls must come in that order. Position
 * actions add their change to wherever the node is, while rotation, scale, opacity and colour are
 * computed from the captured start and overwrite other changes. Composites convert progress back
 * into seconds and drive their children through the same calls, checking their own target after a
 * child's update because the child may have stopped them.
 */
#include "engine/core/IntervalActions.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/base/Log.h"
#include "engine/core/Node.h"

namespace eng {

namespace {
// Slack added to the current time in the comparisons below, so that rounding in summed frame times
// does not delay the end of a step to the next frame.
constexpr double kTolerance = ActionInterval::kTimeTolerance;

// Cubic Bezier coordinate.
float bezierAt(float a, float b, float c, float d, float t) {
    // The weights of the four points sum to 1. With points 0, 10, 20, 30 and t = 0.5 the terms are
    // 0 + 3.75 + 7.5 + 3.75 = 15.
    float u = 1.0f - t;
    return u * u * u * a + 3.0f * t * u * u * b + 3.0f * t * t * u * c + t * t * t * d;
}

// The end value is an int so that TintBy can aim outside a byte. The clamp comes after the
// interpolation and before the cast, which would be undefined for a float out of range: from 200
// to 300 gives 250 at t = 0.5 and 255, not 300, at t = 1.
uint8_t lerpByte(uint8_t from, int to, float t) {
    float v = static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t;
    return static_cast<uint8_t>(clampf(std::round(v), 0.0f, 255.0f));
}

// Applies a position change on top of wherever the node is now, so several
// position actions (and direct moves) add up.
void applyStacked(Node* target, Vec2& start, Vec2& previous, const Vec2& offset) {
    Vec2 current = target->getPosition();
    // Whatever moved the node since our last write is folded into the start. With start 0,
    // previous 3 and the node now at 5, the start becomes 2; an offset of 4 then puts the node at
    // 6, which is its present place plus our own step of 1.
    start += current - previous;
    Vec2 next = start + offset;
    target->setPosition(next);
    previous = next;
}

// Drops null entries and keeps the order. The result holds plain pointers, so the composites
// retain each entry themselves.
std::vector<FiniteTimeAction*> nonNull(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> out;
    for (FiniteTimeAction* a : actions) {
        if (a) out.push_back(a);
    }
    return out;
}
}  // namespace

// --- MoveBy / MoveTo ---

bool MoveBy::initWithDuration(float duration, const Vec2& delta) {
    ActionInterval::initWithDuration(duration);
    _delta = delta;
    return true;
}

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* a = new (std::nothrow) MoveBy();
    // The a && test keeps a failed allocation from reaching the init call; the other create()
    // methods here use the same guard.
    return finishCreate(a, a && a->initWithDuration(duration, delta));
}

MoveBy* MoveBy::clone() const {
    return MoveBy::create(_duration, _delta);
}
MoveBy* MoveBy::reverse() const {
    return MoveBy::create(_duration, -_delta);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The two must start equal, or the first applyStacked() would take the difference for an
    // outside move.
    _startPosition = _previousPosition = target->getPosition();
}

void MoveBy::update(float t) {
    if (_target) applyStacked(_target, _startPosition, _previousPosition, _delta * t);
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* a = new (std::nothrow) MoveTo();
    // The delta is left at zero because it depends on where the node stands when the action
    // starts.
    bool ok = a && a->initWithDuration(duration, Vec2());
    if (ok) a->_endPosition = position;
    return finishCreate(a, ok);
}

MoveTo* MoveTo::clone() const {
    return MoveTo::create(_duration, _endPosition);
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // Worked out on each start, so a repeated MoveTo heads for the same point from wherever it
    // then is. Outside moves during the run still add up: if something else shifts the node by 10,
    // it ends 10 away from the end position.
    _delta = _endPosition - target->getPosition();
}

// --- JumpBy / JumpTo ---

bool JumpBy::initWithDuration(float duration, const Vec2& delta, float height, int jumps) {
    // Rejected before anything is stored; create() then passes the failure to finishCreate().
    if (jumps < 1) {
        log("JumpBy: error, jumps must be at least 1 (got %d)", jumps);
        return false;
    }
    ActionInterval::initWithDuration(duration);
    _delta = delta;
    _height = height;
    _jumps = jumps;
    return true;
}

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps) {
    auto* a = new (std::nothrow) JumpBy();
    return finishCreate(a, a && a->initWithDuration(duration, delta, height, jumps));
}

JumpBy* JumpBy::clone() const {
    return JumpBy::create(_duration, _delta, _height, _jumps);
}
// Only the travel is negated. The height keeps its sign, so the way back hops in the same
// direction as the way out.
JumpBy* JumpBy::reverse() const {
    return JumpBy::create(_duration, -_delta, _height, _jumps);
}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startPosition = _previousPosition = target->getPosition();
}

void JumpBy::update(float t) {
    if (!_target) return;
    // Position within the current hop, from 0 to 1. With 2 jumps, t = 0.25 gives 0.5, the top of
    // the first hop, and t = 0.5 gives 0, the landing between the two.
    float frac = std::fmod(t * static_cast<float>(_jumps), 1.0f);
    // At or past the end the arc is forced to zero, so the node finishes exactly on the delta and
    // not part of the way into another hop.
    if (t >= 1.0f) frac = 0.0f;
    // The parabola 4f(1 - f) is 0 at both ends of a hop and 1 in the middle, so the height is the
    // peak above the straight line of travel.
    float y = _height * 4.0f * frac * (1.0f - frac) + _delta.y * t;
    float x = _delta.x * t;
    applyStacked(_target, _startPosition, _previousPosition, Vec2(x, y));
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    auto* a = new (std::nothrow) JumpTo();
    bool ok = a && a->initWithDuration(duration, Vec2(), height, jumps);
    if (ok) a->_endPosition = position;
    return finishCreate(a, ok);
}

JumpTo* JumpTo::clone() const {
    return JumpTo::create(_duration, _endPosition, _height, _jumps);
}

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    // The inherited update() only knows a relative delta, so the absolute target is converted at
    // each start.
    _delta = _endPosition - target->getPosition();
}

// --- BezierBy / BezierTo ---

bool BezierBy::initWithDuration(float duration, const BezierConfig& config) {
    ActionInterval::initWithDuration(duration);
    _config = config;
    return true;
}

BezierBy* BezierBy::create(float duration, const BezierConfig& config) {
    auto* a = new (std::nothrow) BezierBy();
    return finishCreate(a, a && a->initWithDuration(duration, config));
}

BezierBy* BezierBy::clone() const {
    return BezierBy::create(_duration, _config);
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startPosition = _previousPosition = target->getPosition();
}

void BezierBy::update(float t) {
    if (!_target) return;
    // The first point is 0 because the curve is an offset from the start position, which
    // applyStacked() adds.
    float x = bezierAt(0.0f, _config.controlPoint_1.x, _config.controlPoint_2.x, _config.endPosition.x, t);
    float y = bezierAt(0.0f, _config.controlPoint_1.y, _config.controlPoint_2.y, _config.endPosition.y, t);
    applyStacked(_target, _startPosition, _previousPosition, Vec2(x, y));
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    auto* a = new (std::nothrow) BezierTo();
    bool ok = a && a->initWithDuration(duration, config);
    // The absolute points are kept apart from the inherited config, which each start overwrites
    // with relative ones.
    if (ok) a->_toConfig = config;
    return finishCreate(a, ok);
}

BezierTo* BezierTo::clone() const {
    // Copies the absolute points; the inherited config may already be relative to an earlier start
    // position.
    return BezierTo::create(_duration, _toConfig);
}

void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    Vec2 start = target->getPosition();
    _config.controlPoint_1 = _toConfig.controlPoint_1 - start;
    _config.controlPoint_2 = _toConfig.controlPoint_2 - start;
    _config.endPosition = _toConfig.endPosition - start;
}

// --- RotateTo / RotateBy ---

RotateTo* RotateTo::create(float duration, float degrees) {
    auto* a = new (std::nothrow) RotateTo();
    bool ok = a && a->initWithDuration(duration);
    if (ok) a->_destination = degrees;
    return finishCreate(a, ok);
}

RotateTo* RotateTo::clone() const {
    return RotateTo::create(_duration, _destination);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Whole turns are removed first, so a node at 730 degrees starts from 10. The first update
    // therefore writes the reduced angle, which looks the same on screen.
    _start = std::fmod(target->getRotation(), 360.0f);
    _diff = _destination - _start;
    // Turns the long way round into the short one: from 350 to 10 the difference is -340, which
    // becomes 20, and the node ends at 370, the same heading as 10.
    if (_diff > 180.0f) _diff -= 360.0f;
    if (_diff < -180.0f) _diff += 360.0f;
}

void RotateTo::update(float t) {
    if (_target) _target->setRotation(_start + _diff * t);
}

RotateBy* RotateBy::create(float duration, float deltaDegrees) {
    auto* a = new (std::nothrow) RotateBy();
    bool ok = a && a->initWithDuration(duration);
    if (ok) a->_delta = deltaDegrees;
    return finishCreate(a, ok);
}

RotateBy* RotateBy::clone() const {
    return RotateBy::create(_duration, _delta);
}
RotateBy* RotateBy::reverse() const {
    return RotateBy::create(_duration, -_delta);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = target->getRotation();
}

void RotateBy::update(float t) {
    // Written from the captured start, so two rotations running on one node do not add up as moves
    // do; the last one to update wins.
    if (_target) _target->setRotation(_start + _delta * t);
}

// --- ScaleTo / ScaleBy ---

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* a = new (std::nothrow) ScaleTo();
    bool ok = a && a->initWithDuration(duration);
    if (ok) {
        a->_endX = scaleX;
        a->_endY = scaleY;
    }
    return finishCreate(a, ok);
}

ScaleTo* ScaleTo::clone() const {
    return ScaleTo::create(_duration, _endX, _endY);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startX = target->getScaleX();
    _startY = target->getScaleY();
    // Stored as a difference so that ScaleBy can reuse update() by replacing only the deltas.
    _deltaX = _endX - _startX;
    _deltaY = _endY - _startY;
}

void ScaleTo::update(float t) {
    if (_target) _target->setScale(_startX + _deltaX * t, _startY + _deltaY * t);
}

ScaleBy* ScaleBy::create(float duration, float scale) {
    return create(duration, scale, scale);
}

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
    auto* a = new (std::nothrow) ScaleBy();
    bool ok = a && a->initWithDuration(duration);
    if (ok) {
        // Here the inherited end fields hold factors, not final scales; startWithTarget() turns
        // them into deltas.
        a->_endX = scaleX;
        a->_endY = scaleY;
    }
    return finishCreate(a, ok);
}

ScaleBy* ScaleBy::clone() const {
    return ScaleBy::create(_duration, _endX, _endY);
}

ScaleBy* ScaleBy::reverse() const {
    // A factor of zero has no inverse, so there is no reverse action. Sequence, Spawn and Repeat
    // pass such a null on from their own reverse().
    if (_endX == 0.0f || _endY == 0.0f) return nullptr;
    return ScaleBy::create(_duration, 1.0f / _endX, 1.0f / _endY);
}

void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    // Replaces the deltas the base has just computed from the factors as if they were final
    // scales. A start of 2 with a factor of 1.5 gives a delta of 1, so the node ends at 3.
    _deltaX = _startX * _endX - _startX;
    _deltaY = _startY * _endY - _startY;
}

// --- FadeTo / FadeIn / FadeOut ---

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* a = new (std::nothrow) FadeTo();
    bool ok = a && a->initWithDuration(duration);
    if (ok) a->_to = opacity;
    return finishCreate(a, ok);
}

FadeTo* FadeTo::clone() const {
    return FadeTo::create(_duration, _to);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // FadeIn and FadeOut share this, so a fade begins at the node's present opacity: a FadeIn on a
    // node at 100 runs from 100 to 255 and does not first jump to 0.
    _from = target->getOpacity();
}

void FadeTo::update(float t) {
    if (_target) _target->setOpacity(lerpByte(_from, _to, t));
}

FadeIn* FadeIn::create(float duration) {
    auto* a = new (std::nothrow) FadeIn();
    bool ok = a && a->initWithDuration(duration);
    if (ok) a->_to = 255;
    return finishCreate(a, ok);
}

FadeIn* FadeIn::clone() const {
    return FadeIn::create(_duration);
}
FadeTo* FadeIn::reverse() const {
    return FadeOut::create(_duration);
}

FadeOut* FadeOut::create(float duration) {
    auto* a = new (std::nothrow) FadeOut();
    bool ok = a && a->initWithDuration(duration);
    if (ok) a->_to = 0;
    return finishCreate(a, ok);
}

FadeOut* FadeOut::clone() const {
    return FadeOut::create(_duration);
}
FadeTo* FadeOut::reverse() const {
    return FadeIn::create(_duration);
}

// --- TintTo / TintBy ---

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    return create(duration, Color3B(red, green, blue));
}

TintTo* TintTo::create(float duration, const Color3B& color) {
    auto* a = new (std::nothrow) TintTo();
    bool ok = a && a->initWithDuration(duration);
    if (ok) a->_to = color;
    return finishCreate(a, ok);
}

TintTo* TintTo::clone() const {
    return TintTo::create(_duration, _to);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _from = target->getColor();
}

void TintTo::update(float t) {
    if (!_target) return;
    _target->setColor(
        Color3B(lerpByte(_from.r, _to.r, t), lerpByte(_from.g, _to.g, t), lerpByte(_from.b, _to.b, t)));
}

TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue) {
    auto* a = new (std::nothrow) TintBy();
    bool ok = a && a->initWithDuration(duration);
    if (ok) {
        a->_dr = deltaRed;
        a->_dg = deltaGreen;
        a->_db = deltaBlue;
    }
    return finishCreate(a, ok);
}

TintBy* TintBy::clone() const {
    return TintBy::create(_duration, _dr, _dg, _db);
}

TintBy* TintBy::reverse() const {
    // Negating an int16_t yields an int, hence the casts back.
    return TintBy::create(_duration, static_cast<int16_t>(-_dr), static_cast<int16_t>(-_dg),
                          static_cast<int16_t>(-_db));
}

void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _from = target->getColor();
}

void TintBy::update(float t) {
    if (!_target) return;
    // The sums are made as int and may leave 0..255; lerpByte() clamps each interpolated channel.
    // Starting from the captured colour every time keeps rounding from building up over the
    // frames.
    _target->setColor(Color3B(lerpByte(_from.r, _from.r + _dr, t), lerpByte(_from.g, _from.g + _dg, t),
                              lerpByte(_from.b, _from.b + _db, t)));
}

// --- DelayTime ---

DelayTime* DelayTime::create(float duration) {
    auto* a = new (std::nothrow) DelayTime();
    return finishCreate(a, a && a->initWithDuration(duration));
}

DelayTime* DelayTime::clone() const {
    return DelayTime::create(_duration);
}
DelayTime* DelayTime::reverse() const {
    return DelayTime::create(_duration);
}

// --- Sequence ---

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& input) {
    auto* a = new (std::nothrow) Sequence();
    if (!a) return nullptr;
    a->_actions = nonNull(input);
    // The action count stands for no endless action; the loop lowers it to the index of the first
    // one it meets.
    a->_forever = a->_actions.size();
    double total = 0.0;
    for (std::size_t i = 0; i < a->_actions.size(); ++i) {
        FiniteTimeAction* action = a->_actions[i];
        // Every entry is retained, even one that will never run, because the destructor releases
        // them all.
        action->retain();
        // Start times are summed as double. Durations of 2, 0 and 3 s give starts of 0, 2 and 2
        // and a total of 5.
        a->_starts.push_back(total);
        // Past the endless action only the retain and the parallel start entry are still needed;
        // later durations must not count towards the finite part.
        if (a->_forever < a->_actions.size()) continue;
        if (action->isForever()) {
            if (i + 1 < a->_actions.size()) log("Sequence: actions after an endless one never run");
            a->_forever = i;
            continue;
        }
        total += action->getDuration();
    }
    a->ActionInterval::initWithDuration(static_cast<float>(total));
    return finishCreate(a, true);
}

Sequence::~Sequence() {
    for (FiniteTimeAction* action : _actions) action->release();
}

// Children hold their own playback state, so a copy needs its own children; create() retains them
// and drops nulls.
Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> copies;
    for (FiniteTimeAction* action : _actions) copies.push_back(action->clone());
    return Sequence::create(copies);
}

Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    for (auto it = _actions.rbegin(); it != _actions.rend(); ++it) {
        FiniteTimeAction* r = (*it)->reverse();
        // One child without a reverse, such as MoveTo, leaves the whole sequence without one.
        if (!r) return nullptr;
        reversed.push_back(r);
    }
    return Sequence::create(reversed);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Finite children are not started here. advance() starts each at its turn, so that a MoveTo
    // measures its way from where the earlier steps left the node.
    _current = 0;
    _currentStarted = false;
}

void Sequence::stop() {
    // At most one child is running. Clearing the flag afterwards keeps a second stop() from
    // reaching it again.
    if (_currentStarted && _current < _actions.size()) _actions[_current]->stop();
    _currentStarted = false;
    ActionInterval::stop();
}

void Sequence::update(float t) {
    // At full progress the exact duration and the end flag are passed, so the last steps finish
    // even if the float duration differs slightly from the summed start times.
    advance(t >= 1.0f ? static_cast<double>(_duration) : static_cast<double>(t) * _duration, t >= 1.0f);
}

void Sequence::advance(double now, bool end) {
    Node* target = _target;
    if (!target) return;
    // Loops because one long frame can finish several steps. With durations of 2, 0 and 3 s and
    // now = 2.5, the first is completed, the second is started and completed, and the third is
    // started and updated to 0.5 / 3, about 0.17.
    while (_current < _forever) {
        FiniteTimeAction* action = _actions[_current];
        const double start = _starts[_current];
        const double length = action->getDuration();
        if (!_currentStarted) {
            if (now + kTolerance < start) return;
            action->startWithTarget(target);
            _currentStarted = true;
        }
        if (end || now + kTolerance >= start + length) {
            // Each finished step gets a full-progress update, so its end state is exact however
            // the frames fell. The index moves on only after the child's stop(), so a stop() of
            // the sequence made from inside this update still finds the right child.
            action->update(1.0f);
            if (!_target) return;  // the step stopped us
            action->stop();
            _currentStarted = false;
            ++_current;
            continue;
        }
        // The length is above zero here, since a zero-length step has completed above. The max
        // covers a step started within the tolerance, just before its nominal start.
        action->update(static_cast<float>(std::max(0.0, (now - start) / length)));
        return;
    }
}

void Sequence::step(float dt) {
    if (!isForever()) {
        ActionInterval::step(dt);
        return;
    }
    // The finite actions run by time as usual; the endless one is stepped
    // from the moment it is reached, with what is left of this frame.
    _firstTick = false;
    _elapsed += dt;
    Node* target = _target;
    if (!target) return;
    FiniteTimeAction* forever = _actions[_forever];
    if (_current < _forever) {
        const bool reached = _elapsed + kTolerance >= _duration;
        // Time is capped at the finite part. With 2 s of finite actions, 1.9 s elapsed and a frame
        // of 0.25 s, they are advanced to 2.0 and the endless action receives the remaining 0.15 s
        // below.
        advance(std::min(_elapsed, static_cast<double>(_duration)), reached);
        // A call-back among the finite steps may have stopped the sequence, in which case the
        // endless action must not start.
        if (!_target || _current < _forever) return;
        forever->startWithTarget(target);
        _currentStarted = true;
        forever->step(static_cast<float>(std::max(0.0, _elapsed - _duration)));
        return;
    }
    forever->step(dt);
}

// --- Spawn ---

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& input) {
    auto* a = new (std::nothrow) Spawn();
    if (!a) return nullptr;
    a->_actions = nonNull(input);
    float longest = 0.0f;
    for (FiniteTimeAction* action : a->_actions) {
        action->retain();
        if (action->isForever()) {
            // An endless child adds nothing to the duration, which covers the finite ones only and
            // is 0 if there are none.
            a->_hasForever = true;
            continue;
        }
        longest = std::max(longest, action->getDuration());
    }
    a->_finished.assign(a->_actions.size(), false);
    a->ActionInterval::initWithDuration(longest);
    return finishCreate(a, true);
}

Spawn::~Spawn() {
    for (FiniteTimeAction* action : _actions) action->release();
}

Spawn* Spawn::clone() const {
    std::vector<FiniteTimeAction*> copies;
    for (FiniteTimeAction* action : _actions) copies.push_back(action->clone());
    return Spawn::create(copies);
}

Spawn* Spawn::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    for (FiniteTimeAction* action : _actions) {
        FiniteTimeAction* r = action->reverse();
        if (!r) return nullptr;
        reversed.push_back(r);
    }
    return Spawn::create(reversed);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    for (std::size_t i = 0; i < _actions.size(); ++i) {
        _finished[i] = false;
        // All children start together, so each captures the node's state before any of them has
        // changed it.
        _actions[i]->startWithTarget(target);
    }
}

void Spawn::stop() {
    for (std::size_t i = 0; i < _actions.size(); ++i) {
        // Finished children were already stopped in update(). Endless ones are never marked
        // finished, so they are stopped here.
        if (!_finished[i]) _actions[i]->stop();
    }
    ActionInterval::stop();
}

void Spawn::update(float t) {
    if (!_target) return;
    // Progress is turned into seconds because the children differ in length. With children of 1 s
    // and 4 s, t = 0.5 means 2 s: the first completes and the second is updated to 0.5.
    const double now = t >= 1.0f ? static_cast<double>(_duration) : static_cast<double>(t) * _duration;
    for (std::size_t i = 0; i < _actions.size(); ++i) {
        if (_finished[i] || _actions[i]->isForever()) continue;
        FiniteTimeAction* action = _actions[i];
        const double length = action->getDuration();
        if (t >= 1.0f || now + kTolerance >= length) {
            action->update(1.0f);
            // If the child's update stopped the spawn, stop() has already ended this child, which
            // was not yet marked finished; going on would stop it twice.
            if (!_target) return;
            _finished[i] = true;
            action->stop();
        } else {
            // A zero-length child takes the branch above on its first update, so this never
            // divides by zero.
            action->update(static_cast<float>(now / length));
            if (!_target) return;
        }
    }
}

void Spawn::step(float dt) {
    if (!_hasForever) {
        ActionInterval::step(dt);
        return;
    }
    _firstTick = false;
    _elapsed += dt;
    // Tested before the division below, which also covers a duration of 0 when only instant or
    // endless children are present. Once the finite children are done, the repeated full-progress
    // updates skip them all.
    if (_elapsed + kTolerance >= _duration) {
        update(1.0f);
    } else {
        update(static_cast<float>(std::max(0.0, _elapsed / _duration)));
    }
    // The target is tested on every pass, as a finite child above or an endless one here may have
    // stopped the spawn.
    for (std::size_t i = 0; i < _actions.size() && _target; ++i) {
        if (_actions[i]->isForever()) _actions[i]->step(dt);
    }
}

// --- Repeat ---

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times) {
    if (!action) {
        log("Repeat: error, null action");
        return nullptr;
    }
    auto* a = new (std::nothrow) Repeat();
    if (!a) return nullptr;
    a->_inner = action;
    a->_times = times;
    a->ActionInterval::initWithDuration(action->getDuration() * static_cast<float>(times));
    return finishCreate(a, true);
}

Repeat::~Repeat() {
    _inner = nullptr;
}

Repeat* Repeat::clone() const {
    // The inner action is cloned too, since sharing it would mix the progress of the two repeats.
    return Repeat::create(_inner->clone(), _times);
}

Repeat* Repeat::reverse() const {
    FiniteTimeAction* r = _inner->reverse();
    return r ? Repeat::create(r, _times) : nullptr;
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _completed = 0;
    // With zero repeats the inner action is never started, and stop() and update() leave it alone
    // as well.
    if (_times > 0) _inner->startWithTarget(target);
}

void Repeat::stop() {
    // After the last pass update() has already stopped the inner action, so it is stopped here
    // only while passes remain.
    if (_completed < _times) _inner->stop();
    ActionInterval::stop();
}

void Repeat::update(float t) {
    Node* target = _target;
    if (!target) return;
    const double length = _inner->getDuration();
    const double now = t >= 1.0f ? static_cast<double>(_duration) : static_cast<double>(t) * _duration;
    // Completes each pass that lies behind the current time. With a 2 s action repeated 3 times, t
    // = 0.75 means 4.5 s: the passes ending at 2 and 4 are completed and the third is updated to
    // 0.25. A zero-length action runs all its passes in one update.
    while (_completed < _times) {
        const double end = length * (_completed + 1);
        if (!(t >= 1.0f || now + kTolerance >= end)) break;
        _inner->update(1.0f);
        // The pass is not yet counted at this point, so a stop() made during the update has
        // already stopped the inner action.
        if (!_target) return;
        _inner->stop();
        ++_completed;
        // Restarting captures the node's state anew, which is why a repeated MoveBy continues from
        // where the last pass ended.
        if (_completed < _times) _inner->startWithTarget(target);
    }
    if (_completed < _times && length > 0.0) {
        _inner->update(static_cast<float>(std::max(0.0, (now - length * _completed) / length)));
    }
}

// --- RepeatForever ---

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) {
        log("RepeatForever: error, null action");
        return nullptr;
    }
    auto* a = new (std::nothrow) RepeatForever();
    if (!a) return nullptr;
    a->_inner = action;
    // The duration is zero because step() is driven by the inner action's own clock and not by
    // this one's progress.
    a->ActionInterval::initWithDuration(0.0f);
    return finishCreate(a, true);
}

RepeatForever::~RepeatForever() {
    _inner = nullptr;
}

RepeatForever* RepeatForever::clone() const {
    return RepeatForever::create(_inner->clone());
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void RepeatForever::stop() {
    _inner->stop();
    ActionInterval::stop();
}

void RepeatForever::step(float dt) {
    Node* target = _target;
    if (!target) return;
    _inner->step(dt);
    // Bounded so a zero-length inner action runs once per frame, not for ever.
    for (int passes = 0; passes < 1000 && _target && _inner->isDone(); ++passes) {
        // Read before the restart, which begins a new run. An inner action of 1 s that has reached
        // 1.1 s passes 0.1 s on to the next pass.
        double over = _inner->getElapsedExact() - _inner->getDuration();
        _inner->stop();
        _inner->startWithTarget(target);
        // The restarted action stays ready and gets its next step on the following frame.
        if (_inner->getDuration() <= 0.0f) break;
        // Clamped so the new pass never steps backwards. If the carried time is longer than a
        // whole pass, the loop finds the action done again and goes round once more.
        _inner->step(static_cast<float>(std::max(0.0, over)));
    }
}

}  // namespace eng
