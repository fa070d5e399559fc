/*
 * Takes pictures of the screen in two ways. One reads a rectangle of existing pixels from the
 * renderer; the other has renderRunningScene draw the running scene again into a RenderTexture,
 * which is then turned into an image or saved to a file.
 */
#include "engine/render/ScreenCapture.h"

#include <cmath>
#include <new>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTexture.h"

namespace eng {

namespace {

// Returns null when no scene runs or when RenderTexture::create refuses the rounded size, for
// example a width of 0.4, which rounds to 0.
RenderTexture* renderRunningScene(const Rect& designRect) {
    Director* director = Director::getInstance();
    Scene* scene = director->getRunningScene();
    if (!scene) {
        log("ScreenCapture: cannot capture: no running scene");
        return nullptr;
    }
    int width = static_cast<int>(std::lround(designRect.size.width));
    int height = static_cast<int>(std::lround(designRect.size.height));
    RenderTexture* rt = RenderTexture::create(width, height);
    if (!rt) return nullptr;
    Size win = director->getWinSize();
    // The rectangle's origin becomes the target's lower-left corner, and the window size in design
    // points sets the scale of one pixel per point.
    rt->setVirtualViewport(designRect.origin, Rect(0, 0, win.width, win.height),
                           Rect(0, 0, win.width, win.height));
    rt->beginWithClear(0, 0, 0, 0);
    rt->visitNode(scene);
    rt->end();
    return rt;
}

}  // namespace

Image* ScreenCapture::captureFramebuffer(Renderer* renderer, const Rect& pixelRect) {
    if (!renderer) return nullptr;
    int x = static_cast<int>(std::lround(pixelRect.origin.x));
    int y = static_cast<int>(std::lround(pixelRect.origin.y));
    int w = static_cast<int>(std::lround(pixelRect.size.width));
    int h = static_cast<int>(std::lround(pixelRect.size.height));
    // Tested after rounding, so a rectangle under half a pixel wide counts as empty.
    if (w <= 0 || h <= 0) return nullptr;
    std::vector<uint8_t> pixels;
    if (!renderer->readPixels(x, y, w, h, pixels)) return nullptr;
    auto* image = new (std::nothrow) Image();
    if (!image || !image->initWithRawData(pixels.data(), w, h, false)) {
        // Serves both failures: image is either null, which delete accepts, or not yet
        // autoreleased.
        delete image;
        return nullptr;
    }
    image->autorelease();
    return image;
}

Image* ScreenCapture::captureScreen(const Rect& designRect) {
    RenderTexture* rt = renderRunningScene(designRect);
    // The render texture is autoreleased by its create, so nothing has to be freed here.
    return rt ? rt->newImage() : nullptr;
}

bool ScreenCapture::saveScreen(const Rect& designRect, const std::string& fileName,
                               const std::function<void(const std::string&)>& done) {
    RenderTexture* rt = renderRunningScene(designRect);
    if (!rt) return false;
    // done may be captured by reference because saveToFile runs the call-back before it returns.
    return rt->saveToFile(fileName, true, [&done](RenderTexture*, const std::string& path) {
        if (done) done(path);
    });
}

}  // namespace eng
