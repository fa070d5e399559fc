/*
 * Opens an SDL2 window with a GLES2 context and turns SDL events into engine touches, keys and
 * lifecycle calls. pollEvents drains the queue into handleEvent, which converts positions to
 * design coordinates and passes them to the Director's EventDispatcher. Two flags last between
 * events: _mouseDown ties motion and release to an earlier press, and _background drops repeated
 * changes of state. The frame size is counted in drawable pixels, not window points, and
 * syncFrameSize updates it at start and on each resize.
 */
#include "engine/platform/SDLGLView.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <new>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/render/GLRenderer.h"

namespace eng {

namespace {

using Key = EventKeyboard::KeyCode;

// Several SDL keys may share one engine key, as the three Back keys do. KEY_NONE means the key
// isn't mapped, and handleEvent then drops the event.
Key mapKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_BACKSPACE:
        case SDLK_AC_BACK:
            return Key::KEY_BACK;
        case SDLK_MENU:
            return Key::KEY_MENU;
        case SDLK_RETURN:
            return Key::KEY_ENTER;
        case SDLK_SPACE:
            return Key::KEY_SPACE;
        case SDLK_TAB:
            return Key::KEY_TAB;
        case SDLK_LEFT:
            return Key::KEY_LEFT_ARROW;
        case SDLK_RIGHT:
            return Key::KEY_RIGHT_ARROW;
        case SDLK_UP:
            return Key::KEY_UP_ARROW;
        case SDLK_DOWN:
            return Key::KEY_DOWN_ARROW;
        default:
            break;
    }
    // SDL numbers letters, digits and F1 to F12 consecutively, so the offset carries over: SDLK_c
    // is SDLK_a + 2 and becomes KEY_A + 2. This relies on the engine's enum keeping each of these
    // ranges consecutive and in the same order.
    if (key >= SDLK_a && key <= SDLK_z) return Key(int(Key::KEY_A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return Key(int(Key::KEY_0) + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return Key(int(Key::KEY_F1) + (key - SDLK_F1));
    return Key::KEY_NONE;
}

}  // namespace

// Returns an autoreleased view, so a caller that keeps it must retain it. When init fails the
// half-built view is deleted, and its destructor skips the window and context that init has set
// back to null.
SDLGLView* SDLGLView::create(const std::string& title, int width, int height, bool resizable, bool vsync) {
    auto* view = new (std::nothrow) SDLGLView();
    if (view && view->init(title, width, height, resizable, vsync)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool SDLGLView::init(const std::string& title, int width, int height, bool resizable, bool vsync) {
    // The GLES2 entry points we link come through EGL; make SDL use it on X11 as well.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    // Mouse and touch are kept apart: we map each ourselves.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // SDL counts these calls per subsystem, so the failure paths below each undo this one with
    // SDL_QuitSubSystem.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log("SDLGLView: SDL video: %s", SDL_GetError());
        return false;
    }
    // One extra reference on the GL library for the process (see the destructor).
    static const bool glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)glLoaded;
    // The attributes must be set before the window is created, because SDL picks the window's
    // pixel format from them. They are minimum requests, so the driver may give more bits.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // ALLOW_HIGHDPI lets the drawable have more pixels than the window has points, which is why
    // sizes and mouse positions are converted further down.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (resizable) flags |= SDL_WINDOW_RESIZABLE;
    _window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!_window) {
        log("SDLGLView: no window: %s", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    _context = SDL_GL_CreateContext(_window);
    if (!_context) {
        log("SDLGLView: no GLES2 context: %s", SDL_GetError());
        SDL_DestroyWindow(_window);
        _window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context));
    // The swap interval belongs to the current context, so it is set after SDL_GL_MakeCurrent.
    // With 1, a swap waits for the display's refresh; with 0 it doesn't.
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    setViewName(title);
    createRenderer();
    // The frame size is read back from the window, since the drawable can differ from the width
    // and height asked for.
    syncFrameSize();
    return true;
}

// The renderer's GL objects are released while this context is current, then the context goes, and
// the window it was made for goes last.
SDLGLView::~SDLGLView() {
    if (_context) {
        SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context));
        destroyRenderer();
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    }
    if (_window) SDL_DestroyWindow(_window);
    // SDL video stays up for the process: quitting it unloads the GL driver, which
    // leaves a few of its allocations unreachable, and a later window would load it again.
}

void SDLGLView::end() {
    GLView::end();
}

void SDLGLView::present() {
    if (_window) SDL_GL_SwapWindow(_window);
}

void SDLGLView::drawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(_window, &width, &height);
}

// Frame buffer 0 is the window's own back buffer, the one present swaps to the screen.
void SDLGLView::bindFramebuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// An empty drawable, as a minimised window may report, is ignored so that the last usable size
// stays. An unchanged size is skipped too: SDL sends both SIZE_CHANGED and RESIZED when the user
// resizes, and the second finds nothing left to do.
void SDLGLView::syncFrameSize() {
    int w = 0, h = 0;
    drawableSize(w, h);
    if (w > 0 && h > 0 && (float(w) != _frameSize.width || float(h) != _frameSize.height)) {
        setFrameSize(float(w), float(h));
        // The design resolution maps onto the new frame.
        setDesignResolutionSize(_designResolutionSize.width, _designResolutionSize.height, _policy);
    }
}

Vec2 SDLGLView::windowToDesign(float x, float y) const {
    // Window points -> drawable pixels (they differ on high-density screens).
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(_window, &ww, &wh);
    SDL_GL_GetDrawableSize(_window, &dw, &dh);
    // For a window 800 points wide with a 1600 pixel drawable, sx is 2 and a click at x = 100
    // lands on pixel 200. A zero window size falls back to a factor of 1 and avoids the division.
    const float sx = ww > 0 ? float(dw) / float(ww) : 1.0f, sy = wh > 0 ? float(dh) / float(wh) : 1.0f;
    return frameToDesign(Vec2(x * sx, y * sy));
}

// Only a real change gets through, so a minimise followed by a focus loss reports once. A
// background handler replaces the whole default below, including the cancelling of touches.
void SDLGLView::setBackground(bool background) {
    if (_background == background) return;
    _background = background;
    if (_backgroundHandler) {
        _backgroundHandler(background);
        return;
    }
    Director* director = Director::getInstance();
    Application* app = Application::getInstance();
    if (background) {
        // Touches are cancelled before the game is told, as their release may never arrive here.
        // Clearing _mouseDown makes later motion or release events of that press be ignored
        // instead of continuing a cancelled touch.
        director->getEventDispatcher()->cancelAllTouches();
        _mouseDown = false;
        director->setInBackground(true);
        if (app) app->applicationDidEnterBackground();
    } else {
        // The Director's flag is cleared first, so the application already sees it in the
        // foreground during its callback.
        director->setInBackground(false);
        if (app) app->applicationWillEnterForeground();
    }
}

void SDLGLView::waitForEvents(double seconds) {
    // The event stays queued for pollEvents.
    const int ms = int(seconds * 1000.0);
    if (ms > 0) SDL_WaitEventTimeout(nullptr, ms);
}

void SDLGLView::pollEvents() {
    SDL_Event event;
#ifdef __ANDROID__
    // In the background nothing is drawn: sleep in SDL until something happens
    // (the loop still runs the main-thread queue a few times a second).
    if (_background) {
        // Unlike waitForEvents, this takes the event off the queue, so it has to be handled here;
        // the loop below then drains the rest.
        if (SDL_WaitEventTimeout(&event, 250)) handleEvent(event);
    }
#endif
    while (SDL_PollEvent(&event)) handleEvent(event);
}

void SDLGLView::handleEvent(const SDL_Event& event) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Mouse events that SDL made from a touch are skipped, because the finger events
            // already report that touch.
            if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID) break;
            _mouseDown = true;
            dispatcher->dispatchTouchesBegan(
                {{0, windowToDesign(float(event.button.x), float(event.button.y))}});
            break;
        case SDL_MOUSEMOTION:
            // Moving the mouse with no button held is hovering, which has no counterpart in
            // touches.
            if (!_mouseDown || event.motion.which == SDL_TOUCH_MOUSEID) break;
            dispatcher->dispatchTouchesMoved(
                {{0, windowToDesign(float(event.motion.x), float(event.motion.y))}});
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT || !_mouseDown) break;
            _mouseDown = false;
            dispatcher->dispatchTouchesEnded(
                {{0, windowToDesign(float(event.button.x), float(event.button.y))}});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are 0..1 of the window; ids start at 1 (0 is the mouse).
            const Vec2 frame(event.tfinger.x * _frameSize.width, event.tfinger.y * _frameSize.height);
            // SDL's finger id has 64 bits and a touch id is an int. The mask keeps the low 30
            // bits, so even after adding 1 the id is at most 0x40000000 and stays positive; finger
            // 0 becomes touch 1.
            const TouchPoint point{int(event.tfinger.fingerId & 0x3fffffff) + 1, frameToDesign(frame)};
            if (event.type == SDL_FINGERDOWN)
                dispatcher->dispatchTouchesBegan({point});
            else if (event.type == SDL_FINGERMOTION)
                dispatcher->dispatchTouchesMoved({point});
            else
                dispatcher->dispatchTouchesEnded({point});
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A held key makes SDL repeat the key-down event; only the first is passed on, so one
            // press gives one pressed and one released.
            if (event.key.repeat) break;
            const Key key = mapKey(event.key.keysym.sym);
            if (key == Key::KEY_NONE) break;
            if (event.type == SDL_KEYDOWN)
                dispatcher->dispatchKeyPressed(key);
            else
                dispatcher->dispatchKeyReleased(key);
            break;
        }
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    syncFrameSize();
                    // Requested even when the size turned out unchanged, since the window's
                    // contents may need drawing again anyway.
                    if (Renderer* renderer = getRenderer()) renderer->requestRedraw();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    // The window system may have lost what the window showed.
                    if (Renderer* renderer = getRenderer()) renderer->requestRedraw();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                // Losing focus counts as background even while the window is still visible.
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    setBackground(true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    setBackground(false);
                    if (Renderer* renderer = getRenderer()) renderer->requestRedraw();
                    break;
                default:
                    break;
            }
            break;
        // The phone's lifecycle (SDL on Android; desktop systems never send these).
        case SDL_APP_DIDENTERBACKGROUND:
            setBackground(true);
            break;
        case SDL_APP_WILLENTERFOREGROUND:
            setBackground(false);
            break;
        case SDL_APP_TERMINATING:
        case SDL_QUIT:  // also what closing the (only) window sends
            // The handler replaces the default, so with one set, ending the Director is up to the
            // handler.
            if (_closeHandler)
                _closeHandler();
            else
                Director::getInstance()->end();
            break;
        default:
            break;
    }
}

}  // namespace eng
