/*
 * Wraps an interval action and feeds it reshaped progress. create() stores the inner action and
 * adopts its duration; start and stop are passed on to it, and update() sends it ease(t) in place
 * of t. Each concrete class supplies one curve, while macros generate its create() and clone().
 * Back and elastic curves leave the range 0 to 1 on the way, so inner actions must accept such
 * values.
 */
#include "engine/core/EaseActions.h"

#include <cmath>
#include <new>

#include "engine/base/Geometry.h"
#include "engine/base/Log.h"

namespace eng {

namespace {
// With this value EaseBackIn dips to about -0.1, near t = 0.42.
constexpr float kBackOvershoot = 1.70158f;

float bounceTime(float t) {
    if (t < 1.0f / 2.75f) return 7.5625f * t * t;
    if (t < 2.0f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

float elasticOut(float t, float period) {
    // The ends are returned as they are because the decaying wave has not quite died out at t = 1:
    // the formula gives about 1.0005 for period 0.3.
    if (t <= 0.0f || t >= 1.0f) return t;
    // A quarter-period shift puts the sine at -1 for t = 0, so the curve starts at 0. With period
    // 0.3 it peaks near 1.35 around t = 0.15.
    float s = period / 4.0f;
    return std::pow(2.0f, -10.0f * t) * std::sin((t - s) * 2.0f * kPi / period) + 1.0f;
}

// elasticOut() mirrored in time and value: it swings around 0 first and shoots up to 1 at the end.
float elasticIn(float t, float period) {
    if (t <= 0.0f || t >= 1.0f) return t;
    float s = period / 4.0f;
    t -= 1.0f;
    return -std::pow(2.0f, 10.0f * t) * std::sin((t - s) * 2.0f * kPi / period);
}
}  // namespace

// --- base ---

bool ActionEase::initWithAction(ActionInterval* action) {
    if (!action) {
        log("ActionEase: error, null inner action");
        return false;
    }
    // Equal durations matter because the inner action gets its progress only through this wrapper.
    ActionInterval::initWithDuration(action->getDuration());
    _inner = action;
    return true;
}

ActionEase::~ActionEase() {
    _inner = nullptr;
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop() {
    if (_inner) _inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    // The end is pinned to exactly 1 because a curve may miss it: EaseExponentialIn gives 0.999
    // there, which would leave the target short of its final state.
    if (_target) _inner->update(t >= 1.0f ? 1.0f : ease(t));
}

bool EaseRateAction::initWithAction(ActionInterval* action, float rate) {
    if (!ActionEase::initWithAction(action)) return false;
    _rate = rate;
    return true;
}

bool EaseElastic::initWithAction(ActionInterval* action, float period) {
    if (!ActionEase::initWithAction(action)) return false;
    // The period is a divisor in the elastic curves, so zero or negative values become 0.3.
    _period = period > 0.0f ? period : 0.3f;
    return true;
}

// --- rate curves ---

#define ENG_DEFINE_RATE_EASE(Name)                                    \
    Name* Name::create(ActionInterval* action, float rate) {          \
        auto* a = new (std::nothrow) Name();                          \
        return finishCreate(a, a && a->initWithAction(action, rate)); \
    }                                                                 \
    Name* Name::clone() const {                                       \
        return Name::create(_inner->clone(), _rate);                  \
    }

// clone() clones the inner action too, so two wrappers never drive the same one. If the allocation
// fails, the a && test skips the init call on null.
#define ENG_DEFINE_EASE(Name)                                   \
    Name* Name::create(ActionInterval* action) {                \
        auto* a = new (std::nothrow) Name();                    \
        return finishCreate(a, a && a->initWithAction(action)); \
    }                                                           \
    Name* Name::clone() const {                                 \
        return Name::create(_inner->clone());                   \
    }

#define ENG_DEFINE_ELASTIC(Name)                                        \
    Name* Name::create(ActionInterval* action, float period) {          \
        auto* a = new (std::nothrow) Name();                            \
        return finishCreate(a, a && a->initWithAction(action, period)); \
    }                                                                   \
    Name* Name::clone() const {                                         \
        return Name::create(_inner->clone(), _period);                  \
    }

// These lines generate create() and clone() only; a new curve also needs its declaration in the
// header and an ease() body below.
ENG_DEFINE_RATE_EASE(EaseIn)
ENG_DEFINE_RATE_EASE(EaseOut)
ENG_DEFINE_RATE_EASE(EaseInOut)
ENG_DEFINE_EASE(EaseSineIn)
ENG_DEFINE_EASE(EaseSineOut)
ENG_DEFINE_EASE(EaseSineInOut)
ENG_DEFINE_EASE(EaseBackIn)
ENG_DEFINE_EASE(EaseBackOut)
ENG_DEFINE_EASE(EaseBackInOut)
ENG_DEFINE_EASE(EaseBounceIn)
ENG_DEFINE_EASE(EaseBounceOut)
ENG_DEFINE_EASE(EaseBounceInOut)
ENG_DEFINE_EASE(EaseExponentialIn)
ENG_DEFINE_EASE(EaseExponentialOut)
ENG_DEFINE_ELASTIC(EaseElasticIn)
ENG_DEFINE_ELASTIC(EaseElasticOut)
ENG_DEFINE_ELASTIC(EaseElasticInOut)

#undef ENG_DEFINE_RATE_EASE
#undef ENG_DEFINE_EASE
#undef ENG_DEFINE_ELASTIC

float EaseIn::ease(float t) const {
    // Rate 2 turns 0.5 into 0.25; rates above 1 start slowly.
    return std::pow(t, _rate);
}

float EaseOut::ease(float t) const {
    // Inverse of EaseIn for the same rate, which must not be zero: rate 2 turns 0.5 into about
    // 0.707.
    return std::pow(t, 1.0f / _rate);
}

float EaseInOut::ease(float t) const {
    // Each half covers a doubled 0 to 1 range and they meet at 0.5. With rate 2, 0.25 gives 0.125
    // and 0.75 gives 0.875.
    t *= 2.0f;
    if (t < 1.0f) return 0.5f * std::pow(t, _rate);
    return 1.0f - 0.5f * std::pow(2.0f - t, _rate);
}

float EaseSineIn::ease(float t) const {
    return 1.0f - std::cos(t * kPi / 2.0f);
}

float EaseSineOut::ease(float t) const {
    return std::sin(t * kPi / 2.0f);
}

float EaseSineInOut::ease(float t) const {
    return -0.5f * (std::cos(kPi * t) - 1.0f);
}

float EaseBackIn::ease(float t) const {
    return t * t * ((kBackOvershoot + 1.0f) * t - kBackOvershoot);
}

float EaseBackOut::ease(float t) const {
    // Shifting t to -1..0 mirrors EaseBackIn, so the curve passes 1 by about 0.1 before settling.
    t -= 1.0f;
    return t * t * ((kBackOvershoot + 1.0f) * t + kBackOvershoot) + 1.0f;
}

float EaseBackInOut::ease(float t) const {
    // Each half is scaled by 0.5, so the larger overshoot is needed to keep the dip and the peak
    // at about 0.1.
    const float overshoot = kBackOvershoot * 1.525f;
    t *= 2.0f;
    if (t < 1.0f) return (t * t * ((overshoot + 1.0f) * t - overshoot)) / 2.0f;
    t -= 2.0f;
    return (t * t * ((overshoot + 1.0f) * t + overshoot)) / 2.0f + 1.0f;
}

float EaseBounceIn::ease(float t) const {
    // Bounce-out mirrored in time and value: 0.5 gives 1 - 0.7656 = 0.2344.
    return 1.0f - bounceTime(1.0f - t);
}

float EaseBounceOut::ease(float t) const {
    return bounceTime(t);
}

float EaseBounceInOut::ease(float t) const {
    if (t < 0.5f) return (1.0f - bounceTime(1.0f - t * 2.0f)) * 0.5f;
    return bounceTime(t * 2.0f - 1.0f) * 0.5f + 0.5f;
}

float EaseExponentialIn::ease(float t) const {
    // The 0.001 nearly cancels 2^-10, the value of the power at t = 0, so there is no visible jump
    // from the pinned 0.
    return t <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f;
}

float EaseExponentialOut::ease(float t) const {
    // The power still leaves about 0.001 at t = 1, hence the pinned end.
    return t >= 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t);
}

float EaseElasticIn::ease(float t) const {
    return elasticIn(t, _period);
}

float EaseElasticOut::ease(float t) const {
    return elasticOut(t, _period);
}

float EaseElasticInOut::ease(float t) const {
    if (t <= 0.0f || t >= 1.0f) return t;
    t *= 2.0f;
    float period = _period;
    float s = period / 4.0f;
    // t now runs from -1 to 1 with the joint at 0. The sine is -1 there, so both branches give 0.5
    // and the halves join without a step.
    t -= 1.0f;
    if (t < 0.0f) return -0.5f * std::pow(2.0f, 10.0f * t) * std::sin((t - s) * 2.0f * kPi / period);
    return std::pow(2.0f, -10.0f * t) * std::sin((t - s) * 2.0f * kPi / period) * 0.5f + 1.0f;
}

}  // namespace eng
