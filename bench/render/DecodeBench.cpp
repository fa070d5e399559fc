// PNG decode throughput (MB/s of decoded RGBA pixels) of the real sprite-sheet
// pictures: our decoder (libspng behind Image) beside libpng's simplified API.
#include <benchmark/benchmark.h>
#include <png.h>

#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/render/Image.h"

using namespace eng;

namespace {

struct Sheet {
    std::string path;
    Data bytes;
};

// Every picture that has a sheet beside it (same stem, .plist).
const std::vector<Sheet>& sheets() {
    // Walks the asset tree once, on first use, with a stack of directories still to visit. The
    // file contents are kept in memory, so disk reads stay out of the timed loops.
    static std::vector<Sheet> list = [] {
        std::vector<Sheet> out;
        std::vector<std::string> dirs = {std::string(TUPPO_ASSETS_DIR) + "/"};
        auto* files = FileUtils::getInstance();
        while (!dirs.empty()) {
            const std::string dir = dirs.back();
            dirs.pop_back();
            for (const std::string& name : files->listFiles(dir)) {
                // A trailing slash marks a subdirectory, and keeping it lets the next level append
                // names directly.
                if (!name.empty() && name.back() == '/') {
                    dirs.push_back(dir + name);
                } else if (FileUtils::getFileExtension(name) == ".png") {
                    // Dropping the four characters of ".png" turns "a.png" into "a", whose partner
                    // is "a.plist".
                    const std::string stem = dir + name.substr(0, name.size() - 4);
                    if (!files->isFileExist(stem + ".plist")) continue;
                    Sheet s{dir + name, {}};
                    files->getContents(s.path, s.bytes);
                    out.push_back(std::move(s));
                }
            }
        }
        return out;
    }();
    return list;
}

void BM_DecodeSheets_spng(benchmark::State& state) {
    if (sheets().empty()) {
        state.SkipWithError("no generated sprite sheets");
        return;
    }
    std::size_t pixels = 0;
    for (auto _ : state) {
        for (const Sheet& s : sheets()) {
            // A new Image for each picture puts its setup and teardown inside the measured time.
            Image image;
            if (!image.initWithImageData(s.bytes.getBytes(), s.bytes.getSize()))
                state.SkipWithError("decode failed");
            // Despite its name, this sums decoded bytes, which is what SetBytesProcessed needs.
            pixels += image.getDataLen();
            benchmark::DoNotOptimize(image.getData());
        }
    }
    state.SetBytesProcessed(int64_t(pixels));
    state.counters["sheets"] = double(sheets().size());
}

void BM_DecodeSheets_libpng(benchmark::State& state) {
    if (sheets().empty()) {
        state.SkipWithError("no generated sprite sheets");
        return;
    }
    std::size_t pixels = 0;
    // Shared by all pictures: once it has grown to the largest one, later resizes need no new
    // allocation.
    std::vector<uint8_t> buffer;
    for (auto _ : state) {
        for (const Sheet& s : sheets()) {
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            if (!png_image_begin_read_from_memory(&image, s.bytes.getBytes(), s.bytes.getSize())) {
                state.SkipWithError("libpng header failed");
                return;
            }
            // The format has to be set after the header is read and before PNG_IMAGE_SIZE, which
            // depends on it: 1024 x 1024 in RGBA needs 4194304 bytes.
            image.format = PNG_FORMAT_RGBA;
            buffer.resize(PNG_IMAGE_SIZE(image));
            // A row stride of 0 means tightly packed rows, which matches the size just computed.
            if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) {
                state.SkipWithError("libpng decode failed");
                return;
            }
            pixels += buffer.size();
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(int64_t(pixels));
    state.counters["sheets"] = double(sheets().size());
}

}  // namespace

BENCHMARK(BM_DecodeSheets_spng)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DecodeSheets_libpng)->Unit(benchmark::kMillisecond)->MinTime(2.0);
