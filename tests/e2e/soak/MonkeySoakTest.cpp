// The monkey soak: the real game from launch, then random taps, drags,
// several fingers, Back keys (the exit dialog answered both ways, so the app
// also restarts), trips to the background and language switches, at a
// child's pace and faster, for a stretch of game time. It must not crash,
// trip a sanitizer or leak at exit, and the texture cache must stay bounded.
//
//   TUPPO_SOAK_SECONDS  game seconds to play (default 180; the long soak is 1800)
//   TUPPO_SOAK_SEED     the monkey's seed (default fixed; printed with every result)
//   TUPPO_SOAK_VIEW     "gl" draws every frame with headless GL (default: no GL)

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "GameSession.h"
#include "Monkey.h"
#include "engine/render/TextureCache.h"

namespace {

double envNumber(const char* name, double fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return (end && *end == '\0' && value > 0) ? value : fallback;
}

// Every picture the game can ask for; render targets and photos come on top.
std::size_t pictureFiles() {
    std::size_t n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(TUPPO_ASSETS_DIR, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string ext = it->path().extension().string();
        if (ext == ".png" || ext == ".jpg") ++n;
    }
    return n;
}

TEST(MonkeySoak, RandomPlayAtChildAndFastPace) {
    const double seconds = envNumber("TUPPO_SOAK_SECONDS", 180);
    const auto seed = static_cast<std::uint64_t>(envNumber("TUPPO_SOAK_SEED", 20261223));
    // Printed first: a crash or a sanitizer abort ends the process before gtest reports anything.
    std::printf("monkey soak: seed %llu, %.0f s of game time (TUPPO_SOAK_SEED=%llu to replay)\n",
                static_cast<unsigned long long>(seed), seconds, static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    SCOPED_TRACE("monkey seed " + std::to_string(seed));

    const char* view = std::getenv("TUPPO_SOAK_VIEW");
    const bool gl = view && std::string(view) == "gl";
    e2e::GameSession session(std::string(),
                             gl ? e2e::GameSession::View::HeadlessGL : e2e::GameSession::View::Null);
    if (!session.hasView()) GTEST_SKIP() << "headless GL (EGL on Mesa) is not available";
    ASSERT_TRUE(session.launchToHome()) << session.driver().dumpTree().substr(0, 600);
    session.driver().clearLog();

    e2e::Monkey monkey(session, seed);
    const std::size_t cap = pictureFiles() + 32;
    std::size_t overCap = 0;
    std::string overPage;
    monkey.onFrame = [&](const std::string& page) {
        const std::size_t n = eng::TextureCache::getInstance()->getCachedTextureCount();
        if (n > cap && overCap == 0) {
            overCap = n;
            overPage = page;
        }
    };
    std::string why;
    const bool played = monkey.play(seconds, std::min(60.0, seconds / 3), why);
    std::printf("%s", monkey.report().c_str());
    std::fflush(stdout);

    ASSERT_TRUE(played) << why;
    EXPECT_GE(monkey.figures().gameSeconds, seconds);
    EXPECT_EQ(overCap, 0u) << "the texture cache held " << overCap << " textures (more than the " << cap
                           << " pictures there are) on " << overPage;
    EXPECT_EQ(monkey.figures().errorLineCount, 0) << monkey.report();
    // The monkey got past the home screen: a soak that never leaves it proves little.
    EXPECT_GE(monkey.figures().pageFrames.size(), 2u) << monkey.report();
}

}  // namespace
