/*
 * Implements the scene tree: nodes hold retained children and named components, and forward
 * actions, timers and event listeners to services fetched from the Director. Geometry setters mark
 * matrices dirty, and visit later sorts children, refreshes the matrices and draws the subtree.
 * Adding a child to a running node enters it at once, while removal sends the exit calls and
 * optional cleanup before the child is released. The _running flag decides whether new actions and
 * timers start paused, and onEnter and onExit resume or pause them. Colour and opacity are pushed
 * down to children as soon as they change.
 */
#include "engine/core/Node.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/core/Action.h"
#include "engine/core/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"

namespace eng {

namespace {
uint32_t g_orderOfArrival = 1;

// Children callbacks may add or remove siblings; walk a retained snapshot
// and skip children that left this parent meanwhile.
template <class F>
void forEachChildSafely(const Node* parent, const std::vector<Node*>& children, F f) {
    if (children.empty()) return;
    std::vector<Node*> snapshot(children);
    // All are retained before the first call, because an early callback can release a later
    // sibling.
    for (Node* child : snapshot) child->retain();
    for (Node* child : snapshot) {
        if (child->getParent() == parent) f(child);
    }
    for (Node* child : snapshot) child->release();
}
}  // namespace

// One counter serves the nodes of every parent, so until the 32-bit value wraps, a later insert or
// reorder gets a higher number. sortAllChildren uses it to break ties.
uint32_t Node::nextOrderOfArrival() {
    return g_orderOfArrival++;
}

Node::Node() {
    Director* director = Director::getInstance();
    _directorGeneration = Director::getGeneration();
    _actionManager = director->getActionManager();
    _scheduler = director->getScheduler();
    _eventDispatcher = director->getEventDispatcher();
}

// The result is autoreleased, so a caller that wants to keep it must retain it or add it to a
// parent.
Node* Node::create() {
    Node* node = new (std::nothrow) Node();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

Node::~Node() {
    // The cached service pointers may be used only while the Director generation they came from is
    // current.
    if (servicesAlive()) {
        _actionManager->removeAllActionsFromTarget(this);
        _scheduler->unscheduleAllForTarget(this);
        _eventDispatcher->removeEventListenersForTarget(this);
    }
    for (Node* child : _children) {
        // A child that someone else still holds outlives this node, so its parent pointer is
        // cleared before the reference is dropped.
        child->_parent = nullptr;
        child->release();
    }
    _children.clear();
    for (auto& entry : _components) {
        entry.second->onDetach();
        entry.second->release();
    }
    _components.clear();
    _userObject = nullptr;
}

bool Node::init() {
    return true;
}

// Compares the generation stored by the constructor with the current one, which tells whether the
// cached pointers are usable without dereferencing them. Generation 0 counts as not alive. Methods
// that use a service ask this first and otherwise do nothing or return an empty result.
bool Node::servicesAlive() const {
    return _directorGeneration != 0 && _directorGeneration == Director::getGeneration();
}

void Node::setUserObject(Ref* object) {
    _userObject = object;
}

// --- geometry ---

void Node::markTransformDirty() {
    // Two marks are set because they are cleared at different times. _transformDirty covers the
    // local matrix and is cleared by getNodeToParentTransform, while the flag covers the
    // model-view matrix and is cleared by visit. Asking for the local matrix between frames
    // therefore does not cancel the refresh that drawing needs.
    _transformDirty = true;
    _selfFlags |= kNodeFlagTransformDirty;
}

// Used for position, scale and rotation changes, which components hear about. Anchor and content
// size changes go straight to markTransformDirty and stay silent.
void Node::markTransformSet() {
    markTransformDirty();
    for (auto& entry : _components) entry.second->onOwnerTransformSet();
}

void Node::setPosition(const Vec2& position) {
    if (_position == position) return;
    _position = position;
    markTransformSet();
}

void Node::setAnchorPoint(const Vec2& anchor) {
    if (_anchorPoint == anchor) return;
    _anchorPoint = anchor;
    // The anchor in points is derived from size and anchor, so both setters must recompute it: a
    // 100 x 40 node with anchor (0.5, 0.5) gives (50, 20).
    _anchorPointInPoints = Vec2(_contentSize.width * anchor.x, _contentSize.height * anchor.y);
    markTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    if (_ignoreAnchorPointForPosition == ignore) return;
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

void Node::setContentSize(const Size& size) {
    if (_contentSize == size) return;
    _contentSize = size;
    _anchorPointInPoints = Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
}

void Node::setScale(float scale) {
    if (_scaleX == scale && _scaleY == scale) return;
    _scaleX = _scaleY = scale;
    markTransformSet();
}

// Goes through the single-axis setters, so components are notified once per axis that really
// changes, and twice when both do.
void Node::setScale(float sx, float sy) {
    setScaleX(sx);
    setScaleY(sy);
}

void Node::setScaleX(float sx) {
    if (_scaleX == sx) return;
    _scaleX = sx;
    markTransformSet();
}

void Node::setScaleY(float sy) {
    if (_scaleY == sy) return;
    _scaleY = sy;
    markTransformSet();
}

void Node::setRotation(float degrees) {
    if (_rotation == degrees) return;
    _rotation = degrees;
    markTransformSet();
}

void Node::setVisible(bool visible) {
    if (_visible == visible) return;
    _visible = visible;
    // visit returns early for a hidden node, so it misses moves of its ancestors. Marking it dirty
    // on show forces its model-view matrix to be rebuilt.
    if (visible) markTransformDirty();
}

// --- z order ---

void Node::setLocalZOrder(int z) {
    if (_parent) {
        // The parent has to know, since its child list must be sorted again. Even an unchanged z
        // gives the node a new arrival number, which puts it after siblings of equal z.
        _parent->reorderChild(this, z);
    } else {
        _localZOrder = z;
    }
}

// --- colour and opacity ---

void Node::setOpacity(uint8_t opacity) {
    _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateCascadeOpacity() {
    uint8_t parentOpacity = 255;
    // A parent that does not cascade counts as fully opaque, and so does having no parent.
    if (_parent && _parent->isCascadeOpacityEnabled()) parentOpacity = _parent->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The product is computed as int, so it cannot overflow 8 bits before the division. Own
    // opacity 128 under a parent at 128 gives 16384 / 255 = 64, and a parent at 255 leaves the
    // value unchanged.
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255);
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Node::setColor(const Color3B& color) {
    _realColor = color;
    updateCascadeColor();
}

void Node::updateCascadeColor() {
    Color3B parentColor = Color3B::WHITE;
    if (_parent && _parent->isCascadeColorEnabled()) parentColor = _parent->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    // Each channel is scaled like opacity, so a white parent changes nothing and a black one turns
    // the child black.
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255);
    if (_cascadeColorEnabled) {
        for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
    }
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (_cascadeOpacityEnabled == enabled) return;
    // The flag must change before the update below, because updateDisplayedOpacity reads it to
    // decide whether to descend into the children.
    _cascadeOpacityEnabled = enabled;
    if (enabled) {
        updateCascadeOpacity();
    } else {
        // Children go back to their own opacity.
        for (Node* child : _children) child->updateDisplayedOpacity(255);
    }
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (_cascadeColorEnabled == enabled) return;
    _cascadeColorEnabled = enabled;
    if (enabled) {
        updateCascadeColor();
    } else {
        // White is the neutral factor, so the children show their own colour again.
        for (Node* child : _children) child->updateDisplayedColor(Color3B::WHITE);
    }
}

// --- hierarchy ---

namespace {

// Logs why child cannot be added to parent.
bool canAdopt(const Node* parent, const Node* child) {
    // The null test comes first because the later checks dereference child.
    if (!child) {
        log("Node::addChild: error, null child");
        return false;
    }
    if (child->getParent()) {
        log("Node::addChild: error, child already has a parent");
        return false;
    }
    if (child == parent) {
        log("Node::addChild: error, a node cannot be its own child");
        return false;
    }
    return true;
}

}  // namespace

// Runs on an insert into an empty list, so a node that never gets children reserves no storage.
void Node::childrenAlloc() {
    _children.reserve(4);
}

void Node::addChild(Node* child) {
    // The child's stored z and tag are read here, so null has to be filtered out before the call.
    if (child) addChild(child, child->_localZOrder, child->_tag);
}

void Node::addChild(Node* child, int localZOrder) {
    if (child) addChild(child, localZOrder, child->_tag);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!canAdopt(this, child)) return;
    child->_tag = tag;
    insertChild(child, localZOrder);
}

// Sets the name and leaves the child's tag as it was, while the tag overload leaves the name.
void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!canAdopt(this, child)) return;
    child->_name = name;
    insertChild(child, localZOrder);
}

void Node::insertChild(Node* child, int z) {
    if (_children.empty()) childrenAlloc();
    // This reference belongs to the child list and is given back by detachChild,
    // removeAllChildrenWithCleanup or the destructor.
    child->retain();
    _children.push_back(child);
    child->_localZOrder = z;
    child->_orderOfArrival = nextOrderOfArrival();
    child->_parent = this;
    child->markTransformDirty();
    // Sorting is put off until the next sortAllChildren, so adding many children costs one sort.
    _reorderChildDirty = true;

    // The child takes on the inherited values before onEnter runs, so its callbacks already see
    // the final displayed colour and opacity.
    if (_cascadeOpacityEnabled) child->updateDisplayedOpacity(_displayedOpacity);
    if (_cascadeColorEnabled) child->updateDisplayedColor(_displayedColor);

    // A parent that is not running skips this; its own onEnter will reach the child later.
    if (_running) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

Node* Node::getChildByTag(int tag) const {
    // INVALID_TAG cannot be searched for. For other tags the first match among the direct children
    // wins, and sorting can change which one is first when tags repeat.
    if (tag == INVALID_TAG) return nullptr;
    for (Node* child : _children) {
        if (child->_tag == tag) return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (Node* child : _children) {
        if (child->_name == name) return child;
    }
    return nullptr;
}

void Node::removeFromParent() {
    removeFromParentAndCleanup(true);
}

// With cleanup false, actions and timers stay registered but paused after onExit, so the node can
// be added again and carry on. With true they are dropped.
void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent) _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || _children.empty()) return;
    // Only direct children are found; a deeper descendant or a stranger is ignored.
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it == _children.end()) return;
    detachChild(child, static_cast<std::size_t>(it - _children.begin()), cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    Node* child = getChildByTag(tag);
    if (child) removeChild(child, cleanup);
}

void Node::detachChild(Node* child, std::size_t index, bool cleanup) {
    // Keep the child alive while it hears onExit/cleanup.
    child->retain();
    // The exit calls run while the child is still in the list and its parent pointer is set, so
    // its callbacks can still reach the parent.
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    // Callbacks above may have reordered or removed children: find it again.
    if (index >= _children.size() || _children[index] != child) {
        auto it = std::find(_children.begin(), _children.end(), child);
        // An index equal to the size means that a callback has already removed the child. That
        // nested removal also gave back the list's reference, so the block below must not release
        // it again.
        index = it == _children.end() ? _children.size() : static_cast<std::size_t>(it - _children.begin());
    }
    if (index < _children.size()) {
        child->_parent = nullptr;
        _children.erase(_children.begin() + static_cast<std::ptrdiff_t>(index));
        child->release();
    }
    // Balances the retain at the top and may destroy the child, so nothing may touch it
    // afterwards.
    child->release();
}

void Node::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    std::vector<Node*> children;
    // The list is emptied before any callback runs. A callback that removes one of these children
    // finds nothing to do, and a child added meanwhile goes into the new list and stays.
    children.swap(_children);
    for (Node* child : children) {
        if (_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) child->cleanup();
        child->_parent = nullptr;
    }
    // References are dropped only after every child has had its callbacks and lost its parent, so
    // no callback meets a sibling freed by this loop.
    for (Node* child : children) child->release();
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->_parent != this) return;
    _reorderChildDirty = true;
    // A fresh number places the child last among siblings with the same z. The list itself is not
    // moved here, so reordering during a walk does not disturb it.
    child->_orderOfArrival = nextOrderOfArrival();
    child->_localZOrder = localZOrder;
}

void Node::sortAllChildren() {
    if (!_reorderChildDirty) return;
    // std::sort is not stable, so the arrival number is needed to keep equal z values in order.
    // Children (z 0, arrival 5), (z -1, arrival 9) and (z 0, arrival 7) end up as arrivals 9, 5,
    // 7.
    std::sort(_children.begin(), _children.end(), [](const Node* a, const Node* b) {
        if (a->_localZOrder != b->_localZOrder) return a->_localZOrder < b->_localZOrder;
        return a->_orderOfArrival < b->_orderOfArrival;
    });
    _reorderChildDirty = false;
}

// Climbs to the topmost ancestor and returns null when that is not a Scene, as in a detached
// subtree.
Scene* Node::getScene() const {
    const Node* node = this;
    while (node->_parent) node = node->_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(node));
}

// --- components ---

void Node::addComponent(NodeComponent* component, const std::string& name) {
    if (!component) return;
    // Retaining first keeps the component alive when it replaces itself under the same name, since
    // the old reference is released below.
    component->retain();
    for (auto& entry : _components) {
        if (entry.first == name) {
            NodeComponent* old = entry.second;
            // The replacement takes over the old slot, so names stay unique and the notification
            // order is kept. The old component hears exit and detach before the new one hears
            // attach and enter.
            entry.second = component;
            if (_running) old->onOwnerExit();
            old->onDetach();
            old->release();
            component->onAttach(this);
            if (_running) component->onOwnerEnter();
            return;
        }
    }
    _components.emplace_back(name, component);
    component->onAttach(this);
    // A component added to a running node has missed onEnter, so it is told here.
    if (_running) component->onOwnerEnter();
}

NodeComponent* Node::getComponent(const std::string& name) const {
    for (const auto& entry : _components) {
        if (entry.first == name) return entry.second;
    }
    return nullptr;
}

void Node::removeComponent(const std::string& name) {
    for (auto it = _components.begin(); it != _components.end(); ++it) {
        if (it->first == name) {
            NodeComponent* component = it->second;
            // Erasing first means that getComponent no longer finds it during the callbacks. The
            // iterator is invalid from here on, and the loop is left by the return.
            _components.erase(it);
            if (_running) component->onOwnerExit();
            component->onDetach();
            component->release();
            return;
        }
    }
}

// --- life cycle ---

void Node::onEnter() {
    // Set before the walk, so a child added by a callback is entered by insertChild. The walk uses
    // a snapshot and does not enter it a second time.
    _running = true;
    forEachChildSafely(this, _children, [](Node* child) { child->onEnter(); });
    resume();
    // The pointers are copied because a callback may change _components, which would invalidate
    // iteration over it.
    std::vector<NodeComponent*> components;
    for (auto& entry : _components) components.push_back(entry.second);
    for (NodeComponent* component : components) component->onOwnerEnter();
}

void Node::onEnterTransitionDidFinish() {
    forEachChildSafely(this, _children, [](Node* child) { child->onEnterTransitionDidFinish(); });
}

void Node::onExitTransitionDidStart() {
    forEachChildSafely(this, _children, [](Node* child) { child->onExitTransitionDidStart(); });
}

void Node::onExit() {
    // Runs in the reverse order of onEnter: services pause first, then components are told, then
    // children.
    pause();
    _running = false;
    std::vector<NodeComponent*> components;
    for (auto& entry : _components) components.push_back(entry.second);
    for (NodeComponent* component : components) component->onOwnerExit();
    forEachChildSafely(this, _children, [](Node* child) { child->onExit(); });
}

void Node::cleanup() {
    // Whatever only refers to this node lets go now, even if someone still holds it.
    clearWeakHandles();
    stopAllActions();
    // Drops selector, callback and update timers alike, then the same cleanup runs through
    // components and children.
    unscheduleAllCallbacks();
    std::vector<NodeComponent*> components;
    for (auto& entry : _components) components.push_back(entry.second);
    for (NodeComponent* component : components) component->onOwnerCleanup();
    forEachChildSafely(this, _children, [](Node* child) { child->cleanup(); });
}

void Node::update(float /*dt*/) {}

// --- actions ---

Action* Node::runAction(Action* action) {
    if (!action) {
        log("Node::runAction: error, null action");
        return nullptr;
    }
    if (!servicesAlive()) return nullptr;
    // Passing !_running makes an action given to a node off the stage wait until onEnter calls
    // resume.
    _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() {
    if (servicesAlive()) _actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (servicesAlive() && action) _actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    // INVALID_TAG is refused here and in the two methods below, so it never reaches the manager as
    // a search key.
    if (servicesAlive() && tag != Action::INVALID_TAG) _actionManager->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag) {
    if (servicesAlive() && tag != Action::INVALID_TAG) _actionManager->removeAllActionsByTag(tag, this);
}

Action* Node::getActionByTag(int tag) {
    if (!servicesAlive() || tag == Action::INVALID_TAG) return nullptr;
    return _actionManager->getActionByTag(tag, this);
}

std::size_t Node::getNumberOfRunningActions() const {
    return servicesAlive() ? _actionManager->getNumberOfRunningActionsInTarget(this) : 0;
}

void Node::setActionManager(ActionManager* manager) {
    if (manager == _actionManager || !manager) return;
    // Actions must be stopped while the old manager is still known; after the switch this node
    // could no longer reach them.
    stopAllActions();
    _actionManager = manager;
}

// --- scheduling ---

void Node::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority) {
    if (servicesAlive()) _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate() {
    if (servicesAlive()) _scheduler->unscheduleUpdate(this);
}

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
    if (servicesAlive() && selector) _scheduler->schedule(selector, this, interval, repeat, delay, !_running);
}

void Node::scheduleOnce(SEL_SCHEDULE selector, float delay) {
    // Repeat 0 asks for no further runs after the first, in contrast to kRepeatForever.
    schedule(selector, 0.0f, 0, delay);
}

void Node::unschedule(SEL_SCHEDULE selector) {
    if (servicesAlive() && selector) _scheduler->unschedule(selector, this);
}

bool Node::isScheduled(SEL_SCHEDULE selector) const {
    return servicesAlive() && _scheduler->isScheduled(selector, this);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, unsigned int repeat,
                    float delay, const std::string& key) {
    if (!servicesAlive() || !callback) return;
    // Keep the node alive for the call: the callback may remove it from the stage.
    Node* self = this;
    // The lambda captures a plain pointer, so a pending timer does not keep the node alive. The
    // reference is held only during the call, and the destructor unschedules whatever is left.
    auto guarded = [self, callback](float dt) {
        RefPtr<Node> keep(self);
        callback(dt);
    };
    _scheduler->schedule(guarded, this, interval, repeat, delay, !_running, key);
}

void Node::schedule(const std::function<void(float)>& callback, float interval, const std::string& key) {
    schedule(callback, interval, kRepeatForever, 0.0f, key);
}

void Node::scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key) {
    schedule(callback, 0.0f, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
    if (servicesAlive()) _scheduler->unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
    return servicesAlive() && _scheduler->isScheduled(key, this);
}

void Node::unscheduleAllCallbacks() {
    if (servicesAlive()) _scheduler->unscheduleAllForTarget(this);
}

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == _scheduler || !scheduler) return;
    // Timers are removed from the old scheduler before it is replaced, for the same reason as in
    // setActionManager.
    unscheduleAllCallbacks();
    _scheduler = scheduler;
}

// Affects only this node's own timers, actions and listeners. Children are paused when onExit
// reaches them.
void Node::pause() {
    if (!servicesAlive()) return;
    _scheduler->pauseTarget(this);
    _actionManager->pauseTarget(this);
    _eventDispatcher->pauseEventListenersForTarget(this);
}

void Node::resume() {
    if (!servicesAlive()) return;
    _scheduler->resumeTarget(this);
    _actionManager->resumeTarget(this);
    _eventDispatcher->resumeEventListenersForTarget(this);
}

// --- transforms ---

const AffineTransform& Node::getNodeToParentTransform() const {
    if (!_transformDirty) return _transform;
    float x = _position.x, y = _position.y;
    if (_ignoreAnchorPointForPosition) {
        // Here the position names the node's origin, so the anchor offset is added and then taken
        // off again below. With anchor point (240, 160), scale 1, no rotation and position (0, 0),
        // x becomes 240 and tx = 240 - 240 = 0.
        x += _anchorPointInPoints.x * _scaleX;
        y += _anchorPointInPoints.y * _scaleY;
    }
    // Clockwise rotation in degrees.
    float radians = degreesToRadians(_rotation);
    float cs = 1.0f, sn = 0.0f;
    // Skipping the trigonometry at zero keeps the matrix exact for nodes that are not rotated.
    if (_rotation != 0.0f) {
        cs = std::cos(radians);
        sn = std::sin(radians);
    }
    AffineTransform t;
    t.a = cs * _scaleX;
    t.b = -sn * _scaleX;
    t.c = sn * _scaleY;
    t.d = cs * _scaleY;
    const Vec2& ap = _anchorPointInPoints;
    // The translation is chosen so that the anchor point lands on (x, y), which makes rotation and
    // scaling turn about the anchor.
    t.tx = x - (t.a * ap.x + t.c * ap.y);
    t.ty = y - (t.b * ap.x + t.d * ap.y);
    _transform = t;
    _transformDirty = false;
    return _transform;
}

AffineTransform Node::getParentToNodeTransform() const {
    return getNodeToParentTransform().inverse();
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Each ancestor is multiplied on the left, so the node's own matrix applies first. Without
    // anchors, rotation or scale, a node at (10, 0) under a root at (100, 50) has its origin at
    // (110, 50). Local matrices are used, not the one cached by visit, so the result is current
    // between frames.
    for (const Node* p = _parent; p; p = p->_parent) t = p->getNodeToParentTransform() * t;
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const {
    return getNodeToWorldTransform().inverse();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // Measures from the anchor instead of the origin: with the anchor at (50, 20), node point (60,
    // 20) becomes (10, 0).
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

// The rectangle is in the parent's coordinates and covers only this node's content size, not its
// children.
Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyToRect(Rect(0, 0, _contentSize.width, _contentSize.height));
}

// --- drawing ---

void Node::visit(Renderer* renderer, const AffineTransform& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    // A dirty parent makes the whole visible subtree dirty, since each model-view matrix includes
    // those of its ancestors. With no flag set, the matrix from the last visit is reused.
    uint32_t flags = parentFlags | (_selfFlags & kNodeFlagTransformDirty);
    if (flags & kNodeFlagTransformDirty) {
        _modelViewTransform = parentTransform * getNodeToParentTransform();
    }
    _selfFlags &= ~kNodeFlagTransformDirty;

    sortAllChildren();
    std::size_t i = 0;
    const std::size_t count = _children.size();
    for (; i < count; ++i) {
        Node* child = _children[i];
        // After sorting, children with negative z come first and are drawn behind this node. The
        // rest, from z 0 up, are drawn after it and so on top.
        if (child->_localZOrder >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    draw(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) _children[i]->visit(renderer, _modelViewTransform, flags);
}

void Node::draw(Renderer* /*renderer*/, const AffineTransform& /*transform*/, uint32_t /*flags*/) {}

std::string Node::describe() const {
    char buffer[256];
    // snprintf cuts the text to fit the buffer, so a very long name loses its end and the fields
    // after it. Subclasses strip the leading "Node " by length, so that prefix must stay five
    // characters long.
    std::snprintf(buffer, sizeof buffer, "Node tag=%d name='%s' pos=(%.1f,%.1f) z=%d%s", _tag, _name.c_str(),
                  _position.x, _position.y, _localZOrder, _visible ? "" : " hidden");
    return buffer;
}

}  // namespace eng
