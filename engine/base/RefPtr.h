#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace eng {

// An owning pointer to a Ref: retains what it is given, releases it when it
// lets go. create() results are autoreleased, so they are simply assigned:
//
//     eng::RefPtr<Sprite> icon = Sprite::create("icon.png");
//
// An object fresh from `new` already carries the one reference its creator
// owns; hand that over with adopt() instead of retaining again:
//
//     auto image = eng::RefPtr<Image>::adopt(new Image());
//
// Moves leave the count alone. A member may name a forward-declared T: only
// copying, assigning and destroying need the whole class, so (as with
// std::unique_ptr) define the owner's constructors and destructor out of line.
// Main thread only, like every Ref.
template <class T>
class RefPtr {
public:
    using element_type = T;

    RefPtr() noexcept = default;
    RefPtr(std::nullptr_t) noexcept {}
    RefPtr(T* object) : _object(object) { retainObject(); }
    RefPtr(const RefPtr& other) : _object(other._object) { retainObject(); }
    RefPtr(RefPtr&& other) noexcept : _object(other._object) { other._object = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    RefPtr(const RefPtr<U>& other) : _object(other.get()) {
        retainObject();
    }
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    RefPtr(RefPtr<U>&& other) noexcept : _object(other.leak()) {}
    ~RefPtr() { releaseObject(); }

    // Takes over a reference the caller already owns (a `new` object not yet
    // autoreleased, or one retained by hand) without retaining again.
    static RefPtr adopt(T* object) noexcept {
        RefPtr result;
        result._object = object;
        return result;
    }

    RefPtr& operator=(const RefPtr& other) {
        reset(other._object);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            T* old = _object;
            _object = other._object;
            other._object = nullptr;
            if (old) old->release();
        }
        return *this;
    }
    RefPtr& operator=(T* object) {
        reset(object);
        return *this;
    }
    RefPtr& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    // Retains the new object before releasing the old one, so resetting to
    // an object the old one owns (or to itself) is safe.
    void reset(T* object = nullptr) {
        if (object == _object) return;
        T* old = _object;
        _object = object;
        retainObject();
        if (old) old->release();
    }

    // Gives up the reference without releasing it; the caller now owns it.
    [[nodiscard]] T* leak() noexcept {
        T* object = _object;
        _object = nullptr;
        return object;
    }

    T* get() const noexcept { return _object; }
    T* operator->() const noexcept { return _object; }
    T& operator*() const noexcept { return *_object; }
    // Reads as the raw pointer where one is asked for (engine calls, comparisons).
    operator T*() const noexcept { return _object; }

    void swap(RefPtr& other) noexcept { std::swap(_object, other._object); }

private:
    void retainObject() {
        if (_object) _object->retain();
    }
    void releaseObject() {
        if (_object) _object->release();
    }

    T* _object = nullptr;
};

}  // namespace eng

namespace std {
template <class T>
struct hash<eng::RefPtr<T>> {
    std::size_t operator()(const eng::RefPtr<T>& pointer) const noexcept {
        return std::hash<T*>()(pointer.get());
    }
};
}  // namespace std
