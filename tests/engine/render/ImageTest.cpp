/*
 * Builds small pictures, PNGs and JPEGs in memory and checks what Image decodes, encodes and
 * refuses. The helpers in the first anonymous namespace write PNG chunks by hand and make a known
 * gradient, which goes through Image's own encoders before being decoded again. Log output is
 * process-wide, so tests that count log lines install a capture for just the calls they check. The
 * later tests splice an EXIF block into a JPEG to check turning, and compress a 48-megapixel JPEG
 * with TurboJPEG to check reduced decoding.
 */
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/Image.h"

using eng::Image;

namespace {

// Bitwise CRC-32 as PNG uses it: starts from all ones, works from the low bit up and inverts at
// the end.
uint32_t crc32(const uint8_t* data, std::size_t n) {
    uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= data[i];
        // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Most significant byte first, the order PNG uses for lengths, sizes and CRCs: 16 becomes 0, 0, 0,
// 16.
void be32(std::vector<uint8_t>& out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// Appends length, type, body and CRC. The length counts the body alone, while the CRC covers type
// and body, which is why the two are joined before crc32 runs. Exactly four characters of type are
// read.
void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& body) {
    be32(png, uint32_t(body.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    png.insert(png.end(), typed.begin(), typed.end());
    be32(png, crc32(typed.data(), typed.size()));
}

// A PNG whose IHDR says w x h (the rest is whatever follows: here nothing useful).
std::vector<uint8_t> pngWithHeader(uint32_t w, uint32_t h) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    // Bit depth 8 and colour type 6 (RGBA), then the standard compression and filter methods and
    // no interlacing.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk(png, "IHDR", ihdr);
    return png;
}

// A gradient in which position shows in the bytes: red follows x, green follows y and alpha falls
// from 255 by one per column. Up to 16 x 16 nothing wraps (15 * 16 = 240), so swapped or shifted
// pixels cannot compare equal.
std::vector<uint8_t> sample(int w, int h) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rgba.insert(rgba.end(), {uint8_t(x * 16), uint8_t(y * 16), 200, uint8_t(255 - x)});
    return rgba;
}

// Gives the 16 x 12 sample as file bytes. It uses EXPECT because gtest's ASSERT macros return
// without a value and so do not compile in a function that returns one.
std::vector<uint8_t> encoded(bool jpeg) {
    Image image;
    auto px = sample(16, 12);
    EXPECT_TRUE(image.initWithRawData(px.data(), 16, 12));
    std::vector<uint8_t> out;
    EXPECT_TRUE(jpeg ? image.encodeJPEG(out, 95) : image.encodePNG(out));
    return out;
}

// Collects log lines for as long as it lives. The sink holds this object's address, so the object
// must not be copied or moved, and the destructor takes the sink away before the vector dies.
// Captures do not nest: the inner one's end would remove the outer one's sink as well.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        eng::setLogEcho(false);
        eng::setLogSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() {
        eng::setLogSink(nullptr);
        eng::setLogEcho(true);
    }
};

}  // namespace

TEST(Image, PngRoundTripKeepsEveryPixelAndAlpha) {
    std::vector<uint8_t> png = encoded(false);
    Image decoded;
    ASSERT_TRUE(decoded.initWithImageData(png.data(), png.size()));
    EXPECT_EQ(decoded.getFormat(), Image::Format::PNG);
    ASSERT_EQ(decoded.getWidth(), 16);
    ASSERT_EQ(decoded.getHeight(), 12);
    EXPECT_TRUE(decoded.hasAlpha());
    // PNG is lossless, so the bytes must match exactly. Since the sample has alpha below 255, this
    // also shows that decoding leaves colour unmultiplied.
    EXPECT_EQ(std::vector<uint8_t>(decoded.getData(), decoded.getData() + decoded.getDataLen()),
              sample(16, 12));
}

TEST(Image, JpegRoundTripIsCloseAndOpaque) {
    std::vector<uint8_t> jpg = encoded(true);
    Image decoded;
    ASSERT_TRUE(decoded.initWithImageData(jpg.data(), jpg.size()));
    EXPECT_EQ(decoded.getFormat(), Image::Format::JPEG);
    EXPECT_FALSE(decoded.hasAlpha());
    // Pixels stay four bytes wide although JPEG stores no alpha: 16 * 12 * 4 = 768.
    ASSERT_EQ(decoded.getDataLen(), 16u * 12u * 4u);
    auto want = sample(16, 12);
    int worst = 0;
    for (std::size_t i = 0; i < want.size(); i += 4) {
        EXPECT_EQ(decoded.getData()[i + 3], 255);
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(decoded.getData()[i + c]) - int(want[i + c])));
    }
    // JPEG is lossy, so only the largest error over the three colour channels is bounded.
    EXPECT_LT(worst, 40);
}

TEST(Image, HeaderOnlyGivesTheSizeWithoutPixels) {
    for (bool jpeg : {false, true}) {
        std::vector<uint8_t> bytes = encoded(jpeg);
        Image header;
        ASSERT_TRUE(header.initWithImageDataHeader(bytes.data(), bytes.size()));
        EXPECT_EQ(header.getWidth(), 16);
        EXPECT_EQ(header.getHeight(), 12);
        EXPECT_TRUE(header.isHeaderOnly());
        EXPECT_EQ(header.getDataLen(), 0u);
    }
}

// 200 * 128 / 255 is about 100.4, stored as 100. The second call must do nothing; if it multiplied
// again, red would drop to about 50.
TEST(Image, PremultiplyScalesColourByAlphaOnce) {
    const uint8_t px[8] = {200, 100, 50, 128, 10, 20, 30, 255};
    Image image;
    ASSERT_TRUE(image.initWithRawData(px, 2, 1));
    image.premultiplyAlpha();
    image.premultiplyAlpha();
    const uint8_t* d = image.getData();
    EXPECT_EQ(d[0], 100);
    EXPECT_EQ(d[1], 50);
    EXPECT_EQ(d[2], 25);
    EXPECT_EQ(d[3], 128);
    EXPECT_EQ(d[4], 10);  // opaque pixels untouched
}

// Every broken input gives no image and exactly one log line.
TEST(Image, BrokenInputsFailWithOneLogLine) {
    std::vector<uint8_t> png = encoded(false);
    std::vector<uint8_t> jpg = encoded(true);

    std::vector<uint8_t> badCrc = png;
    // The signature takes bytes 0 to 7, the chunk length and type 8 to 15 and the width 16 to 19,
    // so byte 20 is the top byte of the height. The stored CRC is left as it was and no longer
    // matches.
    badCrc[20] ^= 0x55;  // inside IHDR
    std::vector<uint8_t> bigChunk = pngWithHeader(4, 4);
    chunk(bigChunk, "tEXt", std::vector<uint8_t>(3u << 20, 'a'));
    std::vector<uint8_t> garbageIdat = pngWithHeader(4, 4);
    // The chunk's CRC is correct, so that check passes and the fault lies in the body: 0xab cannot
    // begin a zlib stream, whose low four bits must be 8 for deflate.
    chunk(garbageIdat, "IDAT", std::vector<uint8_t>(64, 0xab));
    chunk(garbageIdat, "IEND", {});

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* expectInLog;
    };
    // Some sizes are picked to hit a single rule. Cutting 20 bytes removes the 12-byte IEND chunk
    // and 8 bytes before it. 8193 is one past the side limit, while 8000 x 6000 keeps both sides
    // under it and fails on its 48 million pixels.
    const std::vector<Case> cases = {
        {"empty", {}, "not a PNG or JPEG"},
        {"wrong signature", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "not a PNG or JPEG"},
        {"png truncated in IDAT", std::vector<uint8_t>(png.begin(), png.begin() + png.size() - 20), "PNG"},
        {"png cut after the signature", std::vector<uint8_t>(png.begin(), png.begin() + 8), "PNG"},
        {"png with a bad CRC", badCrc, "PNG"},
        {"png wider than 8192", pngWithHeader(8193, 16), "PNG"},
        {"png over 40 megapixels", pngWithHeader(8000, 6000), "over the limits"},
        {"png with a 3 MB text chunk", bigChunk, "PNG"},
        {"png with garbage pixel data", garbageIdat, "PNG"},
        {"jpeg truncated", std::vector<uint8_t>(jpg.begin(), jpg.begin() + jpg.size() / 2), "JPEG"},
        {"jpeg header only", std::vector<uint8_t>(jpg.begin(), jpg.begin() + 4), "JPEG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, so the count below starts from zero.
        LogCapture log;
        Image image;
        EXPECT_FALSE(image.initWithImageData(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(image.getWidth(), 0);
        EXPECT_EQ(image.getDataLen(), 0u);
        // Has to be an ASSERT, because the next line reads lines[0].
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(c.expectInLog), std::string::npos) << log.lines[0];
    }
}

TEST(Image, SaveWritesPngAndJpegByExtension) {
    Image image;
    auto px = sample(8, 8);
    ASSERT_TRUE(image.initWithRawData(px.data(), 8, 8));
    const std::string dir = std::string(TUPPO_BINARY_DIR) + "/";
    for (const char* name : {"image-test.png", "image-test.jpg"}) {
        ASSERT_TRUE(image.saveToFile(dir + name)) << name;
        Image back;
        ASSERT_TRUE(back.initWithImageFile(dir + name)) << name;
        EXPECT_EQ(back.getWidth(), 8);
        std::remove((dir + name).c_str());
    }
    // Installed only now, so that nothing logged by the saves above counts towards the single line
    // expected for the unknown extension.
    LogCapture log;
    EXPECT_FALSE(image.saveToFile(dir + "image-test.gif"));
    EXPECT_EQ(log.lines.size(), 1u);
}

namespace {

// A JPEG of four solid quadrants (stored orientation): top-left red, top-right
// green, bottom-left blue, bottom-right white; with an EXIF APP1 naming the
// orientation when it is > 0 (byte order as a camera may write it).
std::vector<uint8_t> quadrantJpeg(int w, int h, int orientation, bool littleEndian) {
    std::vector<uint8_t> rgba(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(std::size_t(y) * w + x) * 4];
            const bool right = x >= w / 2, low = y >= h / 2;
            const uint8_t c[4][3] = {{230, 0, 0}, {0, 230, 0}, {0, 0, 230}, {240, 240, 240}};
            // Row half gives 0 or 2 and column half 0 or 1, so a pixel at the lower right gets 2 +
            // 1 = 3, white.
            const int k = (low ? 2 : 0) + (right ? 1 : 0);
            p[0] = c[k][0], p[1] = c[k][1], p[2] = c[k][2], p[3] = 255;
        }
    Image image;
    EXPECT_TRUE(image.initWithRawData(rgba.data(), w, h));
    std::vector<uint8_t> jpeg;
    EXPECT_TRUE(image.encodeJPEG(jpeg, 95));
    // Without an orientation the JPEG goes back exactly as encoded, with no EXIF block.
    if (orientation <= 0) return jpeg;
    auto u16 = [&](std::vector<uint8_t>& o, unsigned v) {
        if (littleEndian)
            o.insert(o.end(), {uint8_t(v), uint8_t(v >> 8)});
        else
            o.insert(o.end(), {uint8_t(v >> 8), uint8_t(v)});
    };
    std::vector<uint8_t> tiff =
        littleEndian ? std::vector<uint8_t>{'I', 'I'} : std::vector<uint8_t>{'M', 'M'};
    u16(tiff, 42);
    // The 32-bit offset is written as two 16-bit halves, so the order of the halves has to follow
    // the byte order too: 8, 0, 0, 0 or 0, 0, 0, 8.
    u16(tiff, littleEndian ? 8 : 0), u16(tiff, littleEndian ? 0 : 8);  // IFD0 at 8
    u16(tiff, 1);
    // The directory's one entry: tag 0x0112 is the orientation and type 3 a 16-bit integer.
    u16(tiff, 0x0112), u16(tiff, 3);
    u16(tiff, littleEndian ? 1 : 0), u16(tiff, littleEndian ? 0 : 1);  // count 1
    // A 16-bit value sits at the front of its four-byte field in both byte orders, so here, unlike
    // the count above, the padding always comes second.
    u16(tiff, unsigned(orientation)), u16(tiff, 0);
    // Offset of the next directory: zero ends the list.
    tiff.insert(tiff.end(), {0, 0, 0, 0});
    std::vector<uint8_t> app1 = {0xff, 0xe1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    // A JPEG segment length is big-endian whatever the TIFF order, and counts its own two bytes
    // but not the marker. Here the TIFF part is 26 bytes and the segment 36, so 34 is stored.
    app1[2] = uint8_t((app1.size() - 2) >> 8), app1[3] = uint8_t(app1.size() - 2);
    // After a JFIF APP0, where cameras put it.
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

// Which quadrant colour a pixel shows: 0 red, 1 green, 2 blue, 3 white.
int quadrantAt(const Image& image, int x, int y) {
    const uint8_t* p = image.getData() + (std::size_t(y) * image.getWidth() + x) * 4;
    // White must be tested first, since it would also pass the red test. The threshold of 150
    // leaves a wide margin for JPEG error between 0 and 230.
    if (p[0] > 150 && p[1] > 150) return 3;
    if (p[0] > 150) return 0;
    if (p[1] > 150) return 1;
    return 2;
}

}  // namespace

// Every EXIF orientation turns the stored pixels upright: where the stored
// top-left (red) and top-right (green) quadrants end up, and the upright size.
TEST(Image, JpegIsTurnedUprightByItsExifOrientation) {
    // Orientation 6, for example, needs a quarter turn clockwise: red moves from top left to top
    // right (1), green from top right to bottom right (3), and 64 x 32 becomes 32 x 64.
    struct Case {
        int orientation;
        int redAt, greenAt;  // quadrant of the upright picture: 0 TL, 1 TR, 2 BL, 3 BR
    } cases[] = {{1, 0, 1}, {2, 1, 0}, {3, 3, 2}, {4, 2, 3}, {5, 0, 2}, {6, 1, 3}, {7, 3, 1}, {8, 2, 0}};
    for (bool little : {false, true}) {
        for (const Case& c : cases) {
            const std::vector<uint8_t> jpeg = quadrantJpeg(64, 32, c.orientation, little);
            Image image;
            ASSERT_TRUE(image.initWithImageData(jpeg.data(), jpeg.size())) << c.orientation;
            EXPECT_EQ(image.getOrientation(), c.orientation);
            // Orientations 5 to 8 swap the axes; 1 to 4 only mirror or turn by half.
            const bool turned = c.orientation >= 5;
            ASSERT_EQ(image.getWidth(), turned ? 32 : 64) << c.orientation;
            ASSERT_EQ(image.getHeight(), turned ? 64 : 32) << c.orientation;
            const int w = image.getWidth(), h = image.getHeight();
            // Quadrant centres, indexed by the quadrant numbers of the table and well away from
            // the edges where JPEG blurs neighbouring colours.
            const int cx[4] = {w / 4, 3 * w / 4, w / 4, 3 * w / 4},
                      cy[4] = {h / 4, h / 4, 3 * h / 4, 3 * h / 4};
            EXPECT_EQ(quadrantAt(image, cx[c.redAt], cy[c.redAt]), 0)
                << c.orientation << " little " << little;
            EXPECT_EQ(quadrantAt(image, cx[c.greenAt], cy[c.greenAt]), 1)
                << c.orientation << " little " << little;

            Image header;
            ASSERT_TRUE(header.initWithImageDataHeader(jpeg.data(), jpeg.size()));
            EXPECT_EQ(header.getWidth(), w) << "the header gives the upright size";
            EXPECT_EQ(header.getHeight(), h);
        }
    }
    // No EXIF, or a broken one: as stored.
    std::vector<uint8_t> plain = quadrantJpeg(64, 32, 0, false);
    std::vector<uint8_t> broken = quadrantJpeg(64, 32, 6, false);
    // Skips the 2-byte start marker, the 10 bytes of APP1 header and the "MM" mark, landing on the
    // high byte of the number 42.
    broken[2 + 10 + 2] = 'X';  // not a TIFF header any more
    for (const auto* jpeg : {&plain, &broken}) {
        Image image;
        ASSERT_TRUE(image.initWithImageData(jpeg->data(), jpeg->size()));
        EXPECT_EQ(image.getOrientation(), 1);
        EXPECT_EQ(image.getWidth(), 64);
        EXPECT_EQ(quadrantAt(image, 8, 8), 0);
    }
}

// A camera photo over the limits is refused at full size and decoded with the
// decoder's own scaling when a maximum side is asked for.
TEST(Image, ALargeJpegDecodesAtAReducedSizeWhenAsked) {
    std::vector<uint8_t> grey(std::size_t(8000) * 6000, 77);
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Pitch 0 means tightly packed rows. Because jpeg is null, TurboJPEG allocates the output
    // itself, so it has to be released with tjFree.
    ASSERT_EQ(tjCompress2(tj, grey.data(), 8000, 0, 6000, TJPF_GRAY, &jpeg, &size, TJSAMP_GRAY, 50, 0), 0);
    tjDestroy(tj);
    const std::string path = ::testing::TempDir() + "image-48mp.jpg";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(jpeg, 1, size, f);
    std::fclose(f);
    tjFree(jpeg);

    Image full;
    EXPECT_FALSE(full.initWithImageFile(path)) << "48 Mpx is over the limits";
    // The decoder scales in eighths, and the largest step that fits is expected: for 2048, 3/8
    // would give 3000, so 2/8 gives 2000. A limit of 100 cannot be met, and the smallest step,
    // 1/8, still yields 1000. At 8000 nothing is reduced and the picture stays over the pixel
    // limit.
    struct Case {
        int maxSide, width, height;
    } cases[] = {{2048, 2000, 1500}, {4096, 4000, 3000}, {8000, 8000, 6000}, {100, 1000, 750}};
    for (const Case& c : cases) {
        Image image;
        const bool ok = image.initWithImageFile(path, c.maxSide);
        if (c.width * std::size_t(c.height) > Image::kMaxPixels) {
            EXPECT_FALSE(ok) << c.maxSide;
            continue;
        }
        ASSERT_TRUE(ok) << c.maxSide;
        EXPECT_EQ(image.getWidth(), c.width) << c.maxSide;
        EXPECT_EQ(image.getHeight(), c.height) << c.maxSide;
        EXPECT_EQ(image.getSourceWidth(), 8000);
        EXPECT_NEAR(image.getData()[(std::size_t(c.height / 2) * c.width + c.width / 2) * 4], 77, 3);
        // The header alone must predict the reduced size that the full decode produced.
        Image header;
        ASSERT_TRUE(header.initWithImageFileHeader(path, c.maxSide));
        EXPECT_EQ(header.getWidth(), c.width);
    }
    std::remove(path.c_str());
}
