#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace eng {

// A decoded picture: 8-bit RGBA, rows top to bottom. PNG (libspng) and JPEG
// (libjpeg-turbo) in, PNG and JPEG out. Or a compressed GPU copy of a picture (an
// .astc file), kept as its blocks for the GL to take as they are.
// Limits: more than kMaxDimension on a side, more than kMaxPixels in all, oversized
// ancillary chunks, or truncated/corrupt data make init fail with one log line.
// A JPEG is turned upright by its EXIF orientation (sizes are those of the
// upright picture). With a maxSide, a JPEG larger than that is decoded at the
// largest of libjpeg-turbo's scaling factors that fits it (or its smallest), so a
// camera photo over the limits still decodes; the limits apply to what is decoded.
class Image : public Ref {
public:
    enum class Format { UNKNOWN, PNG, JPEG, RAW, ASTC };
    static constexpr int kMaxDimension = 8192;
    static constexpr std::size_t kMaxPixels = 40u * 1000u * 1000u;

    Image() = default;

    bool initWithImageFile(const std::string& path);
    // maxSide > 0: a JPEG is decoded at a reduced size of at most maxSide on a side
    // where the decoder's scaling allows (PNG decodes at full size).
    bool initWithImageFile(const std::string& path, int maxSide);
    bool initWithImageFileHeader(const std::string& path, int maxSide);
    bool initWithImageData(const uint8_t* data, std::size_t size);
    // Copies width * height * 4 bytes of RGBA.
    bool initWithRawData(const uint8_t* rgba, int width, int height, bool premultiplied = false);
    // Reads only the header (size, format): what the null backend uses so
    // that sizes match a real run without decoding.
    bool initWithImageFileHeader(const std::string& path);
    bool initWithImageDataHeader(const uint8_t* data, std::size_t size);

    // The .astc file format: a 16-byte header (magic, block size, 24-bit sizes) and then
    // 16 bytes a block, rows of blocks top to bottom. The colour is premultiplied (the asset
    // generator writes it so). Fails with one log line on a bad magic, a 3-D or unknown
    // block size, sizes over the limits, or fewer bytes than the blocks take (the data
    // variant leaves the line to its caller: getLastError()).
    bool initWithAstcFile(const std::string& path);
    bool initWithAstcData(const uint8_t* data, std::size_t size);
    bool isCompressed() const { return _format == Format::ASTC; }
    // The GL's name of the compressed format (GL_COMPRESSED_RGBA_ASTC_*_KHR), 0 when not compressed.
    uint32_t getCompressedGLFormat() const { return _compressedFormat; }
    int getBlockWidth() const { return _blockWidth; }
    int getBlockHeight() const { return _blockHeight; }
    // The GL name of an ASTC block size, 0 for none the LDR profile has.
    static uint32_t astcGLFormat(int blockWidth, int blockHeight);

    static Format detectFormat(const uint8_t* data, std::size_t size);

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    Format getFormat() const { return _format; }
    // Empty for a header-only image; the blocks of a compressed one.
    const uint8_t* getData() const { return _pixels.data(); }
    std::size_t getDataLen() const { return _pixels.size(); }
    std::vector<uint8_t>& pixels() { return _pixels; }
    bool isHeaderOnly() const { return _pixels.empty() && _width > 0; }
    // False for JPEG and PNG without alpha channel/transparency.
    bool hasAlpha() const { return _hasAlpha; }
    // EXIF orientation of the file (1..8; 1 when it has none); the pixels are already upright.
    int getOrientation() const { return _orientation; }
    // Width and height of the file before scaling and turning.
    int getSourceWidth() const { return _sourceWidth; }
    int getSourceHeight() const { return _sourceHeight; }
    // The EXIF orientation tag (1..8) in a JPEG's APP1 segment, 1 when none or unreadable.
    static int readJpegOrientation(const uint8_t* data, std::size_t size);
    bool isPremultipliedAlpha() const { return _premultiplied; }
    // Multiplies colour by alpha in place (once).
    void premultiplyAlpha();

    // Format by extension (.png, .jpg/.jpeg); RGB drops alpha (JPEG always does).
    bool saveToFile(const std::string& path, bool isRGB = false, int jpegQuality = 90) const;
    bool encodePNG(std::vector<uint8_t>& out, bool isRGB = false) const;
    bool encodeJPEG(std::vector<uint8_t>& out, int quality = 90) const;

    // Why the last init failed.
    const std::string& getLastError() const { return _error; }

private:
    bool decode(const uint8_t* data, std::size_t size, bool headerOnly, const char* source, int maxSide = 0);
    // Turns the pixels (or, header only, the size) by an EXIF orientation.
    void applyOrientation(int orientation, bool headerOnly);
    bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool decodePNG(const uint8_t* data, std::size_t size, bool headerOnly);
    bool decodeJPEG(const uint8_t* data, std::size_t size, bool headerOnly, int maxSide);
    bool checkLimits(int width, int height, const char* what);

    std::vector<uint8_t> _pixels;
    int _width = 0;
    int _height = 0;
    Format _format = Format::UNKNOWN;
    bool _hasAlpha = true;
    bool _premultiplied = false;
    int _orientation = 1;
    int _sourceWidth = 0;
    int _sourceHeight = 0;
    uint32_t _compressedFormat = 0;
    int _blockWidth = 0;
    int _blockHeight = 0;
    std::string _error;
};

}  // namespace eng
