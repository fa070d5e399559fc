/*
 * Sets up a GLES2 context through EGL without a window and sends drawing to a frame buffer object
 * of the frame's size. create runs init, which opens a display, picks a config, makes the context
 * current and only then creates the renderer and the target. _context tells the rest whether GL
 * can be used: the destructor, makeCurrent and setFrameSize test it before they touch GL. A new
 * frame size replaces the target, and bindFramebuffer points GL at it.
 */
#include "engine/platform/HeadlessGLView.h"

#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstring>
#include <new>

#include "engine/base/Log.h"
#include "engine/render/FrameBuffer.h"
#include "engine/render/GLRenderer.h"

namespace eng {

namespace {

// Matches whole words in a space-separated list, since one extension name can be the start of
// another: EGL_EXT_platform is found inside EGL_EXT_platform_device, but the next character is
// '_', so the search moves on. A null list, which EGL returns when the query fails, counts as
// having no extensions.
bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    }
    return false;
}

// Returns a display that is already initialised, or EGL_NO_DISPLAY. Getting a handle doesn't prove
// that the platform works, so a candidate counts only once eglInitialize succeeds; otherwise the
// next one is tried.
EGLDisplay openDisplay() {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay) {
        // The extension is checked as well as the function pointer because eglGetProcAddress may
        // return a non-null address for something the driver doesn't support.
        if (hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
        }
        if (hasExtension(clientExtensions, "EGL_EXT_platform_device")) {
            auto queryDevices =
                reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
            EGLDeviceEXT devices[8];
            EGLint count = 0;
            // count is at most 8, the size of the array, so further devices are not tried.
            if (queryDevices && queryDevices(8, devices, &count)) {
                for (EGLint i = 0; i < count; ++i) {
                    EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
                    if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
                }
            }
        }
    }
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d != EGL_NO_DISPLAY && eglInitialize(d, nullptr, nullptr)) return d;
    return EGL_NO_DISPLAY;
}

}  // namespace

// The view is handed out autoreleased, so a caller that keeps it must retain it. If init fails,
// the destructor cleans up whatever stage was reached.
HeadlessGLView* HeadlessGLView::create(int width, int height) {
    auto* view = new (std::nothrow) HeadlessGLView();
    if (view && view->init(width, height)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool HeadlessGLView::init(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    _display = openDisplay();
    if (_display == EGL_NO_DISPLAY) {
        log("HeadlessGLView: no EGL display (0x%x)", eglGetError());
        return false;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    const char* extensions = eglQueryString(_display, EGL_EXTENSIONS);
    const bool surfaceless = hasExtension(extensions, "EGL_KHR_surfaceless_context");
    // A surface type of 0 accepts any config. It has to be spelled out, because EGL's default asks
    // for window support, which an off-screen platform may not offer.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    surfaceless ? 0 : EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_ES2_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed and still match nothing, hence the separate test of count.
    if (!eglChooseConfig(_display, configAttribs, &config, 1, &count) || count == 0) {
        log("HeadlessGLView: no GLES2 config (0x%x)", eglGetError());
        return false;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    _context = eglCreateContext(_display, config, EGL_NO_CONTEXT, contextAttribs);
    if (_context == EGL_NO_CONTEXT) {
        log("HeadlessGLView: no GLES2 context (0x%x)", eglGetError());
        return false;
    }
    if (!surfaceless) {
        // A tiny pbuffer only to make the context current; drawing goes to our FBO.
        const EGLint pbufferAttribs[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        _surface = eglCreatePbufferSurface(_display, config, pbufferAttribs);
    }
    // With surfaceless support _surface is still EGL_NO_SURFACE here, which that extension allows
    // together with a real context.
    if (!eglMakeCurrent(_display, _surface, _surface, _context)) {
        log("HeadlessGLView: cannot make the context current (0x%x)", eglGetError());
        eglDestroyContext(_display, _context);
        // Reset so that the destructor doesn't use or destroy the context a second time.
        _context = EGL_NO_CONTEXT;
        return false;
    }
    // The order matters: the renderer and the target need a current context, and resizeTarget
    // reads the frame size set just before it.
    createRenderer();
    GLView::setFrameSize(float(width), float(height));
    resizeTarget();
    return _target != nullptr;
}

// GL objects must go while their own context is current, and another view's may be current now. So
// this context is bound first, the target and renderer are released, and only then is it unbound
// and destroyed.
HeadlessGLView::~HeadlessGLView() {
    if (_context != EGL_NO_CONTEXT) {
        eglMakeCurrent(_display, _surface, _surface, _context);
        _target = nullptr;
        destroyRenderer();
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (_surface != EGL_NO_SURFACE) eglDestroySurface(_display, _surface);
        eglDestroyContext(_display, _context);
    }
    if (_display != EGL_NO_DISPLAY) eglReleaseThread();
}

void HeadlessGLView::makeCurrent() {
    if (_context != EGL_NO_CONTEXT) eglMakeCurrent(_display, _surface, _surface, _context);
}

// Does nothing when the whole-pixel size is unchanged: 1280.6 x 720 still fits a 1280 x 720
// target. If a new buffer can't be made, the old one is kept. A new one is bound at once, so
// drawing doesn't go on into the buffer it replaces.
void HeadlessGLView::resizeTarget() {
    const int w = int(_frameSize.width), h = int(_frameSize.height);
    if (_target && _target->getWidth() == w && _target->getHeight() == h) return;
    FrameBuffer* target = FrameBuffer::create(w, h);
    if (!target) {
        log("HeadlessGLView: no frame buffer of %d x %d", w, h);
        return;
    }
    _target = target;
    bindFramebuffer();
}

void HeadlessGLView::bindFramebuffer() {
    if (_target) glBindFramebuffer(GL_FRAMEBUFFER, _target->getFBO());
}

void HeadlessGLView::setFrameSize(float width, float height) {
    GLView::setFrameSize(width, height);
    if (_context != EGL_NO_CONTEXT) resizeTarget();
}

}  // namespace eng
