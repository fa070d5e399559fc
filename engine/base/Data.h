#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

// An owned byte buffer (file contents, decoded payloads).
class Data {
public:
    static const Data Null;

    Data() = default;
    Data(const void* bytes, std::size_t size) { copy(bytes, size); }
    explicit Data(std::vector<uint8_t> bytes) : _bytes(std::move(bytes)) {}
    explicit Data(const std::string& bytes) : _bytes(bytes.begin(), bytes.end()) {}

    const uint8_t* getBytes() const { return _bytes.data(); }
    uint8_t* getBytes() { return _bytes.data(); }
    std::size_t getSize() const { return _bytes.size(); }
    // Null means empty: an empty file and a failed read look alike here, the
    // bool-returning readers tell them apart.
    bool isNull() const { return _bytes.empty(); }

    void copy(const void* bytes, std::size_t size);
    void resize(std::size_t size) { _bytes.resize(size); }
    void clear() {
        _bytes.clear();
        _bytes.shrink_to_fit();
    }

    const std::vector<uint8_t>& buffer() const { return _bytes; }
    std::vector<uint8_t> takeBuffer() { return std::move(_bytes); }
    std::string toString() const { return std::string(_bytes.begin(), _bytes.end()); }

    bool operator==(const Data& other) const { return _bytes == other._bytes; }
    bool operator!=(const Data& other) const { return !(*this == other); }

private:
    std::vector<uint8_t> _bytes;
};

}  // namespace eng
