// PNG decoding of untrusted bytes: limits, truncation and corrupt data must end
// in a null image, never a crash or an oversized allocation.
#include <cstddef>
#include <cstdint>

#include "engine/base/Log.h"
#include "engine/render/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (eng::setLogEcho(false), true);
    (void)quiet;
    // The signature is fixed so that the fuzzer spends its time inside the decoder.
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    uint8_t buffer[1 << 16];
    if (size > sizeof(buffer) - 8) size = sizeof(buffer) - 8;
    for (int i = 0; i < 8; ++i) buffer[i] = kSignature[i];
    for (size_t i = 0; i < size; ++i) buffer[8 + i] = data[i];
    eng::Image image;
    if (image.initWithImageData(buffer, size + 8)) {
        if (image.getDataLen() != size_t(image.getWidth()) * size_t(image.getHeight()) * 4) __builtin_trap();
        image.premultiplyAlpha();
    }
    eng::Image header;
    header.initWithImageDataHeader(buffer, size + 8);
    return 0;
}
