/*
 * Holds the installed host in an atomic pointer, without owning it.
 */
#include "game/platform/Host.h"

#include <atomic>

namespace {
std::atomic<Host*> g_host{nullptr};
}

Host* Host::current() {
    return g_host.load();
}

void Host::setCurrent(Host* host) {
    g_host.store(host);
}
