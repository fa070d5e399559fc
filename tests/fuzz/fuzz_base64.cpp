// Base64 decoding of outside data (banner images arrive Base64-encoded).
// Properties: never crashes; what strict decoding accepts is canonical, so
// encoding it again gives back the input; line-break skipping agrees with
// strict decoding of the input without its line breaks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    std::vector<unsigned char> strict;
    if (eng::Base64::decode(text, size, strict)) {
        if (eng::Base64::encode(strict) != std::string(text, size)) std::abort();
    } else if (!strict.empty()) {
        std::abort();
    }

    std::string withoutBreaks;
    for (size_t i = 0; i < size; ++i) {
        if (text[i] != '\r' && text[i] != '\n') withoutBreaks.push_back(text[i]);
    }
    std::vector<unsigned char> skipped, reference;
    bool a = eng::Base64::decode(text, size, skipped, eng::Base64::LineBreaks::Skip);
    bool b = eng::Base64::decode(withoutBreaks, reference);
    if (a != b || skipped != reference) std::abort();
    return 0;
}
