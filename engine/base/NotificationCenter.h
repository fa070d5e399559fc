#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace eng {

using SEL_CallFuncO = void (Ref::*)(Ref*);
#define callfuncO_selector(_SELECTOR) static_cast<eng::SEL_CallFuncO>(&_SELECTOR)

// Named broadcasts on the main thread. Observers are not retained: an observer
// removes itself (removeAllObservers(this)) before it dies.
//
// During a post, observers removed before their turn are not called, and
// observers added are not called until the next post. Posts may nest.
class NotificationCenter {
public:
    using Callback = std::function<void(Ref* object)>;

    static NotificationCenter* getInstance();
    static void destroyInstance();

    // `sender` non-null: only posts whose object is `sender` reach this observer.
    // One registration per (target, name); a repeated one is ignored (returns false).
    bool addObserver(Ref* target, const std::string& name, SEL_CallFuncO selector, Ref* sender = nullptr);
    bool addObserver(Ref* target, const std::string& name, Callback callback, Ref* sender = nullptr);

    void removeObserver(Ref* target, const std::string& name);
    // Returns how many registrations were removed.
    int removeAllObservers(Ref* target);

    void postNotification(const std::string& name, Ref* object = nullptr);

    bool hasObserver(Ref* target, const std::string& name) const;
    std::size_t getObserverCount(const std::string& name) const;

private:
    struct Observer {
        Ref* target = nullptr;
        std::string name;
        Ref* sender = nullptr;
        SEL_CallFuncO selector = nullptr;
        Callback callback;
        bool removed = false;
    };

    NotificationCenter() = default;
    bool add(std::shared_ptr<Observer> observer);

    std::vector<std::shared_ptr<Observer>> _observers;
};

}  // namespace eng
