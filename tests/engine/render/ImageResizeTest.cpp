#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/render/ImageResize.h"

using eng::ImageResize;

TEST(ImageResize, FitInsideKeepsTheAspectAndNeverEnlarges) {
    struct Case {
        int w, h, maxW, maxH, outW, outH;
    } cases[] = {
        {8000, 5000, 2048, 1024, 1638, 1024},  // height limits
        {8000, 5000, 1024, 1024, 1024, 640},   // width limits
        {1600, 1600, 1024, 1024, 1024, 1024},
        {1920, 1080, 2048, 1024, 1820, 1024},
        {448, 224, 2048, 1024, 448, 224},  // already inside: unchanged
        {1024, 1024, 1024, 1024, 1024, 1024},
        {8192, 1, 1024, 1024, 1024, 1},  // a sliver keeps at least one row
        {0, 10, 100, 100, 0, 0},
        {10, 10, 0, 100, 0, 0},
    };
    for (const Case& c : cases) {
        const ImageResize::Dimensions d = ImageResize::fitInside(c.w, c.h, c.maxW, c.maxH);
        EXPECT_EQ(d.width, c.outW) << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH;
        EXPECT_EQ(d.height, c.outH) << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH;
    }
    EXPECT_FLOAT_EQ(ImageResize::fitScale(1920, 1080, 448, 224), 224.0f / 1080.0f);
    EXPECT_FLOAT_EQ(ImageResize::fitScale(100, 50, 448, 224), 4.48f);  // small pictures fill the slot
    EXPECT_EQ(ImageResize::fitScale(0, 50, 448, 224), 0.0f);
}

TEST(ImageResize, DownscaleAveragesEachBlockWeightingColourByAlpha) {
    // 4 x 2 -> 2 x 1: left block two reds and two blues, right block one
    // opaque green and three transparent pixels whose black must not darken it.
    const std::vector<uint8_t> src = {
        255, 0, 0,   255, 0,   0, 255, 255, 0, 255, 0, 255, 0, 0, 0, 0,  //
        0,   0, 255, 255, 255, 0, 0,   255, 0, 0,   0, 0,   0, 0, 0, 0,  //
    };
    std::vector<uint8_t> out;
    ASSERT_TRUE(ImageResize::downscale(src.data(), 4, 2, 2, 1, out));
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 4), (std::vector<uint8_t>{128, 0, 128, 255}));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 4, out.end()), (std::vector<uint8_t>{0, 255, 0, 64}));

    // Uneven ratios cover every source pixel exactly once: a flat picture stays flat.
    const int w = 8000, h = 50;
    std::vector<uint8_t> flat(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < flat.size(); i += 4) {
        flat[i] = 10;
        flat[i + 1] = 200;
        flat[i + 2] = 30;
        flat[i + 3] = 255;
    }
    ASSERT_TRUE(ImageResize::downscale(flat.data(), w, h, 1638, 7, out));
    ASSERT_EQ(out.size(), 1638u * 7u * 4u);
    for (std::size_t i = 0; i < out.size(); i += 4) {
        ASSERT_EQ(out[i], 10);
        ASSERT_EQ(out[i + 1], 200);
        ASSERT_EQ(out[i + 2], 30);
        ASSERT_EQ(out[i + 3], 255);
    }

    EXPECT_FALSE(ImageResize::downscale(src.data(), 4, 2, 8, 1, out));  // only reduces
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(ImageResize::downscale(nullptr, 4, 2, 2, 1, out));
    EXPECT_FALSE(ImageResize::downscale(src.data(), 4, 2, 0, 1, out));
}
