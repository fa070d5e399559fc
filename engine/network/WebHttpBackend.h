#pragma once

#include <cstdint>
#include <map>

#include "engine/network/HttpBackend.h"

namespace eng {

// The browser build's transfer engine: the page's fetch(). The page keeps the
// client's rules: http and https only, the connect timeout (until the answer's
// headers), the total timeout and the body cap for the whole exchange, and an
// answer that arrives from another scheme, host or port after a redirect is
// refused. The browser follows redirects itself and caps them at 20, so the
// cap of 5 cannot be held here. Everything runs on the page's one thread.
class WebHttpBackend : public HttpBackend {
public:
    WebHttpBackend();
    ~WebHttpBackend() override;

    bool ready() const override { return true; }
    void start(HttpTransfer transfer, Done done) override;

    // The page's answer to transfer `id` (tuppo_web_http_done).
    static void answered(unsigned int id, HttpOutcome outcome);

private:
    std::map<unsigned int, Done> _pending;
    unsigned int _nextId = 1;
};

}  // namespace eng
