#pragma once

#include <string>

namespace eng {
namespace testing {

// Writes the assets' word file of `level` under `dir` ("flygame/flygamelevel<level>.plist")
// with the "frame" count of the word `nameEN` set to `frames`. Put `dir` first in the search
// paths and the game reads the changed file. False if it could not be written.
bool writeLevelWithWordFrames(const std::string& dir, int level, const std::string& nameEN, int frames);

}  // namespace testing
}  // namespace eng
