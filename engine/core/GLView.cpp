/*
 * Fits a design resolution into the window frame and converts points between the two. Setting
 * either size recomputes the scales and the viewport, which the visible-area and conversion
 * methods then read. NullGLView is a view that creates its own renderer on demand.
 */
#include "engine/core/GLView.h"

#include <chrono>
#include <thread>

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/base/Log.h"
#include "engine/core/Renderer.h"

namespace eng {

void GLView::setFrameSize(float width, float height) {
    _frameSize = Size(width, height);
    updateDesignResolution();
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width <= 0.0f || height <= 0.0f) {
        log("GLView: error, invalid design resolution %.0f x %.0f", width, height);
        return;
    }
    _designResolutionSize = Size(width, height);
    _policy = policy;
    updateDesignResolution();
}

void GLView::updateDesignResolution() {
    // The sizes may be set in either order; until both are positive, the scales and viewport stay
    // as they were.
    if (_frameSize.width <= 0.0f || _frameSize.height <= 0.0f || _designResolutionSize.width <= 0.0f ||
        _designResolutionSize.height <= 0.0f) {
        return;
    }
    _scaleX = _frameSize.width / _designResolutionSize.width;
    _scaleY = _frameSize.height / _designResolutionSize.height;
    switch (_policy) {
        case ResolutionPolicy::EXACT_FIT:
            break;
        case ResolutionPolicy::NO_BORDER:
            // Fills the frame and crops the rest: a 960 x 640 design in a 1920 x 1080 frame gives
            // max(2, 1.6875) = 2 and a 1920 x 1280 viewport at y = -100.
            _scaleX = _scaleY = std::max(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::SHOW_ALL:
            _scaleX = _scaleY = std::min(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::FIXED_HEIGHT:
            _scaleX = _scaleY;
            // Replaces the requested width: the same frame gives ceil(1920 / 1.6875) = 1138. Later
            // frame changes derive it again from the unchanged height.
            _designResolutionSize.width = std::ceil(_frameSize.width / _scaleX);
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            _scaleY = _scaleX;
            _designResolutionSize.height = std::ceil(_frameSize.height / _scaleY);
            break;
    }
    float viewportW = _designResolutionSize.width * _scaleX;
    float viewportH = _designResolutionSize.height * _scaleY;
    _viewport = Rect((_frameSize.width - viewportW) / 2.0f, (_frameSize.height - viewportH) / 2.0f, viewportW,
                     viewportH);
}

Size GLView::getVisibleSize() const {
    if (_policy == ResolutionPolicy::NO_BORDER) {
        return Size(_frameSize.width / _scaleX, _frameSize.height / _scaleY);
    }
    return _designResolutionSize;
}

Vec2 GLView::getVisibleOrigin() const {
    if (_policy == ResolutionPolicy::NO_BORDER) {
        Size visible = getVisibleSize();
        // In the NO_BORDER example above the visible size is 960 x 540, so the origin is (0, 50).
        return Vec2((_designResolutionSize.width - visible.width) / 2.0f,
                    (_designResolutionSize.height - visible.height) / 2.0f);
    }
    return Vec2::ZERO;
}

Vec2 GLView::frameToDesign(const Vec2& framePoint) const {
    float x = (framePoint.x - _viewport.origin.x) / _scaleX;
    float y = (framePoint.y - _viewport.origin.y) / _scaleY;
    // Frame y grows downward and design y upward, hence the flip; designToFrame undoes these
    // steps.
    return Vec2(x, _designResolutionSize.height - y);
}

Vec2 GLView::designToFrame(const Vec2& designPoint) const {
    float x = designPoint.x * _scaleX + _viewport.origin.x;
    float y = (_designResolutionSize.height - designPoint.y) * _scaleY + _viewport.origin.y;
    return Vec2(x, y);
}

NullGLView* NullGLView::create(float width, float height) {
    auto* view = new (std::nothrow) NullGLView();
    if (!view) return nullptr;
    view->setFrameSize(width, height);
    view->setViewName("null");
    view->autorelease();
    return view;
}

NullGLView::~NullGLView() {
    delete _renderer;
}

Renderer* NullGLView::getRenderer() {
    // Built on first use and deleted with the view, so callers must not delete it.
    if (!_renderer) _renderer = new Renderer();
    return _renderer;
}

void GLView::waitForEvents(double seconds) {
    // A zero or negative wait returns at once.
    if (seconds > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace eng
