/*
 * Shows a window of _viewSize onto a container node and scrolls by moving that container: its
 * position is the content offset, its scale the zoom. Drags, pinches, timed animations and the
 * settling after a release all move it through moveContainer(), which tells the delegate. The
 * first finger down stops a running animation or glide, and lifting the last one starts settle(),
 * which lets the content glide and brings it back into bounds. A bounceable view may leave the
 * bounds for a while; otherwise offsets are clamped.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Renderer.h"
#include "engine/core/Touch.h"
#include "engine/ui/ScrollViewDelegate.h"

namespace eng {

namespace {
// Separate keys let settling and animation be unscheduled one without the other.
const char* const kSettleKey = "eng.ScrollView.settle";
const char* const kAnimateKey = "eng.ScrollView.animate";
constexpr float kAnimatedDuration = 0.15f;
// Part of the way back into bounds covered per 1/60 s when bouncing.
constexpr float kBounceKeep = 0.75f;
// Part of the glide kept per 1/60 s once past an edge.
constexpr float kEdgeDamping = 0.5f;
// Speeds are in units per 1/60 s; an axis slower than this counts as stopped.
constexpr float kStopSpeed = 0.1f;
// Content this close to its bounds counts as inside, and the last settling step removes the rest.
constexpr float kSnapDistance = 0.5f;
// The release speed looks at the current frame and the three before it.
constexpr uint64_t kVelocityFrames = 4;

uint64_t currentFrame() {
    return Director::getInstance()->getTotalFrames();
}
}  // namespace

ScrollView* ScrollView::create() {
    return create(Size(200, 200));
}

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
    auto* view = new (std::nothrow) ScrollView();
    if (view && view->initWithViewSize(viewSize, container)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

ScrollView::~ScrollView() {
    _touches.clear();
    // The listener's callbacks hold a bare this and must not outlive the view.
    if (_listener) {
        if (EventDispatcher* dispatcher = getEventDispatcher()) dispatcher->removeEventListener(_listener);
        _listener = nullptr;
    }
}

bool ScrollView::init() {
    return initWithViewSize(Size(200, 200));
}

bool ScrollView::initWithViewSize(const Size& viewSize, Node* container) {
    if (!Layer::init()) return false;
    setViewSize(viewSize);

    if (!container) {
        container = Layer::create();
        if (!container) return false;
        // As large as the view, so there is nothing to scroll until the content is given a larger
        // size.
        container->setContentSize(viewSize);
    }
    setContainer(container);

    _listener = EventListenerTouchOneByOne::create();
    EventDispatcher* dispatcher = getEventDispatcher();
    if (!_listener || !dispatcher) return false;
    // Not swallowing: children drawn above the view hear the touch first and
    // keep it for themselves only if they swallow it.
    _listener->setSwallowTouches(false);
    _listener->onTouchBegan = [this](Touch* touch, Event*) { return onTouchBegan(touch); };
    _listener->onTouchMoved = [this](Touch* touch, Event*) { onTouchMoved(touch); };
    _listener->onTouchEnded = [this](Touch* touch, Event*) { onTouchEnded(touch); };
    _listener->onTouchCancelled = [this](Touch* touch, Event*) { onTouchCancelled(touch); };
    dispatcher->addEventListenerWithSceneGraphPriority(_listener, this);
    return true;
}

// --- geometry ---

void ScrollView::setViewSize(const Size& size) {
    _viewSize = size;
    // Node is named because this class's own setContentSize() resizes the container once there is
    // one.
    Node::setContentSize(size);
}

void ScrollView::setContentSize(const Size& size) {
    if (_container) {
        _container->setContentSize(size);
    } else {
        Node::setContentSize(size);
    }
}

const Size& ScrollView::getContentSize() const {
    // This is the size of the content; code that needs the visible rectangle reads _viewSize.
    return _container ? _container->getContentSize() : Node::getContentSize();
}

void ScrollView::setContainer(Node* container) {
    if (!container || container == _container) return;
    // The old container leaves with its children; they are not moved to the new one.
    if (_container) Layer::removeChild(_container, true);
    // Set before the add below: addChild() compares against _container, and an unknown node would
    // be put inside the container and not in the view.
    _container = container;
    // The offset limits take the position as the container's lower left corner and expect it to
    // scale from there.
    _container->setIgnoreAnchorPointForPosition(true);
    _container->setAnchorPoint(Vec2::ZERO);
    _container->setPosition(Vec2::ZERO);
    Layer::addChild(_container);
}

void ScrollView::addChild(Node* child) {
    addChild(child, child ? child->getLocalZOrder() : 0);
}

void ScrollView::addChild(Node* child, int localZOrder) {
    addChild(child, localZOrder, child ? child->getTag() : 0);
}

void ScrollView::addChild(Node* child, int localZOrder, int tag) {
    // Children go into the container so that they scroll; the container itself goes into the view.
    if (_container && child != _container) {
        _container->addChild(child, localZOrder, tag);
    } else {
        Layer::addChild(child, localZOrder, tag);
    }
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    if (_container && child != _container) {
        _container->addChild(child, localZOrder, name);
    } else {
        Layer::addChild(child, localZOrder, name);
    }
}

// --- offset ---

Vec2 ScrollView::getContentOffset() const {
    return _container ? _container->getPosition() : Vec2::ZERO;
}

Vec2 ScrollView::maxContainerOffset() const {
    // At zero the lower left corners of content and view meet.
    return Vec2::ZERO;
}

Vec2 ScrollView::minContainerOffset() const {
    if (!_container) return Vec2::ZERO;
    const Size& content = _container->getContentSize();
    // The scaled size counts: content 500 wide in a view of 200 can go down to -300, while at
    // scale 0.3 it is 150 wide and stays at 0.
    float w = content.width * _container->getScaleX();
    float h = content.height * _container->getScaleY();
    // Content smaller than the view cannot scroll on that axis.
    return Vec2(std::min(0.0f, _viewSize.width - w), std::min(0.0f, _viewSize.height - h));
}

Vec2 ScrollView::clampOffset(const Vec2& offset) const {
    Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    return Vec2(clampf(offset.x, lo.x, hi.x), clampf(offset.y, lo.y, hi.y));
}

void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kAnimatedDuration);
        return;
    }
    // A bounceable view takes the offset as given, even outside the bounds.
    moveContainer(_bounceable ? offset : clampOffset(offset));
}

void ScrollView::setContentOffsetInDuration(const Vec2& offset, float seconds) {
    if (!_container) return;
    // A glide or an earlier animation would go on moving the container against this one.
    stopScrolling();
    Vec2 target = _bounceable ? offset : clampOffset(offset);
    // Jumps at once, which also keeps a zero duration out of the division in animate().
    if (seconds <= 0.0f) {
        moveContainer(target);
        return;
    }
    _animating = true;
    _animZoom = false;
    _animElapsed = 0.0f;
    _animDuration = seconds;
    _animFrom = getContentOffset();
    _animTo = target;
    schedule([this](float dt) { animate(dt); }, 0.0f, kAnimateKey);
}

void ScrollView::moveContainer(const Vec2& offset) {
    if (!_container) return;
    // Does not clamp: callers have already decided how far the offset may go.
    _container->setPosition(offset);
    notifyScroll();
}

void ScrollView::notifyScroll() {
    if (!_delegate) return;
    // The delegate may drop its last reference to the view, so the view is held until the call
    // returns.
    RefPtr<ScrollView> keep(this);
    _delegate->scrollViewDidScroll(this);
}

// --- zoom ---

float ScrollView::getZoomScale() const {
    return _container ? _container->getScaleX() : 1.0f;
}

void ScrollView::setZoomScale(float scale, bool animated) {
    if (animated) {
        setZoomScaleInDuration(scale, kAnimatedDuration);
        return;
    }
    if (!_container) return;
    // The two limits work in either order: 2 and 0.5 give the range 0.5 to 2.
    scale = clampf(scale, std::min(_minScale, _maxScale), std::max(_minScale, _maxScale));
    // An unchanged scale ends here, without telling the delegate.
    if (scale == getZoomScale()) return;
    // Keep the content point under the view's centre where it is.
    Vec2 centre(_viewSize.width * 0.5f, _viewSize.height * 0.5f);
    // With a view 200 wide at offset -100 and scale 1, the centre at 100 is over content point
    // 200. At scale 2 that point lies at 300, so the offset moves by -200 to -300, which puts the
    // point back at 100.
    Vec2 pointInContent = _container->convertToNodeSpace(convertToWorldSpace(centre));
    _container->setScale(scale);
    Vec2 movedCentre = convertToNodeSpace(_container->convertToWorldSpace(pointInContent));
    if (_delegate) {
        RefPtr<ScrollView> keep(this);
        _delegate->scrollViewDidZoom(this);
    }
    // Without bouncing the correction is clamped, so near an edge the centre point may shift after
    // all.
    setContentOffset(getContentOffset() + (centre - movedCentre));
}

void ScrollView::setZoomScaleInDuration(float scale, float seconds) {
    if (!_container) return;
    stopScrolling();
    if (seconds <= 0.0f) {
        setZoomScale(scale);
        return;
    }
    _animating = true;
    _animZoom = true;
    _animElapsed = 0.0f;
    _animDuration = seconds;
    _zoomFrom = getZoomScale();
    // Kept unclamped, as setZoomScale() clamps the steps: going from 1 to 3 with a maximum of 2,
    // the zoom reaches 2 halfway and stays there.
    _zoomTo = scale;
    schedule([this](float dt) { animate(dt); }, 0.0f, kAnimateKey);
}

void ScrollView::animate(float dt) {
    _animElapsed += dt;
    float t = std::min(1.0f, _animElapsed / _animDuration);
    bool done = t >= 1.0f;
    // The animation is ended before its last step, because that step calls the delegate, which may
    // start a new animation that must not be cancelled here.
    if (done) {
        _animating = false;
        unschedule(kAnimateKey);
    }
    if (_animZoom) {
        setZoomScale(_zoomFrom + (_zoomTo - _zoomFrom) * t);
    } else {
        moveContainer(_animFrom.lerp(_animTo, t));
    }
}

// --- behaviour ---

void ScrollView::setTouchEnabled(bool enabled) {
    _touchEnabled = enabled;
    if (_listener) _listener->setEnabled(enabled);
    if (!enabled) {
        // Fingers still down are forgotten, so their later moves and lifts are ignored.
        _touches.clear();
        _dragging = false;
    }
}

bool ScrollView::isNodeVisible(Node* node) const {
    if (!node || !node->getParent()) return false;
    // The box is in the parent's space, so it goes through the parent's transform to the world and
    // from there into the view. Overlap alone is tested; the node's own visible flag is not looked
    // at.
    Rect box = node->getBoundingBox();
    AffineTransform toView = node->getParent()->getNodeToWorldTransform();
    toView = getWorldToNodeTransform() * toView;
    Rect inView = toView.applyToRect(box);
    return inView.intersectsRect(Rect(Vec2::ZERO, _viewSize));
}

void ScrollView::stopScrolling() {
    if (_settling) unschedule(kSettleKey);
    if (_animating) unschedule(kAnimateKey);
    _settling = false;
    _animating = false;
    // A speed left over here would start a glide at the next startSettling().
    _velocity = Vec2::ZERO;
}

bool ScrollView::containsWorldPoint(const Vec2& worldPoint) const {
    return Rect(Vec2::ZERO, _viewSize).containsPoint(convertToNodeSpace(worldPoint));
}

Vec2 ScrollView::filterDirection(const Vec2& delta) const {
    switch (_direction) {
        case Direction::HORIZONTAL:
            return Vec2(delta.x, 0.0f);
        case Direction::VERTICAL:
            return Vec2(0.0f, delta.y);
        case Direction::BOTH:
            break;
    }
    return delta;
}

// --- touches ---

bool ScrollView::onTouchBegan(Touch* touch) {
    // Two fingers are the limit: one drags, two pinch.
    if (!_touchEnabled || !_container || _touches.size() >= 2) return false;
    for (const Node* node = this; node; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    if (!containsWorldPoint(touch->getLocation())) return false;

    if (_touches.empty()) {
        // The finger catches content that is still moving. If it was past an edge, the release
        // starts the settling again.
        stopScrolling();
        _dragging = false;
        // Stays false until the finger has gone kTapDistance, so a slightly shaky tap does not
        // scroll.
        _touchMoved = false;
        _touchStart = convertToNodeSpace(touch->getLocation());
        _recentMoves.clear();
    } else {
        // A second finger only matters for pinch zoom.
        if (!(_minScale < _maxScale)) return false;
        Vec2 a = _touches[0]->getLocation(), b = touch->getLocation();
        // Both pinch values are taken once, and later scales are worked out from them.
        _pinchStartDistance = a.distance(b);
        _pinchStartScale = getZoomScale();
        _dragging = false;
        // A pinch is no tap: when one finger lifts, the other drags without crossing the tap
        // distance again.
        _touchMoved = true;
    }
    _touches.push_back(touch);
    return true;
}

void ScrollView::onTouchMoved(Touch* touch) {
    if (std::find(_touches.begin(), _touches.end(), touch) == _touches.end()) return;

    if (_touches.size() == 2) {
        float distance = _touches[0]->getLocation().distance(_touches[1]->getLocation());
        // Measured from the start of the pinch, so rounding does not add up: fingers going from
        // 100 to 150 apart turn scale 1 into 1.5. Two fingers on the same spot would divide by
        // zero and are left out.
        if (_pinchStartDistance > 0.0f) setZoomScale(_pinchStartScale * distance / _pinchStartDistance);
        return;
    }

    Vec2 now = convertToNodeSpace(touch->getLocation());
    if (!_touchMoved) {
        if (now.distance(_touchStart) < kTapDistance) return;
        _touchMoved = true;
        _dragging = true;
    }
    if (!_dragging) return;

    // Uses just the last step of the finger, so crossing the tap distance does not make the
    // content jump by the whole way from the start.
    Vec2 delta = filterDirection(now - convertToNodeSpace(touch->getPreviousLocation()));
    Vec2 offset = getContentOffset();
    Vec2 target = offset + delta;
    if (!_bounceable) {
        target = clampOffset(target);
    } else {
        // Past an edge the content follows the finger at half speed.
        Vec2 inside = clampOffset(target);
        // The axes are judged apart. At offset 0 a step of 10 would end at 10, past the limit of
        // 0, so the content goes to 5.
        if (target.x != inside.x) target.x = offset.x + delta.x * 0.5f;
        if (target.y != inside.y) target.y = offset.y + delta.y * 0.5f;
    }
    // Records how far the content went, not the finger, so that the glide goes on at the speed
    // last seen.
    recordMove(target - offset);
    moveContainer(target);
}

void ScrollView::onTouchEnded(Touch* touch) {
    auto it = std::find(_touches.begin(), _touches.end(), touch);
    if (it == _touches.end()) return;
    _touches.erase(it);
    if (_touches.empty()) {
        releaseDrag(true);
    } else {
        // Back from pinch to one finger: it drags from where it is now.
        _dragging = true;
        // Moves from before the pinch must not add to the glide of this new drag.
        _recentMoves.clear();
    }
}

void ScrollView::onTouchCancelled(Touch* touch) {
    // Handled like a lift, so content past an edge still finds its way back.
    onTouchEnded(touch);
}

void ScrollView::recordMove(const Vec2& delta) {
    uint64_t frame = currentFrame();
    _recentMoves.push_back({frame, delta});
    // Old moves are dropped as new ones come, which keeps the list short. The test adds to m.frame
    // because frame - 4 would wrap around in the first frames.
    auto old = std::remove_if(_recentMoves.begin(), _recentMoves.end(),
                              [frame](const Move& m) { return m.frame + kVelocityFrames <= frame; });
    _recentMoves.erase(old, _recentMoves.end());
}

Vec2 ScrollView::releaseVelocity() const {
    uint64_t frame = currentFrame();
    Vec2 sum;
    uint64_t first = frame;
    bool any = false;
    for (const Move& m : _recentMoves) {
        // Tested again, since a resting finger logs no moves and old ones may still be in the
        // list.
        if (m.frame + kVelocityFrames <= frame) continue;
        sum += m.delta;
        // Moves of 6 in frames 7, 8 and 9 with a lift in frame 10 give 18 / 3 = 6 a frame. A move
        // and a lift in the same frame span 0, which is raised to 1.
        first = std::min(first, m.frame);
        any = true;
    }
    if (!any) return Vec2::ZERO;
    // A finger that stopped before lifting leaves no glide. Moves logged in
    // frame f happened during f, so the span up to now is frame - first.
    return sum / static_cast<float>(std::max<uint64_t>(1, frame - first));
}

void ScrollView::releaseDrag(bool glide) {
    bool wasDragging = _dragging;
    _dragging = false;
    // A tap gets no speed, yet startSettling() still runs for content that was caught outside the
    // bounds.
    _velocity = glide && wasDragging ? releaseVelocity() : Vec2::ZERO;
    _recentMoves.clear();
    startSettling();
}

void ScrollView::startSettling() {
    Vec2 offset = getContentOffset();
    bool outside = !clampOffset(offset).fuzzyEquals(offset, kSnapDistance);
    if (_velocity.length() < kStopSpeed && !outside) {
        _velocity = Vec2::ZERO;
        return;
    }
    // The flag keeps settle() from being scheduled twice.
    if (!_settling) {
        _settling = true;
        schedule([this](float dt) { settle(dt); }, 0.0f, kSettleKey);
    }
}

void ScrollView::settle(float dt) {
    if (_dragging || !_container) return;
    // Steps are scaled to 1/60 s: at 30 frames a second this is 2, so the content goes twice as
    // far and the speed drops twice over.
    float frames = dt * 60.0f;
    Vec2 offset = getContentOffset() + _velocity * frames;
    _velocity = _velocity * std::pow(kDeceleration, frames);

    Vec2 inside = clampOffset(offset);
    if (!_bounceable) {
        // Only the axis that hit its edge stops; the other goes on gliding.
        if (inside.x != offset.x) _velocity.x = 0.0f;
        if (inside.y != offset.y) _velocity.y = 0.0f;
        offset = inside;
    } else {
        float edgeKeep = std::pow(kEdgeDamping, frames);
        // At 60 frames a second a quarter of the overshoot is taken back per frame, 40 to 30 to
        // 22.5; a single step of two frames pulls 0.4375 and also ends at 22.5.
        float pull = 1.0f - std::pow(kBounceKeep, frames);
        if (inside.x != offset.x) {
            _velocity.x *= edgeKeep;
            offset.x += (inside.x - offset.x) * pull;
        }
        if (inside.y != offset.y) {
            _velocity.y *= edgeKeep;
            offset.y += (inside.y - offset.y) * pull;
        }
    }
    // The speed shrinks by a factor and would take very long to reach zero, which the resting test
    // below asks for.
    if (std::fabs(_velocity.x) < kStopSpeed) _velocity.x = 0.0f;
    if (std::fabs(_velocity.y) < kStopSpeed) _velocity.y = 0.0f;

    bool resting = _velocity == Vec2::ZERO && clampOffset(offset).fuzzyEquals(offset, kSnapDistance);
    if (resting) {
        offset = clampOffset(offset);
        // Settling ends before the move, so a delegate that starts scrolling again from its
        // callback is not undone here.
        _settling = false;
        unschedule(kSettleKey);
    }
    moveContainer(offset);
}

void ScrollView::onExit() {
    // No release is run, and a lift that comes later finds no touch to act on.
    _touches.clear();
    _dragging = false;
    Layer::onExit();
}

// --- drawing ---

void ScrollView::visit(Renderer* renderer, const AffineTransform& parentTransform, uint32_t parentFlags) {
    if (!isVisible()) return;
    if (!_clippingToBounds || !renderer) {
        Layer::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // The view rectangle is the stencil; the container draws inside it only.
    AffineTransform transform = parentTransform * getNodeToParentTransform();
    float z = getGlobalZOrder();
    // The group keeps the mask, the content and the end in this order; sorted among other nodes,
    // the content could be drawn outside its mask.
    renderer->pushGroup(z);
    // The renderer is handed pointers and draws later, so these commands are members and not
    // locals.
    _beginMask.init(z, StencilCommand::Phase::BeginMask);
    renderer->addCommand(&_beginMask);
    // Drawn between the two phases, this rectangle becomes the mask.
    renderer->drawColorRect(transform, _viewSize, Color4B::WHITE, z);
    _beginContent.init(z, StencilCommand::Phase::BeginContent);
    renderer->addCommand(&_beginContent);
    // Gets the parent's transform, not the one worked out above, because the visit applies the
    // view's own.
    Layer::visit(renderer, parentTransform, parentFlags);
    _endClip.init(z, StencilCommand::Phase::End);
    renderer->addCommand(&_endClip);
    renderer->popGroup();
}

std::string ScrollView::describe() const {
    Vec2 offset = getContentOffset();
    return "ScrollView tag=" + std::to_string(getTag()) + " offset=(" + std::to_string(offset.x) + "," +
           std::to_string(offset.y) + ")";
}

}  // namespace eng
