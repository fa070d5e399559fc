#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace eng {

template <class T>
class WeakNodeHandle;

namespace detail {
// Shared by an object and the weak handles taken on it; outlives the object
// while handles remain. Main thread only, so plain counts.
struct WeakFlag {
    bool alive = true;
    unsigned int holders = 1;  // the handles, plus the object until it lets go
};
void holdWeakFlag(WeakFlag* flag);
void dropWeakFlag(WeakFlag* flag);
}  // namespace detail

// Intrusive reference count. A new object starts with one reference owned by
// its creator; autorelease() hands that reference to the pool, which drops it
// at the end of the frame unless somebody retained the object meanwhile.
// Keep one alive with a RefPtr (RefPtr.h); refer to one with a WeakNodeHandle.
class Ref {
public:
    void retain();
    void release();
    Ref* autorelease();
    unsigned int getReferenceCount() const { return _referenceCount; }

    virtual ~Ref();

protected:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    // Empties every weak handle taken so far, for an object that is finished
    // with before it is destroyed (a node's cleanup). Handles taken later see
    // the object again.
    void clearWeakHandles();

private:
    template <class T>
    friend class WeakNodeHandle;
    // The flag of the handles, made on the first one.
    detail::WeakFlag* weakFlag();

    unsigned int _referenceCount = 1;
    detail::WeakFlag* _weakFlag = nullptr;
};

// One pool for the main thread, drained once per frame by the Director.
class AutoreleasePool {
public:
    static AutoreleasePool& getInstance();

    void addObject(Ref* object);
    // Releases every object added so far (objects added while clearing are
    // released in the same pass).
    void clear();
    bool contains(const Ref* object) const;
    std::size_t size() const { return _objects.size(); }

private:
    std::vector<Ref*> _objects;
    bool _clearing = false;
};

// Sets a retained raw slot (the engine's one-object caches; members hold a
// RefPtr): retains the new value, releases the old one.
template <class T>
inline void safeAssign(T*& slot, T* value) {
    if (slot == value) return;
    if (value) value->retain();
    if (slot) slot->release();
    slot = value;
}

template <class T>
inline void safeRelease(T*& slot) {
    if (slot) {
        slot->release();
        slot = nullptr;
    }
}

// The end of a two-phase create: the object autoreleased when it initialised,
// otherwise deleted and null.
template <class T>
inline T* finishCreate(T* object, bool initialised) {
    if (object && initialised) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

}  // namespace eng

// Two-phase construction: allocate, run init(), autorelease; null on failure.
#define ENG_CREATE_FUNC(Type)                            \
    static Type* create() {                              \
        Type* object = new (std::nothrow) Type();        \
        if (object && object->init()) {                  \
            object->autorelease();                       \
            return object;                               \
        }                                                \
        delete object;                                   \
        return nullptr;                                  \
    }
