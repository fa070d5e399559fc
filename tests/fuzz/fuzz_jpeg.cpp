// JPEG decoding of untrusted bytes (libjpeg-turbo behind our limits).
#include <cstddef>
#include <cstdint>

#include "engine/base/Log.h"
#include "engine/render/Image.h"

// Puts a fixed three-byte JPEG start in front of the input and decodes the whole; a picture that
// decodes must hold exactly four bytes per pixel.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (eng::setLogEcho(false), true);
    (void)quiet;
    uint8_t buffer[1 << 16];
    // Leaves room for those three bytes: longer input is cut to 65533.
    if (size > sizeof(buffer) - 3) size = sizeof(buffer) - 3;
    buffer[0] = 0xff;
    buffer[1] = 0xd8;
    buffer[2] = 0xff;
    for (size_t i = 0; i < size; ++i) buffer[3 + i] = data[i];
    eng::Image image;
    if (image.initWithImageData(buffer, size + 3)) {
        if (image.getDataLen() != size_t(image.getWidth()) * size_t(image.getHeight()) * 4) __builtin_trap();
    }
    return 0;
}
