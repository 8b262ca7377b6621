#ifndef TESTS_CIPHER_SNOWREFERENCE_H
#define TESTS_CIPHER_SNOWREFERENCE_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cipher_test {

// A plain, word-at-a-time SNOW 2.0, written from the algorithm's definition with no
// precomputed tables, used to check the library's fast form and to encipher fixtures.
class SnowReference
{
public:
    // key: 16 or 32 bytes; iv: IV0..IV3 as the cipher defines them.
    SnowReference(const std::string& key, const std::array<uint32_t, 4>& iv);

    uint32_t NextWord();
    // Keystream bytes, each word stored little-endian.
    std::string NextBytes(std::size_t count);

    // The four IV words as the library takes them from a 16-byte IV block
    // (IV0 from bytes 0-3 ... IV3 from bytes 12-15, each little-endian).
    static std::array<uint32_t, 4> IvWordsFromBytes(const std::string& iv16);

private:
    void Clock(bool initialising);

    uint32_t m_s[16] = {};
    uint32_t m_r1 = 0;
    uint32_t m_r2 = 0;
};

} // namespace cipher_test

#endif
