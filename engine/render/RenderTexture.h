#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/core/Node.h"
#include "engine/render/RenderTargetCommand.h"

namespace eng {

class FrameBuffer;
class Image;
class Renderer;
class Sprite;
class Texture2D;

// An off-screen picture: begin (optionally clearing), visit nodes, end.
// end() draws what was visited into the target at once, so the result can
// be read, saved or shown right away. Shown on screen through getSprite()
// (the node itself draws that sprite, centred on its position).
//
// Projection: by default design point (0, 0) .. (width, height) fills the
// target. setKeepMatrix(true) keeps the screen's projection, squeezing the
// whole design area into the target. setVirtualViewport cuts a window-sized
// piece out instead: the design area fullRect is laid out at one target
// pixel per point with rtBegin on the target's lower-left corner, so the
// result does not depend on the window's pixel size (fullViewport).
class RenderTexture : public Node {
public:
    enum class ImageFormat { PNG, JPEG };
    using SaveCallback = std::function<void(RenderTexture*, const std::string& fullPath)>;

    static RenderTexture* create(int width, int height);
    ~RenderTexture() override;

    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void end();
    // Clears to the colour straight away (begin + end with nothing drawn).
    void clear(float r, float g, float b, float a);
    // Visits node with its parent's world transform (or none for a root) into
    // the target; call between begin() and end().
    void visitNode(Node* node);

    void setKeepMatrix(bool keepMatrix) { _keepMatrix = keepMatrix; }
    bool isKeepMatrix() const { return _keepMatrix; }
    void setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport);
    void clearVirtualViewport() { _virtualViewport = false; }

    Sprite* getSprite() const { return _sprite; }
    Texture2D* getTexture() const;
    int getPixelsWide() const { return _width; }
    int getPixelsHigh() const { return _height; }

    // The target's pixels as an image (straight alpha, rows top-down),
    // autoreleased. The null backend has no pixels: it gives the last clear colour.
    Image* newImage() const;
    // Saves into the writable directory (absolute names are used as they are).
    // The format follows the extension (.png, .jpg, .jpeg); anything else saves
    // nothing and returns false. isRGBA false (and JPEG) drops alpha. The
    // call-back runs after the file is written, with its full path.
    bool saveToFile(const std::string& fileName, bool isRGBA = true, const SaveCallback& callback = nullptr);
    bool saveToFile(const std::string& fileName, ImageFormat format, bool isRGBA = true,
                    const SaveCallback& callback = nullptr);
    // Where saveToFile puts fileName.
    static std::string fullPathFor(const std::string& fileName);

    void visit(Renderer* renderer, const AffineTransform& parentTransform, uint32_t parentFlags) override;

protected:
    RenderTexture() = default;
    bool initWithSize(int width, int height);
    void beginInternal(bool clear, const Color4F& color);

    int _width = 0;
    int _height = 0;
    RefPtr<FrameBuffer> _frameBuffer;
    RefPtr<Sprite> _sprite;
    bool _keepMatrix = false;
    bool _virtualViewport = false;
    Vec2 _rtBegin;
    Rect _fullRect;
    Rect _fullViewport;
    Color4F _lastClear{0, 0, 0, 0};
    bool _began = false;
    Renderer* _renderer = nullptr;
    RenderTargetCommand _beginCommand;
    RenderTargetCommand _endCommand;
};

}  // namespace eng
