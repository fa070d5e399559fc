#include "engine/platform/SdlAssetReader.h"

#include <SDL2/SDL.h>

#include <utility>

namespace eng {

namespace {

struct Stream {
    explicit Stream(const std::string& path) : rw(SDL_RWFromFile(path.c_str(), "rb")) {}
    ~Stream() {
        if (rw) SDL_RWclose(rw);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    SDL_RWops* rw;
};

}  // namespace

SdlAssetReader::SdlAssetReader(std::string root) : _root(std::move(root)) {
    if (!_root.empty() && _root.back() != '/') _root += '/';
}

std::string SdlAssetReader::pathOf(const std::string& name) const {
    return _root + name;
}

bool SdlAssetReader::exists(const std::string& name) const {
    if (name.empty()) return false;
    Stream stream(pathOf(name));
    // A directory opens on some systems: it has no size.
    return stream.rw && SDL_RWsize(stream.rw) >= 0;
}

long long SdlAssetReader::size(const std::string& name) const {
    if (name.empty()) return -1;
    Stream stream(pathOf(name));
    if (!stream.rw) return -1;
    const Sint64 bytes = SDL_RWsize(stream.rw);
    return bytes < 0 ? -1 : static_cast<long long>(bytes);
}

bool SdlAssetReader::read(const std::string& name, std::string& out, std::size_t maxSize) const {
    out.clear();
    if (name.empty()) return false;
    Stream stream(pathOf(name));
    if (!stream.rw) return false;
    const Sint64 bytes = SDL_RWsize(stream.rw);
    if (bytes < 0 || static_cast<unsigned long long>(bytes) > maxSize) return false;
    out.resize(static_cast<std::size_t>(bytes));
    std::size_t got = 0;
    while (got < out.size()) {
        const std::size_t n = SDL_RWread(stream.rw, &out[got], 1, out.size() - got);
        if (n == 0) break;
        got += n;
    }
    if (got != out.size()) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace eng
