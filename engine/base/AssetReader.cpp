/*
 * Defines the interface's virtual destructor, so an implementation can be deleted through an
 * AssetReader pointer.
 */
#include "engine/base/AssetReader.h"

namespace eng {

AssetReader::~AssetReader() = default;

}  // namespace eng
