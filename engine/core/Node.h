#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/AffineTransform.h"
#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace eng {

class Action;
class ActionManager;
class EventDispatcher;
class Renderer;
class Scene;
class Scheduler;

// Member-function selectors for schedule(...) and call-back actions.
using SEL_SCHEDULE = void (Ref::*)(float);
using SEL_CallFunc = void (Ref::*)();
using SEL_CallFuncN = void (Ref::*)(class Node*);
#define schedule_selector(_SELECTOR) static_cast<eng::SEL_SCHEDULE>(&_SELECTOR)
#define callfunc_selector(_SELECTOR) static_cast<eng::SEL_CallFunc>(&_SELECTOR)
#define callfuncN_selector(_SELECTOR) static_cast<eng::SEL_CallFuncN>(&_SELECTOR)

// Repeat count meaning "for ever" in schedule(...).
constexpr unsigned int kRepeatForever = 0xfffffffeu;

// Something that lives with a node and follows its life (a physics body, ...).
// The node retains its components and tells them when it enters or leaves a
// running scene, when game code moves/rotates it, and when it is cleaned up.
class NodeComponent : public Ref {
public:
    virtual void onAttach(Node* /*owner*/) {}
    virtual void onDetach() {}
    virtual void onOwnerEnter() {}
    virtual void onOwnerExit() {}
    // Position, rotation or scale was set through the node's setters.
    virtual void onOwnerTransformSet() {}
    virtual void onOwnerCleanup() {}
};

// Flags passed down the visit.
enum : uint32_t {
    kNodeFlagTransformDirty = 1u << 0,
};

// The base of everything in the scene graph. A node owns (retains) its
// children; positions are in the parent's space, y up, anchor in 0..1 of
// the content size.
class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    static Node* create();
    ~Node() override;
    virtual bool init();

    // --- identity ---
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    void* getUserData() const { return _userData; }
    void setUserData(void* data) { _userData = data; }
    // The user object is retained by the node.
    Ref* getUserObject() const { return _userObject; }
    void setUserObject(Ref* object);

    // --- geometry ---
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return _position; }
    float getPositionX() const { return _position.x; }
    float getPositionY() const { return _position.y; }
    void setPositionX(float x) { setPosition(Vec2(x, _position.y)); }
    void setPositionY(float y) { setPosition(Vec2(_position.x, y)); }

    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    // Anchor in points: anchorPoint * contentSize.
    const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    // Scenes and layers place their origin, not their anchor, at the position.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return _contentSize; }

    virtual void setScale(float scale);
    void setScale(float sx, float sy);
    virtual void setScaleX(float sx);
    virtual void setScaleY(float sy);
    // Uniform scale; asserts-free: returns scaleX when x and y differ.
    float getScale() const { return _scaleX; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }

    // Degrees, clockwise (screen convention of 2-D engines).
    virtual void setRotation(float degrees);
    float getRotation() const { return _rotation; }

    virtual void setVisible(bool visible);
    bool isVisible() const { return _visible; }

    // Mirroring hooks for the flip actions; nodes that can mirror (sprites) override them.
    virtual void setFlippedX(bool /*flipped*/) {}
    virtual void setFlippedY(bool /*flipped*/) {}
    virtual bool isFlippedX() const { return false; }
    virtual bool isFlippedY() const { return false; }

    // --- z order ---
    // Local z among siblings; equal values keep the order of arrival.
    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return _localZOrder; }
    void setZOrder(int z) { setLocalZOrder(z); }
    // Renderer-wide ordering of this node's commands (0: scene-graph order).
    void setGlobalZOrder(float z) { _globalZOrder = z; }
    float getGlobalZOrder() const { return _globalZOrder; }
    // Order of arrival among siblings with equal z (set by addChild/reorder).
    uint32_t getOrderOfArrival() const { return _orderOfArrival; }

    // --- colour and opacity ---
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return _realOpacity; }
    uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return _realColor; }
    const Color3B& getDisplayedColor() const { return _displayedColor; }
    // With cascade on, children display their colour/opacity multiplied by this node's.
    void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual void updateDisplayedColor(const Color3B& parentColor);

    // --- hierarchy ---
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    template <class T>
    T getChildByTag(int tag) const {
        return static_cast<T>(getChildByTag(tag));
    }
    // Children in drawing order (sorted by z, then arrival) once sortAllChildren ran.
    const std::vector<Node*>& getChildren() const { return _children; }
    std::size_t getChildrenCount() const { return _children.size(); }
    Node* getParent() const { return _parent; }
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    virtual void sortAllChildren();
    // The scene this node belongs to, or null when not in a scene.
    Scene* getScene() const;

    // --- components ---
    // Replaces a component of the same name.
    void addComponent(NodeComponent* component, const std::string& name);
    NodeComponent* getComponent(const std::string& name) const;
    void removeComponent(const std::string& name);

    // --- life cycle ---
    // onEnter: the node (and its subtree) joined a running scene: scheduled
    // callbacks, actions and event listeners resume. onExit: it left; they pause.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    // Stops all actions and scheduled callbacks of this node and its children
    // and empties the weak handles taken on them.
    virtual void cleanup();
    bool isRunning() const { return _running; }
    // Called every frame after scheduleUpdate().
    virtual void update(float dt);

    // --- actions ---
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag);
    std::size_t getNumberOfRunningActions() const;
    void setActionManager(ActionManager* manager);
    ActionManager* getActionManager() const { return _actionManager; }

    // --- scheduling ---
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    // interval 0: every frame; repeat kRepeatForever: until unscheduled;
    // otherwise the callback runs repeat + 1 times.
    void schedule(SEL_SCHEDULE selector, float interval = 0.0f, unsigned int repeat = kRepeatForever,
                  float delay = 0.0f);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    bool isScheduled(SEL_SCHEDULE selector) const;
    void schedule(const std::function<void(float)>& callback, float interval, unsigned int repeat,
                  float delay, const std::string& key);
    void schedule(const std::function<void(float)>& callback, float interval, const std::string& key);
    void scheduleOnce(const std::function<void(float)>& callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();
    void setScheduler(Scheduler* scheduler);
    Scheduler* getScheduler() const { return _scheduler; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }

    // Pauses/resumes this node's scheduled callbacks, actions and event listeners.
    virtual void pause();
    virtual void resume();

    // --- transforms ---
    // Parent space <- node space.
    virtual const AffineTransform& getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // Relative to the anchor point instead of the node's origin.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    // (0, 0, contentSize) in the parent's space.
    virtual Rect getBoundingBox() const;

    // --- drawing ---
    // Visits children with z < 0, draws itself, visits the rest.
    virtual void visit(Renderer* renderer, const AffineTransform& parentTransform, uint32_t parentFlags);
    // Queues this node's own drawing; the base node draws nothing.
    virtual void draw(Renderer* renderer, const AffineTransform& transform, uint32_t flags);
    // The transform the last visit used (world = design space).
    const AffineTransform& getModelViewTransform() const { return _modelViewTransform; }

    // For debugging and the test driver.
    virtual std::string describe() const;

    // Counter behind getOrderOfArrival (shared by all nodes).
    static uint32_t nextOrderOfArrival();

protected:
    Node();
    void childrenAlloc();
    void insertChild(Node* child, int z);
    void detachChild(Node* child, std::size_t index, bool cleanup);
    void markTransformDirty();
    // A caller set position, scale or rotation: dirty, and components that
    // follow the node hear of it.
    void markTransformSet();
    void updateCascadeOpacity();
    void updateCascadeColor();
    // True while the services above belong to the live Director (false after destroyInstance).
    bool servicesAlive() const;

    int _tag = INVALID_TAG;
    std::string _name;
    void* _userData = nullptr;
    RefPtr<Ref> _userObject;

    Vec2 _position;
    Vec2 _anchorPoint;
    Vec2 _anchorPointInPoints;
    Size _contentSize;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _rotation = 0.0f;
    bool _visible = true;
    bool _ignoreAnchorPointForPosition = false;

    int _localZOrder = 0;
    float _globalZOrder = 0.0f;
    uint32_t _orderOfArrival = 0;

    uint8_t _realOpacity = 255;
    uint8_t _displayedOpacity = 255;
    Color3B _realColor = Color3B::WHITE;
    Color3B _displayedColor = Color3B::WHITE;
    bool _cascadeOpacityEnabled = false;
    bool _cascadeColorEnabled = false;

    Node* _parent = nullptr;
    std::vector<Node*> _children;
    bool _reorderChildDirty = false;
    bool _running = false;

    mutable AffineTransform _transform;
    mutable bool _transformDirty = true;
    AffineTransform _modelViewTransform;
    uint32_t _selfFlags = kNodeFlagTransformDirty;

    std::vector<std::pair<std::string, NodeComponent*>> _components;

    ActionManager* _actionManager = nullptr;
    Scheduler* _scheduler = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    uint64_t _directorGeneration = 0;

    friend class Scene;
};

}  // namespace eng
