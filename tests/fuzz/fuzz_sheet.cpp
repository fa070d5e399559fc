// Sprite-sheet property lists from untrusted bytes: parsed by the plist reader,
// then registered against a fixed 256 x 256 texture (null backend, no GL).
// Every frame that gets in must lie inside the texture.
#include <cstddef>
#include <cstdint>

#include "engine/base/Log.h"
#include "engine/base/Plist.h"
#include "engine/core/Director.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static eng::Texture2D* texture = [] {
        eng::setLogEcho(false);
        eng::Texture2D* t = eng::Texture2D::create();
        t->initWithData(nullptr, eng::Texture2D::PixelFormat::RGBA8888, 256, 256);
        t->retain();
        return t;
    }();
    eng::ValueMap dict = eng::Plist::parseDictionary(reinterpret_cast<const char*>(data), size, "fuzz");
    auto* cache = eng::SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithDictionary(dict, texture, "fuzz");
    const eng::Value& frames = eng::valueForKey(dict, "frames");
    if (frames.getType() == eng::Value::Type::MAP) {
        for (const auto& entry : frames.asValueMap()) {
            eng::SpriteFrame* f = cache->getSpriteFrameCount() ? cache->getSpriteFrameByName(entry.first) : nullptr;
            if (!f) continue;
            const eng::Rect& r = f->getRect();
            const float w = f->isRotated() ? r.size.height : r.size.width;
            const float h = f->isRotated() ? r.size.width : r.size.height;
            if (r.origin.x < 0 || r.origin.y < 0 || r.origin.x + w > 256 || r.origin.y + h > 256) __builtin_trap();
        }
    }
    cache->removeSpriteFrames();
    eng::AutoreleasePool::getInstance().clear();
    return 0;
}
