/*
 * Keeps one replaceable progress callback and asks it on each query; with none set, zero files are
 * pending.
 */
#include "engine/base/AssetResidency.h"

#include <utility>

namespace eng {

namespace {
// A function-local static is built on first use, so setSource() works even during static
// initialisation.
AssetResidency::Source& source() {
    static AssetResidency::Source current;
    return current;
}
}  // namespace

void AssetResidency::setSource(Source next) {
    source() = std::move(next);
}

AssetResidency::Progress AssetResidency::progress() {
    return source() ? source()() : Progress{};
}

}  // namespace eng
