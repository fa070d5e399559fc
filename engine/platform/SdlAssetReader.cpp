#include "engine/platform/SdlAssetReader.h"

#include <SDL2/SDL.h>

#include <utility>

namespace eng {

namespace {

// A failed open sets SDL's error, which SDL keeps in per-thread storage that it
// frees only for threads it started. Assets are read from our own threads too
// (texture loaders, the loading scene's worker): each frees it when it ends.
struct ThreadStateRelease {
    ~ThreadStateRelease() { SDL_TLSCleanup(); }
};

SDL_RWops* openForReading(const std::string& path) {
    static thread_local ThreadStateRelease release;
    (void)release;
    return SDL_RWFromFile(path.c_str(), "rb");
}

struct Stream {
    explicit Stream(const std::string& path) : rw(openForReading(path)) {}
    ~Stream() {
        if (rw) SDL_RWclose(rw);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    SDL_RWops* rw;
};

// The size of an open file, -1 when it is not one: a directory opens as a
// stream on some systems, with a nonsense size and no bytes to read.
Sint64 fileSize(SDL_RWops* rw) {
    if (!rw) return -1;
    const Sint64 bytes = SDL_RWsize(rw);
    if (bytes <= 0) return bytes;
    char first = 0;
    if (SDL_RWread(rw, &first, 1, 1) != 1 || SDL_RWseek(rw, 0, RW_SEEK_SET) != 0) return -1;
    return bytes;
}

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
    return fileSize(stream.rw) >= 0;
}

long long SdlAssetReader::size(const std::string& name) const {
    if (name.empty()) return -1;
    Stream stream(pathOf(name));
    const Sint64 bytes = fileSize(stream.rw);
    return bytes < 0 ? -1 : static_cast<long long>(bytes);
}

bool SdlAssetReader::read(const std::string& name, std::string& out, std::size_t maxSize) const {
    out.clear();
    if (name.empty()) return false;
    Stream stream(pathOf(name));
    const Sint64 bytes = fileSize(stream.rw);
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
