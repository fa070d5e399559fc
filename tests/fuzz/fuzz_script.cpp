// Desktop play scripts (--script FILE) from arbitrary bytes: a script either
// loads or is refused with its line number, and a loaded one plays out frame
// by frame against an empty scene without crashing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "FuzzGame.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/ScriptRunner.h"

namespace {

// "quit" ends the one Director this process has; such scripts are only loaded.
bool endsTheDirector(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        if (words >> first && first == "quit") return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgame::Engine& engine = fuzzgame::Engine::get();
    eng::Director* director = engine.driver().director();
    if (!director->getRunningScene()) director->runWithScene(eng::Scene::create());

    const std::string text(reinterpret_cast<const char*>(data), size);
    eng::ScriptRunner runner;
    int answers = 0;
    runner.addCommand("answer",
                      [&answers](const std::vector<std::string>& args, bool run, std::string& error) {
                          if (args.size() != 1 || (args[0] != "yes" && args[0] != "no")) {
                              error = "answer takes yes or no";
                              return false;
                          }
                          if (run) ++answers;
                          return true;
                      });
    int shots = 0;
    runner.setShotHandlers([] {}, [&shots](const std::string&) { return ++shots > 0; });
    const bool loaded = runner.loadString(text, "fuzz");
    if (!loaded && (runner.getLineCount() != 0 || !runner.hasFailed())) std::abort();
    if (loaded && !endsTheDirector(text)) {
        for (int frame = 0; frame < 240 && !runner.isFinished(); ++frame) {
            runner.beforeFrame(1.0f / 60.0f);
            engine.driver().step();
            runner.afterFrame();
        }
    }
    engine.finish();
    return 0;
}
