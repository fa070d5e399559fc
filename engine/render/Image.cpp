/*
 * Turns PNG, JPEG, ASTC or raw RGBA bytes into one in-memory picture, and writes such a picture
 * back out as PNG or JPEG. PNG and JPEG input passes through decode(), which resets the picture,
 * picks a decoder from the leading bytes and, on failure, logs the reason and empties the result.
 * ASTC and raw input have their own loaders beside that path. Uncompressed pixels are tightly
 * packed RGBA, four bytes each; ASTC blocks are stored as they came, so premultiplyAlpha() and the
 * encoders turn them away. Each loader checks the dimensions before it fills the pixel buffer.
 */
#include "engine/render/Image.h"

#include <spng.h>
#include <turbojpeg.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"

namespace eng {

namespace {

// Text and other ancillary chunks are never needed; a big one is an attack or garbage.
constexpr std::size_t kMaxChunkSize = 1u << 20;
// Bounds what libspng may keep for all the cached chunks of one picture together, where the limit
// above is for a single chunk.
constexpr std::size_t kMaxChunkCache = 4u << 20;

// Owns a libspng context for one scope, so each early return in the PNG code frees it. ctx is null
// when allocation fails and must be tested before use. Don't copy it: both copies would free the
// same context.
struct SpngCtx {
    spng_ctx* ctx;
    explicit SpngCtx(int flags) : ctx(spng_ctx_new(flags)) {}
    ~SpngCtx() { spng_ctx_free(ctx); }
};

// The same scope ownership for a TurboJPEG handle, with the same rule against copying. The flag
// picks a compressor or a decompressor, and one can't do the other's work.
struct TjHandle {
    tjhandle handle;
    explicit TjHandle(bool compress) : handle(compress ? tjInitCompress() : tjInitDecompress()) {}
    ~TjHandle() {
        if (handle) tjDestroy(handle);
    }
};

}  // namespace

// Goes by content, never by file extension. Null or too short data falls through to UNKNOWN,
// because the size is tested before the bytes are read.
Image::Format Image::detectFormat(const uint8_t* data, std::size_t size) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (data && size >= 8 && std::memcmp(data, kPng, 8) == 0) return Format::PNG;
    if (data && size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) return Format::JPEG;
    return Format::UNKNOWN;
}

// Sets _error through fail() when a size is refused. Zero and negative sides are refused here too,
// with the same message.
bool Image::checkLimits(int width, int height, const char* what) {
    // The sign tests come first, so a negative side is never cast to std::size_t. The product is
    // taken in std::size_t because two permitted sides could overflow an int.
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension ||
        std::size_t(width) * std::size_t(height) > kMaxPixels) {
        return fail("%s of %d x %d is over the limits (%d per side, %zu pixels)", what, width, height,
                    kMaxDimension, kMaxPixels);
    }
    return true;
}

// When the file can't be read this returns before decode(), so the picture keeps whatever it held
// before.
bool Image::initWithImageFile(const std::string& path) {
    Data data;
    if (!FileUtils::getInstance()->getContents(path, data)) return false;
    return decode(data.getBytes(), data.getSize(), false, path.c_str());
}

// Fills in the size, format and alpha flag but leaves the pixels empty. The reported size already
// has JPEG orientation applied, so it matches what a full load gives.
bool Image::initWithImageFileHeader(const std::string& path) {
    Data data;
    if (!FileUtils::getInstance()->getContents(path, data)) return false;
    return decode(data.getBytes(), data.getSize(), true, path.c_str());
}

// maxSide reaches only the JPEG decoder, which can shrink while decoding; a PNG comes out at full
// size whatever is passed.
bool Image::initWithImageFile(const std::string& path, int maxSide) {
    Data data;
    if (!FileUtils::getInstance()->getContents(path, data)) return false;
    return decode(data.getBytes(), data.getSize(), false, path.c_str(), maxSide);
}

bool Image::initWithImageFileHeader(const std::string& path, int maxSide) {
    Data data;
    if (!FileUtils::getInstance()->getContents(path, data)) return false;
    return decode(data.getBytes(), data.getSize(), true, path.c_str(), maxSide);
}

bool Image::initWithImageData(const uint8_t* data, std::size_t size) {
    return decode(data, size, false, "data");
}

bool Image::initWithImageDataHeader(const uint8_t* data, std::size_t size) {
    return decode(data, size, true, "data");
}

// Keeps a printf-style message in _error, cut to 255 characters, and returns false so that callers
// can write "return fail(...)". It doesn't log; that is left to the caller.
bool Image::fail(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    _error = buffer;
    return false;
}

// The shared path for PNG and JPEG. Old state is wiped first, so a reused Image shows nothing of
// its previous picture, even when the new data is refused.
bool Image::decode(const uint8_t* data, std::size_t size, bool headerOnly, const char* source, int maxSide) {
    _pixels.clear();
    _premultiplied = false;
    _compressedFormat = 0;
    _blockWidth = _blockHeight = 0;
    _width = _height = 0;
    _sourceWidth = _sourceHeight = 0;
    _orientation = 1;
    _error.clear();
    bool ok = false;
    switch (detectFormat(data, size)) {
        case Format::PNG:
            ok = decodePNG(data, size, headerOnly);
            break;
        case Format::JPEG:
            ok = decodeJPEG(data, size, headerOnly, maxSide);
            break;
        default:
            fail("not a PNG or JPEG (%zu bytes)", size);
            break;
    }
    // decodePNG() leaves the source size at zero, so it is taken from the final size here.
    // decodeJPEG() sets its own, which is the stored size before any scaling or turning.
    if (ok && _sourceWidth == 0) {
        _sourceWidth = _width;
        _sourceHeight = _height;
    }
    // A decoder can fail after setting some fields: decodeJPEG() records the source size before it
    // decompresses. Clearing here means a failed load always has zero size and no pixels.
    if (!ok) {
        _pixels.clear();
        _width = _height = 0;
        _sourceWidth = _sourceHeight = 0;
        log("Image: %s: %s", source, _error.c_str());  // the one line a bad picture costs
    }
    return ok;
}

// The position in the table is the offset from the first enum, so the order of the entries must
// not change. For example, 8 x 8 is entry 7 and gives 0x93B7. Zero means the block size isn't in
// the table.
uint32_t Image::astcGLFormat(int blockWidth, int blockHeight) {
    // GL_COMPRESSED_RGBA_ASTC_4x4_KHR (0x93B0) onwards, in the extension's order.
    static const int kBlocks[][2] = {{4, 4}, {5, 4},  {5, 5},  {6, 5},  {6, 6},   {8, 5},   {8, 6},
                                     {8, 8}, {10, 5}, {10, 6}, {10, 8}, {10, 10}, {12, 10}, {12, 12}};
    for (uint32_t i = 0; i < sizeof kBlocks / sizeof kBlocks[0]; ++i)
        if (kBlocks[i][0] == blockWidth && kBlocks[i][1] == blockHeight) return 0x93B0 + i;
    return 0;
}

// Adds the log line with the path; initWithAstcData() called directly only leaves its reason in
// _error.
bool Image::initWithAstcFile(const std::string& path) {
    Data data;
    if (!FileUtils::getInstance()->getContents(path, data)) return false;
    if (initWithAstcData(data.getBytes(), data.getSize())) return true;
    log("Image: %s: %s", path.c_str(), _error.c_str());
    return false;
}

// Reads the 16-byte header, then keeps the blocks undecoded. Every check comes before _pixels is
// filled, so a refused file leaves an empty picture.
bool Image::initWithAstcData(const uint8_t* data, std::size_t size) {
    constexpr std::size_t kHeader = 16;
    constexpr std::size_t kBlockBytes = 16;
    _pixels.clear();
    _width = _height = _sourceWidth = _sourceHeight = 0;
    _compressedFormat = 0;
    _blockWidth = _blockHeight = 0;
    _orientation = 1;
    _format = Format::UNKNOWN;
    _error.clear();
    // Reads a 24-bit little-endian number: bytes 00 04 00 give 1024. It has no bounds check, so it
    // may be called only after the header size test below.
    auto u24 = [data](std::size_t at) {
        return int(data[at]) | int(data[at + 1]) << 8 | int(data[at + 2]) << 16;
    };
    if (!data || size < kHeader) return fail("an ASTC file of %zu bytes has no header", size);
    if (data[0] != 0x13 || data[1] != 0xAB || data[2] != 0xA1 || data[3] != 0x5C)
        return fail("not an ASTC file");
    const int bx = data[4], by = data[5], bz = data[6];
    const int width = u24(7), height = u24(10), depth = u24(13);
    const uint32_t glFormat = astcGLFormat(bx, by);
    if (bz != 1 || depth != 1 || glFormat == 0)
        return fail("ASTC blocks of %d x %d x %d (depth %d) are not a 2-D LDR size", bx, by, bz, depth);
    if (!checkLimits(width, height, "ASTC image")) return false;
    // Rounds up, since a partly covered block at the edge is still stored whole. A 10 x 10 image
    // in 4 x 4 blocks needs 3 x 3 = 9 blocks, or 144 bytes.
    const std::size_t blocks = std::size_t((width + bx - 1) / bx) * std::size_t((height + by - 1) / by);
    const std::size_t need = blocks * kBlockBytes;
    // The subtraction can't wrap, because size was found to be at least kHeader above. Bytes after
    // the last needed block are ignored.
    if (size - kHeader < need)
        return fail("ASTC file cut short: %zu bytes of blocks for %d x %d, %zu needed", size - kHeader, width,
                    height, need);
    _pixels.assign(data + kHeader, data + kHeader + need);
    _width = _sourceWidth = width;
    _height = _sourceHeight = height;
    _format = Format::ASTC;
    _compressedFormat = glFormat;
    _blockWidth = bx;
    _blockHeight = by;
    // The header has no field for either flag, so both are assumed: the blocks count as having
    // alpha that is already multiplied in.
    _hasAlpha = true;
    _premultiplied = true;
    return true;
}

// Copies width * height * 4 bytes, rows packed without padding, so the caller must supply at least
// that many and may free them afterwards. The premultiplied flag is taken on trust and decides
// whether premultiplyAlpha() does anything later.
bool Image::initWithRawData(const uint8_t* rgba, int width, int height, bool premultiplied) {
    // A null pointer skips checkLimits(), so _error has no message for this case and the log says
    // "none" instead.
    if (!rgba || !checkLimits(width, height, "raw image")) {
        log("Image: raw data: %s", rgba ? _error.c_str() : "none");
        return false;
    }
    _pixels.assign(rgba, rgba + std::size_t(width) * height * 4);
    _width = width;
    _height = height;
    _format = Format::RAW;
    _compressedFormat = 0;
    _blockWidth = _blockHeight = 0;
    _hasAlpha = true;
    _premultiplied = premultiplied;
    return true;
}

// Decodes any PNG colour type to 8-bit RGBA. The limits and the checksum rule are set before the
// header is read, so they hold for every chunk parsed.
bool Image::decodePNG(const uint8_t* data, std::size_t size, bool headerOnly) {
    SpngCtx s(0);
    if (!s.ctx) return fail("out of memory");
    spng_set_image_limits(s.ctx, kMaxDimension, kMaxDimension);
    spng_set_chunk_limits(s.ctx, kMaxChunkSize, kMaxChunkCache);
    // A wrong checksum fails the picture, in critical and ancillary chunks alike.
    spng_set_crc_action(s.ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    spng_set_png_buffer(s.ctx, data, size);

    spng_ihdr ihdr{};
    int err = spng_get_ihdr(s.ctx, &ihdr);
    if (err) return fail("bad PNG header: %s", spng_strerror(err));
    // Must come before the output buffer is made, since its size follows from these header
    // numbers.
    if (!checkLimits(int(ihdr.width), int(ihdr.height), "PNG")) return false;

    spng_trns trns{};
    // A tRNS chunk gives transparency to types without an alpha channel, such as palette images,
    // so the colour type alone doesn't settle _hasAlpha.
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
    // Decoding goes into a local buffer that is swapped in on success, so a failed decode never
    // leaves half-written rows in _pixels. SPNG_DECODE_TRNS below applies the tRNS chunk to the
    // alpha bytes.
    std::vector<uint8_t> pixels(outSize);
    err = spng_decode_image(s.ctx, pixels.data(), outSize, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    if (err) return fail("PNG decode failed: %s", spng_strerror(err));
    _pixels.swap(pixels);
    _width = int(ihdr.width);
    _height = int(ihdr.height);
    return true;
}

// Works out the output size first, in the same way for header and full loads, so both report the
// same numbers. Orientation is applied last, on the scaled picture.
bool Image::decodeJPEG(const uint8_t* data, std::size_t size, bool headerOnly, int maxSide) {
    TjHandle tj(false);
    if (!tj.handle) return fail("out of memory");
    int sourceWidth = 0, sourceHeight = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.handle, data, static_cast<unsigned long>(size), &sourceWidth, &sourceHeight,
                            &subsamp, &colorspace) != 0) {
        return fail("bad JPEG header: %s", tjGetErrorStr2(tj.handle));
    }
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return fail("bad JPEG size %d x %d", sourceWidth, sourceHeight);
    int width = sourceWidth, height = sourceHeight;
    // With 4000 x 3000 and maxSide 1024, 3/8 gives 1500 x 1125, which is too big, and 2/8 gives
    // 1000 x 750, which is used. With maxSide 100 even 1/8 gives 500 x 375; that is used all the
    // same, so maxSide is a wish and not a guarantee.
    if (maxSide > 0 && (width > maxSide || height > maxSide)) {
        // The decoder scales by whole factors (n/8): the largest that fits, else the smallest.
        int count = 0;
        const tjscalingfactor* factors = tjGetScalingFactors(&count);
        double best = 0, smallest = 2;
        for (int i = 0; factors && i < count; ++i) {
            const tjscalingfactor f = factors[i];
            const double ratio = double(f.num) / f.denom;
            // The library also offers factors that enlarge; they are of no use here.
            if (ratio > 1) continue;
            const int w = TJSCALED(sourceWidth, f), h = TJSCALED(sourceHeight, f);
            // Width and height follow the smallest factor seen, which stays the answer if nothing
            // fits.
            if (ratio < smallest) {
                smallest = ratio;
                width = w;
                height = h;
            }
            if (w <= maxSide && h <= maxSide && ratio > best) best = ratio;
        }
        // Runs only when some factor fits. Comparing doubles with == is exact here, because best
        // came from the same division on the same table.
        for (int i = 0; factors && best > 0 && i < count; ++i) {
            if (double(factors[i].num) / factors[i].denom == best) {
                width = TJSCALED(sourceWidth, factors[i]);
                height = TJSCALED(sourceHeight, factors[i]);
            }
        }
    }
    // Tests the scaled size, so a source over the limits can still load if maxSide brings it down
    // far enough.
    if (!checkLimits(width, height, "JPEG")) return false;
    _format = Format::JPEG;
    _hasAlpha = false;
    _premultiplied = false;
    _sourceWidth = sourceWidth;
    _sourceHeight = sourceHeight;
    const int orientation = readJpegOrientation(data, size);
    if (headerOnly) {
        _width = width;
        _height = height;
        applyOrientation(orientation, true);
        return true;
    }
    // The cast makes the whole product std::size_t. The zero pitch passed below means rows of
    // exactly width * 4 bytes, which matches this buffer.
    std::vector<uint8_t> pixels(std::size_t(width) * height * 4);
    // Warnings (a truncated scan) count as failure: a half picture is not a picture.
    if (tjDecompress2(tj.handle, data, static_cast<unsigned long>(size), pixels.data(), width, 0, height,
                      TJPF_RGBA, TJFLAG_STOPONWARNING) != 0) {
        return fail("JPEG decode failed: %s", tjGetErrorStr2(tj.handle));
    }
    _pixels.swap(pixels);
    _width = width;
    _height = height;
    applyOrientation(orientation, false);
    return true;
}

namespace {

// TIFF numbers in the byte order the EXIF block names.
struct TiffReader {
    // Points at the start of the TIFF block, not of the file; offsets inside the block count from
    // here.
    const uint8_t* base;
    std::size_t size;
    bool little;
    // Returns false, with out untouched, when the bytes would run past the block. Offsets come
    // from the file, so every read has to go through these checks.
    bool u16(std::size_t at, unsigned& out) const {
        if (at + 2 > size) return false;
        out = little ? unsigned(base[at]) | unsigned(base[at + 1]) << 8
                     : unsigned(base[at]) << 8 | base[at + 1];
        return true;
    }
    bool u32(std::size_t at, uint32_t& out) const {
        if (at + 4 > size) return false;
        const uint8_t* p = base + at;
        out = little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                     : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
        return true;
    }
};

// Looks through the first directory for the orientation tag. Anything malformed, missing or out of
// range gives 1, meaning "as stored", so bad metadata never fails a picture.
int orientationInExif(const uint8_t* tiff, std::size_t size) {
    if (size < 8) return 1;
    TiffReader r{tiff, size, false};
    if (tiff[0] == 'I' && tiff[1] == 'I') {
        r.little = true;
    } else if (!(tiff[0] == 'M' && tiff[1] == 'M')) {
        return 1;
    }
    // The byte order must be settled above before this: 42 read the wrong way round is 10752, and
    // the block would be refused.
    unsigned magic = 0, entries = 0;
    uint32_t ifd = 0;
    if (!r.u16(2, magic) || magic != 42 || !r.u32(4, ifd) || !r.u16(ifd, entries)) return 1;
    for (unsigned i = 0; i < entries; ++i) {
        // A directory is a 2-byte count followed by 12-byte entries: tag at 0, type at 2, count at
        // 4, value at 8. With the directory at 8, the first entry starts at 10 and its value is at
        // 18.
        const std::size_t entry = std::size_t(ifd) + 2 + std::size_t(i) * 12;
        unsigned tag = 0, type = 0, value = 0;
        if (!r.u16(entry, tag) || !r.u16(entry + 2, type)) return 1;
        if (tag != 0x0112) continue;
        if (type != 3 || !r.u16(entry + 8, value)) return 1;  // a SHORT, stored in the entry
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

}  // namespace

// Walks the JPEG segments from just after the start marker until it meets an EXIF block. Returns 1
// when there is none or when the structure doesn't hold up.
int Image::readJpegOrientation(const uint8_t* data, std::size_t size) {
    if (!data || size < 4 || data[0] != 0xff || data[1] != 0xd8) return 1;
    std::size_t at = 2;
    // Markers up to the first scan; the EXIF block sits in an APP1 near the start.
    while (at + 4 <= size) {
        if (data[at] != 0xff) return 1;
        const uint8_t marker = data[at + 1];
        if (marker == 0xff) {  // fill byte
            ++at;
            continue;
        }
        // These markers stand alone with no length field, so only their two bytes are skipped.
        if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01) {
            at += 2;
            continue;
        }
        if (marker == 0xda || marker == 0xd9) return 1;
        // Big-endian, and it counts its own two bytes but not the marker. With at = 2 and length
        // 16, the body is 14 bytes from offset 6 and the next marker is at 20.
        const std::size_t length = std::size_t(data[at + 2]) << 8 | data[at + 3];
        // A length under 2 would make bodySize wrap around, and one past the end would let the
        // body be read outside the data.
        if (length < 2 || at + 2 + length > size) return 1;
        const uint8_t* body = data + at + 4;
        const std::size_t bodySize = length - 2;
        // APP1 is used for other metadata too, so one without the Exif prefix is stepped over and
        // the search goes on.
        if (marker == 0xe1 && bodySize >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0)
            return orientationInExif(body + 6, bodySize - 6);
        at += 2 + length;
    }
    return 1;
}

// Rewrites the pixels so the picture is upright. _orientation keeps the value from the file as a
// record; it doesn't mean the pixels still need turning.
void Image::applyOrientation(int orientation, bool headerOnly) {
    _orientation = orientation;
    if (orientation <= 1 || orientation > 8) return;
    const bool turns = orientation >= 5;  // 5..8 swap width and height
    // Without pixels only the size matters. Mirroring and half turns leave it alone, so just 5 to
    // 8 have an effect.
    if (headerOnly || _pixels.empty()) {
        if (turns) std::swap(_width, _height);
        return;
    }
    const int w = _width, h = _height;
    const int outW = turns ? h : w, outH = turns ? w : h;
    // Needs a second buffer, because a pixel's target may hold one not yet moved. The pixel count
    // doesn't change, so neither does the size.
    std::vector<uint8_t> out(_pixels.size());
    // Moves each RGBA pixel as one 32-bit unit; the channel order inside it doesn't matter, as it
    // is copied whole.
    const uint32_t* src = reinterpret_cast<const uint32_t*>(_pixels.data());
    uint32_t* dst = reinterpret_cast<uint32_t*>(out.data());
    // For each stored pixel (x, y), where it lands in the upright picture.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int ox = x, oy = y;
            switch (orientation) {
                case 2:
                    ox = w - 1 - x;
                    break;  // mirrored
                case 3:
                    ox = w - 1 - x;
                    oy = h - 1 - y;
                    break;  // upside down
                case 4:
                    oy = h - 1 - y;
                    break;  // mirrored upside down
                case 5:
                    ox = y;
                    oy = x;
                    break;  // transposed
                case 6:
                    ox = h - 1 - y;
                    oy = x;
                    break;  // turned right to be upright
                case 7:
                    ox = h - 1 - y;
                    oy = w - 1 - x;
                    break;  // transversed
                case 8:
                    ox = y;
                    oy = w - 1 - x;
                    break;  // turned left to be upright
                default:
                    break;
            }
            // Rows are outW wide in the target and w wide in the source. For orientation 6 with w
            // = 3 and h = 2, outW is 2, and stored pixel (0, 0) goes to (1, 0), the top right
            // corner.
            dst[std::size_t(oy) * outW + ox] = src[std::size_t(y) * w + x];
        }
    }
    _pixels.swap(out);
    _width = outW;
    _height = outH;
}

// Safe to call twice: the flag stops a second pass, which would darken the colours again.
void Image::premultiplyAlpha() {
    if (_premultiplied || _pixels.empty() || isCompressed()) return;
    uint8_t* p = _pixels.data();
    const std::size_t n = _pixels.size() / 4;
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        const unsigned a = p[3];
        if (a == 255) continue;
        // Adding 127 before dividing rounds to the nearest value. With colour 200 and alpha 128
        // this is (25600 + 127) / 255 = 100.
        p[0] = uint8_t((p[0] * a + 127) / 255);
        p[1] = uint8_t((p[1] * a + 127) / 255);
        p[2] = uint8_t((p[2] * a + 127) / 255);
    }
    _premultiplied = true;
}

// Encodes in memory; out is emptied first and stays empty on failure. With isRGB the alpha byte is
// dropped, not blended against a background.
bool Image::encodePNG(std::vector<uint8_t>& out, bool isRGB) const {
    out.clear();
    if (_pixels.empty() || isCompressed()) return false;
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
    // SPNG_FMT_PNG means the input must already have the layout declared in the header, so RGB
    // output needs its own 3-byte copy of the pixels.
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
    // The buffer passes to the caller here, so it has to be released with free(); the context
    // won't do it.
    void* buffer = spng_get_png_buffer(s.ctx, &size, &err);
    if (!buffer) return false;
    out.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
    std::free(buffer);
    return true;
}

// Alpha is ignored, as JPEG has none. quality goes straight to TurboJPEG, and 4:2:0 subsampling is
// used whatever its value.
bool Image::encodeJPEG(std::vector<uint8_t>& out, int quality) const {
    out.clear();
    if (_pixels.empty() || isCompressed()) return false;
    TjHandle tj(true);
    if (!tj.handle) return false;
    // Null and zero ask TurboJPEG to allocate the output itself, so it must go back through
    // tjFree(), on the error path as well.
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

// The extension picks the encoder; isRGB matters only for PNG and jpegQuality only for JPEG.
// Encoding finishes in memory before the path is touched, so a failed encode leaves an existing
// file as it was.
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
