#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/Image.h"

using eng::Image;

namespace {

uint32_t crc32(const uint8_t* data, std::size_t n) {
    uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void be32(std::vector<uint8_t>& out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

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
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk(png, "IHDR", ihdr);
    return png;
}

std::vector<uint8_t> sample(int w, int h) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) rgba.insert(rgba.end(), {uint8_t(x * 16), uint8_t(y * 16), 200, uint8_t(255 - x)});
    return rgba;
}

std::vector<uint8_t> encoded(bool jpeg) {
    Image image;
    auto px = sample(16, 12);
    EXPECT_TRUE(image.initWithRawData(px.data(), 16, 12));
    std::vector<uint8_t> out;
    EXPECT_TRUE(jpeg ? image.encodeJPEG(out, 95) : image.encodePNG(out));
    return out;
}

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
    EXPECT_EQ(std::vector<uint8_t>(decoded.getData(), decoded.getData() + decoded.getDataLen()), sample(16, 12));
}

TEST(Image, JpegRoundTripIsCloseAndOpaque) {
    std::vector<uint8_t> jpg = encoded(true);
    Image decoded;
    ASSERT_TRUE(decoded.initWithImageData(jpg.data(), jpg.size()));
    EXPECT_EQ(decoded.getFormat(), Image::Format::JPEG);
    EXPECT_FALSE(decoded.hasAlpha());
    ASSERT_EQ(decoded.getDataLen(), 16u * 12u * 4u);
    auto want = sample(16, 12);
    int worst = 0;
    for (std::size_t i = 0; i < want.size(); i += 4) {
        EXPECT_EQ(decoded.getData()[i + 3], 255);
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(decoded.getData()[i + c]) - int(want[i + c])));
    }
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
    badCrc[20] ^= 0x55;  // inside IHDR
    std::vector<uint8_t> bigChunk = pngWithHeader(4, 4);
    chunk(bigChunk, "tEXt", std::vector<uint8_t>(3u << 20, 'a'));
    std::vector<uint8_t> garbageIdat = pngWithHeader(4, 4);
    chunk(garbageIdat, "IDAT", std::vector<uint8_t>(64, 0xab));
    chunk(garbageIdat, "IEND", {});

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* expectInLog;
    };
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
        LogCapture log;
        Image image;
        EXPECT_FALSE(image.initWithImageData(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(image.getWidth(), 0);
        EXPECT_EQ(image.getDataLen(), 0u);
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
    LogCapture log;
    EXPECT_FALSE(image.saveToFile(dir + "image-test.gif"));
    EXPECT_EQ(log.lines.size(), 1u);
}
