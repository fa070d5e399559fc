/*
 * Works out target sizes for a picture and shrinks RGBA pixels to a given size. A size from
 * fitInside stays within both the limits and the source, so it suits downscale, which refuses to
 * enlarge. The functions keep no state between calls.
 */
#include "engine/render/ImageResize.h"

#include <algorithm>

namespace eng {

ImageResize::Dimensions ImageResize::fitInside(int w, int h, int maxW, int maxH) {
    if (w < 1 || h < 1 || maxW < 1 || maxH < 1) return {};
    if (w <= maxW && h <= maxH) return {w, h};
    // Compare w/h against maxW/maxH without rounding: the limiting side keeps its maximum.
    Dimensions out;
    // Cross-multiplied in 64 bits, as the product of two int sides can overflow 32. For 4000 x
    // 3000 into 1000 x 1000 the width limits, and the height is (3000 * 1000 + 2000) / 4000 = 750.
    if (static_cast<int64_t>(w) * maxH >= static_cast<int64_t>(h) * maxW) {
        out.width = maxW;
        out.height = static_cast<int>((static_cast<int64_t>(h) * maxW + w / 2) / w);
    } else {
        out.height = maxH;
        out.width = static_cast<int>((static_cast<int64_t>(w) * maxH + h / 2) / h);
    }
    // A very thin picture can round to 0: 5000 x 1 into 100 x 100 gives (100 + 2500) / 5000 = 0,
    // raised here to 1.
    out.width = std::clamp(out.width, 1, maxW);
    out.height = std::clamp(out.height, 1, maxH);
    return out;
}

float ImageResize::fitScale(float w, float h, float maxW, float maxH) {
    // The negated comparisons also reject NaN, which `w <= 0` would let through.
    if (!(w > 0) || !(h > 0) || !(maxW > 0) || !(maxH > 0)) return 0.0f;
    return std::min(maxW / w, maxH / h);
}

bool ImageResize::downscale(const uint8_t* src, int srcW, int srcH, int dstW, int dstH,
                            std::vector<uint8_t>& out) {
    out.clear();
    if (!src || srcW < 1 || srcH < 1 || dstW < 1 || dstH < 1 || dstW > srcW || dstH > srcH) return false;
    out.resize(static_cast<std::size_t>(dstW) * dstH * 4);

    // Source columns of each destination column, computed once.
    std::vector<int> columnStart(static_cast<std::size_t>(dstW) + 1);
    // Neighbouring blocks share a boundary, so no source column is skipped or counted twice: 5
    // columns into 2 give 0, 2, 5. As dstW <= srcW, no block is empty.
    for (int x = 0; x <= dstW; ++x) columnStart[x] = static_cast<int>(static_cast<int64_t>(x) * srcW / dstW);

    // One destination row at a time: sums over the source rows it covers.
    std::vector<uint64_t> sums(static_cast<std::size_t>(dstW) * 4);
    std::vector<uint32_t> counts(static_cast<std::size_t>(dstW));
    for (int y = 0; y < dstH; ++y) {
        const int rowBegin = static_cast<int>(static_cast<int64_t>(y) * srcH / dstH);
        const int rowEnd = static_cast<int>(static_cast<int64_t>(y + 1) * srcH / dstH);
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        for (int sy = rowBegin; sy < rowEnd; ++sy) {
            const uint8_t* row = src + static_cast<std::size_t>(sy) * srcW * 4;
            for (int x = 0; x < dstW; ++x) {
                uint64_t* sum = &sums[static_cast<std::size_t>(x) * 4];
                for (int sx = columnStart[x]; sx < columnStart[x + 1]; ++sx) {
                    const uint8_t* p = row + static_cast<std::size_t>(sx) * 4;
                    const uint32_t a = p[3];
                    sum[0] += p[0] * a;
                    sum[1] += p[1] * a;
                    sum[2] += p[2] * a;
                    sum[3] += a;
                }
                counts[x] += static_cast<uint32_t>(columnStart[x + 1] - columnStart[x]);
            }
        }
        uint8_t* dst = out.data() + static_cast<std::size_t>(y) * dstW * 4;
        for (int x = 0; x < dstW; ++x) {
            const uint64_t* sum = &sums[static_cast<std::size_t>(x) * 4];
            const uint64_t n = counts[x];
            uint8_t* p = dst + static_cast<std::size_t>(x) * 4;
            // A fully transparent block has no colour weight to divide by.
            if (sum[3] == 0 || n == 0) {
                p[0] = p[1] = p[2] = p[3] = 0;
                continue;
            }
            // Colour is divided by the alpha sum, alpha by the pixel count. An opaque red pixel
            // beside a transparent one gives red 255, alpha (255 + 1) / 2 = 128.
            p[0] = static_cast<uint8_t>((sum[0] + sum[3] / 2) / sum[3]);
            p[1] = static_cast<uint8_t>((sum[1] + sum[3] / 2) / sum[3]);
            p[2] = static_cast<uint8_t>((sum[2] + sum[3] / 2) / sum[3]);
            p[3] = static_cast<uint8_t>((sum[3] + n / 2) / n);
        }
    }
    return true;
}

}  // namespace eng
