/*
 * Checks the triangles a DrawNode records for segments and dots, how it splits them into batches,
 * and that baking shapes into a texture does not change the picture. The shape tests need no GL:
 * coverage() works out a point's alpha from the vertex and index lists, and recorders take the
 * place of the renderer to look at its commands. The bake tests use the headless GL fixture,
 * render nodes over white and compare the images byte by byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "GoldenImage.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Image.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/TrianglesCommand.h"

namespace eng {
namespace {

// Alpha the node's triangles give a point (barycentric interpolation, highest triangle wins).
float coverage(const DrawNode* node, const Vec2& p) {
    const auto& v = node->getVertices();
    const auto& idx = node->getIndices();
    float best = 0.0f;
    // Indices are relative to their batch; one batch is enough for these shapes.
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
        const Vec2& a = v[idx[t]].vertices;
        const Vec2& b = v[idx[t + 1]].vertices;
        const Vec2& c = v[idx[t + 2]].vertices;
        // Twice the signed area of the triangle. The weights below are divided by it, so the sign
        // cancels and the winding does not matter. With a = (0,0), b = (10,0), c = (0,10) and p =
        // (2,3), det is 100, wb 0.2, wc 0.3 and wa 0.5.
        float det = (b - a).cross(c - a);
        // A triangle without area covers nothing and would divide by zero.
        if (std::fabs(det) < 1e-9f) continue;
        float wb = (p - a).cross(c - a) / det;
        float wc = (b - a).cross(p - a) / det;
        float wa = 1.0f - wb - wc;
        // The slack keeps points on an edge, where rounding can make a weight slightly negative.
        if (wa < -1e-5f || wb < -1e-5f || wc < -1e-5f) continue;
        // On the byte scale of the vertex colours, 0 to 255; a point outside all triangles ends
        // with 0.
        float alpha = wa * v[idx[t]].colors.a + wb * v[idx[t + 1]].colors.a + wc * v[idx[t + 2]].colors.a;
        best = std::max(best, alpha);
    }
    return best;
}

TEST(DrawNodeTest, SegmentsHaveRoundCaps) {
    DrawNode* node = DrawNode::create();
    node->drawSegment(Vec2(0, 0), Vec2(100, 0), 10, Color4F(1, 0, 0, 1));
    struct Probe {
        Vec2 point;
        bool inside;
    } probes[] = {
        {{50, 0}, true},   {{50, 9}, true}, {{50, -9}, true},
        {{50, 11}, false}, {{-9, 0}, true}, {{-11, 0}, false},  // past the start, within the radius
        {{105, 5}, true},                                       // 7.1 from the end: inside the round cap
        {{108, 8}, false},  // 11.3 from the end: a square cap would cover it
        {{-8, -8}, false},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(coverage(node, p.point) > 250.0f, p.inside) << p.point.x << "," << p.point.y;
    // The colour is premultiplied and opaque.
    EXPECT_EQ(node->getVertices()[1].colors, Color4B(255, 0, 0, 255));
}

TEST(DrawNodeTest, DotsDegenerateSegmentsAndClear) {
    DrawNode* node = DrawNode::create();
    node->drawDot(Vec2(10, 10), 5, Color4F(0, 0, 1, 0.5f));
    EXPECT_GT(coverage(node, Vec2(13, 13)), 120.0f);  // 4.2 from the centre, half alpha
    EXPECT_EQ(coverage(node, Vec2(15, 15)), 0.0f);
    // Half alpha is 127.5, rounded to 128, and the blue is multiplied by it too.
    EXPECT_EQ(node->getVertices()[0].colors, Color4B(0, 0, 128, 128));

    node->clear();
    EXPECT_EQ(node->getVertexCount(), 0u);
    // A touch that did not move still leaves a round mark.
    node->drawSegment(Vec2(50, 50), Vec2(50, 50), 8, Color4F(0, 1, 0, 1));
    // 7 from the centre, within the radius of 8.
    EXPECT_GT(coverage(node, Vec2(50, 57)), 250.0f);
    node->drawSegment(Vec2(0, 0), Vec2(10, 0), 0, Color4F(0, 1, 0, 1));  // nothing for radius 0
    EXPECT_EQ(coverage(node, Vec2(5, 0)), 0.0f);
}

TEST(DrawNodeTest, ManySegmentsSpillIntoMoreBatches) {
    DrawNode* node = DrawNode::create();
    for (int i = 0; i < 2000; ++i) node->drawSegment(Vec2(i, 0), Vec2(i + 5.0f, 3), 35, Color4F(1, 1, 1, 1));
    // More vertices than a 16-bit index can tell apart, so one batch cannot hold them.
    EXPECT_GT(node->getVertexCount(), 65536u);
    // Collects figures from each command instead of drawing it, so this test runs without a GL
    // context. The cast relies on the node sending only TrianglesCommands.
    struct Recorder : Renderer {
        void addCommand(RenderCommand* c) override {
            ++count;
            auto* t = static_cast<TrianglesCommand*>(c);
            maxVertices = std::max(maxVertices, t->vertexCount);
            for (std::size_t k = 0; k < t->indexCount; ++k) ok = ok && t->indices[k] < t->vertexCount;
        }
        int count = 0;
        std::size_t maxVertices = 0;
        bool ok = true;
    } recorder;
    node->visit(&recorder, AffineTransform::IDENTITY, kNodeFlagTransformDirty);
    EXPECT_GE(recorder.count, 2);
    EXPECT_LE(recorder.maxVertices, 65535u);
    EXPECT_TRUE(recorder.ok);  // every index stays inside its own batch
}

// Crossing strokes of several colours, one translucent, one reaching out of a
// 400 x 300 area: what a child paints.
void paintStrokes(DrawNode* node, int from, int to) {
    static const struct {
        Vec2 a, b;
        float radius;
        Color4F colour;
    } strokes[] = {
        {{20, 40}, {380, 260}, 35, {1, 0, 0, 1}},       {{30, 250}, {370, 50}, 35, {0, 0, 1, 1}},
        {{200, 10}, {210, 290}, 20, {0, 1, 0, 0.5f}},   {{60, 150}, {340, 150}, 9, {1, 0.38f, 0, 1}},
        {{150, 150}, {150, 150}, 30, {0.55f, 0, 1, 1}}, {{350, 280}, {450, 330}, 25, {0, 1, 1, 1}},
    };
    // `from` is included and `to` is not, so calls with (0, 3) and (3, 6) paint the same strokes
    // in the same order as one with (0, 6). The order shows in the picture, as the strokes cross.
    for (int i = from; i < to; ++i)
        node->drawSegment(strokes[i].a, strokes[i].b, strokes[i].radius, strokes[i].colour);
}

// The node drawn over white into a 400 x 300 target, one pixel per point.
Image* renderOverWhite(DrawNode* node) {
    RenderTexture* target = RenderTexture::create(400, 300);
    target->beginWithClear(1, 1, 1, 1);
    target->visitNode(node);
    target->end();
    return target->newImage();
}

// The largest difference of any byte, alpha included; `b` must be at least as long as `a`.
// `painted` goes up by one for each pixel of `a` with green below 200. That leaves out the white
// ground, but also the plain cyan and green strokes, so it is a lower bound on what was painted.
int maxDifference(const Image* a, const Image* b, int* painted = nullptr) {
    int worst = 0;
    for (std::size_t i = 0; i < a->getDataLen(); ++i) {
        worst = std::max(worst, std::abs(int(a->getData()[i]) - int(b->getData()[i])));
        if (painted && i % 4 == 0 && a->getData()[i + 1] < 200) ++*painted;
    }
    return worst;
}

class DrawNodeBakeTest : public test::GoldenTest {};

TEST_F(DrawNodeBakeTest, BakedStrokesLookLikeLiveOnes) {
    DrawNode* live = DrawNode::create();
    paintStrokes(live, 0, 6);
    Image* expected = renderOverWhite(live);
    struct Case {
        Rect area;
        std::vector<int> bakeAfter;  // strokes drawn before each bake
    } cases[] = {
        {{0, 0, 400, 300}, {3}},           // baked under live ones
        {{-40, -30, 480, 360}, {2, 5}},    // an area off the origin, baked twice
        {{0, 0, 400, 300}, {1, 2, 4, 6}},  // all of it baked, a stroke at a time
    };
    for (const Case& c : cases) {
        DrawNode* baked = DrawNode::create();
        baked->setBakeArea(c.area);
        // How many strokes the node has so far. For {2, 5} it paints 0 to 1, bakes, paints 2 to 4,
        // bakes, and leaves stroke 5 live.
        int drawn = 0;
        for (int upTo : c.bakeAfter) {
            paintStrokes(baked, drawn, upTo);
            drawn = upTo;
            ASSERT_TRUE(baked->bake());
            EXPECT_EQ(baked->getBakedVertexCount(), baked->getVertexCount());
        }
        paintStrokes(baked, drawn, 6);
        int painted = 0;
        // Two steps of 255 are allowed for rounding on the way through the baked texture.
        EXPECT_LE(maxDifference(expected, renderOverWhite(baked), &painted), 2)
            << c.area.origin.x << " " << c.bakeAfter.size();
        // Two blank images would match as well; this makes sure there was something to compare.
        EXPECT_GT(painted, 20000);
    }
}

TEST_F(DrawNodeBakeTest, AFrameDrawsTheBakedQuadAndOnlyTheNewerShapes) {
    struct Recorder : Renderer {
        // Stores a copy of the command, so its fields can be checked after the visit.
        void addCommand(RenderCommand* c) override { commands.push_back(*static_cast<TrianglesCommand*>(c)); }
        std::vector<TrianglesCommand> commands;
    };
    DrawNode* node = DrawNode::create();
    node->setBakeArea(Rect(0, 0, 1920, 1080));
    for (int i = 0; i < 2000; ++i) node->drawSegment(Vec2(i, 0), Vec2(i + 5.0f, 3), 35, Color4F(1, 1, 1, 1));
    ASSERT_TRUE(node->bake());
    // All vertices up to here are baked, so this is also the index of the first live one.
    const std::size_t before = node->getVertexCount();
    node->drawSegment(Vec2(10, 10), Vec2(60, 10), 35, Color4F(1, 0, 0, 1));
    EXPECT_GT(node->getVertexCount(), before) << "the shapes stay recorded";

    Recorder frame;
    node->visit(&frame, AffineTransform::IDENTITY, kNodeFlagTransformDirty);
    // One textured quad for the 2000 baked segments and one batch for the segment drawn since.
    ASSERT_EQ(frame.commands.size(), 2u);
    EXPECT_TRUE(frame.commands[0].quads);
    EXPECT_NE(frame.commands[0].texture, nullptr);
    EXPECT_EQ(frame.commands[1].vertexCount, node->getVertexCount() - before);
    // The live batch starts right after the baked vertices, not at the start of the list.
    EXPECT_EQ(frame.commands[1].vertices[0].vertices, node->getVertices()[before].vertices);

    // Cleared, nothing baked is drawn any more.
    node->clear();
    // Gives the visit something to send; the one command must be this dot and not the old quad.
    node->drawDot(Vec2(5, 5), 3, Color4F(1, 0, 0, 1));
    Recorder next;
    node->visit(&next, AffineTransform::IDENTITY, kNodeFlagTransformDirty);
    ASSERT_EQ(next.commands.size(), 1u);
    EXPECT_FALSE(next.commands[0].quads);
}

TEST_F(DrawNodeBakeTest, ClearedBakedStrokesDoNotComeBackWithTheNextBake) {
    DrawNode* node = DrawNode::create();
    node->setBakeArea(Rect(0, 0, 400, 300));
    paintStrokes(node, 0, 6);
    ASSERT_TRUE(node->bake());
    node->clear();
    // The count alone does not show that the old picture is gone, so the node is baked again and
    // compared with one that never had the other strokes.
    EXPECT_EQ(node->getBakedVertexCount(), 0u);
    paintStrokes(node, 4, 5);  // the purple dot alone
    ASSERT_TRUE(node->bake());

    DrawNode* dotOnly = DrawNode::create();
    paintStrokes(dotOnly, 4, 5);
    EXPECT_LE(maxDifference(renderOverWhite(dotOnly), renderOverWhite(node)), 2);
}

}  // namespace
}  // namespace eng
