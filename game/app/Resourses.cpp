#include "game/app/Resourses.h"

namespace {
// Constant-initialised: every member is a string literal, so no constructor runs at start-up.
constexpr Resourses kCatalogue{};
}  // namespace

const Resourses* Resourses::getInstance() { return &kCatalogue; }
