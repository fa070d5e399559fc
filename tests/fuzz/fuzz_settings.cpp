// Settings store loading a file of arbitrary bytes: it never crashes, a file
// it cannot read in full is kept aside exactly as it was, and whatever loads
// survives a flush and reload intact.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/UserDefault.h"

namespace {

std::string workDir() {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(base) + "/tuppo-fuzz-settings-" + std::to_string(::getpid()) + "/";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = [] {
        eng::setLogEcho(false);
        std::string d = workDir();
        eng::FileUtils::getInstance()->createDirectory(d);
        std::atexit([] { eng::FileUtils::getInstance()->removeDirectory(workDir()); });
        return d;
    }();
    eng::FileUtils* files = eng::FileUtils::getInstance();
    const std::string path = dir + "settings.xml";
    files->writeDataToFile(eng::Data(data, size), path);

    eng::UserDefault::setStorePath(path);
    eng::UserDefault* store = eng::UserDefault::getInstance();
    store->getIntegerForKey("total_score", 100);
    store->getBoolForKey("musicOption", false);
    store->getStringForKey("username");
    store->getFloatForKey("level_1_star");
    eng::ValueMap loaded = store->getValues();
    if (files->isFileExist(path + ".corrupt-1")) {
        std::string aside;
        if (!files->getContents(path + ".corrupt-1", aside)) std::abort();
        if (aside != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
    }

    // Change one key, flush, reload: everything else must come back as it was.
    store->setIntegerForKey("fuzz_counter", static_cast<int>(size));
    if (!store->flush()) std::abort();
    loaded["fuzz_counter"] = eng::Value(static_cast<int>(size));
    eng::UserDefault::destroyInstance();
    eng::ValueMap reloaded = eng::UserDefault::getInstance()->getValues();
    if (files->isFileExist(path + ".corrupt-2")) std::abort();  // our own file must never be corrupt
    // Nulls are not stored; the reader never makes them, so the maps must match exactly.
    if (!(eng::Value(reloaded) == eng::Value(loaded))) std::abort();

    eng::UserDefault::destroyInstance();
    files->removeFile(path);
    files->removeFile(path + ".corrupt-1");
    return 0;
}
