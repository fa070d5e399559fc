// Particle-system property lists from arbitrary bytes: loaded from a file
// beside which the texture would be found, the system either refuses the file
// or runs and draws with its count inside its capacity.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzGame.h"
#include "engine/base/AffineTransform.h"
#include "engine/core/Renderer.h"
#include "engine/render/ParticleSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgame::Engine& engine = fuzzgame::Engine::get();
    static bool textures = [&engine] {
        // A few real particle textures beside the file, under the names the real files use.
        for (const char* name : {"p_particle_star.png", "c_star.png", "xing.png"}) {
            eng::Data png = eng::FileUtils::getInstance()->getDataFromFile(
                std::string(name) == "p_particle_star.png" ? "public/pic/p_particle_star.png"
                                                           : std::string("memorycard/image/") + name);
            engine.putFile(std::string("particles/") + name, png.getBytes(), png.getSize());
        }
        return true;
    }();
    (void)textures;
    engine.putFile("particles/fuzz.plist", data, size);
    eng::ParticleSystem::setGlobalSeed(static_cast<uint32_t>(size));

    if (eng::ParticleSystem* system = eng::ParticleSystem::create("particles/fuzz.plist")) {
        eng::Renderer renderer;
        for (int frame = 0; frame < 90; ++frame) {
            system->update(1.0f / 60.0f);
            if (system->getParticleCount() > system->getTotalParticles()) std::abort();
            if (frame % 30 == 29) system->draw(&renderer, eng::AffineTransform::IDENTITY, 0);
        }
        system->cleanup();
    }
    engine.finish();
    return 0;
}
