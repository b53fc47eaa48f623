#pragma once
// Reads a fuzzer's byte string as a stream of small decisions. An exhausted stream keeps
// answering zeros, so every decoder terminates and short inputs stay meaningful.
#include <cstddef>
#include <cstdint>
#include <cstring>

class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : data(data), size(size) {}

    bool exhausted() const { return pos >= size; }
    size_t remaining() const { return size - pos; }

    uint8_t byte() { return pos < size ? data[pos++] : 0; }
    uint16_t u16() { return uint16_t(byte() | (byte() << 8)); }
    uint32_t u32() { return uint32_t(u16()) | (uint32_t(u16()) << 16); }
    uint64_t u64() { return uint64_t(u32()) | (uint64_t(u32()) << 32); }
    float floatBits() {
        const uint32_t bits = u32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // Copies up to `count` bytes into `out`; answers how many there were.
    size_t take(void* out, size_t count) {
        const size_t n = count < remaining() ? count : remaining();
        if (n) std::memcpy(out, data + pos, n);
        pos += n;
        return n;
    }

  private:
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};
