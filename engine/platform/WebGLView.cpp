/*
 * Puts the engine's view on an HTML canvas: opens a WebGL 1 context, then turns browser events
 * into engine touches, Back keys, resizes and background changes. Callbacks that need the view get
 * it through their user pointer; pointer events go on to mouse() or touch(), which convert CSS
 * pixels to design points and hand them to the Director's dispatcher. That conversion relies on
 * the sizes kept by syncFrameSize(), so init() calls it before it registers the callbacks.
 */
#include "engine/platform/WebGLView.h"

#include <GLES2/gl2.h>
#include <emscripten/html5.h>

#include <new>

#include "engine/base/Log.h"
#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/render/GLRenderer.h"

namespace eng {

namespace {

// These travel as plain ints through WebGLView::touch() and mouse(), since the enum is known only
// in this file.
enum Phase { kBegan, kMoved, kEnded, kCancelled };

EventDispatcher* dispatcher() {
    return Director::getInstance()->getEventDispatcher();
}

void dispatch(int phase, const TouchPoint& point) {
    switch (phase) {
        case kBegan:
            dispatcher()->dispatchTouchesBegan({point});
            break;
        case kMoved:
            dispatcher()->dispatchTouchesMoved({point});
            break;
        case kEnded:
            dispatcher()->dispatchTouchesEnded({point});
            break;
        default:
            dispatcher()->dispatchTouchesCancelled({point});
            break;
    }
}

// One browser event can carry several fingers; each changed one becomes its own engine touch. The
// identifier is cut to 30 bits before 1 is added, so the id stays positive and fits an int: 0
// becomes 1, the largest becomes 0x40000000.
EM_BOOL onTouch(int type, const EmscriptenTouchEvent* event, void* user) {
    auto* view = static_cast<WebGLView*>(user);
    const int phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? kBegan
                      : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? kMoved
                      : type == EMSCRIPTEN_EVENT_TOUCHEND  ? kEnded
                                                           : kCancelled;
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& t = event->touches[i];
        // The list also holds fingers that took no part in this event; without the skip a resting
        // finger would begin again when a second one lands.
        if (!t.isChanged) continue;
        // Ids start at 1: 0 is the mouse.
        view->touch(phase, int(t.identifier & 0x3fffffff) + 1, double(t.targetX), double(t.targetY));
    }
    // No emulated mouse events, no scrolling or zooming of the page.
    return EM_TRUE;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* event, void* user) {
    // Only the main button plays; the others are left to the browser. Moves pass whatever their
    // button field says, since that field describes presses and releases.
    if (event->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    auto* view = static_cast<WebGLView*>(user);
    const int phase = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? kBegan
                      : type == EMSCRIPTEN_EVENT_MOUSEUP ? kEnded
                                                         : kMoved;
    view->mouse(phase, double(event->targetX), double(event->targetY));
    return EM_TRUE;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* event, void* /*user*/) {
    const std::string code = event->code;
    if (code != "Escape" && code != "Backspace") return EM_FALSE;
    // A held key gives one press only; EM_TRUE still keeps the browser from acting on the repeats.
    if (event->repeat) return EM_TRUE;
    if (type == EMSCRIPTEN_EVENT_KEYDOWN)
        dispatcher()->dispatchKeyPressed(EventKeyboard::KeyCode::KEY_BACK);
    else
        dispatcher()->dispatchKeyReleased(EventKeyboard::KeyCode::KEY_BACK);
    return EM_TRUE;
}

EM_BOOL onResize(int /*type*/, const EmscriptenUiEvent* /*event*/, void* user) {
    static_cast<WebGLView*>(user)->syncFrameSize();
    return EM_FALSE;
}

EM_BOOL onVisibility(int /*type*/, const EmscriptenVisibilityChangeEvent* event, void* user) {
    static_cast<WebGLView*>(user)->setBackground(event->hidden != 0);
    return EM_FALSE;
}

EM_BOOL onContextLost(int /*type*/, const void* /*reserved*/, void* /*user*/) {
    log("WebGLView: the WebGL context was lost");
    return EM_TRUE;
}

}  // namespace

// The view comes back autoreleased, so the caller must retain it to keep it. When init() fails,
// the destructor still runs, finds _context at 0 and leaves renderer and context alone.
WebGLView* WebGLView::create(const std::string& canvasSelector) {
    auto* view = new (std::nothrow) WebGLView();
    if (view && view->init(canvasSelector)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool WebGLView::init(const std::string& canvasSelector) {
    _selector = canvasSelector;
    // The page makes the context early with these same attributes (web/shell/tuppo-page.js,
    // prepareCanvas); a canvas that has one hands it out again, whatever is asked.
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_TRUE;  // clipping nodes
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_TRUE;
    // Screenshots of the drawing page read the frame before it is presented.
    attributes.preserveDrawingBuffer = EM_FALSE;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    // The renderer uses no extension; turning every one on asks the GPU process for each (~0.1 s).
    attributes.enableExtensionsByDefault = EM_FALSE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context(_selector.c_str(), &attributes);
    // A valid handle is above zero; errors come back as zero or a negative number.
    if (context <= 0) {
        log("WebGLView: no WebGL context on %s (%d)", _selector.c_str(), int(context));
        return false;
    }
    _context = int(context);
    // GL calls go to the current context, so this has to come before the renderer is created.
    emscripten_webgl_make_context_current(context);
    setViewName("Tuppo");
    createRenderer();
    syncFrameSize();

    const char* target = _selector.c_str();
    emscripten_set_touchstart_callback(target, this, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(target, this, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(target, this, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(target, this, EM_TRUE, onTouch);
    emscripten_set_mousedown_callback(target, this, EM_TRUE, onMouse);
    // Moves and releases outside the canvas still end a drag.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onKey);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onResize);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, onVisibility);
    emscripten_set_webglcontextlost_callback(target, this, EM_FALSE, onContextLost);
    return true;
}

WebGLView::~WebGLView() {
    const char* target = _selector.c_str();
    // A null callback removes a handler. These handlers were given a bare pointer to this view, so
    // they must be gone before it is.
    emscripten_set_touchstart_callback(target, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchmove_callback(target, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchend_callback(target, nullptr, EM_TRUE, nullptr);
    emscripten_set_touchcancel_callback(target, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousedown_callback(target, nullptr, EM_TRUE, nullptr);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
    // The renderer goes first, while the context that its GL objects belong to still exists.
    if (_context) {
        destroyRenderer();
        emscripten_webgl_destroy_context(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(_context));
    }
}

// Rounds CSS size times pixel ratio to whole device pixels: 853 x 1.5 = 1279.5 gives 1280.
// WebRunner::frame() calls this on every browser frame too, so a change that brings no resize
// event is still picked up.
void WebGLView::syncFrameSize() {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(_selector.c_str(), &cssW, &cssH);
    // A canvas without layout measures 0. The last good size then stays, which also keeps
    // cssToDesign() from dividing by zero.
    if (cssW < 1 || cssH < 1) return;
    _cssWidth = cssW;
    _cssHeight = cssH;
    const double ratio = emscripten_get_device_pixel_ratio();
    const int w = int(cssW * ratio + 0.5), h = int(cssH * ratio + 0.5);
    int cw = 0, ch = 0;
    emscripten_get_canvas_element_size(_selector.c_str(), &cw, &ch);
    // Setting a canvas size clears its drawing buffer even when the value is the same, so it is
    // written only on a real difference.
    if (cw != w || ch != h) emscripten_set_canvas_element_size(_selector.c_str(), w, h);
    if (float(w) != _frameSize.width || float(h) != _frameSize.height) {
        setFrameSize(float(w), float(h));
        // Passes the current design size and policy again, so that the design mapping follows the
        // new frame size.
        setDesignResolutionSize(_designResolutionSize.width, _designResolutionSize.height, _policy);
    }
}

// syncFrameSize() gives the frame and the drawing buffer the same size, so the browser need not be
// asked again.
void WebGLView::drawableSize(int& width, int& height) const {
    width = int(_frameSize.width);
    height = int(_frameSize.height);
}

void WebGLView::bindFramebuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Goes from CSS pixels to frame pixels, then on to design points. With a canvas 960 CSS pixels
// wide and a frame of 1920 the scale is 2, so x = 100 becomes 200 before frameToDesign().
Vec2 WebGLView::cssToDesign(double x, double y) const {
    const double sx = _frameSize.width / _cssWidth, sy = _frameSize.height / _cssHeight;
    return frameToDesign(Vec2(float(x * sx), float(y * sy)));
}

// A press opens the gate and a release closes it; moves and releases while it is closed are
// dropped, so hovering makes no touch. A second press during a drag is ignored. setBackground()
// closes the gate as well, so a late release does not end a touch that was already cancelled.
void WebGLView::mouse(int phase, double x, double y) {
    if (phase == kBegan) {
        if (_mouseDown) return;
        _mouseDown = true;
    } else if (!_mouseDown) {
        return;
    } else if (phase == kEnded) {
        _mouseDown = false;
    }
    dispatch(phase, {0, cssToDesign(x, y)});
}

void WebGLView::touch(int phase, int id, double x, double y) {
    dispatch(phase, {id, cssToDesign(x, y)});
}

void WebGLView::backPressed() {
    dispatcher()->dispatchKeyPressed(EventKeyboard::KeyCode::KEY_BACK);
    dispatcher()->dispatchKeyReleased(EventKeyboard::KeyCode::KEY_BACK);
}

void WebGLView::setBackground(bool background) {
    // A repeated report of the same state must not give the application its callbacks twice.
    if (_background == background) return;
    _background = background;
    Director* director = Director::getInstance();
    Application* app = Application::getInstance();
    if (background) {
        // A finger may lift while the page is hidden and its end never arrive, so open touches are
        // cancelled before the Director goes to the background.
        dispatcher()->cancelAllTouches();
        _mouseDown = false;
        director->setInBackground(true);
        if (app) app->applicationDidEnterBackground();
    } else {
        director->setInBackground(false);
        if (app) app->applicationWillEnterForeground();
    }
}

}  // namespace eng
