#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace eng {

class Action;
class Node;

// Steps every running action once per frame (the Director's scheduler
// calls update() before any other update). Targets are visited in the order
// in which they first received an action, actions of one target in the
// order they were run. An action added during update() first steps on the
// next frame; one removed during update() is not stepped again. The target
// and the action being stepped are kept alive for the step, so an action's
// callback may remove (and free) its own node.
class ActionManager {
public:
    ActionManager() = default;
    ~ActionManager();

    // Retains the action and starts it on target (paused: it waits for resumeTarget).
    void addAction(Action* action, Node* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    std::size_t getNumberOfRunningActions() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    void update(float dt);

private:
    struct Entry {
        Action* action;  // null once removed
        uint64_t addedAt;
    };
    struct Element {
        Node* target;
        std::vector<Entry> actions;
        std::size_t live = 0;
        bool paused = false;
    };

    Element* find(const Node* target) const;
    void removeEntry(Element* element, std::size_t index);
    void compact();

    std::vector<std::unique_ptr<Element>> _elements;
    std::unordered_map<const Node*, Element*> _index;
    uint64_t _frame = 0;
    bool _updating = false;
    bool _needsCompact = false;
};

}  // namespace eng
