// Property-list reader: any bytes either fail cleanly or give a value that
// writes out and reads back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/Plist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        eng::setLogEcho(false);
        return true;
    }();
    (void)quiet;

    eng::Value root;
    std::string error;
    const char* text = reinterpret_cast<const char*>(data);
    if (!eng::Plist::tryParse(text, size, root, error)) {
        if (error.empty()) std::abort();  // a failure must say why
        return 0;
    }
    std::string written = eng::Plist::serialize(root);
    eng::Value again;
    if (!eng::Plist::tryParse(written.data(), written.size(), again, error)) std::abort();
    // Null roots cannot occur; the writer puts an empty dict for them anyway.
    if (!(again == root)) std::abort();
    if (eng::Plist::serialize(again) != written) std::abort();
    eng::Plist::parseDictionary(text, size);
    return 0;
}
