#pragma once

#include <string>

#include "engine/base/AssetReader.h"

namespace eng {

// Assets read through SDL's file streams (SDL_RWops). On Android a relative
// name opens the file inside the APK's asset folder (after SDL has looked in
// the internal storage directory); elsewhere it is a file under `root`.
class SdlAssetReader : public AssetReader {
public:
    // `root` is put in front of every name ("" on Android: the asset folder itself).
    explicit SdlAssetReader(std::string root = std::string());

    bool exists(const std::string& name) const override;
    long long size(const std::string& name) const override;
    bool read(const std::string& name, std::string& out, std::size_t maxSize) const override;

private:
    std::string pathOf(const std::string& name) const;

    std::string _root;
};

}  // namespace eng
