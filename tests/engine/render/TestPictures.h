#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Color.h"

namespace eng::test {

// Pictures the render tests make for themselves, written as PNG files into a
// fresh folder that is put on the asset search path.
class TestPictures {
public:
    TestPictures();
    ~TestPictures();

    const std::string& dir() const { return _dir; }
    // A w x h picture of one colour; returns the file name (relative to dir()).
    std::string solid(const std::string& name, int w, int h, const Color4B& color);
    // Pixels given row by row (top first), RGBA.
    std::string fromPixels(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba);
    // A 4-cell atlas of 2x2 cells of cellSize: red, green / blue, white (top row first).
    std::string quadrants(const std::string& name, int cellSize);
    void writeText(const std::string& name, const std::string& text);

private:
    std::string _dir;
};

}  // namespace eng::test
