/*
 * Generates small image and text files at run time in a directory made by mkdtemp and registers
 * that directory with FileUtils, so tests can load them by bare name. The solid and quadrant
 * builders fill an RGBA byte vector and pass it to fromPixels, which saves it.
 */
#include "TestPictures.h"

#include <cstdlib>

#include "engine/base/FileUtils.h"
#include "engine/render/Image.h"

namespace eng::test {

TestPictures::TestPictures() {
    // mkdtemp overwrites the trailing X characters in place, so this must be a writable array.
    char pattern[] = "/tmp/tuppo-render-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    _dir = std::string(made ? made : "/tmp") + "/";
    FileUtils::getInstance()->addSearchPath(_dir, true);
}

TestPictures::~TestPictures() {
    FileUtils::getInstance()->removeDirectory(_dir);
    FileUtils::getInstance()->purgeCachedEntries();
}

std::string TestPictures::fromPixels(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba) {
    Image image;
    image.initWithRawData(rgba.data(), w, h);
    image.saveToFile(_dir + name);
    return name;
}

std::string TestPictures::solid(const std::string& name, int w, int h, const Color4B& c) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < w * h; ++i) rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    return fromPixels(name, w, h, rgba);
}

std::string TestPictures::quadrants(const std::string& name, int cell) {
    const Color4B colors[4] = {Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255), Color4B(0, 0, 255, 255),
                               Color4B(255, 255, 255, 255)};
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 2 * cell; ++y) {
        for (int x = 0; x < 2 * cell; ++x) {
            // Integer division picks the cell: with cell 4, pixel (5, 2) gives 0 * 2 + 1, green,
            // and (3, 4) gives 1 * 2 + 0, blue.
            const Color4B& c = colors[(y / cell) * 2 + x / cell];
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
    }
    return fromPixels(name, 2 * cell, 2 * cell, rgba);
}

void TestPictures::writeText(const std::string& name, const std::string& text) {
    FileUtils::getInstance()->writeStringToFile(text, _dir + name);
}

}  // namespace eng::test
