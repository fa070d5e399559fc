#pragma once

#include <cstdint>
#include <vector>

namespace eng {

// Making pictures smaller: the size math and a box-filter downscale of an
// 8-bit RGBA buffer (rows top to bottom, no padding).
class ImageResize {
public:
    struct Dimensions {
        int width = 0;
        int height = 0;
    };

    // The largest size with the aspect of w x h that fits inside maxW x maxH,
    // never larger than w x h itself and never below 1 x 1. Invalid input
    // (a side or a limit below 1) gives 0 x 0.
    static Dimensions fitInside(int w, int h, int maxW, int maxH);

    // The factor that makes w x h fill maxW x maxH as far as its aspect
    // allows (may enlarge); 0 for invalid input.
    static float fitScale(float w, float h, float maxW, float maxH);

    // Averages every destination pixel over the block of source pixels it
    // covers, colours weighted by alpha, so transparent pixels do not darken
    // the edges. Only reduces (dstW <= srcW, dstH <= srcH); false and `out`
    // empty for an invalid request.
    static bool downscale(const uint8_t* src, int srcW, int srcH, int dstW, int dstH,
                          std::vector<uint8_t>& out);
};

}  // namespace eng
