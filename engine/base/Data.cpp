/*
 * Defines the shared empty buffer and the copy that replaces a buffer's contents.
 */
#include "engine/base/Data.h"

#include <cstring>

namespace eng {

const Data Data::Null;

void Data::copy(const void* bytes, std::size_t size) {
    // A null pointer empties the buffer whatever the size says, so memcpy never sees one.
    if (!bytes || size == 0) {
        _bytes.clear();
        return;
    }
    _bytes.resize(size);
    std::memcpy(_bytes.data(), bytes, size);
}

}  // namespace eng
