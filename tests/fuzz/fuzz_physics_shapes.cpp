// PhysicsEditor shape files are outside data: whatever the bytes, the loader
// either adds well-formed bodies or nothing, and the bodies it makes can be
// simulated.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsShapeCache.h"
#include "engine/physics/PhysicsWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        eng::setLogEcho(false);
        return true;
    }();
    (void)quiet;

    eng::PhysicsShapeCache* cache = eng::PhysicsShapeCache::getInstance();
    if (cache->addShapesWithData(reinterpret_cast<const char*>(data), size, "fuzz.plist") &&
        cache->getBodyCount() < 64) {
        eng::PhysicsWorld* world = eng::PhysicsWorld::create();
        world->retain();
        world->setGravity(eng::Vec2(0, -980));
        // The loader keeps names only; ask for every one it says it has.
        std::string text(reinterpret_cast<const char*>(data), size);
        for (std::size_t at = text.find("<key>"); at != std::string::npos; at = text.find("<key>", at + 5)) {
            std::size_t end = text.find("</key>", at);
            if (end == std::string::npos) break;
            std::string name = text.substr(at + 5, end - at - 5);
            if (!cache->hasBody(name)) continue;
            eng::PhysicsBody* body = cache->createBodyWithName(name);
            if (body && world->addBody(body)) body->setVelocity(eng::Vec2(30, 40));
        }
        world->step(1.0f / 60.0f);
        world->getShapes(eng::Vec2(0, 0));
        world->release();
    }
    cache->removeShapesWithFile("fuzz.plist");
    eng::AutoreleasePool::getInstance().clear();
    return 0;
}
