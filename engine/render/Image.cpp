#include "engine/render/Image.h"

#include <spng.h>
#include <turbojpeg.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"

namespace eng {

namespace {

// Text and other ancillary chunks are never needed; a big one is an attack or garbage.
constexpr std::size_t kMaxChunkSize = 1u << 20;
constexpr std::size_t kMaxChunkCache = 4u << 20;

struct SpngCtx {
    spng_ctx* ctx;
    explicit SpngCtx(int flags) : ctx(spng_ctx_new(flags)) {}
    ~SpngCtx() { spng_ctx_free(ctx); }
};

struct TjHandle {
    tjhandle handle;
    explicit TjHandle(bool compress) : handle(compress ? tjInitCompress() : tjInitDecompress()) {}
    ~TjHandle() {
        if (handle) tjDestroy(handle);
    }
};

}  // namespace

Image::Format Image::detectFormat(const uint8_t* data, std::size_t size) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (data && size >= 8 && std::memcmp(data, kPng, 8) == 0) return Format::PNG;
    if (data && size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) return Format::JPEG;
    return Format::UNKNOWN;
}

bool Image::checkLimits(int width, int height, const char* what) {
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension ||
        std::size_t(width) * std::size_t(height) > kMaxPixels) {
        return fail("%s of %d x %d is over the limits (%d per side, %zu pixels)", what, width, height,
                    kMaxDimension, kMaxPixels);
    }
    return true;
}

bool Image::initWithImageFile(const std::string& path) {
    Data data;
    if (!FileUtils::getInstance()->getContents(path, data)) return false;
    return decode(data.getBytes(), data.getSize(), false, path.c_str());
}

bool Image::initWithImageFileHeader(const std::string& path) {
    Data data;
    if (!FileUtils::getInstance()->getContents(path, data)) return false;
    return decode(data.getBytes(), data.getSize(), true, path.c_str());
}

bool Image::initWithImageData(const uint8_t* data, std::size_t size) {
    return decode(data, size, false, "data");
}

bool Image::initWithImageDataHeader(const uint8_t* data, std::size_t size) {
    return decode(data, size, true, "data");
}

bool Image::fail(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    _error = buffer;
    return false;
}

bool Image::decode(const uint8_t* data, std::size_t size, bool headerOnly, const char* source) {
    _pixels.clear();
    _width = _height = 0;
    _error.clear();
    bool ok = false;
    switch (detectFormat(data, size)) {
        case Format::PNG:
            ok = decodePNG(data, size, headerOnly);
            break;
        case Format::JPEG:
            ok = decodeJPEG(data, size, headerOnly);
            break;
        default:
            fail("not a PNG or JPEG (%zu bytes)", size);
            break;
    }
    if (!ok) {
        _pixels.clear();
        _width = _height = 0;
        log("Image: %s: %s", source, _error.c_str());  // the one line a bad picture costs
    }
    return ok;
}

bool Image::initWithRawData(const uint8_t* rgba, int width, int height, bool premultiplied) {
    if (!rgba || !checkLimits(width, height, "raw image")) {
        log("Image: raw data: %s", rgba ? _error.c_str() : "none");
        return false;
    }
    _pixels.assign(rgba, rgba + std::size_t(width) * height * 4);
    _width = width;
    _height = height;
    _format = Format::RAW;
    _hasAlpha = true;
    _premultiplied = premultiplied;
    return true;
}

bool Image::decodePNG(const uint8_t* data, std::size_t size, bool headerOnly) {
    SpngCtx s(0);
    if (!s.ctx) return fail("out of memory");
    spng_set_image_limits(s.ctx, kMaxDimension, kMaxDimension);
    spng_set_chunk_limits(s.ctx, kMaxChunkSize, kMaxChunkCache);
    spng_set_crc_action(s.ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    spng_set_png_buffer(s.ctx, data, size);

    spng_ihdr ihdr{};
    int err = spng_get_ihdr(s.ctx, &ihdr);
    if (err) return fail("bad PNG header: %s", spng_strerror(err));
    if (!checkLimits(int(ihdr.width), int(ihdr.height), "PNG")) return false;

    spng_trns trns{};
    bool hasTrns = spng_get_trns(s.ctx, &trns) == 0;
    _hasAlpha = hasTrns || ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    _format = Format::PNG;
    _premultiplied = false;
    if (headerOnly) {
        _width = int(ihdr.width);
        _height = int(ihdr.height);
        return true;
    }

    std::size_t outSize = 0;
    err = spng_decoded_image_size(s.ctx, SPNG_FMT_RGBA8, &outSize);
    if (err) return fail("PNG size: %s", spng_strerror(err));
    std::vector<uint8_t> pixels(outSize);
    err = spng_decode_image(s.ctx, pixels.data(), outSize, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    if (err) return fail("PNG decode failed: %s", spng_strerror(err));
    _pixels.swap(pixels);
    _width = int(ihdr.width);
    _height = int(ihdr.height);
    return true;
}

bool Image::decodeJPEG(const uint8_t* data, std::size_t size, bool headerOnly) {
    TjHandle tj(false);
    if (!tj.handle) return fail("out of memory");
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.handle, data, static_cast<unsigned long>(size), &width, &height, &subsamp,
                            &colorspace) != 0) {
        return fail("bad JPEG header: %s", tjGetErrorStr2(tj.handle));
    }
    if (!checkLimits(width, height, "JPEG")) return false;
    _format = Format::JPEG;
    _hasAlpha = false;
    _premultiplied = false;
    if (headerOnly) {
        _width = width;
        _height = height;
        return true;
    }
    std::vector<uint8_t> pixels(std::size_t(width) * height * 4);
    // Warnings (a truncated scan) count as failure: a half picture is not a picture.
    if (tjDecompress2(tj.handle, data, static_cast<unsigned long>(size), pixels.data(), width, 0, height,
                      TJPF_RGBA, TJFLAG_STOPONWARNING) != 0) {
        return fail("JPEG decode failed: %s", tjGetErrorStr2(tj.handle));
    }
    _pixels.swap(pixels);
    _width = width;
    _height = height;
    return true;
}

void Image::premultiplyAlpha() {
    if (_premultiplied || _pixels.empty()) return;
    uint8_t* p = _pixels.data();
    const std::size_t n = _pixels.size() / 4;
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        const unsigned a = p[3];
        if (a == 255) continue;
        p[0] = uint8_t((p[0] * a + 127) / 255);
        p[1] = uint8_t((p[1] * a + 127) / 255);
        p[2] = uint8_t((p[2] * a + 127) / 255);
    }
    _premultiplied = true;
}

bool Image::encodePNG(std::vector<uint8_t>& out, bool isRGB) const {
    out.clear();
    if (_pixels.empty()) return false;
    SpngCtx s(SPNG_CTX_ENCODER);
    if (!s.ctx) return false;
    spng_set_option(s.ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = uint32_t(_width);
    ihdr.height = uint32_t(_height);
    ihdr.bit_depth = 8;
    ihdr.color_type = isRGB ? SPNG_COLOR_TYPE_TRUECOLOR : SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(s.ctx, &ihdr);

    std::vector<uint8_t> rgb;
    const uint8_t* src = _pixels.data();
    std::size_t len = _pixels.size();
    if (isRGB) {
        rgb.resize(std::size_t(_width) * _height * 3);
        for (std::size_t i = 0, n = std::size_t(_width) * _height; i < n; ++i) {
            std::memcpy(&rgb[i * 3], &_pixels[i * 4], 3);
        }
        src = rgb.data();
        len = rgb.size();
    }
    int err = spng_encode_image(s.ctx, src, len, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    if (err) {
        log("Image: PNG encode failed: %s", spng_strerror(err));
        return false;
    }
    std::size_t size = 0;
    void* buffer = spng_get_png_buffer(s.ctx, &size, &err);
    if (!buffer) return false;
    out.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
    std::free(buffer);
    return true;
}

bool Image::encodeJPEG(std::vector<uint8_t>& out, int quality) const {
    out.clear();
    if (_pixels.empty()) return false;
    TjHandle tj(true);
    if (!tj.handle) return false;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj.handle, _pixels.data(), _width, 0, _height, TJPF_RGBA, &buffer, &size, TJSAMP_420,
                    quality, 0) != 0) {
        log("Image: JPEG encode failed: %s", tjGetErrorStr2(tj.handle));
        if (buffer) tjFree(buffer);
        return false;
    }
    out.assign(buffer, buffer + size);
    tjFree(buffer);
    return true;
}

bool Image::saveToFile(const std::string& path, bool isRGB, int jpegQuality) const {
    const std::string ext = FileUtils::getFileExtension(path);
    std::vector<uint8_t> bytes;
    bool ok = false;
    if (ext == ".png") {
        ok = encodePNG(bytes, isRGB);
    } else if (ext == ".jpg" || ext == ".jpeg") {
        ok = encodeJPEG(bytes, jpegQuality);
    } else {
        log("Image: cannot save %s (only .png, .jpg)", path.c_str());
        return false;
    }
    if (!ok) return false;
    if (!FileUtils::getInstance()->writeDataToFileAtomically(bytes.data(), bytes.size(), path)) {
        log("Image: cannot write %s", path.c_str());
        return false;
    }
    return true;
}

}  // namespace eng
