/*
 * Checks, shrinks and stores downloaded pictures on one worker thread. store() queues a job on the
 * main thread, run() takes jobs in order through prepare() and writeWhole(), and finish() sends
 * the result back to the main thread. The mutex guards the queue and the stop flag, while the
 * pending count stays on the main thread and needs no lock. Destruction stops and joins the worker
 * first, then invalidates completions still waiting to run.
 */
#include "game/more/PromoPictures.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "engine/base/Data.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Director.h"
#include "engine/render/Image.h"
#include "engine/render/ImageResize.h"

namespace {

PromoPictures* s_instance = nullptr;

// A fresh image owned by the caller's scope (on any thread: it is never shared).
eng::RefPtr<eng::Image> newImage() {
    return eng::RefPtr<eng::Image>::adopt(new eng::Image());
}

}  // namespace

PromoPictures* PromoPictures::getInstance() {
    if (!s_instance) {
        s_instance = new PromoPictures();
        eng::Director::getInstance()->addPurgeHook([] { PromoPictures::destroyInstance(); });
    }
    return s_instance;
}

void PromoPictures::destroyInstance() {
    PromoPictures* pictures = s_instance;
    s_instance = nullptr;
    delete pictures;
}

PromoPictures::PromoPictures()
    : _director(eng::Director::getInstance()), _alive(std::make_shared<bool>(true)) {
    // Started in the body, not the initialiser list: _thread is declared before the mutex,
    // condition and queue that run() uses, and these must exist first.
    _thread = std::thread([this] { run(); });
}

PromoPictures::~PromoPictures() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        _stop = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
    // Comes after the join because the worker reads _alive in finish(). From here on, completions
    // already posted find it expired and return without touching the deleted object.
    _alive.reset();
    // Jobs never started release what their completions hold, here on the main thread.
    _queue.clear();
}

void PromoPictures::limitsOf(Kind kind, int& maxWidth, int& maxHeight) {
    if (kind == Kind::Banner) {
        maxWidth = kBannerMaxWidth;
        maxHeight = kBannerMaxHeight;
    } else {
        maxWidth = kIconMaxWidth;
        maxHeight = kIconMaxHeight;
    }
}

// Sizes equal to the limit fit: a banner of 2048 x 1024 passes.
bool PromoPictures::fitsLimits(const std::string& path, Kind kind) {
    int maxWidth = 0, maxHeight = 0;
    limitsOf(kind, maxWidth, maxHeight);
    eng::RefPtr<eng::Image> header = newImage();
    return header->initWithImageFileHeader(path) && header->getWidth() <= maxWidth &&
           header->getHeight() <= maxHeight;
}

// True means the job was queued, not that it succeeded; `done` reports that. When the file cannot
// be read, `done` is not called.
bool PromoPictures::reduceInPlace(const std::string& path, Kind kind, Done done) {
    eng::Data data;
    if (!eng::FileUtils::getInstance()->getContents(path, data) || data.isNull()) return false;
    store(std::vector<unsigned char>(data.getBytes(), data.getBytes() + data.getSize()), kind, path,
          std::move(done));
    return true;
}

void PromoPictures::store(std::vector<unsigned char> bytes, Kind kind, const std::string& path, Done done) {
    auto job = std::make_unique<Job>();
    job->bytes = std::move(bytes);
    job->kind = kind;
    job->path = path;
    job->done = std::move(done);
    // Counted before the job is visible to the worker and taken off in the completion, also on the
    // main thread.
    ++_pending;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _queue.push_back(std::move(job));
    }
    _wake.notify_one();
}

bool PromoPictures::prepare(const std::vector<unsigned char>& bytes, int maxWidth, int maxHeight,
                            std::vector<unsigned char>& out, std::string& note) {
    out.clear();
    note.clear();
    // The format is judged from the bytes, so the file name's ending has no influence.
    const eng::Image::Format format = eng::Image::detectFormat(bytes.data(), bytes.size());
    if (format != eng::Image::Format::PNG && format != eng::Image::Format::JPEG) {
        note = "not a PNG or JPEG picture";
        return false;
    }
    eng::RefPtr<eng::Image> decoded = newImage();
    if (!decoded->initWithImageData(bytes.data(), bytes.size())) {
        note = decoded->getLastError().empty() ? "a broken picture" : decoded->getLastError();
        return false;
    }
    const int w = decoded->getWidth(), h = decoded->getHeight();
    if (w <= maxWidth && h <= maxHeight) {
        // A picture that fits is stored byte for byte, which spares a JPEG a second lossy
        // encoding.
        out = bytes;
        return true;
    }
    // A banner of 8000 x 5000 is bound by its height: 1024 / 5000 = 0.2048, giving about 1638 x
    // 1024.
    const eng::ImageResize::Dimensions size = eng::ImageResize::fitInside(w, h, maxWidth, maxHeight);
    std::vector<uint8_t> pixels;
    if (!eng::ImageResize::downscale(decoded->getData(), w, h, size.width, size.height, pixels)) {
        note = "cannot reduce the picture";
        return false;
    }
    // Frees the full-size pixels before the reduced picture is built and encoded, to hold down
    // peak memory; 8000 x 5000 takes 160 MB at four bytes a pixel.
    decoded->pixels().clear();
    decoded->pixels().shrink_to_fit();
    eng::RefPtr<eng::Image> reduced = newImage();
    std::vector<uint8_t> encoded;
    const bool ok =
        reduced->initWithRawData(pixels.data(), size.width, size.height) &&
        (format == eng::Image::Format::JPEG ? reduced->encodeJPEG(encoded) : reduced->encodePNG(encoded));
    if (!ok) {
        note = "cannot encode the reduced picture";
        return false;
    }
    out.assign(encoded.begin(), encoded.end());
    note = std::to_string(w) + " x " + std::to_string(h) + " reduced to " + std::to_string(size.width) +
           " x " + std::to_string(size.height);
    return true;
}

// Writes beside the target and renames at the end, so a reader of `path` finds the old file or the
// complete new one. Data is flushed and synced before the rename, lest a power cut leave the new
// name on incomplete contents.
bool PromoPictures::writeWhole(const std::string& path, const std::vector<unsigned char>& bytes) {
    const std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // `ok` stands last in these conditions so that each call runs even after a failure; fclose()
    // in particular must not be skipped.
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(::fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temporary.c_str());
    return ok;
}

void PromoPictures::run() {
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            // The condition is tested before sleeping, so jobs queued while the worker was busy
            // are found without a new wake-up.
            _wake.wait(lock, [this] { return _stop || !_queue.empty(); });
            // Stopping takes precedence over queued jobs; the destructor drops those.
            if (_stop) return;
            job = std::move(_queue.front());
            // The lock ends with this block, so store() does not wait while a picture is decoded
            // or written.
            _queue.pop_front();
        }
        int maxWidth = 0, maxHeight = 0;
        limitsOf(job->kind, maxWidth, maxHeight);
        std::vector<unsigned char> out;
        std::string note;
        bool stored = prepare(job->bytes, maxWidth, maxHeight, out, note);
        // The job lives on until its completion runs, so the downloaded bytes are released early.
        job->bytes.clear();
        job->bytes.shrink_to_fit();
        if (stored && !writeWhole(job->path, out)) {
            stored = false;
            note = "cannot write the file";
        }
        finish(std::move(job), stored, std::move(note));
    }
}

void PromoPictures::finish(std::unique_ptr<Job> job, bool stored, std::string note) {
    std::weak_ptr<bool> alive = _alive;
    // The job (and what its completion holds) is handed over whole and ends on the main thread.
    // No copy stays here: the last reference must go on the main thread.
    std::shared_ptr<Job> shared(job.release());
    _director->performFunctionInMainThread([this, alive, shared = std::move(shared), stored, note] {
        // The check and the object's destruction both happen on the main thread, so the instance
        // cannot vanish between this line and the use of its members.
        if (alive.expired()) return;
        // Lowered before `done` runs, so a completion that asks for the pending count does not
        // find itself in it.
        --_pending;
        if (!note.empty()) {
            eng::log("promotion: picture %s: %s", shared->path.c_str(), note.c_str());
        }
        if (shared->done) shared->done(stored);
    });
}
