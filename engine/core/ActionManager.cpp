/*
 * Keeps running actions grouped by target node and steps them once per update(). An action is
 * retained in addAction() and released in removeEntry(), whichever way it ends. Removal only
 * empties the action's slot and lowers the element's live count; compact() later drops empty slots
 * and elements, so indexes and Element pointers stay valid while update() walks and steps add or
 * remove actions. _elements owns the elements and _index finds them by target, so the two must
 * change together. Targets are not retained between frames, so a node's actions must be removed
 * before it is freed.
 */
#include "engine/core/ActionManager.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Action.h"
#include "engine/core/Node.h"

namespace eng {

ActionManager::~ActionManager() {
    removeAllActions();
    compact();
}

ActionManager::Element* ActionManager::find(const Node* target) const {
    auto it = _index.find(target);
    return it == _index.end() ? nullptr : it->second;
}

// The paused argument counts only when the target has no running actions; otherwise the target
// keeps its present state. The check for an action already running covers this target's list only.
void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        log("ActionManager::addAction: error, null action or target");
        return;
    }
    Element* element = find(target);
    if (!element) {
        auto owned = std::make_unique<Element>();
        owned->target = target;
        owned->paused = paused;
        element = owned.get();
        _elements.push_back(std::move(owned));
        _index[target] = element;
    } else if (element->live == 0) {
        // A leftover of a freed node at the same address: start afresh.
        element->paused = paused;
    }
    for (const Entry& entry : element->actions) {
        if (entry.action == action) {
            log("ActionManager::addAction: error, action already running");
            return;
        }
    }
    action->retain();
    // Stamps an action added during update() with the current frame, so that the walk skips it.
    // One added by a step in frame 8 takes its own first step in frame 9. An action added between
    // frames gets 0 and is stepped in the next update().
    element->actions.push_back({action, _updating ? _frame : 0});
    ++element->live;
    action->startWithTarget(target);
}

// Empties the slot and lowers the count before calling out, so code run by stop() or release()
// that comes back to the manager finds the action already gone and cannot release it twice. The
// release may destroy the action, so a caller that still needs it must hold its own reference.
void ActionManager::removeEntry(Element* element, std::size_t index) {
    Action* action = element->actions[index].action;
    if (!action) return;
    element->actions[index].action = nullptr;
    --element->live;
    _needsCompact = true;
    // stop() clears the target of the action and of everything it wraps;
    // composites check it after each step, so a sequence stopped by its own
    // call-back does not run its remaining steps.
    action->stop();
    action->release();
}

void ActionManager::removeAllActions() {
    for (auto& element : _elements) {
        for (std::size_t i = 0; i < element->actions.size(); ++i) removeEntry(element.get(), i);
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* element = find(target);
    if (!element) return;
    for (std::size_t i = 0; i < element->actions.size(); ++i) removeEntry(element, i);
    _needsCompact = true;
}

// Looks under the original target, because setTarget() may have changed the current one. An action
// that was never started has no original target, so nothing is found.
void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Element* element = find(action->getOriginalTarget());
    if (!element) return;
    for (std::size_t i = 0; i < element->actions.size(); ++i) {
        if (element->actions[i].action == action) {
            removeEntry(element, i);
            break;
        }
    }
}

// Removes just the first match, in the order the actions were added; removeAllActionsByTag() takes
// all of them.
void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* element = find(target);
    if (!element) return;
    for (std::size_t i = 0; i < element->actions.size(); ++i) {
        Action* action = element->actions[i].action;
        if (action && action->getTag() == tag) {
            removeEntry(element, i);
            break;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Element* element = find(target);
    if (!element) return;
    for (std::size_t i = 0; i < element->actions.size(); ++i) {
        Action* action = element->actions[i].action;
        if (action && action->getTag() == tag) removeEntry(element, i);
    }
}

// The caller gets no reference of its own, so the pointer is good only while the action is kept
// elsewhere.
Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Element* element = find(target);
    if (!element) return nullptr;
    for (const Entry& entry : element->actions) {
        if (entry.action && entry.action->getTag() == tag) return entry.action;
    }
    return nullptr;
}

// Uses the live count because the list may still hold emptied slots until the next compact().
std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Element* element = find(target);
    return element ? element->live : 0;
}

std::size_t ActionManager::getNumberOfRunningActions() const {
    std::size_t count = 0;
    for (const auto& element : _elements) count += element->live;
    return count;
}

// Has no effect on a target without an element: the pause is not remembered, and the paused
// argument of a later addAction() decides.
void ActionManager::pauseTarget(Node* target) {
    if (Element* element = find(target)) element->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* element = find(target)) element->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    Element* element = find(target);
    return element && element->paused;
}

// Steps each action of each unpaused target once. A call made from inside a step returns at once,
// since a nested walk would step actions twice and could compact the lists under the outer one.
void ActionManager::update(float dt) {
    if (_updating) return;
    // Removals between frames are only marked; sweeping once here keeps mass
    // removal (a layer of a thousand animated nodes) linear.
    if (_needsCompact) compact();
    _updating = true;
    ++_frame;
    // Elements appended during the walk have nothing from before this frame.
    const std::size_t elementCount = _elements.size();
    for (std::size_t e = 0; e < elementCount; ++e) {
        Element* element = _elements[e].get();
        if (element->paused || element->live == 0) continue;
        // A step may drop the last other reference to the node, which must last until its actions
        // are done.
        RefPtr<Node> keepTarget(element->target);
        const std::size_t actionCount = element->actions.size();
        // The pause is tested before each action, so a step that pauses its own target holds back
        // the remaining actions in this same frame.
        for (std::size_t i = 0; i < actionCount && !element->paused; ++i) {
            Action* action = element->actions[i].action;
            if (!action || element->actions[i].addedAt == _frame) continue;
            // Keeps the action alive if its own step removes it. It also keeps its address from
            // being reused, which the comparison after the step relies on.
            RefPtr<Action> keep(action);
            action->step(dt);
            // The step may have removed the action (or every action of the target).
            if (element->actions[i].action == action && action->isDone()) removeEntry(element, i);
        }
    }
    _updating = false;
    if (_needsCompact) compact();
}

// Must not run during the walk, as it shifts indexes and frees elements. Slots [A, empty, C] with
// a live count of 2 become [A, C], so the order of stepping is kept.
void ActionManager::compact() {
    _needsCompact = false;
    for (auto& element : _elements) {
        if (element->live == element->actions.size()) continue;
        element->actions.erase(std::remove_if(element->actions.begin(), element->actions.end(),
                                              [](const Entry& entry) { return entry.action == nullptr; }),
                               element->actions.end());
    }
    _elements.erase(std::remove_if(_elements.begin(), _elements.end(),
                                   [this](const std::unique_ptr<Element>& element) {
                                       // The index entry goes together with its element, or find()
                                       // would return a pointer to freed memory. The target serves
                                       // only as a key here, so it may already be destroyed.
                                       if (element->live != 0) return false;
                                       _index.erase(element->target);
                                       return true;
                                   }),
                    _elements.end());
}

}  // namespace eng
