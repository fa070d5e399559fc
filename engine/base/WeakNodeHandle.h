#pragma once

#include <cstddef>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace eng {

// Refers to a node (or any Ref) without keeping it: reads null once the
// object is destroyed, or, for a node, once it is cleaned up (removed with
// cleanup, or its scene torn down). What only points at a node that others
// own keeps it this way: a target, a sibling, the `this` of a callback that
// may run after the node is gone. Main thread only; taking one costs a small
// shared flag per object, reading one two loads.
template <class T>
class WeakNodeHandle {
public:
    WeakNodeHandle() noexcept = default;
    WeakNodeHandle(std::nullptr_t) noexcept {}
    explicit WeakNodeHandle(T* object) { reset(object); }
    WeakNodeHandle(const WeakNodeHandle& other) : _object(other._object), _flag(other._flag) {
        if (_flag) detail::holdWeakFlag(_flag);
    }
    WeakNodeHandle(WeakNodeHandle&& other) noexcept : _object(other._object), _flag(other._flag) {
        other._object = nullptr;
        other._flag = nullptr;
    }
    ~WeakNodeHandle() { drop(); }

    WeakNodeHandle& operator=(const WeakNodeHandle& other) {
        if (other._flag) detail::holdWeakFlag(other._flag);
        drop();
        _object = other._object;
        _flag = other._flag;
        return *this;
    }
    WeakNodeHandle& operator=(WeakNodeHandle&& other) noexcept {
        if (this != &other) {
            drop();
            _object = other._object;
            _flag = other._flag;
            other._object = nullptr;
            other._flag = nullptr;
        }
        return *this;
    }

    void reset(T* object = nullptr) {
        drop();
        if (!object) return;
        detail::WeakFlag* flag = static_cast<Ref*>(object)->weakFlag();
        if (!flag) return;
        detail::holdWeakFlag(flag);
        _object = object;
        _flag = flag;
    }

    // The object while it lives, else null.
    T* get() const noexcept { return _flag && _flag->alive ? _object : nullptr; }
    T* operator->() const noexcept { return get(); }
    explicit operator bool() const noexcept { return get() != nullptr; }
    // A reference for the length of a call that may drop the last other one.
    RefPtr<T> lock() const { return RefPtr<T>(get()); }

private:
    void drop() {
        if (_flag) detail::dropWeakFlag(_flag);
        _object = nullptr;
        _flag = nullptr;
    }

    T* _object = nullptr;
    detail::WeakFlag* _flag = nullptr;
};

}  // namespace eng
