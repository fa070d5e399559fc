/*
 * Keeps one list of registrations and delivers named posts to those that match. Both addObserver
 * overloads fill an Observer and pass it to add, which refuses bad or repeated ones. Removal marks
 * the shared Observer as well as erasing it, which is how a post already under way learns of it.
 * Nothing here locks.
 */
#include "engine/base/NotificationCenter.h"

#include <algorithm>

namespace eng {

namespace {
NotificationCenter* s_instance = nullptr;
}

NotificationCenter* NotificationCenter::getInstance() {
    if (!s_instance) s_instance = new NotificationCenter();
    return s_instance;
}

// The registrations go with the instance, and pointers from an earlier getInstance are no longer
// valid. The next getInstance starts with an empty list.
void NotificationCenter::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

bool NotificationCenter::add(std::shared_ptr<Observer> observer) {
    if (!observer->target || observer->name.empty()) return false;
    // The sender is not part of the check: a second registration of the same target and name is
    // refused even for a different sender.
    if (hasObserver(observer->target, observer->name)) return false;
    _observers.push_back(std::move(observer));
    return true;
}

bool NotificationCenter::addObserver(Ref* target, const std::string& name, SEL_CallFuncO selector,
                                     Ref* sender) {
    if (!selector) return false;
    auto observer = std::make_shared<Observer>();
    observer->target = target;
    observer->name = name;
    observer->sender = sender;
    observer->selector = selector;
    return add(std::move(observer));
}

bool NotificationCenter::addObserver(Ref* target, const std::string& name, Callback callback, Ref* sender) {
    if (!callback) return false;
    auto observer = std::make_shared<Observer>();
    observer->target = target;
    observer->name = name;
    observer->sender = sender;
    observer->callback = std::move(callback);
    return add(std::move(observer));
}

void NotificationCenter::removeObserver(Ref* target, const std::string& name) {
    auto it = std::find_if(_observers.begin(), _observers.end(), [&](const std::shared_ptr<Observer>& o) {
        return o->target == target && o->name == name;
    });
    if (it == _observers.end()) return;
    (*it)->removed = true;
    _observers.erase(it);
}

// The flag is set while filtering, because remove_if leaves the rejected entries unspecified and a
// running post may still hold them in its snapshot.
int NotificationCenter::removeAllObservers(Ref* target) {
    int removed = 0;
    auto keep = std::remove_if(_observers.begin(), _observers.end(), [&](const std::shared_ptr<Observer>& o) {
        if (o->target != target) return false;
        o->removed = true;
        ++removed;
        return true;
    });
    _observers.erase(keep, _observers.end());
    return removed;
}

void NotificationCenter::postNotification(const std::string& name, Ref* object) {
    // A snapshot: observers added during the post wait for the next one, and the
    // shared pointers keep a running callback alive if its observer is removed.
    std::vector<std::shared_ptr<Observer>> receivers;
    for (const auto& o : _observers)
        if (o->name == name) receivers.push_back(o);
    for (const auto& o : receivers) {
        // Read at each observer's turn, since an earlier receiver in this same loop may have
        // removed it.
        if (o->removed) continue;
        if (o->sender && o->sender != object) continue;
        // addObserver sets exactly one of callback and selector, so without a callback the
        // selector is not null.
        if (o->callback) {
            o->callback(object);
        } else {
            (o->target->*(o->selector))(object);
        }
    }
}

bool NotificationCenter::hasObserver(Ref* target, const std::string& name) const {
    return std::any_of(_observers.begin(), _observers.end(), [&](const std::shared_ptr<Observer>& o) {
        return o->target == target && o->name == name;
    });
}

std::size_t NotificationCenter::getObserverCount(const std::string& name) const {
    return static_cast<std::size_t>(
        std::count_if(_observers.begin(), _observers.end(),
                      [&](const std::shared_ptr<Observer>& o) { return o->name == name; }));
}

}  // namespace eng
