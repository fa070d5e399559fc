#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <unordered_map>

#include "engine/base/Value.h"

namespace eng {

class SpriteFrame;
class Texture2D;

// Frames by name, from sheets: a property list with "frames" (name -> "frame"
// "{{x,y},{w,h}}", "offset" "{x,y}", "rotated", "sourceSize" "{w,h}") and
// "metadata" ("format" 2, "textureFileName" relative to the sheet, "size").
// A name that is already there is kept (first sheet wins).
// Main thread only, or one thread at a time with nothing else touching it.
class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    // Loads the sheet's picture through the texture cache. False (one log line) on a bad sheet.
    bool addSpriteFramesWithFile(const std::string& plist);
    // With an already loaded texture (no second load of the picture).
    bool addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    // From an already read dictionary; sheetKey names the sheet for removal.
    bool addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture,
                                       const std::string& sheetKey = std::string());
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // Null (logged) when the name is unknown.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;

    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromTexture(Texture2D* texture);
    void removeSpriteFrames();
    // Frames only the cache holds.
    void removeUnusedSpriteFrames();
    std::size_t getSpriteFrameCount() const { return _frames.size(); }

private:
    SpriteFrameCache() = default;
    ~SpriteFrameCache();

    std::unordered_map<std::string, SpriteFrame*> _frames;
    // Sheet -> names it added.
    std::unordered_map<std::string, std::set<std::string>> _sheets;
};

}  // namespace eng
