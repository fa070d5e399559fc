/*
 * Feeds generated sprite sheets to the frame cache and checks the frames, their texture and the
 * quads of sprites made from them. sheet() turns Frame rows into plist text, TestPictures writes
 * it to a file, and the cache loads it by its bare name. Most sheets refer to atlas.png, 64 x 64
 * pixels in four 32 pixel quarters, which gives the divisor in the texture coordinates. The
 * fixture sets a null view before each test and destroys the shared singletons after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestPictures.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

using namespace eng;

namespace {

struct Frame {
    // Geometry stays as plist text, such as "{{32,32},{20,10}}", so that a test can also write
    // malformed values.
    std::string name, rect, offset, source;
    bool rotated = false;
};

// Strings go in as they are, without XML escaping, so names must not contain markup characters.
// extra is raw key and value XML for the metadata dictionary. The sheet size is fixed at 64 x 64,
// whatever the picture.
std::string sheet(const std::vector<Frame>& frames, const std::string& picture, const std::string& extra = "") {
    std::string s = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>frames</key><dict>)";
    for (const Frame& f : frames) {
        s += "<key>" + f.name + "</key><dict><key>frame</key><string>" + f.rect +
             "</string><key>offset</key><string>" + f.offset + "</string><key>rotated</key>" +
             (f.rotated ? "<true/>" : "<false/>") + "<key>sourceSize</key><string>" + f.source + "</string></dict>";
    }
    s += "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>" + extra +
         "<key>textureFileName</key><string>" + picture + "</string><key>size</key><string>{64,64}</string></dict>";
    s += "</dict></plist>";
    return s;
}

// Null backend: sheets, frames and sprite geometry need no GL (textures keep their size).
class SpriteFrameCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance()->setOpenGLView(NullGLView::create());
        pictures = std::make_unique<test::TestPictures>();
        pictures->quadrants("atlas.png", 32);
    }
    // Director and FileUtils are process-wide, so both are destroyed to keep one test's state out
    // of the next. The pool is emptied by hand because these tests run no frames.
    void TearDown() override {
        Director::destroyInstance();
        pictures.reset();
        FileUtils::destroyInstance();
        AutoreleasePool::getInstance().clear();
    }
    std::unique_ptr<test::TestPictures> pictures;
};

}  // namespace

TEST_F(SpriteFrameCacheTest, LoadsFramesWithTheirPictureAndGeometry) {
    pictures->writeText("sheet.plist", sheet({{"red.png", "{{0,0},{32,32}}", "{0,0}", "{32,32}"},
                                              {"trimmed.png", "{{32,32},{20,10}}", "{3,-2}", "{40,30}"}},
                                             "atlas.png"));
    auto* cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("sheet.plist"));
    EXPECT_TRUE(cache->isSpriteFramesWithFileLoaded("sheet.plist"));
    SpriteFrame* trimmed = cache->getSpriteFrameByName("trimmed.png");
    ASSERT_NE(trimmed, nullptr);
    EXPECT_EQ(trimmed->getRect(), Rect(32, 32, 20, 10));
    EXPECT_EQ(trimmed->getOffset(), Vec2(3, -2));
    EXPECT_EQ(trimmed->getOriginalSize(), Size(40, 30));
    ASSERT_NE(trimmed->getTexture(), nullptr);
    EXPECT_EQ(trimmed->getTexture()->getContentSize(), Size(64, 64));  // header read, null backend
    // The picture name in the sheet is also the texture's cache key, so both lookups give the same
    // object.
    EXPECT_EQ(trimmed->getTexture(), TextureCache::getInstance()->getTextureForKey("atlas.png"));

    // A sprite of a trimmed frame has the untrimmed size; the quad sits at the offset (y up).
    Sprite* sprite = Sprite::createWithSpriteFrameName("trimmed.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(40, 30));
    // The 20 x 10 picture is centred in 40 x 30, leaving a margin of 10 on each side, and then
    // moved by the offset (3, -2). The quad therefore runs from (13, 8) to (33, 18).
    EXPECT_EQ(sprite->getQuad().bl.vertices, Vec2(10 + 3, 10 - 2));
    EXPECT_EQ(sprite->getQuad().tr.vertices, Vec2(13 + 20, 8 + 10));
    // Flipped, the offset mirrors and the texture corners swap.
    sprite->setFlippedX(true);
    // Only x mirrors: the left edge moves from 13 to 7 and y stays 8. The left corners now take
    // the right edge of the stored rect, u = 52/64, while v is unchanged.
    EXPECT_EQ(sprite->getQuad().bl.vertices, Vec2(10 - 3, 8));
    EXPECT_FLOAT_EQ(sprite->getQuad().bl.texCoords.u, (32.0f + 20) / 64);
    EXPECT_FLOAT_EQ(sprite->getQuad().tl.texCoords.v, 32.0f / 64);
}

TEST_F(SpriteFrameCacheTest, UsesAnAlreadyLoadedTextureAndKeepsTheFirstOfTwoNames) {
    Texture2D* atlas = TextureCache::getInstance()->addImage("atlas.png");
    ASSERT_NE(atlas, nullptr);
    pictures->writeText("a.plist", sheet({{"same.png", "{{0,0},{32,32}}", "{0,0}", "{32,32}"}}, "atlas.png"));
    // This sheet names a picture that does not exist, so it can load only by using the texture
    // passed in. Its same.png starts at x 32, which tells it apart from the frame in a.plist at x
    // 0.
    pictures->writeText("b.plist", sheet({{"same.png", "{{32,0},{32,32}}", "{0,0}", "{32,32}"},
                                          {"only-b.png", "{{0,32},{32,32}}", "{0,0}", "{32,32}"}},
                                         "missing-picture.png"));
    auto* cache = SpriteFrameCache::getInstance();
    ASSERT_TRUE(cache->addSpriteFramesWithFile("a.plist", atlas));
    ASSERT_TRUE(cache->addSpriteFramesWithFile("b.plist", atlas));  // its own picture is never loaded
    EXPECT_EQ(TextureCache::getInstance()->getCachedTextureCount(), 1u);
    EXPECT_EQ(cache->getSpriteFrameByName("same.png")->getRect().origin.x, 0);

    // Removal goes by the file a frame came from, not by the names listed in it. b.plist also
    // lists same.png, but its entry lost to the earlier one.
    cache->removeSpriteFramesFromFile("b.plist");
    EXPECT_NE(cache->getSpriteFrameByName("same.png"), nullptr);  // a.plist's frame stays
    EXPECT_EQ(cache->getSpriteFrameByName("only-b.png"), nullptr);
    EXPECT_FALSE(cache->isSpriteFramesWithFileLoaded("b.plist"));
}

TEST_F(SpriteFrameCacheTest, RotatedFrameMapsThePictureBackUpright) {
    // 20 x 10 picture stored turned clockwise: it takes 10 x 20 of the atlas at (0, 0).
    pictures->writeText("rot.plist", sheet({{"rot.png", "{{0,0},{20,10}}", "{0,0}", "{20,10}", true}}, "atlas.png"));
    ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("rot.plist"));
    Sprite* sprite = Sprite::createWithSpriteFrameName("rot.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(20, 10));
    // The rect in the sheet gives the upright size, 20 x 10, while the atlas area is 10 wide and
    // 20 high. That is why u reaches 10/64 and v reaches 20/64.
    const auto& q = sprite->getQuad();
    // The picture's top-left is the stored rect's top-right; its bottom-left the stored top-left.
    EXPECT_FLOAT_EQ(q.tl.texCoords.u, 10.0f / 64);
    EXPECT_FLOAT_EQ(q.tl.texCoords.v, 0.0f);
    EXPECT_FLOAT_EQ(q.bl.texCoords.u, 0.0f);
    EXPECT_FLOAT_EQ(q.bl.texCoords.v, 0.0f);
    // The picture's bottom edge runs down the stored left side, so its bottom-right corner is 20
    // pixels down.
    EXPECT_FLOAT_EQ(q.br.texCoords.v, 20.0f / 64);
}

// Broken sheets: the load fails (or skips the bad frames) with a log line, never crashes.
TEST_F(SpriteFrameCacheTest, BrokenSheets) {
    // loads is the expected return value, frames the expected count in the cache afterwards. The
    // two differ in meaning: a fault of the whole sheet fails the load, while a bad frame is
    // skipped and the load still succeeds, even if no frame is left.
    struct Case {
        const char* name;
        std::string text;
        bool loads;
        std::size_t frames;
    };
    // The truncated text ends inside the first frame's entry, with its tags still open. The rect
    // outside the atlas reaches 60 + 8 = 68, beyond 64.
    const std::vector<Case> cases = {
        {"not a plist", "hello", false, 0},
        {"truncated", sheet({{"a.png", "{{0,0},{8,8}}", "{0,0}", "{8,8}"}}, "atlas.png").substr(0, 120), false, 0},
        {"no frames", R"(<plist><dict><key>metadata</key><dict/></dict></plist>)", false, 0},
        {"picture missing", sheet({{"a.png", "{{0,0},{8,8}}", "{0,0}", "{8,8}"}}, "nope.png"), false, 0},
        {"picture outside the folder", sheet({{"a.png", "{{0,0},{8,8}}", "{0,0}", "{8,8}"}}, "../x.png"), false, 0},
        {"wrong format", sheet({{"a.png", "{{0,0},{8,8}}", "{0,0}", "{8,8}"}}, "atlas.png")
                             .replace(sheet({}, "atlas.png").find("<integer>2"), 10, "<integer>3"),
         false, 0},
        {"bad rect text", sheet({{"a.png", "{{0,0},{8}}", "{0,0}", "{8,8}"}, {"b.png", "{{0,0},{8,8}}", "{0,0}", "{8,8}"}},
                                "atlas.png"),
         true, 1},
        {"rect outside the atlas", sheet({{"a.png", "{{60,60},{8,8}}", "{0,0}", "{8,8}"}}, "atlas.png"), true, 0},
        {"negative size", sheet({{"a.png", "{{0,0},{-8,8}}", "{0,0}", "{8,8}"}}, "atlas.png"), true, 0},
        {"nan offset", sheet({{"a.png", "{{0,0},{8,8}}", "{nan,0}", "{8,8}"}}, "atlas.png"), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pictures->writeText("bad.plist", c.text);
        // Each round rewrites the same file name, so what FileUtils remembers from the round
        // before is dropped first.
        FileUtils::getInstance()->purgeCachedEntries();
        std::vector<std::string> lines;
        setLogEcho(false);
        // The sink refers to this round's vector and must be reset before the round ends.
        setLogSink([&](const std::string& line) { lines.push_back(line); });
        auto* cache = SpriteFrameCache::getInstance();
        EXPECT_EQ(cache->addSpriteFramesWithFile("bad.plist"), c.loads);
        setLogSink(nullptr);
        setLogEcho(true);
        EXPECT_EQ(cache->getSpriteFrameCount(), c.frames);
        // Sheets that load with frames skipped must leave a log line too.
        EXPECT_FALSE(lines.empty());
        // A new cache for each round keeps the frame counts independent; otherwise b.png from the
        // bad rect case would be counted again in the next ones.
        SpriteFrameCache::destroyInstance();
    }
}
