#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace eng {
class Director;
}

// Pictures from the promotion servers on their way into the cache. A server
// may send any size the image limits allow (a small file can hold 8000 x
// 5000 of one colour), so each picture is decoded once on arrival, reduced
// to the limit of its kind when larger and written to its cache file; the
// pages then only ever load the reduced file. The work runs on one
// background thread, one picture at a time, so several big pictures never
// sit decoded in memory together; completions run on the main thread.
class PromoPictures {
public:
    enum class Kind { Icon, Banner };
    static constexpr int kIconMaxWidth = 1024;
    static constexpr int kIconMaxHeight = 1024;
    static constexpr int kBannerMaxWidth = 2048;
    static constexpr int kBannerMaxHeight = 1024;

    // Main thread: true when the picture was stored at `path`.
    using Done = std::function<void(bool stored)>;

    // Main thread only.
    static PromoPictures* getInstance();
    // Waits for the picture being worked on, drops the rest and their
    // completions (run by the Director's teardown too).
    static void destroyInstance();
    ~PromoPictures();

    // Checks `bytes` (a whole PNG or JPEG), reduces it if it is larger than
    // the limit of `kind` and writes it to `path` (replacing it whole, never
    // half-written). `done` runs on the main thread on a later frame.
    void store(std::vector<unsigned char> bytes, Kind kind, const std::string& path, Done done);
    // Pictures handed to store() whose completion has not run yet.
    std::size_t getPendingCount() const { return _pending; }

    // What store() writes for `bytes`: the bytes themselves when the picture
    // fits maxWidth x maxHeight, else the picture reduced to fit (keeping its
    // aspect, in its own format). False for anything but a whole PNG or JPEG.
    // Runs on any thread.
    static bool prepare(const std::vector<unsigned char>& bytes, int maxWidth, int maxHeight,
                        std::vector<unsigned char>& out, std::string& note);
    static void limitsOf(Kind kind, int& maxWidth, int& maxHeight);
    // Main thread: whether the picture file at `path` reads as one within the
    // limits of `kind` (its header only). False for a missing or broken file.
    static bool fitsLimits(const std::string& path, Kind kind);
    // Main thread: hands the file at `path` to store() to be reduced in place;
    // false when it cannot be read.
    bool reduceInPlace(const std::string& path, Kind kind, Done done);

private:
    struct Job {
        std::vector<unsigned char> bytes;
        Kind kind = Kind::Icon;
        std::string path;
        Done done;
    };

    PromoPictures();
    void run();
    void finish(std::unique_ptr<Job> job, bool stored, std::string note);
    static bool writeWhole(const std::string& path, const std::vector<unsigned char>& bytes);

    eng::Director* _director = nullptr;
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false;
    std::deque<std::unique_ptr<Job>> _queue;  // guarded by _mutex
    std::size_t _pending = 0;                 // main thread
    // Checked by queued completions: gone = instance destroyed.
    std::shared_ptr<bool> _alive;
};
