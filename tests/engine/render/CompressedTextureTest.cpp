/*
 * Checks that a picture loaded by its PNG name is drawn from the .astc copy beside it when the GL
 * takes ASTC, and from the PNG itself when it does not or the copy is unusable. The fixture writes
 * such pairs, loads them through one of the texture cache's ways in, draws them into a 480 x 270
 * frame and reads pixels back, while a log sink collects the lines that the tests count. The
 * texture cache, the offered formats and the compressed switch are shared state, so the tests
 * empty or restore them between rounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GoldenImage.h"
#include "TestPictures.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/render/Image.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/render/TextureFormats.h"

using namespace eng;
using test::Picture;

namespace {

// An .astc file of single-colour ("void-extent") blocks, which every ASTC decoder
// reproduces exactly: the file format's header, then one 16-byte block per bx x by tile,
// its colour from colourAt(x, y) of the tile's top-left pixel.
std::vector<uint8_t> astcOfBlocks(int w, int h, int bx, int by,
                                  const std::function<Color4B(int, int)>& colourAt) {
    // Seven bytes here and three bytes for each of three sizes, low byte first, make a 16-byte
    // header. A width of 64 goes out as 64, 0, 0.
    std::vector<uint8_t> out = {0x13, 0xAB, 0xA1, 0x5C, uint8_t(bx), uint8_t(by), 1};
    for (int v : {w, h, 1}) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v >> 16));
    }
    // A tile that sticks out past the right or top edge still gets a whole block. 64 x 32 in 4 x 4
    // blocks is 16 * 8 = 128 blocks, so 2048 bytes after the header.
    for (int y = 0; y < h; y += by)
        for (int x = 0; x < w; x += bx) {
            const Color4B c = colourAt(x, y);
            // Void-extent LDR block mode, no extent given.
            const uint8_t head[8] = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
            out.insert(out.end(), head, head + 8);
            // The order r, g, b, a is part of the format. Because both bytes of a value are equal,
            // their order does not matter: 200 becomes 200 * 257 = 51400 either way.
            for (uint8_t channel : {c.r, c.g, c.b, c.a}) {
                out.push_back(channel);  // 16-bit UNORM: the byte twice is channel * 257
                out.push_back(channel);
            }
        }
    return out;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // A failed ASSERT returns from this function only: the test is marked as failed, but the
    // caller goes on.
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Mean and 99th percentile of the per-channel difference of two frames.
struct Difference {
    double mean = 0;
    int p99 = 0;
};
Difference differenceOf(const Picture& a, const Picture& b) {
    std::vector<int> d;
    d.reserve(a.rgba.size());
    double sum = 0;
    // Only the length that both pictures have is compared, so a caller has to check the sizes
    // itself if they matter.
    for (std::size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) {
        // Every fourth byte is alpha and stays out of the figures. Expected pictures may therefore
        // leave it at 0.
        if (i % 4 == 3) continue;
        d.push_back(std::abs(int(a.rgba[i]) - int(b.rgba[i])));
        sum += d.back();
    }
    Difference out;
    // With no values the zeros stand; the division and the percentile index below need at least
    // one.
    if (d.empty()) return out;
    out.mean = sum / double(d.size());
    // Puts at this index the value a full sort would put there, without sorting the rest. Two 480
    // x 270 frames give 388800 values, so the index is 384912.
    std::nth_element(d.begin(), d.begin() + long(d.size() * 99 / 100), d.end());
    out.p99 = d[d.size() * 99 / 100];
    return out;
}

// Row 0 is the top one. The point must lie inside the picture, as nothing is checked here: (60,
// 135) in a frame 480 wide starts at byte (135 * 480 + 60) * 4 = 259440.
Color4B pixel(const Picture& p, int x, int y) {
    const uint8_t* px = &p.rgba[(std::size_t(y) * p.width + x) * 4];
    return Color4B(px[0], px[1], px[2], px[3]);
}

// The PNGs the fixture writes hold only red and blue. Green is kept for copies that must not be
// used, so it would give away a wrong source.
const Color4B kRed(255, 0, 0, 255), kBlue(0, 0, 255, 255), kGreen(0, 200, 0, 255);

class CompressedTextureTest : public test::GoldenTest {
protected:
    // Both are multiples of 4 and the colour border at x = 32 falls between two blocks, so
    // single-colour 4 x 4 blocks can show the picture exactly.
    static constexpr int kW = 64, kH = 32;

    void SetUp() override {
        GoldenTest::SetUp();
        pictures = std::make_unique<test::TestPictures>();
        // The sink may be called from a thread other than the test's, hence the lock around the
        // shared list.
        setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            lines.push_back(line);
        });
        setLogEcho(false);
    }
    // The sink holds a pointer to this fixture, so it goes first and nothing logged during the
    // rest of the teardown reaches it. The compressed switch outlives a test and has to be on
    // again for the next one.
    void TearDown() override {
        setLogSink(nullptr);
        setLogEcho(true);
        TextureFormats::setCompressedEnabled(true);
        GoldenTest::TearDown();
        pictures.reset();
        FileUtils::destroyInstance();
    }
    // "two.png" (left half red, right half blue) and its copy "two.astc" in 4 x 4 blocks.
    std::string pictureWithCopy(const std::string& stem, std::vector<uint8_t> copy = {}) {
        std::vector<uint8_t> rgba(std::size_t(kW) * kH * 4);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const Color4B c = x < kW / 2 ? kRed : kBlue;
                uint8_t* p = &rgba[(std::size_t(y) * kW + x) * 4];
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
        const std::string png = pictures->fromPixels(stem + ".png", kW, kH, rgba);
        // Empty means "make a matching copy", not "write none". Other bytes are written as they
        // are, broken or not.
        if (copy.empty())
            copy = astcOfBlocks(kW, kH, 4, 4, [](int x, int) { return x < kW / 2 ? kRed : kBlue; });
        writeFile(pictures->dir() + "/" + stem + ".astc", copy);
        return png;
    }
    std::size_t linesMentioning(const std::string& what) {
        std::lock_guard<std::mutex> lock(logMutex);
        return std::size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(what) != std::string::npos;
        }));
    }
    // The texture over the whole design area, read back at 480 x 270.
    Picture draw(Texture2D* texture) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setAnchorPoint(Vec2(0, 0));
        // For a 64 x 32 texture the scale is 30 by 33.75. The frame is a quarter of the design
        // size, so a texel covers 7.5 frame pixels across: x = 60 shows texel 8 and x = 420 texel
        // 56, both far from the colour border at x = 240.
        sprite->setScale(1920.0f / texture->getPixelsWide(), 1080.0f / texture->getPixelsHigh());
        Node* root = Node::create();
        root->addChild(sprite);
        return renderNode(root);
    }
    // The middle 480 x 270 texels of the texture, one texel a frame pixel.
    Picture drawMiddle(Texture2D* texture) {
        // A texture smaller than the frame is taken whole and leaves the rest of the frame black.
        const float w = float(std::min(texture->getPixelsWide(), kFrameWidth));
        const float h = float(std::min(texture->getPixelsHigh(), kFrameHeight));
        // The floor keeps the rectangle on whole texels; half a texel of offset would blend
        // neighbours. A width of 1001 gives (1001 - 480) / 2 = 260.5, so it starts at 260.
        Sprite* sprite =
            Sprite::createWithTexture(texture, Rect(std::floor((texture->getPixelsWide() - w) / 2),
                                                    std::floor((texture->getPixelsHigh() - h) / 2), w, h));
        sprite->setAnchorPoint(Vec2(0, 0));
        // Four design units a texel, and four design units a frame pixel, which makes one texel
        // per pixel.
        sprite->setScale(1920.0f / kFrameWidth);
        Node* root = Node::create();
        root->addChild(sprite);
        return renderNode(root);
    }
    // Through each of the cache's three ways in.
    Texture2D* load(const std::string& name, int route) {
        TextureCache* cache = TextureCache::getInstance();
        // Route 0 loads directly, route 1 loads as a batch and then looks the texture up by its
        // name, and anything else loads asynchronously.
        if (route == 0) return cache->addImage(name);
        if (route == 1) {
            cache->addImagesNow({name});
            return cache->getTextureForKey(name);
        }
        if (!Director::getInstance()->getRunningScene())
            Director::getInstance()->runWithScene(Scene::create());
        Texture2D* loaded = nullptr;
        // Kept apart from `loaded`, so a callback that hands over null ends the wait too.
        bool called = false;
        cache->addImageAsync(name, [&](Texture2D* t) {
            loaded = t;
            called = true;
        });
        // The Director is stepped until the callback has come, and the yield lets other threads
        // run meanwhile. The bound turns a callback that never comes into a null result, which the
        // callers assert on, instead of a hang.
        for (int i = 0; i < 200000 && !called; ++i) {
            Director::getInstance()->step();
            std::this_thread::yield();
        }
        return loaded;
    }

    std::unique_ptr<test::TestPictures> pictures;
    // Guards `lines`, which the sink appends to and linesMentioning() reads.
    std::mutex logMutex;
    std::vector<std::string> lines;
};

}  // namespace

// This machine's GL (Mesa llvmpipe) names ASTC LDR among its extensions; the query must
// agree with the GL's own list whatever the driver.
TEST_F(CompressedTextureTest, TheQueryAgreesWithTheGLsExtensions) {
    // Needs the current GL context that SetUp() made.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(extensions, nullptr);
    const bool astc =
        std::string(extensions).find("GL_KHR_texture_compression_astc_ldr") != std::string::npos;
    EXPECT_EQ(TextureFormats::offersAstc(), astc);
    EXPECT_EQ(TextureFormats::takesAstc(), astc);
    // The switch changes what is taken; TearDown() turns it on again.
    TextureFormats::setCompressedEnabled(false);
    EXPECT_FALSE(TextureFormats::takesAstc());
}

TEST_F(CompressedTextureTest, TheCopyIsDrawnAndCountedAtItsCompressedSizeOnEveryWayIn) {
    if (!TextureFormats::offersAstc()) GTEST_SKIP() << "this GL takes no ASTC";
    // 16 * 8 = 128 blocks of 16 bytes are 2048 bytes, against 8192 for the same picture as RGBA.
    const std::size_t blocks = (kW / 4) * (kH / 4);
    for (int route = 0; route < 3; ++route) {
        SCOPED_TRACE("route " + std::to_string(route));
        // A new name for each route, so no route can be answered with what an earlier one loaded.
        const std::string png = pictureWithCopy("two" + std::to_string(route));
        Texture2D* texture = load(png, route);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getPixelFormat(), Texture2D::PixelFormat::ASTC);
        EXPECT_EQ(texture->getContentSize(), Size(kW, kH));
        EXPECT_EQ(texture->getByteSize(), blocks * 16);
        // The total equals this one texture's size only because each round ends with an empty
        // cache.
        EXPECT_EQ(TextureCache::getInstance()->getTotalTextureBytes(), blocks * 16);
        Picture p = draw(texture);
        EXPECT_EQ(pixel(p, 60, 135), kRed);
        EXPECT_EQ(pixel(p, 420, 135), kBlue);
        TextureCache::getInstance()->removeAllTextures();
    }
    EXPECT_EQ(linesMentioning("loading the PNG"), 0u);
}

// Whatever is wrong with the copy, the picture shows from its PNG; a broken copy costs
// one log line, a missing one (small pictures have none) or a GL without ASTC none.
TEST_F(CompressedTextureTest, ABadOrUnusableCopyFallsBackToThePng) {
    std::vector<uint8_t> good = astcOfBlocks(kW, kH, 4, 4, [](int, int) { return kGreen; });
    // Takes away the last block and one byte of the block before it.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 17);
    // A well-formed file whose header says 64 x 36, which does not match the 64 x 32 PNG.
    std::vector<uint8_t> otherSize = astcOfBlocks(kW, kH + 4, 4, 4, [](int, int) { return kGreen; });
    std::vector<uint8_t> notAstc = good;
    notAstc[0] = 0x89;
    std::vector<uint8_t> volume = good;
    // Byte 6 of the header is the block depth, 1 for flat pictures.
    volume[6] = 4;  // 3-D blocks
    // Ends inside the 16-byte header, just after the three bytes of the width.
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 10);
    struct Case {
        const char* name;
        std::vector<uint8_t> copy;  // empty: none written
        bool offered;
        bool enabled;
        std::size_t logLines;
    };
    const std::vector<Case> cases = {
        {"cut short", truncated, true, true, 1},   {"another size", otherSize, true, true, 1},
        {"not ASTC", notAstc, true, true, 1},      {"3-D blocks", volume, true, true, 1},
        {"header cut", headerOnly, true, true, 1}, {"no copy", {}, true, true, 0},
        {"GL without ASTC", good, false, true, 0}, {"PNGs forced", good, true, false, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int route = 0; route < 3; ++route) {
            SCOPED_TRACE("route " + std::to_string(route));
            // The counter runs on over cases and routes, so each load has file names of its own.
            const std::string stem = "p" + std::to_string(n++);
            std::string png;
            if (c.copy.empty()) {
                png = pictureWithCopy(stem);
                std::remove((pictures->dir() + "/" + stem + ".astc").c_str());
            } else {
                png = pictureWithCopy(stem, c.copy);
            }
            // An empty list plays a GL without ASTC.
            if (!c.offered) TextureFormats::setOffered({});
            TextureFormats::setCompressedEnabled(c.enabled);
            // Counted before the load, so only the lines it adds are compared. The search text
            // holds the "p" and the extension, so "p1.astc" does not match a line about
            // "p11.astc".
            const std::size_t before = linesMentioning(stem + ".astc");
            Texture2D* texture = load(png, route);
            // Put back straight after the load, before an assertion can leave the test: TearDown()
            // restores the switch but not the list of offered formats.
            TextureFormats::queryGL();
            TextureFormats::setCompressedEnabled(true);
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->getPixelFormat(), Texture2D::PixelFormat::RGBA8888);
            EXPECT_EQ(texture->getByteSize(), std::size_t(kW) * kH * 4);
            Picture p = draw(texture);
            EXPECT_EQ(pixel(p, 60, 135), kRed);  // the PNG's colours, not the copy's green
            EXPECT_EQ(pixel(p, 420, 135), kBlue);
            EXPECT_EQ(linesMentioning(stem + ".astc") - before, c.logLines);
            TextureCache::getInstance()->removeAllTextures();
        }
    }
}

// The generator's own copies of real pictures (4 x 4 blocks with alpha, 6 x 6 opaque) draw
// close to the pictures themselves, premultiplied the same way: the frame's middle, one texel
// a pixel, against the PNG's pixels over the black clear colour.
TEST_F(CompressedTextureTest, GeneratedCopiesDrawCloseToTheirPngs) {
    if (!TextureFormats::offersAstc()) GTEST_SKIP() << "this GL takes no ASTC";
    const std::string root = TUPPO_ASSETS_DIR;
    for (const char* name :
         {"public/pic/p_s1_0001.png", "flygame/s1/pic/g1_bg.png", "toastlayer/image/toast.png"}) {
        SCOPED_TRACE(name);
        const std::string png = root + "/" + name;
        const std::string copy = TextureCache::compressedPathOf(png);
        ASSERT_TRUE(FileUtils::getInstance()->isFileExist(copy))
            << "no " << copy << " (run tools/assets/generate.sh)";
        Image source;
        ASSERT_TRUE(source.initWithImageFile(png));
        source.premultiplyAlpha();
        const int w = std::min(source.getWidth(), int(kFrameWidth)),
                  h = std::min(source.getHeight(), int(kFrameHeight));
        // Integer division rounds down like the floor in drawMiddle(), so both cut the same texels
        // out of the picture.
        const int x0 = (source.getWidth() - w) / 2, y0 = (source.getHeight() - h) / 2;
        Picture want;
        want.width = kFrameWidth;
        want.height = kFrameHeight;
        want.rgba.assign(std::size_t(kFrameWidth) * kFrameHeight * 4, 0);
        // The sprite stands at the frame's lower left corner while rows count from the top, so a
        // picture of 100 rows fills rows 170 to 269. Only three channels are copied, as
        // differenceOf() skips alpha.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k)
                    want.rgba[(std::size_t(kFrameHeight - h + y) * kFrameWidth + x) * 4 + k] =
                        source.getData()[(std::size_t(y0 + y) * source.getWidth() + x0 + x) * 4 + k];

        // The PNG's own texture comes first as a yardstick: its difference shows how much is due
        // to drawing and not to compression.
        TextureFormats::setCompressedEnabled(false);
        Texture2D* plain = TextureCache::getInstance()->addImage(png);
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(plain->getPixelFormat(), Texture2D::PixelFormat::ASTC);
        // Taken now, as the texture must not be used once the cache is emptied.
        const std::size_t plainBytes = plain->getByteSize();
        const Difference fromPng = differenceOf(want, drawMiddle(plain));
        // Both loads use the same name, so without this the second could be given the first one's
        // texture.
        TextureCache::getInstance()->removeAllTextures();
        TextureFormats::setCompressedEnabled(true);
        Texture2D* compressed = TextureCache::getInstance()->addImage(png);
        ASSERT_NE(compressed, nullptr);
        ASSERT_EQ(compressed->getPixelFormat(), Texture2D::PixelFormat::ASTC);
        // A 16-byte block over 4 x 4 pixels is one byte a pixel against four for RGBA8888, and 6 x
        // 6 blocks need less still, so half leaves ample room.
        EXPECT_LE(compressed->getByteSize() * 2, plainBytes);
        const Difference d = differenceOf(want, drawMiddle(compressed));
        EXPECT_LT(d.mean, 2.0) << "mean difference per channel (the PNG's own texture: " << fromPng.mean
                               << ")";
        EXPECT_LE(d.p99, 16) << "99th percentile of the difference (the PNG's own texture: " << fromPng.p99
                             << ")";
        std::printf("%s: ASTC mean %.2f p99 %d; PNG texture mean %.2f p99 %d\n", name, d.mean, d.p99,
                    fromPng.mean, fromPng.p99);
        TextureCache::getInstance()->removeAllTextures();
    }
}
