/*
 * Deletes objects when their reference count reaches zero and can postpone a release through a
 * pool. An object and its weak handles share one flag, freed by whichever holder lets go last.
 * Autorelease leaves the count alone; it drops when the pool is cleared.
 */
#include "engine/base/Ref.h"

#include <algorithm>
#include <cassert>

namespace eng {

namespace detail {

void holdWeakFlag(WeakFlag* flag) {
    ++flag->holders;
}

void dropWeakFlag(WeakFlag* flag) {
    if (--flag->holders == 0) delete flag;
}

}  // namespace detail

Ref::~Ref() {
    clearWeakHandles();
}

void Ref::clearWeakHandles() {
    if (!_weakFlag) return;
    _weakFlag->alive = false;
    detail::dropWeakFlag(_weakFlag);
    // Makes the destructor's second call a no-op, and lets a later handle start a fresh flag.
    _weakFlag = nullptr;
}

detail::WeakFlag* Ref::weakFlag() {
    // Null if the allocation fails.
    if (!_weakFlag) _weakFlag = new (std::nothrow) detail::WeakFlag();
    return _weakFlag;
}

void Ref::retain() {
    assert(_referenceCount > 0 && "retain of a released object");
    ++_referenceCount;
}

void Ref::release() {
    assert(_referenceCount > 0 && "release of a released object");
    if (--_referenceCount == 0) {
        // Before the subclasses' destructors run, so no handle reads a half-destroyed object.
        clearWeakHandles();
        delete this;
    }
}

Ref* Ref::autorelease() {
    AutoreleasePool::getInstance().addObject(this);
    return this;
}

AutoreleasePool& AutoreleasePool::getInstance() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::addObject(Ref* object) {
    // Takes no reference of its own, so an object added twice is released twice.
    _objects.push_back(object);
}

void AutoreleasePool::clear() {
    // A destructor may call back into here; the outer loop finishes the work.
    if (_clearing) return;
    _clearing = true;
    // Destructors may autorelease more objects; keep going until empty.
    while (!_objects.empty()) {
        std::vector<Ref*> batch;
        // Releasing can grow _objects, which would invalidate a loop running over it directly.
        batch.swap(_objects);
        for (Ref* object : batch) object->release();
    }
    _clearing = false;
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(_objects.begin(), _objects.end(), object) != _objects.end();
}

}  // namespace eng
