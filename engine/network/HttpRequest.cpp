/*
 * Creates autoreleased requests: retain one to keep it; null without memory.
 */
#include "engine/network/HttpRequest.h"

#include <new>

namespace eng {

HttpRequest* HttpRequest::create() {
    auto* request = new (std::nothrow) HttpRequest();
    if (request) request->autorelease();
    return request;
}

}  // namespace eng
