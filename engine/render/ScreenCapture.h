#pragma once

#include <functional>
#include <string>

#include "engine/base/Geometry.h"

namespace eng {

class Image;
class Renderer;

// Screenshots.
//  - captureFramebuffer reads pixels that are on the bound framebuffer now
//    (call it after a frame was drawn and before the buffers are swapped).
//  - captureScreen draws the running scene again into an off-screen target
//    cut to a design-space rectangle, which works at any moment and at any
//    window size (one pixel per design point).
class ScreenCapture {
public:
    // pixelRect in framebuffer pixels, origin bottom-left. Autoreleased; null
    // without GL or for an empty rectangle.
    static Image* captureFramebuffer(Renderer* renderer, const Rect& pixelRect);
    // The running scene inside designRect (straight alpha, transparent where nothing drew).
    // Autoreleased; null without a running scene.
    static Image* captureScreen(const Rect& designRect);
    // captureScreen saved into the writable directory (see RenderTexture::saveToFile
    // for names and formats); done gets the full path when the file was written.
    static bool saveScreen(const Rect& designRect, const std::string& fileName,
                           const std::function<void(const std::string& fullPath)>& done = nullptr);
};

}  // namespace eng
