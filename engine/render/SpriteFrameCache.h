#pragma once

#include <cstddef>
#include <cstdint>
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
    // Asking counts as wanting the sheet (see removeUnusedSpriteSheets).
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // Null (logged) when the name is unknown.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;

    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromTexture(Texture2D* texture);
    void removeSpriteFrames();
    // Frames only the cache holds. A sheet goes whole or not at all, so that a sheet
    // that reads as loaded always has all its frames.
    void removeUnusedSpriteFrames();
    // Drops every sheet none of whose frames is held outside the cache and that
    // nobody added or asked for (isSpriteFramesWithFileLoaded) since frame
    // wantedSince of the Director: a page that has just been built keeps the sheets
    // it registered for later, while the pages before it lose theirs. Returns the
    // number of sheets dropped.
    std::size_t removeUnusedSpriteSheets(uint64_t wantedSince);
    // Drops the sheet if none of its frames is held outside the cache; true if it is gone.
    bool removeSpriteFramesFromFileIfUnused(const std::string& plist);
    std::size_t getSpriteFrameCount() const { return _frames.size(); }
    std::size_t getSheetCount() const { return _sheets.size(); }

private:
    SpriteFrameCache() = default;
    ~SpriteFrameCache();

    struct Sheet {
        std::set<std::string> names;  // the frames it added
        uint64_t wantedAt = 0;        // Director frame of the last add or ask
    };
    bool sheetInUse(const Sheet& sheet) const;
    void dropSheet(std::unordered_map<std::string, Sheet>::iterator it);

    std::unordered_map<std::string, SpriteFrame*> _frames;
    mutable std::unordered_map<std::string, Sheet> _sheets;
};

}  // namespace eng
