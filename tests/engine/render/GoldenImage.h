#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng {
class HeadlessGLView;
class Node;
class Scene;
}  // namespace eng

namespace eng::test {

// RGBA pixels, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// Golden-image checks on headless GL. A test builds a scene, renders it and
// compares the frame with tests/engine/render/golden/<name>.png. A missing
// golden fails; TUPPO_UPDATE_GOLDEN=1 writes the goldens instead. On a mismatch
// <build>/golden-out/<name>.actual.png and <name>.diff.png are written.
class GoldenTest : public ::testing::Test {
protected:
    // Frame size of the headless view; the design size stays 1920 x 1080 (exact fit).
    static constexpr int kFrameWidth = 480;
    static constexpr int kFrameHeight = 270;

    void SetUp() override;
    void TearDown() override;

    // Runs the scene (runWithScene or replaceScene), steps `frames` frames and reads the last one.
    Picture renderScene(Scene* scene, int frames = 1);
    // Draws a node tree once, straight through the renderer (no Director, no
    // actions): for checks of the renderer itself.
    Picture renderNode(Node* root);

    HeadlessGLView* view() const { return _view; }

private:
    HeadlessGLView* _view = nullptr;
};

// Per channel difference above `tolerance` makes a pixel bad; more than
// maxBadPixels bad pixels fail.
::testing::AssertionResult matchesGolden(const std::string& name, const Picture& picture, int tolerance = 6,
                                         int maxBadPixels = 0);

bool writePng(const std::string& path, const Picture& picture);
bool readPng(const std::string& path, Picture& picture);

}  // namespace eng::test
