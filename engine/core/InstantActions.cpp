/*
 * Applies one immediate change to a node, or makes one call, each time update() runs; the progress
 * value is ignored. The create() methods allocate without throwing, store their arguments as
 * fields and end in finish(), and clone() passes those same fields back through create(). Nothing
 * here records that an action has already run, so running it once is up to whoever calls update().
 */
#include "engine/core/InstantActions.h"

#include <new>

#include "engine/base/Log.h"

namespace eng {

namespace {
// Common exit of the create() methods: a failed nothrow allocation arrives as null and leaves as
// null, so callers only guard their own field writes.
template <class T>
T* finish(T* action) {
    if (action) action->autorelease();
    return action;
}
}  // namespace

Show* Show::create() {
    return finish(new (std::nothrow) Show());
}
Show* Show::clone() const {
    return Show::create();
}
void Show::update(float /*t*/) {
    if (_target) _target->setVisible(true);
}

Hide* Hide::create() {
    return finish(new (std::nothrow) Hide());
}
Hide* Hide::clone() const {
    return Hide::create();
}
void Hide::update(float /*t*/) {
    if (_target) _target->setVisible(false);
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* a = new (std::nothrow) RemoveSelf();
    if (a) a->_cleanup = cleanup;
    return finish(a);
}
RemoveSelf* RemoveSelf::clone() const {
    return RemoveSelf::create(_cleanup);
}
void RemoveSelf::update(float /*t*/) {
    // Nothing of this action is read after the call, since leaving the parent may release the node
    // and the action with it.
    if (_target) _target->removeFromParentAndCleanup(_cleanup);
}

Place* Place::create(const Vec2& position) {
    auto* a = new (std::nothrow) Place();
    if (a) a->_position = position;
    return finish(a);
}
Place* Place::clone() const {
    return Place::create(_position);
}
void Place::update(float /*t*/) {
    if (_target) _target->setPosition(_position);
}

FlipX* FlipX::create(bool flipped) {
    auto* a = new (std::nothrow) FlipX();
    if (a) a->_flipped = flipped;
    return finish(a);
}
FlipX* FlipX::clone() const {
    return FlipX::create(_flipped);
}
void FlipX::update(float /*t*/) {
    if (_target) _target->setFlippedX(_flipped);
}

FlipY* FlipY::create(bool flipped) {
    auto* a = new (std::nothrow) FlipY();
    if (a) a->_flipped = flipped;
    return finish(a);
}
FlipY* FlipY::clone() const {
    return FlipY::create(_flipped);
}
void FlipY::update(float /*t*/) {
    if (_target) _target->setFlippedY(_flipped);
}

// An empty function is accepted; update() then finds nothing to call and does nothing.
CallFunc* CallFunc::create(const std::function<void()>& function) {
    auto* a = new (std::nothrow) CallFunc();
    if (a) a->_function = function;
    return finish(a);
}

// Both parts are required, because update() calls through the pair without testing the target
// again.
CallFunc* CallFunc::create(Ref* target, SEL_CallFunc selector) {
    if (!target || !selector) {
        log("CallFunc: error, a selector needs a target");
        return nullptr;
    }
    auto* a = new (std::nothrow) CallFunc();
    if (a) {
        a->_selectorTarget = target;
        a->_selector = selector;
    }
    return finish(a);
}

// The selector decides the form, as the two create() overloads never set both. A copied function
// carries copies of its captures, so captured pointers still lead to the same objects.
CallFunc* CallFunc::clone() const {
    return _selector ? CallFunc::create(_selectorTarget, _selector) : CallFunc::create(_function);
}

void CallFunc::update(float /*t*/) {
    if (_selector) {
        (_selectorTarget->*_selector)();
    } else if (_function) {
        // A copy: the call may drop the last reference to this action.
        std::function<void()> function = _function;
        function();
    }
}

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& function) {
    auto* a = new (std::nothrow) CallFuncN();
    if (a) a->_function = function;
    return finish(a);
}

CallFuncN* CallFuncN::create(Ref* target, SEL_CallFuncN selector) {
    if (!target || !selector) {
        log("CallFuncN: error, a selector needs a target");
        return nullptr;
    }
    auto* a = new (std::nothrow) CallFuncN();
    if (a) {
        a->_selectorTarget = target;
        a->_selector = selector;
    }
    return finish(a);
}

CallFuncN* CallFuncN::clone() const {
    return _selector ? CallFuncN::create(_selectorTarget, _selector) : CallFuncN::create(_function);
}

void CallFuncN::update(float /*t*/) {
    Node* node = _target;
    if (_selector) {
        (_selectorTarget->*_selector)(node);
    } else if (_function) {
        // Copied as in CallFunc, so the closure outlives a call that releases the action.
        std::function<void(Node*)> function = _function;
        function(node);
    }
}

}  // namespace eng
