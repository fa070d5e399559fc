/*
 * Turns sheet dictionaries into named frames and holds one reference on each frame until it is
 * removed. The file overloads resolve the path, stop early when the sheet is already known, and
 * otherwise end in addSpriteFramesWithDictionary(). Beside the frame map, a sheet map records
 * which names a sheet added and when it was last wanted. The clean-up methods use that record,
 * together with reference counts, to decide through sheetInUse() what may go, and dropSheet()
 * removes it.
 */
#include "engine/render/SpriteFrameCache.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace eng {

namespace {

SpriteFrameCache* g_instance = nullptr;

uint64_t currentFrame() {
    return Director::getInstance()->getTotalFrames();
}

// Numbers of a "{{x,y},{w,h}}" / "{x,y}" string, in order; braces and commas
// only separate. False on anything else or on a non-finite number.
bool parseNumbers(const std::string& text, std::vector<float>& out, std::size_t expected) {
    // "{{2,4},{30,40}}" yields 2, 4, 30, 40. Nesting is not checked, just the count, so
    // "2,4,30,40" passes as well.
    out.clear();
    const char* p = text.c_str();
    while (*p) {
        if (*p == '{' || *p == '}' || *p == ',' || *p == ' ' || *p == '\t') {
            ++p;
            continue;
        }
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        // end == p means strtod found no number here; without this exit the loop would never
        // advance. strtod also accepts "inf" and "nan", which isfinite turns away.
        if (end == p || !std::isfinite(v) || std::fabs(v) > 1e7) return false;
        out.push_back(float(v));
        p = end;
    }
    return out.size() == expected;
}

// rect is written after all four numbers have parsed, so a failure leaves the caller's value as it
// was.
bool parseRect(const Value& value, Rect& rect) {
    std::vector<float> n;
    if (value.getType() != Value::Type::STRING || !parseNumbers(value.asString(), n, 4)) return false;
    rect = Rect(n[0], n[1], n[2], n[3]);
    return true;
}

bool parsePair(const Value& value, float& a, float& b) {
    std::vector<float> n;
    if (value.getType() != Value::Type::STRING || !parseNumbers(value.asString(), n, 2)) return false;
    a = n[0];
    b = n[1];
    return true;
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (!g_instance) {
        g_instance = new SpriteFrameCache();
        // The hook ties the cache's life to the Director's purge. If destroyInstance() has already
        // run by then, the hook deletes a null pointer, which does nothing.
        Director::getInstance()->addPurgeHook([] { SpriteFrameCache::destroyInstance(); });
    }
    return g_instance;
}

void SpriteFrameCache::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

SpriteFrameCache::~SpriteFrameCache() {
    removeSpriteFrames();
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    const std::string full = FileUtils::getInstance()->fullPathForFilename(plist);
    if (full.empty()) {
        log("SpriteFrameCache: %s not found", plist.c_str());
        return false;
    }
    auto known = _sheets.find(full);
    if (known != _sheets.end()) {
        // A known sheet is not read again; the call just renews its stamp, which shields it from
        // removeUnusedSpriteSheets() for a wantedSince up to this frame.
        known->second.wantedAt = currentFrame();
        return true;
    }
    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(full);
    const Value& metadata = valueForKey(dict, "metadata");
    std::string textureFile;
    if (metadata.getType() == Value::Type::MAP) {
        const Value& name = valueForKey(metadata.asValueMap(), "textureFileName");
        if (name.getType() == Value::Type::STRING) textureFile = name.asString();
    }
    // The name gets appended to the sheet's directory, so an absolute path or one containing ".."
    // is refused, even a harmless "a..b.png". The empty test has to come first because the last
    // test reads character 0.
    if (textureFile.empty() || textureFile.find("..") != std::string::npos || textureFile[0] == '/') {
        log("SpriteFrameCache: %s names no usable picture", plist.c_str());
        return false;
    }
    Texture2D* texture =
        TextureCache::getInstance()->addImage(FileUtils::getDirectoryOfPath(full) + textureFile);
    if (!texture) {
        log("SpriteFrameCache: picture of %s cannot be loaded", plist.c_str());
        return false;
    }
    return addSpriteFramesWithDictionary(dict, texture, full);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
    // The picture is requested before the sheet is looked up, so this happens even when the sheet
    // turns out to be loaded already.
    Texture2D* texture = TextureCache::getInstance()->addImage(textureFile);
    if (!texture) {
        log("SpriteFrameCache: picture %s for %s cannot be loaded", textureFile.c_str(), plist.c_str());
        return false;
    }
    return addSpriteFramesWithFile(plist, texture);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    if (!texture) {
        log("SpriteFrameCache: no texture for %s", plist.c_str());
        return false;
    }
    const std::string full = FileUtils::getInstance()->fullPathForFilename(plist);
    if (full.empty()) {
        log("SpriteFrameCache: %s not found", plist.c_str());
        return false;
    }
    // For a known sheet the texture argument is ignored: its frames keep the texture they were
    // made with.
    auto known = _sheets.find(full);
    if (known != _sheets.end()) {
        known->second.wantedAt = currentFrame();
        return true;
    }
    return addSpriteFramesWithDictionary(FileUtils::getInstance()->getValueMapFromFile(full), texture, full);
}

bool SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture,
                                                     const std::string& sheetKey) {
    const std::string name = sheetKey.empty() ? "sheet" : sheetKey;
    const Value& framesValue = valueForKey(dictionary, "frames");
    if (!texture || framesValue.getType() != Value::Type::MAP) {
        log("SpriteFrameCache: %s has no frames", name.c_str());
        return false;
    }
    const Value& metadata = valueForKey(dictionary, "metadata");
    if (metadata.getType() == Value::Type::MAP) {
        const Value& format = valueForKey(metadata.asValueMap(), "format");
        // A sheet without metadata or without a format entry is accepted; just a format that is
        // present and differs from 2 is refused.
        if (!format.isNull() && format.asInt() != 2) {
            log("SpriteFrameCache: %s has format %d, not 2", name.c_str(), format.asInt());
            return false;
        }
    }
    const float texW = float(texture->getPixelsWide()), texH = float(texture->getPixelsHigh());
    // operator[] creates the entry, so this comes after the checks above: a refused dictionary
    // must not leave a sheet that reads as loaded. Calls that leave out sheetKey share one entry,
    // whose names add up.
    Sheet& sheet = _sheets[sheetKey];
    sheet.wantedAt = currentFrame();
    std::set<std::string>& names = sheet.names;
    int bad = 0;
    for (const auto& entry : framesValue.asValueMap()) {
        if (entry.second.getType() != Value::Type::MAP) {
            ++bad;
            continue;
        }
        const ValueMap& f = entry.second.asValueMap();
        Rect rect;
        Vec2 offset;
        Size source;
        if (!parseRect(valueForKey(f, "frame"), rect) ||
            !parsePair(valueForKey(f, "offset"), offset.x, offset.y) ||
            !parsePair(valueForKey(f, "sourceSize"), source.width, source.height)) {
            ++bad;
            continue;
        }
        // Anything but a real boolean, such as the string "true", counts as not rotated.
        const Value& rotatedValue = valueForKey(f, "rotated");
        const bool rotated = rotatedValue.getType() == Value::Type::BOOLEAN && rotatedValue.asBool();
        // Stored size in the atlas: turned frames take w x h as h x w.
        const float storedW = rotated ? rect.size.height : rect.size.width;
        const float storedH = rotated ? rect.size.width : rect.size.height;
        // The bounds use the stored size. A 30 x 40 frame at x = 90 in a texture 128 wide fits
        // upright (90 + 30 = 120) but is rejected when rotated (90 + 40 = 130).
        if (rect.origin.x < 0 || rect.origin.y < 0 || rect.size.width <= 0 || rect.size.height <= 0 ||
            rect.origin.x + storedW > texW || rect.origin.y + storedH > texH || source.width <= 0 ||
            source.height <= 0) {
            ++bad;
            continue;
        }
        // A name that is taken is not entered in this sheet's names either, so dropping this sheet
        // later leaves the earlier owner's frame alone.
        if (_frames.count(entry.first)) continue;
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, rect, rotated, offset, source);
        if (!frame) continue;
        // The new frame is autoreleased, so this retain is the cache's own reference. The remove
        // methods give it back with one release().
        frame->retain();
        _frames.emplace(entry.first, frame);
        names.insert(entry.first);
    }
    // Bad entries do not fail the sheet: the good ones stay registered and the result is still
    // true.
    if (bad > 0) log("SpriteFrameCache: %s: %d bad frame entries skipped", name.c_str(), bad);
    return true;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    const std::string full = FileUtils::getInstance()->fullPathForFilename(plist);
    if (full.empty()) return false;
    auto it = _sheets.find(full);
    if (it == _sheets.end()) return false;
    // Allowed in a const method because _sheets is mutable.
    it->second.wantedAt = currentFrame();
    return true;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    // Retaining before the old frame is released matters when both are the same object: the other
    // order could destroy it before it is stored again.
    frame->retain();
    auto it = _frames.find(name);
    if (it != _frames.end()) {
        it->second->release();
        it->second = frame;
    } else {
        _frames.emplace(name, frame);
    }
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    auto it = _frames.find(name);
    if (it == _frames.end()) {
        log("SpriteFrameCache: no frame named %s", name.c_str());
        return nullptr;
    }
    // The caller gets a borrowed pointer and must retain it to keep it beyond the cache's own
    // reference.
    return it->second;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    auto it = _frames.find(name);
    // dropSheet() relies on this early return, since a name on a sheet's list may have been
    // removed one by one before.
    if (it == _frames.end()) return;
    it->second->release();
    _frames.erase(it);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    const std::string full = FileUtils::getInstance()->fullPathForFilename(plist);
    auto it = _sheets.find(full);
    if (it == _sheets.end()) return;
    // Goes ahead even when the sheet is in use; frames retained elsewhere live on through those
    // references, but can no longer be found by name.
    dropSheet(it);
}

void SpriteFrameCache::dropSheet(std::unordered_map<std::string, Sheet>::iterator it) {
    // The names live inside the entry, so the frames go first and the entry last. Afterwards the
    // iterator is invalid.
    for (const auto& name : it->second.names) removeSpriteFrameByName(name);
    _sheets.erase(it);
}

// Sprites take the frame's texture, not the frame: a sheet is in use when one of its
// frames is held outside the cache (an animation) or its texture has more holders than
// the texture cache and the sheet's own frames.
bool SpriteFrameCache::sheetInUse(const Sheet& sheet) const {
    Texture2D* texture = nullptr;
    unsigned holders = 0;
    for (const auto& name : sheet.names) {
        auto frame = _frames.find(name);
        if (frame == _frames.end()) continue;
        // One reference is the cache's own, so a second means somebody else holds the frame.
        if (frame->second->getReferenceCount() > 1) return true;
        Texture2D* own = frame->second->getTexture();
        if (!texture) texture = own;
        // Example: three frames on one texture plus the texture cache make 4 expected holders. One
        // sprite showing the texture raises its count to 5, and 5 > 4 reports the sheet as in use.
        if (own == texture) ++holders;
    }
    // No frame of the sheet is left, or none has a texture, so there is nothing to hold on to.
    if (!texture) return false;
    const std::string& path = texture->getPath();
    // The texture cache counts as a holder only if it has this very object under that path.
    // Counting it otherwise would hide one outside holder.
    if (!path.empty() && TextureCache::getInstance()->getTextureForKey(path) == texture) ++holders;
    return texture->getReferenceCount() > holders;
}

bool SpriteFrameCache::removeSpriteFramesFromFileIfUnused(const std::string& plist) {
    const std::string full = FileUtils::getInstance()->fullPathForFilename(plist);
    auto it = _sheets.find(full);
    // An unknown sheet counts as gone, so the caller can repeat the call until it returns true.
    if (it == _sheets.end()) return true;
    if (sheetInUse(it->second)) return false;
    dropSheet(it);
    return true;
}

std::size_t SpriteFrameCache::removeUnusedSpriteSheets(uint64_t wantedSince) {
    std::size_t dropped = 0;
    for (auto it = _sheets.begin(); it != _sheets.end();) {
        // Taken before the drop because dropSheet() erases the current entry; erasing from an
        // unordered_map leaves iterators to other entries valid.
        auto next = std::next(it);
        // The comparison is strict: with wantedSince 100, a sheet stamped 100 stays and one
        // stamped 99 may go. The cheap age test runs first and spares recent sheets the walk over
        // their frames.
        if (it->second.wantedAt < wantedSince && !sheetInUse(it->second)) {
            dropSheet(it);
            ++dropped;
        }
        it = next;
    }
    return dropped;
}

void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture) {
    for (auto it = _frames.begin(); it != _frames.end();) {
        // getTexture() may load a picture here, for a frame made from a file name that nobody has
        // used yet.
        if (it->second->getTexture() == texture) {
            it->second->release();
            it = _frames.erase(it);
        } else {
            ++it;
        }
    }
}

void SpriteFrameCache::removeSpriteFrames() {
    for (auto& entry : _frames) entry.second->release();
    _frames.clear();
    _sheets.clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    // The maximum value lets sheets of practically any age through, so use alone decides.
    removeUnusedSpriteSheets(UINT64_MAX);
    std::set<std::string> inSheets;
    for (const auto& sheet : _sheets) inSheets.insert(sheet.second.names.begin(), sheet.second.names.end());
    for (auto it = _frames.begin(); it != _frames.end();) {
        // What remains to clear are loose frames from addSpriteFrame(). A frame listed by a
        // surviving sheet stays even if only the cache holds it, because its sheet is kept whole.
        if (it->second->getReferenceCount() == 1 && !inSheets.count(it->first)) {
            it->second->release();
            it = _frames.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace eng
