/*
 * Checks clipping at three levels: the render commands a clipping node queues, the running state
 * of its stencil, and the pixels of a finished picture. A generated disc with fading alpha serves
 * as mask, so an alpha threshold translates directly into a radius. The command test visits a node
 * with a counting renderer and never asks it to draw, while the last test renders a whole scene
 * and compares it with a stored image.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GoldenImage.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Image.h"
#include "engine/render/Sprite.h"
#include "engine/render/StencilCommand.h"
#include "engine/render/Texture2D.h"

namespace eng {
namespace {

// White disc whose alpha falls from 1 at the centre to 0 at the rim.
Texture2D* fadingDisc(int size) {
    // Four bytes per pixel, RGBA; the cast comes first so the product is computed in size_t rather
    // than int.
    std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
    // Pixel indexes run from 0 to size - 1, hence the half-pixel centre: size 8 gives c = 3.5 and
    // r = 4.
    const float c = (size - 1) * 0.5f, r = size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) / r;
            uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = p[1] = p[2] = 255;
            // Corners lie beyond the rim and would go negative without the clamp: for size 8 a
            // corner has d = 1.24 and gets 0, while the four middle pixels have d = 0.18 and get
            // 210.
            p[3] = static_cast<uint8_t>(std::lround(255.0f * std::max(0.0f, 1.0f - d)));
        }
    auto* image = new Image();
    image->initWithRawData(px.data(), size, size);
    Texture2D* texture = Texture2D::createWithImage(image);
    // Drops the reference that new gave this function, once the texture has been made.
    image->release();
    return texture;
}

// Forwards to the real renderer and tallies on the side, so the queue is built as usual; a new
// instance starts from zero.
struct CountingRenderer : Renderer {
    void addCommand(RenderCommand* c) override {
        Renderer::addCommand(c);
        if (c->getType() == RenderCommand::Type::Stencil) ++stencilCommands;
        if (c->getType() == RenderCommand::Type::Triangles) ++triangleCommands;
    }
    void pushGroup(float z) override {
        Renderer::pushGroup(z);
        ++groups;
    }
    int stencilCommands = 0, triangleCommands = 0, groups = 0;
};

TEST(ClippingNodeTest, QueuesMaskAndContentInOneGroup) {
    struct Case {
        bool stencil;
        bool inverted;
        int stencilCommands, triangleCommands;
    } cases[] = {
        {true, false, 3, 2},  // begin mask, stencil quad, begin content, content quad, end
        {true, true, 3, 2},
        {false, false, 0, 0},  // an empty mask shows nothing...
        {false, true, 0, 1},   // ...and, inverted, everything, without stencil work
    };
    for (const Case& c : cases) {
        ClippingNode* clip =
            ClippingNode::create(c.stencil ? Sprite::createWithTexture(fadingDisc(8)) : nullptr);
        clip->setInverted(c.inverted);
        clip->addChild(Sprite::createWithTexture(fadingDisc(8)));
        CountingRenderer renderer;
        clip->visit(&renderer, AffineTransform::IDENTITY, kNodeFlagTransformDirty);
        EXPECT_EQ(renderer.stencilCommands, c.stencilCommands) << c.stencil << c.inverted;
        EXPECT_EQ(renderer.triangleCommands, c.triangleCommands) << c.stencil << c.inverted;
        // Without a stencil there is no group, even when inverted content is queued.
        EXPECT_EQ(renderer.groups, c.stencil ? 1 : 0);
    }
}

TEST(ClippingNodeTest, TheStencilFollowsTheClipperIntoTheScene) {
    ClippingNode* clip = ClippingNode::create();
    Sprite* stencil = Sprite::create();
    clip->setStencil(stencil);
    EXPECT_EQ(stencil->getParent(), nullptr);  // not a child, never drawn visibly
    // Not being a child, the stencil needs a reference held by the clipper itself, on top of the
    // one from its creation.
    EXPECT_GT(stencil->getReferenceCount(), 1u);
    Scene* scene = Scene::create();
    // The scene is already running when the clipper is added, so the stencil has to be started by
    // that addChild.
    scene->onEnter();
    scene->addChild(clip);
    EXPECT_TRUE(stencil->isRunning());  // so its actions run
    Sprite* next = Sprite::create();
    // Swapping on a running clipper must stop the old stencil and start the new one.
    clip->setStencil(next);
    EXPECT_FALSE(stencil->isRunning());
    EXPECT_TRUE(next->isRunning());
    scene->onExit();
    EXPECT_FALSE(next->isRunning());
}

class ClippingNodeGoldenTest : public test::GoldenTest {};

TEST_F(ClippingNodeGoldenTest, AlphaThresholdInvertedAndNested) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(230, 230, 230, 255)));
    Texture2D* disc = fadingDisc(128);

    // Left: only where the disc's alpha is above 0.5 (a disc of half the radius).
    ClippingNode* clip = ClippingNode::create(Sprite::createWithTexture(disc));
    clip->getStencil()->setScale(3.0f);
    // The disc is 128 * 3 = 384 wide, radius 192. Alpha is 1 - d, so above 0.5 means d below 0.5,
    // a radius of 96.
    clip->setAlphaThreshold(0.5f);
    clip->setPosition(400, 540);
    LayerColor* red = LayerColor::create(Color4B(220, 30, 30, 255), 600, 600);
    red->setPosition(-300, -300);
    clip->addChild(red);
    scene->addChild(clip);

    // Middle: inverted with a low threshold; the content shows around the disc.
    ClippingNode* inverted = ClippingNode::create(Sprite::createWithTexture(disc));
    inverted->getStencil()->setScale(3.0f);
    // Here the cut is at d = 0.95, a radius of about 182, inside the blue square's half width of
    // 250, so blue is left all round the hole.
    inverted->setAlphaThreshold(0.05f);
    inverted->setInverted(true);
    inverted->setPosition(960, 540);
    LayerColor* blue = LayerColor::create(Color4B(30, 60, 220, 255), 500, 500);
    blue->setPosition(-250, -250);
    inverted->addChild(blue);
    scene->addChild(inverted);

    // Right: a rectangle clip inside which a disc clip paints stripes: only the overlap shows.
    DrawNode* box = DrawNode::create();
    // The threshold of 0.3 below gives the inner disc a radius of about 134, so the box cuts it
    // only at the bottom, at y = -100.
    box->drawSolidRect(Vec2(-250, -100), Vec2(250, 250), Color4F(1, 1, 1, 1));
    ClippingNode* outer = ClippingNode::create(box);
    outer->setPosition(1520, 540);
    ClippingNode* inner = ClippingNode::create(Sprite::createWithTexture(disc));
    inner->getStencil()->setScale(3.0f);
    inner->setAlphaThreshold(0.3f);
    DrawNode* stripes = DrawNode::create();
    // For negative odd i, i % 2 is -1, which still counts as true, so the colours alternate across
    // zero.
    for (int i = -6; i <= 6; ++i)
        stripes->drawSegment(Vec2(i * 60.0f - 200, -300), Vec2(i * 60.0f + 200, 300), 12,
                             i % 2 ? Color4F(0, 0.6f, 0, 1) : Color4F(0.9f, 0.6f, 0, 1));
    inner->addChild(stripes);
    outer->addChild(inner);
    scene->addChild(outer);

    EXPECT_TRUE(test::matchesGolden("clipping_alpha_threshold", renderScene(scene), 6, 30));
}

}  // namespace
}  // namespace eng
