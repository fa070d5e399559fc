#pragma once

#include <functional>

#include "engine/base/Geometry.h"
#include "engine/core/Action.h"
#include "engine/core/Node.h"

// Actions that happen at once: visibility, placement, mirroring, removal
// and call-backs. Each create() returns an autoreleased action.

namespace eng {

class Show : public ActionInstant {
public:
    static Show* create();
    Show* clone() const override;
    void update(float t) override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    Hide* clone() const override;
    void update(float t) override;
};

// Removes the target from its parent (with cleanup by default).
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    RemoveSelf* clone() const override;
    void update(float t) override;

protected:
    bool _cleanup = true;
};

class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);
    Place* clone() const override;
    void update(float t) override;

protected:
    Vec2 _position;
};

// Calls Node::setFlippedX / setFlippedY (sprites mirror, plain nodes ignore it).
class FlipX : public ActionInstant {
public:
    static FlipX* create(bool flipped);
    FlipX* clone() const override;
    void update(float t) override;

protected:
    bool _flipped = false;
};

class FlipY : public ActionInstant {
public:
    static FlipY* create(bool flipped);
    FlipY* clone() const override;
    void update(float t) override;

protected:
    bool _flipped = false;
};

// Calls a function, or a member function of a target that is not retained
// (the target must outlive the action, as a node's own methods do).
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(const std::function<void()>& function);
    static CallFunc* create(Ref* target, SEL_CallFunc selector);
    CallFunc* clone() const override;
    void update(float t) override;

protected:
    std::function<void()> _function;
    Ref* _selectorTarget = nullptr;
    SEL_CallFunc _selector = nullptr;
};

// Like CallFunc, with the action's target node as argument.
class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(const std::function<void(Node*)>& function);
    static CallFuncN* create(Ref* target, SEL_CallFuncN selector);
    CallFuncN* clone() const override;
    void update(float t) override;

protected:
    std::function<void(Node*)> _function;
    Ref* _selectorTarget = nullptr;
    SEL_CallFuncN _selector = nullptr;
};

}  // namespace eng
