#pragma once

#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/core/Layer.h"
#include "engine/render/StencilCommand.h"

namespace eng {

class EventListenerTouchOneByOne;
class ScrollViewDelegate;
class Touch;

// A window (the view, of view size) onto a larger container that the
// finger drags. The container is a child whose position is the content
// offset: (0, 0) shows its bottom-left corner, the lowest offset
// (view size - content size) its top-right one.
//
// Touches: the view listens one touch at a time WITHOUT swallowing. Nodes
// inside the container keep their own listeners and, being drawn above
// the view, hear a touch first; if they do not swallow it, the view hears
// it too and scrolls once the finger has moved more than a few points.
// Children that act on a tap ask isTouchMoved() (or apply their own
// distance rule) to tell a tap from a drag.
//
// Releasing a drag lets the content glide on, slowing down on the frame
// clock; with bounce on, content dragged or glided past an edge springs
// back. Drawing is clipped to the view rectangle.
class ScrollView : public Layer {
public:
    enum class Direction { HORIZONTAL, VERTICAL, BOTH };

    static ScrollView* create();
    static ScrollView* create(const Size& viewSize, Node* container = nullptr);
    ~ScrollView() override;

    bool init() override;
    bool initWithViewSize(const Size& viewSize, Node* container = nullptr);

    // --- geometry ---
    void setViewSize(const Size& size);
    const Size& getViewSize() const { return _viewSize; }
    // The scrolled content's size (the container's). Through a Node pointer
    // getContentSize() answers the view size, which is what this node covers.
    void setContentSize(const Size& size) override;
    const Size& getContentSize() const;
    Node* getContainer() const { return _container; }
    // Children added to the view go into the container (and scroll with it).
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    // Replaces the container (the old one and its children are removed).
    void setContainer(Node* container);

    void setDirection(Direction direction) { _direction = direction; }
    Direction getDirection() const { return _direction; }

    // --- offset ---
    Vec2 getContentOffset() const;
    // Without bounce the offset is clamped to [min, max]. Animated: slides there in 0.15 s.
    void setContentOffset(const Vec2& offset, bool animated = false);
    void setContentOffsetInDuration(const Vec2& offset, float seconds);
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;

    // --- zoom (container scale), kept about the view's centre ---
    void setZoomScale(float scale, bool animated = false);
    void setZoomScaleInDuration(float scale, float seconds);
    float getZoomScale() const;
    void setMinScale(float scale) { _minScale = scale; }
    void setMaxScale(float scale) { _maxScale = scale; }

    // --- behaviour ---
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setBounceable(bool bounceable) { _bounceable = bounceable; }
    bool isBounceable() const { return _bounceable; }
    void setClippingToBounds(bool clipping) { _clippingToBounds = clipping; }
    bool isClippingToBounds() const { return _clippingToBounds; }
    void setDelegate(ScrollViewDelegate* delegate) { _delegate = delegate; }
    ScrollViewDelegate* getDelegate() const { return _delegate; }

    // A finger is on the view and has moved far enough to scroll.
    bool isDragging() const { return _dragging; }
    // The current (or last) touch moved beyond the tap distance.
    bool isTouchMoved() const { return _touchMoved; }
    // Gliding or bouncing after a release, or sliding to an animated offset.
    bool isScrolling() const { return _settling || _animating; }
    // True when any part of the node's bounding box is inside the view.
    bool isNodeVisible(Node* node) const;
    // Stops gliding, bouncing and animated moves where they are.
    void stopScrolling();

    EventListenerTouchOneByOne* getTouchListener() const { return _listener; }

    // Distance (design points) a finger must move before the view scrolls.
    static constexpr float kTapDistance = 8.0f;
    // Part of the velocity kept per 1/60 s while gliding.
    static constexpr float kDeceleration = 0.95f;

    void onExit() override;
    void visit(Renderer* renderer, const AffineTransform& parentTransform, uint32_t parentFlags) override;
    std::string describe() const override;

protected:
    ScrollView() = default;

    bool onTouchBegan(Touch* touch);
    void onTouchMoved(Touch* touch);
    void onTouchEnded(Touch* touch);
    void onTouchCancelled(Touch* touch);

    void moveContainer(const Vec2& offset);
    Vec2 clampOffset(const Vec2& offset) const;
    void releaseDrag(bool glide);
    void startSettling();
    void settle(float dt);
    void animate(float dt);
    void notifyScroll();
    void recordMove(const Vec2& delta);
    Vec2 releaseVelocity() const;
    bool containsWorldPoint(const Vec2& worldPoint) const;
    Vec2 filterDirection(const Vec2& delta) const;

    Node* _container = nullptr;
    Size _viewSize;
    Direction _direction = Direction::BOTH;
    ScrollViewDelegate* _delegate = nullptr;
    RefPtr<EventListenerTouchOneByOne> _listener;
    bool _touchEnabled = true;
    bool _bounceable = true;
    bool _clippingToBounds = true;

    std::vector<RefPtr<Touch>> _touches;
    bool _dragging = false;
    bool _touchMoved = false;
    Vec2 _touchStart;  // node space
    float _pinchStartDistance = 0.0f;
    float _pinchStartScale = 1.0f;

    // Moves of the last frames, for the release velocity.
    struct Move {
        uint64_t frame;
        Vec2 delta;
    };
    std::vector<Move> _recentMoves;

    bool _settling = false;
    Vec2 _velocity;  // points per 1/60 s

    bool _animating = false;
    float _animElapsed = 0.0f;
    float _animDuration = 0.0f;
    Vec2 _animFrom, _animTo;
    float _zoomFrom = 1.0f, _zoomTo = 1.0f;
    bool _animZoom = false;

    float _minScale = 1.0f;
    float _maxScale = 1.0f;

    StencilCommand _beginMask;
    StencilCommand _beginContent;
    StencilCommand _endClip;
};

}  // namespace eng
