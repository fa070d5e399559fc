/*
 * Rewrites one word's frame count in a copy of a level file.
 */
#include "support/LevelFileOverride.h"

#include "engine/base/FileUtils.h"
#include "engine/base/Value.h"

namespace eng {
namespace testing {

bool writeLevelWithWordFrames(const std::string& dir, int level, const std::string& nameEN, int frames) {
    const std::string file = "flygame/flygamelevel" + std::to_string(level) + ".plist";
    FileUtils* files = FileUtils::getInstance();
    ValueMap data = files->getValueMapFromFile(file);
    // Entries are changed by reference inside `data`; when no name matches, the file is still
    // written, unchanged.
    for (Value& entry : data["enemys"].asValueVector())
        if (entry.asValueMap()["name_en"].asString() == nameEN) entry.asValueMap()["frame"] = Value(frames);
    // The folder must exist before the write.
    return files->createDirectory(dir + "flygame") && files->writeValueMapToFile(data, dir + file);
}

}  // namespace testing
}  // namespace eng
