#pragma once

#include <functional>
#include <string>

#include "engine/platform/DesktopGLView.h"

struct SDL_Window;
union SDL_Event;

namespace eng {

// A desktop window with a GLES2 context (SDL2): resizable, vsync, stencil.
// Input: the left mouse button is touch id 0, SDL touch fingers are touches
// 1.., Escape / Backspace / AC Back are the Back key. Minimised or focus lost
// -> enter-background, restored -> enter-foreground; on a phone SDL's
// did-enter-background / will-enter-foreground events do the same. Closing the
// window (or the system ending the app) runs the close handler (default: end
// the Director).
class SDLGLView : public DesktopGLView {
public:
    // Null (logged) when no window or GLES2 context can be made.
    static SDLGLView* create(const std::string& title, int width, int height, bool resizable = true,
                             bool vsync = true);
    ~SDLGLView() override;

    bool isOpenGLReady() const override { return _context != nullptr; }
    void pollEvents() override;
    void waitForEvents(double seconds) override;
    void end() override;

    void setCloseHandler(std::function<void()> handler) { _closeHandler = std::move(handler); }
    // Default: Application's enter-background / will-enter-foreground and the Director's flag.
    void setBackgroundHandler(std::function<void(bool background)> handler) {
        _backgroundHandler = std::move(handler);
    }
    bool isInBackground() const { return _background; }
    // Handles one event as pollEvents would (tests feed synthetic events).
    void handleEvent(const SDL_Event& event);

protected:
    void present() override;
    void drawableSize(int& width, int& height) const override;
    void bindFramebuffer() override;

private:
    SDLGLView() = default;
    bool init(const std::string& title, int width, int height, bool resizable, bool vsync);
    Vec2 windowToDesign(float x, float y) const;
    void setBackground(bool background);
    void syncFrameSize();

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _mouseDown = false;
    bool _background = false;
    std::function<void()> _closeHandler;
    std::function<void(bool)> _backgroundHandler;
};

}  // namespace eng
