// Start-up cost of property lists: the loading scene reads 23 sprite sheets and
// the pages read level and object files; the settings store writes on every save.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "engine/base/FileUtils.h"
#include "engine/base/Plist.h"
#include "engine/base/UserDefault.h"

namespace {

// A sprite-sheet plist shaped like the generated ones, with `frames` entries.
std::string makeSheet(int frames) {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n  <key>frames</key>\n  "
        "<dict>\n";
    // The frame positions differ from entry to entry, so the number strings vary in value and
    // length: entry 399 gets x = 399 * 7 % 4000 = 2793 and y = 5187 % 4000 = 1187.
    for (int i = 0; i < frames; ++i) {
        s += "    <key>word" + std::to_string(i) + "_0001.png</key>\n    <dict>\n";
        s += "      <key>frame</key><string>{{" + std::to_string(i * 7 % 4000) + "," +
             std::to_string(i * 13 % 4000) + "},{120,96}}</string>\n";
        s += "      <key>offset</key><string>{0,-3}</string>\n      <key>rotated</key><false/>\n";
        s += "      <key>sourceSize</key><string>{128,104}</string>\n    </dict>\n";
    }
    s += "  </dict>\n  <key>metadata</key>\n  <dict>\n    <key>format</key><integer>2</integer>\n";
    s += "    <key>textureFileName</key><string>sheet.png</string>\n  </dict>\n</dict>\n</plist>\n";
    return s;
}

// The text is built once, ahead of the loop, so the timing covers parsing and freeing the map but
// not makeSheet. Reporting bytes lets the 50-entry and 400-entry runs be compared as throughput,
// although their texts differ in size.
void BM_ParseSheet(benchmark::State& state) {
    const std::string text = makeSheet(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        eng::ValueMap map = eng::Plist::parseDictionary(text.data(), text.size());
        benchmark::DoNotOptimize(map);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseSheet)->Arg(50)->Arg(400);

// The game's whole settings store: about 150 keys.
eng::ValueMap makeSettings() {
    eng::ValueMap m;
    // These keys carry an extra 1 after "round", so they can't overwrite those of the next loop:
    // level 1, word 0 gives "round110" here and "round10" there.
    for (int level = 0; level < 5; ++level)
        for (int word = 0; word < 10; ++word)
            m["round1" + std::to_string(level) + std::to_string(word)] = true;
    for (int level = 0; level < 5; ++level)
        for (int n = 0; n < 10; ++n) m["round" + std::to_string(level) + std::to_string(n)] = false;
    for (int level = 1; level <= 5; ++level) {
        // Star values stay within 0 to 3: levels 1 to 5 get 1, 2, 3, 0, 1.
        m["level_" + std::to_string(level) + "_star"] = level % 4;
        m["level_" + std::to_string(level) + "_preview"] = true;
    }
    m["total_score"] = 157;
    m["username"] = "\xE5\xB0\x8F\xE6\x98\x8E";
    return m;
}

void BM_SerializeSettings(benchmark::State& state) {
    const eng::ValueMap settings = makeSettings();
    for (auto _ : state) benchmark::DoNotOptimize(eng::Plist::serialize(settings));
}
BENCHMARK(BM_SerializeSettings);

// One save: set a key and flush (temp file, fsync, rename, directory fsync).
void BM_SettingsFlush(benchmark::State& state) {
    // The process id in the folder name keeps two runs at the same time from writing to one
    // settings file.
    const std::string dir = "/tmp/tuppo-bench-settings-" + std::to_string(::getpid()) + "/";
    eng::FileUtils::getInstance()->createDirectory(dir);
    eng::UserDefault::setStorePath(dir + "settings.xml");
    eng::UserDefault* store = eng::UserDefault::getInstance();
    for (const auto& kv : makeSettings()) {
        // Copies just the boolean entries, 50 + 50 + 5 = 105 of them. The star counts and the user
        // name stay out, and the loop below writes total_score itself.
        if (kv.second.getType() == eng::Value::Type::BOOLEAN)
            store->setBoolForKey(kv.first, kv.second.asBool());
    }
    int n = 0;
    for (auto _ : state) {
        // The counter gives total_score a new value in each pass, so a save never repeats the
        // number stored by the pass before.
        store->setIntegerForKey("total_score", ++n);
        benchmark::DoNotOptimize(store->flush());
    }
    eng::UserDefault::setStorePath("");
    eng::FileUtils::getInstance()->removeDirectory(dir);
}
BENCHMARK(BM_SettingsFlush)->Unit(benchmark::kMicrosecond);

}  // namespace
