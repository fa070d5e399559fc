#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

class Image;

// A GL texture (RGBA8, RGB565, A8, or ASTC blocks as the asset generator wrote them). Points equal pixels
// (content scale 1). Without a GL context (null backend) a texture keeps its size only, so everything that
// lays out by texture size behaves as in a real run.
class Texture2D : public Ref {
public:
    enum class PixelFormat { RGBA8888, RGB565, A8, ASTC };
    // Pictures without alpha from this many pixels up are kept in 16 bits (RGB565, dithered):
    // half the memory of the large opaque backgrounds.
    static constexpr long kSixteenBitMinPixels = 512L * 512L;

    static Texture2D* create();
    // Uploads the image (premultiplied here if it is not yet); size only for a header-only image.
    // A compressed image goes up as it is (glCompressedTexImage2D).
    static Texture2D* createWithImage(Image* image);
    ~Texture2D() override;

    bool initWithImage(Image* image);
    // data may be null (allocates uninitialised storage, e.g. for a render target); RGB565
    // data is 2 bytes a pixel.
    bool initWithData(const void* data, PixelFormat format, int pixelsWide, int pixelsHigh,
                      bool premultiplied = true);
    // Compressed blocks (premultiplied) in a GL_COMPRESSED_* format; false (one log line) when
    // the GL refuses them.
    bool initWithCompressedData(const void* data, std::size_t bytes, uint32_t glFormat, int pixelsWide,
                                int pixelsHigh);
    // Replaces a sub-rectangle (not of a compressed texture) (rows top to bottom in data, y from the top).
    bool updateWithData(const void* data, int x, int y, int width, int height);

    GLuint getName() const { return _name; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    Size getContentSize() const { return Size(float(_pixelsWide), float(_pixelsHigh)); }
    PixelFormat getPixelFormat() const { return _format; }
    bool hasPremultipliedAlpha() const { return _premultiplied; }
    // GPU bytes this texture holds (its size and format, a compressed one its blocks), also
    // counted in null mode.
    std::size_t getByteSize() const;

    void setAntiAliasTexParameters();  // linear (default)
    void setAliasTexParameters();      // nearest
    void setRepeat(bool repeat);       // GL_REPEAT needs power-of-two sizes in GLES2

    // The key it has in the texture cache (file path), empty when not cached.
    const std::string& getPath() const { return _path; }
    void setPath(const std::string& path) { _path = path; }

    // Whether textures reach GL; the GL renderer turns this on, the null backend leaves it off.
    // Counts texture uploads (whole or partial) in this process: a frame that draws the
    // same vertices over changed pixels is a changed frame.
    static uint64_t getContentGeneration();
    static void setGLAvailable(bool available);
    static bool isGLAvailable();
    // A 1x1 white texture for untextured draws (null without GL).
    static Texture2D* getWhiteTexture();
    static void releaseWhiteTexture();

private:
    Texture2D() = default;
    void applyParameters();

    GLuint _name = 0;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    PixelFormat _format = PixelFormat::RGBA8888;
    bool _premultiplied = true;
    std::size_t _compressedBytes = 0;
    bool _antialias = true;
    bool _repeat = false;
    std::string _path;
};

}  // namespace eng
