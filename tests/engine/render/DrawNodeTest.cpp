#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "GoldenImage.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/render/DrawNode.h"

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
        float det = (b - a).cross(c - a);
        if (std::fabs(det) < 1e-9f) continue;
        float wb = (p - a).cross(c - a) / det;
        float wc = (b - a).cross(p - a) / det;
        float wa = 1.0f - wb - wc;
        if (wa < -1e-5f || wb < -1e-5f || wc < -1e-5f) continue;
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
    EXPECT_EQ(node->getVertices()[0].colors, Color4B(0, 0, 128, 128));

    node->clear();
    EXPECT_EQ(node->getVertexCount(), 0u);
    // A touch that did not move still leaves a round mark.
    node->drawSegment(Vec2(50, 50), Vec2(50, 50), 8, Color4F(0, 1, 0, 1));
    EXPECT_GT(coverage(node, Vec2(50, 57)), 250.0f);
    node->drawSegment(Vec2(0, 0), Vec2(10, 0), 0, Color4F(0, 1, 0, 1));  // nothing for radius 0
    EXPECT_EQ(coverage(node, Vec2(5, 0)), 0.0f);
}

TEST(DrawNodeTest, ManySegmentsSpillIntoMoreBatches) {
    DrawNode* node = DrawNode::create();
    for (int i = 0; i < 2000; ++i) node->drawSegment(Vec2(i, 0), Vec2(i + 5.0f, 3), 35, Color4F(1, 1, 1, 1));
    EXPECT_GT(node->getVertexCount(), 65536u);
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

}  // namespace
}  // namespace eng
