#include "snowreference.h"

#include <stdexcept>

namespace cipher_test {

namespace {

// Multiplication in GF(2^8) modulo the given polynomial, bit by bit.
uint8_t FieldMul(uint8_t a, uint8_t b, unsigned poly)
{
    unsigned x = a;
    unsigned product = 0;
    while (b != 0) {
        if (b & 1u)
            product ^= x;
        b = static_cast<uint8_t>(b >> 1);
        x <<= 1;
        if (x & 0x100u)
            x ^= poly;
    }
    return static_cast<uint8_t>(product);
}

uint8_t FieldPow(uint8_t a, unsigned e, unsigned poly)
{
    uint8_t result = 1;
    for (unsigned i = 0; i < e; ++i)
        result = FieldMul(result, a, poly);
    return result;
}

// Inverse by a^254 (a^255 = 1 for every non-zero a).
uint8_t FieldInverse(uint8_t a, unsigned poly)
{
    return a == 0 ? 0 : FieldPow(a, 254, poly);
}

constexpr unsigned kAes = 0x11B;  // x^8 + x^4 + x^3 + x + 1
constexpr unsigned kBeta = 0x1A9; // x^8 + x^7 + x^5 + x^3 + 1

uint8_t AesSbox(uint8_t a)
{
    const uint8_t b = FieldInverse(a, kAes);
    uint8_t out = 0x63;
    for (int i = 0; i < 8; ++i) {
        const int bit = ((b >> i) ^ (b >> ((i + 4) % 8)) ^ (b >> ((i + 5) % 8)) ^ (b >> ((i + 6) % 8)) ^
                         (b >> ((i + 7) % 8))) & 1;
        out = static_cast<uint8_t>(out ^ (bit << i));
    }
    return out;
}

// S(w): the AES S-box on each byte, then the AES column mix, byte 0 the least significant.
uint32_t SnowS(uint32_t w)
{
    uint8_t s[4];
    for (int i = 0; i < 4; ++i)
        s[i] = AesSbox(static_cast<uint8_t>(w >> (8 * i)));
    static const uint8_t mix[4][4] = {{2, 3, 1, 1}, {1, 2, 3, 1}, {1, 1, 2, 3}, {3, 1, 1, 2}};
    uint32_t out = 0;
    for (int row = 0; row < 4; ++row) {
        uint8_t r = 0;
        for (int col = 0; col < 4; ++col)
            r ^= FieldMul(mix[row][col], s[col], kAes);
        out |= uint32_t(r) << (8 * row);
    }
    return out;
}

uint8_t Beta(unsigned e)
{
    return FieldPow(2, e, kBeta);
}

// The coefficients c3..c0 of alpha^4 = c3 alpha^3 + c2 alpha^2 + c1 alpha + c0.
uint8_t AlphaPolyCoefficient(int degree)
{
    switch (degree) {
    case 3: return Beta(23);
    case 2: return Beta(245);
    case 1: return Beta(48);
    default: return Beta(239);
    }
}

// alpha * w, with w = w3 alpha^3 + w2 alpha^2 + w1 alpha + w0 (w3 the high byte).
uint32_t MulAlpha(uint32_t w)
{
    uint8_t c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = static_cast<uint8_t>(w >> (8 * i));
    const uint8_t top = c[3];
    uint8_t r[4];
    r[0] = FieldMul(top, AlphaPolyCoefficient(0), kBeta);
    for (int i = 1; i < 4; ++i)
        r[i] = static_cast<uint8_t>(c[i - 1] ^ FieldMul(top, AlphaPolyCoefficient(i), kBeta));
    return uint32_t(r[0]) | (uint32_t(r[1]) << 8) | (uint32_t(r[2]) << 16) | (uint32_t(r[3]) << 24);
}

// alpha^-1 * w: the word v with alpha * v = w, solved from the top coefficient down.
uint32_t DivAlpha(uint32_t w)
{
    uint8_t c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = static_cast<uint8_t>(w >> (8 * i));
    // alpha * v: r0 = v3*c0', r_i = v_(i-1) + v3*c_i'. So v3 = r0 / c0', v_(i-1) = r_i + v3*c_i'.
    uint8_t v[4];
    v[3] = FieldMul(c[0], FieldInverse(AlphaPolyCoefficient(0), kBeta), kBeta);
    for (int i = 1; i < 4; ++i)
        v[i - 1] = static_cast<uint8_t>(c[i] ^ FieldMul(v[3], AlphaPolyCoefficient(i), kBeta));
    return uint32_t(v[0]) | (uint32_t(v[1]) << 8) | (uint32_t(v[2]) << 16) | (uint32_t(v[3]) << 24);
}

uint32_t Word(const std::string& key, std::size_t at)
{
    uint32_t w = 0;
    for (std::size_t i = 0; i < 4; ++i)
        w = (w << 8) | static_cast<uint8_t>(key[at + i]);
    return w;
}

} // namespace

SnowReference::SnowReference(const std::string& key, const std::array<uint32_t, 4>& iv)
{
    // Key words k(i) from the key bytes, most significant byte first; s15 gets the first.
    if (key.size() == 16) {
        for (int i = 0; i < 4; ++i) {
            const uint32_t k = Word(key, 4 * i);
            m_s[15 - i] = k;
            m_s[11 - i] = ~k;
            m_s[7 - i] = k;
            m_s[3 - i] = ~k;
        }
    } else if (key.size() == 32) {
        for (int i = 0; i < 8; ++i) {
            const uint32_t k = Word(key, 4 * i);
            m_s[15 - i] = k;
            m_s[7 - i] = ~k;
        }
    } else {
        throw std::invalid_argument("key of 16 or 32 bytes");
    }
    m_s[15] ^= iv[0];
    m_s[12] ^= iv[1];
    m_s[10] ^= iv[2];
    m_s[9] ^= iv[3];
    for (int i = 0; i < 32; ++i)
        Clock(true);
}

void SnowReference::Clock(bool initialising)
{
    const uint32_t f = (m_s[15] + m_r1) ^ m_r2;
    uint32_t feedback = MulAlpha(m_s[0]) ^ m_s[2] ^ DivAlpha(m_s[11]);
    if (initialising)
        feedback ^= f;
    const uint32_t r1 = m_s[5] + m_r2;
    const uint32_t r2 = SnowS(m_r1);
    for (int i = 0; i < 15; ++i)
        m_s[i] = m_s[i + 1];
    m_s[15] = feedback;
    m_r1 = r1;
    m_r2 = r2;
}

uint32_t SnowReference::NextWord()
{
    Clock(false);
    return ((m_s[15] + m_r1) ^ m_r2) ^ m_s[0];
}

std::string SnowReference::NextBytes(std::size_t count)
{
    std::string out;
    while (out.size() < count) {
        const uint32_t w = NextWord();
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(w >> (8 * i)));
    }
    out.resize(count);
    return out;
}

std::array<uint32_t, 4> SnowReference::IvWordsFromBytes(const std::string& iv16)
{
    std::array<uint32_t, 4> words{};
    for (std::size_t w = 0; w < 4 && iv16.size() >= 4 * (w + 1); ++w) {
        for (int i = 3; i >= 0; --i)
            words[w] = (words[w] << 8) | static_cast<uint8_t>(iv16[4 * w + i]);
    }
    return words;
}

} // namespace cipher_test
