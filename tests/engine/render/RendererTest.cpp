#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "GoldenImage.h"
#include "TestPictures.h"
#include "engine/base/FileUtils.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/platform/HeadlessGLView.h"
#include "engine/render/FrameBuffer.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTargetCommand.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/StencilCommand.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

using namespace eng;
using test::Picture;

namespace {

// A clipping node as a clipping node would queue it: group, mask, content, end.
class TestClip : public Node {
public:
    static TestClip* create(Node* mask, float threshold, bool inverted) {
        auto* c = new TestClip();
        c->init();
        c->autorelease();
        c->_mask = mask;
        mask->retain();
        c->_threshold = threshold;
        c->_inverted = inverted;
        return c;
    }
    ~TestClip() override { _mask->release(); }
    void visit(Renderer* renderer, const AffineTransform& parent, uint32_t flags) override {
        const AffineTransform t = parent * getNodeToParentTransform();
        renderer->pushGroup(_globalZOrder);
        _begin.init(_globalZOrder, StencilCommand::Phase::BeginMask, _threshold, _inverted);
        renderer->addCommand(&_begin);
        _mask->visit(renderer, t, flags);
        _content.init(_globalZOrder, StencilCommand::Phase::BeginContent);
        renderer->addCommand(&_content);
        for (Node* child : _children) child->visit(renderer, t, flags);
        _end.init(_globalZOrder, StencilCommand::Phase::End);
        renderer->addCommand(&_end);
        renderer->popGroup();
    }

private:
    Node* _mask = nullptr;
    float _threshold = 1;
    bool _inverted = false;
    StencilCommand _begin, _content, _end;
};

// Design point -> pixel of the 480 x 270 frame (rows top down).
Color4B at(const Picture& p, float designX, float designY) {
    const int x = int(designX / 1920.0f * p.width), y = p.height - 1 - int(designY / 1080.0f * p.height);
    const uint8_t* px = &p.rgba[(std::size_t(y) * p.width + x) * 4];
    return Color4B(px[0], px[1], px[2], px[3]);
}

::testing::AssertionResult near(const Color4B& got, const Color4B& want, int tolerance = 4) {
    const int d = std::max({std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b) << ") want (" << int(want.r)
           << "," << int(want.g) << "," << int(want.b) << ")";
}

const Color4B kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255), kWhite(255, 255, 255, 255),
    kBlack(0, 0, 0, 255);

class RendererTest : public test::GoldenTest {
protected:
    void SetUp() override {
        GoldenTest::SetUp();
        pictures = std::make_unique<test::TestPictures>();
        pictures->quadrants("atlas.png", 32);
    }
    void TearDown() override {
        GoldenTest::TearDown();
        pictures.reset();
        FileUtils::destroyInstance();
    }
    Sprite* cell(int index, float x, float y, float scale = 4) {
        Texture2D* atlas = TextureCache::getInstance()->addImage("atlas.png");
        Sprite* s =
            Sprite::createWithTexture(atlas, Rect(float(index % 2) * 32, float(index / 2) * 32, 32, 32));
        s->setPosition(x, y);
        s->setScale(scale);
        return s;
    }
    std::size_t drawCalls() { return view()->getRenderer()->getDrawCallsLastFrame(); }
    std::unique_ptr<test::TestPictures> pictures;
};

}  // namespace

TEST_F(RendererTest, ExactFitMapsTheDesignAreaOntoTheFrame) {
    Node* root = Node::create();
    LayerColor* quarter = LayerColor::create(kRed, 960, 540);  // bottom-left quarter of the design
    root->addChild(quarter);
    Picture p = renderNode(root);
    ASSERT_EQ(p.width, 480);
    EXPECT_TRUE(near(at(p, 10, 10), kRed));
    EXPECT_TRUE(near(at(p, 950, 530), kRed));
    EXPECT_TRUE(near(at(p, 970, 530), kBlack));
    EXPECT_TRUE(near(at(p, 950, 550), kBlack));
}

TEST_F(RendererTest, SpritesOfOneAtlasShareOneDrawCall) {
    Node* root = Node::create();
    for (int i = 0; i < 2000; ++i) root->addChild(cell(i % 4, float(i % 50) * 38, float(i / 50) * 27, 1));
    renderNode(root);
    EXPECT_EQ(drawCalls(), 1u);

    // Texture changes split batches, in drawing order...
    Texture2D* other = TextureCache::getInstance()->addImage(pictures->solid("other.png", 8, 8, kWhite));
    Node* mixed = Node::create();
    for (int i = 0; i < 4; ++i) {
        Sprite* s = i % 2 ? Sprite::createWithTexture(other) : cell(0, 100.0f * i, 100);
        mixed->addChild(s);
    }
    renderNode(mixed);
    EXPECT_EQ(drawCalls(), 4u);
    // ...and so do blend changes, but a global z that groups the textures merges them again.
    mixed->getChildren()[1]->setGlobalZOrder(1);
    mixed->getChildren()[3]->setGlobalZOrder(1);
    renderNode(mixed);
    EXPECT_EQ(drawCalls(), 2u);
    static_cast<Sprite*>(mixed->getChildren()[2])->setBlendFunc(BlendFunc::ADDITIVE);
    renderNode(mixed);
    EXPECT_EQ(drawCalls(), 3u);
}

TEST_F(RendererTest, SpriteBatchingAndZOrderGolden) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(40, 40, 60, 255)));
    // Local z reorders siblings; global z beats the tree; flips, rotation, tint, opacity, additive.
    Sprite* back = cell(0, 500, 540, 8);
    Sprite* front = cell(1, 600, 600, 8);
    scene->addChild(front, 2);
    scene->addChild(back, 1);
    Sprite* onTop = cell(2, 700, 480, 6);
    onTop->setGlobalZOrder(5);
    scene->addChild(onTop, -10);
    Sprite* flipped = Sprite::createWithTexture(TextureCache::getInstance()->addImage("atlas.png"));
    flipped->setPosition(1200, 700);
    flipped->setScale(4);
    flipped->setFlippedX(true);
    flipped->setRotation(30);
    scene->addChild(flipped);
    Sprite* tinted = cell(3, 1200, 300, 6);
    tinted->setColor(Color3B(255, 128, 0));
    tinted->setOpacity(160);
    scene->addChild(tinted);
    for (int i = 0; i < 3; ++i) {
        Sprite* glow = cell(i, 1600, 400 + 120.0f * i, 5);
        glow->setBlendFunc(BlendFunc::ADDITIVE);
        scene->addChild(glow);
    }
    Sprite* child = cell(1, 20, 20, 0.5f);  // a child follows its parent's transform
    flipped->addChild(child);
    Picture p = renderScene(scene, 2);
    EXPECT_TRUE(test::matchesGolden("sprite_batching_zorder", p));
    // Spot checks that do not depend on the golden: local z 2 is over local z 1, global z over all.
    EXPECT_TRUE(near(at(p, 560, 560), kGreen));
    EXPECT_TRUE(near(at(p, 700, 480), kBlue));
}

TEST_F(RendererTest, NineSliceKeepsCornersAndStretchesTheMiddle) {
    // 30 x 30 picture: 10 px red frame, white centre.
    std::vector<uint8_t> px;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool edge = x < 10 || x >= 20 || y < 10 || y >= 20;
            const bool corner = (x < 10 || x >= 20) && (y < 10 || y >= 20);
            const Color4B c = corner ? kBlue : edge ? kRed : kWhite;
            px.insert(px.end(), {c.r, c.g, c.b, c.a});
        }
    pictures->fromPixels("frame.png", 30, 30, px);
    Scene* scene = Scene::create();
    Scale9Sprite* wide = Scale9Sprite::create("frame.png", Rect::ZERO, Rect(10, 10, 10, 10));
    ASSERT_NE(wide, nullptr);
    wide->setPreferredSize(Size(1200, 400));
    wide->setScale(1);
    wide->setPosition(960, 700);
    scene->addChild(wide);
    Scale9Sprite* small = Scale9Sprite::create("frame.png");  // default insets: the middle third
    small->setPreferredSize(Size(400, 200));
    small->setPosition(960, 250);
    small->setColor(Color3B(128, 255, 128));
    scene->addChild(small);
    Picture p = renderScene(scene);
    EXPECT_TRUE(test::matchesGolden("nine_slice", p));
    // Corners keep 10 px (design) while the edges stretch: left edge at x 360..370 is corner-blue
    // at the top, red along the middle; the centre is white.
    EXPECT_TRUE(near(at(p, 364, 700), kRed, 40));
    EXPECT_TRUE(near(at(p, 960, 700), kWhite));
    EXPECT_EQ(wide->getContentSize(), Size(1200, 400));
}

TEST_F(RendererTest, NestedAndInvertedStencilClipping) {
    Node* root = Node::create();
    root->addChild(LayerColor::create(kBlack));
    // Outer clip: left half of the screen. Inner clip (inverted): not the bottom half.
    LayerColor* leftHalf = LayerColor::create(kWhite, 960, 1080);
    TestClip* outer = TestClip::create(leftHalf, 1, false);
    LayerColor* bottomHalf = LayerColor::create(kWhite, 1920, 540);
    TestClip* inner = TestClip::create(bottomHalf, 1, true);
    inner->addChild(LayerColor::create(kGreen));
    outer->addChild(inner);
    root->addChild(outer);
    // After the clips, drawing is unclipped again.
    LayerColor* after = LayerColor::create(kBlue, 100, 100);
    after->setPosition(1800, 0);
    root->addChild(after);
    Picture p = renderNode(root);
    EXPECT_TRUE(near(at(p, 400, 800), kGreen));   // left and top: inside both
    EXPECT_TRUE(near(at(p, 400, 200), kBlack));   // bottom: cut by the inverted clip
    EXPECT_TRUE(near(at(p, 1400, 800), kBlack));  // right: outside the outer clip
    EXPECT_TRUE(near(at(p, 1850, 50), kBlue));
    EXPECT_EQ(static_cast<GLRenderer*>(view()->getRenderer())->getStencilDepth(), 0);
}

TEST_F(RendererTest, AlphaThresholdClipsToTheOpaqueTexels) {
    // Left half opaque, right half fully transparent.
    std::vector<uint8_t> px;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) px.insert(px.end(), {255, 255, 255, uint8_t(x < 4 ? 255 : 0)});
    Texture2D* maskTexture =
        TextureCache::getInstance()->addImage(pictures->fromPixels("mask.png", 8, 8, px));
    for (float threshold : {0.5f, 1.0f}) {
        Node* root = Node::create();
        Sprite* mask = Sprite::createWithTexture(maskTexture);
        mask->setAnchorPoint(Vec2::ZERO);
        mask->setScale(1920.0f / 8, 1080.0f / 8);
        TestClip* clip = TestClip::create(mask, threshold, false);
        clip->addChild(LayerColor::create(kRed));
        root->addChild(clip);
        Picture p = renderNode(root);
        SCOPED_TRACE(threshold);
        EXPECT_TRUE(near(at(p, 300, 500), kRed));
        // Threshold 1 uses the whole quad; below 1 the transparent half is not part of the mask.
        EXPECT_TRUE(near(at(p, 1600, 500), threshold < 1 ? kBlack : kRed));
    }
}

TEST_F(RendererTest, RenderTargetContentIsUsableAsATexture) {
    FrameBuffer* target = FrameBuffer::create(64, 64);
    ASSERT_NE(target, nullptr);
    // Into the target: clear to blue, a red square in the lower-left quarter of a 64 x 64 design space.
    class Offscreen : public Node {
    public:
        FrameBuffer* fb = nullptr;
        LayerColor* square = nullptr;
        RenderTargetCommand begin, end;
        void visit(Renderer* r, const AffineTransform&, uint32_t flags) override {
            r->pushGroup(-100);
            begin.phase = RenderTargetCommand::Phase::Begin;
            begin.target = fb;
            begin.viewport = Rect(0, 0, 64, 64);
            begin.projection = GLRenderer::orthoProjection(Rect(0, 0, 64, 64));
            begin.clearColor = true;
            begin.color = Color4F(0, 0, 1, 1);
            r->addCommand(&begin);
            square->visit(r, AffineTransform::IDENTITY, flags);
            end.phase = RenderTargetCommand::Phase::End;
            r->addCommand(&end);
            r->popGroup();
        }
    };
    auto* offscreen = new Offscreen();
    offscreen->init();
    offscreen->autorelease();
    offscreen->fb = target;
    offscreen->square = LayerColor::create(kRed, 32, 32);
    offscreen->square->retain();

    Node* root = Node::create();
    root->addChild(offscreen);
    Sprite* shown = Sprite::createWithTexture(target->getTexture());
    shown->setFlippedY(true);  // GL rows are bottom-up
    shown->setAnchorPoint(Vec2::ZERO);
    shown->setScale(1920.0f / 64, 1080.0f / 64);
    root->addChild(shown);
    Picture p = renderNode(root);
    EXPECT_TRUE(near(at(p, 200, 200), kRed));
    EXPECT_TRUE(near(at(p, 1500, 900), kBlue));
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(target->readPixels(rgba));
    EXPECT_EQ(rgba[(63 * 64 + 0) * 4 + 0], 255);  // bottom-left (last row) red
    EXPECT_EQ(rgba[2], 255);                      // top-left blue
    offscreen->square->release();
}

// Large pictures without alpha go to the GPU in 16 bits, dithered so that a soft gradient
// keeps its slope instead of falling into bands; pictures with alpha, and small ones, stay
// RGBA8. A horizontal grey-blue ramp over the whole screen is the worst case for banding.
TEST_F(RendererTest, LargeOpaquePicturesUploadInSixteenBitsWithoutBanding) {
    const int w = 1024, h = 512;
    std::vector<uint8_t> ramp(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &ramp[(std::size_t(y) * w + x) * 4];
            p[0] = uint8_t(60 + x * 40 / w);  // 40 levels over the width: 5 steps of 565 red
            p[1] = uint8_t(120 + x * 40 / w);
            p[2] = uint8_t(200 + x * 40 / w);
            p[3] = 255;
        }
    const std::string opaque = pictures->dir() + "/ramp.png";
    Image* image = new Image();
    ASSERT_TRUE(image->initWithRawData(ramp.data(), w, h));
    ASSERT_TRUE(image->saveToFile(opaque, true));  // written without alpha
    image->release();
    const std::string withAlpha = pictures->fromPixels("ramp_alpha.png", w, h, ramp);
    const std::string small = pictures->solid("small_opaque.jpg", 64, 64, kWhite);

    TextureCache* cache = TextureCache::getInstance();
    Texture2D* sixteen = cache->addImage("ramp.png");
    ASSERT_NE(sixteen, nullptr);
    EXPECT_EQ(sixteen->getPixelFormat(), Texture2D::PixelFormat::RGB565);
    EXPECT_EQ(sixteen->getByteSize(), std::size_t(w) * h * 2);
    Texture2D* full = cache->addImage(withAlpha);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->getPixelFormat(), Texture2D::PixelFormat::RGBA8888);
    Texture2D* tiny = cache->addImage(small);
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(tiny->getPixelFormat(), Texture2D::PixelFormat::RGBA8888);

    // Drawn over the whole design area and read back at 480 x 270: each pixel averages
    // about 2 x 2 texels, as a phone's screen would blend the dither.
    Sprite* sprite = Sprite::createWithTexture(sixteen);
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setScale(1920.0f / w, 1080.0f / h);
    Node* root = Node::create();
    root->addChild(sprite);
    Picture p = renderNode(root);
    // Each column's red, averaged over 32 rows (how the eye sees a dither), against the ramp.
    int worst = 0, run = 1, longestRun = 1;
    int previous = -1;
    for (int x = 2; x < p.width - 2; ++x) {
        int sum = 0;
        for (int row = 0; row < 32; ++row) sum += at(p, (x + 0.5f) * 1920.0f / p.width, 400.0f + row * 8).r;
        const int got = (sum + 16) / 32;
        const int u = int((x + 0.5f) / p.width * w);
        worst = std::max(worst, std::abs(got - (60 + u * 40 / w)));
        run = got == previous ? run + 1 : 1;
        longestRun = std::max(longestRun, run);
        previous = got;
    }
    EXPECT_LE(worst, 6);  // 565 expands 31 to 255, a little above each 8-level step
    // The ramp rises one level every 12 columns; 16-bit steps without dither hold one
    // value for about 96 (a band).
    EXPECT_LT(longestRun, 40) << "the ramp fell into bands";
}
