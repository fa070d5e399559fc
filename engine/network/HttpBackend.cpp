/*
 * Anchors the backend interface by defining its virtual destructor here.
 */
#include "engine/network/HttpBackend.h"

namespace eng {

HttpBackend::~HttpBackend() = default;

}  // namespace eng
