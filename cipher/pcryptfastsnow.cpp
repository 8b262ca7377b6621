#include "pcryptfastsnow.h"

#include <cstring>
#include <cstddef>
#include <utility>

namespace Pexil {

namespace {

// ---------------------------------------------------------------------------
// Tables of the fast form, computed at compile time from the cipher's definition:
// - the S-box stage is the AES S-box on each byte followed by the AES column mix
//   (GF(2^8) modulo x^8 + x^4 + x^3 + x + 1), folded into four 256-entry tables;
// - the feedback register works over GF(2^32) as GF(2^8)[alpha], with beta a root of
//   x^8 + x^7 + x^5 + x^3 + 1 and alpha a root of
//   x^4 + beta^23 x^3 + beta^245 x^2 + beta^48 x + beta^239; multiplying a word by
//   alpha or by alpha^-1 is a byte shift and one lookup.
// ---------------------------------------------------------------------------

constexpr unsigned kAesPoly = 0x11B;
constexpr unsigned kBetaPoly = 0x1A9;

constexpr uint8_t GfMul(unsigned a, unsigned b, unsigned poly)
{
    unsigned product = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (b & 1u)
            product ^= a;
        b >>= 1;
        a <<= 1;
        if (a & 0x100u)
            a ^= poly;
    }
    return static_cast<uint8_t>(product);
}

constexpr uint8_t Rotl8(uint8_t v, int n)
{
    return static_cast<uint8_t>((v << n) | (v >> (8 - n)));
}

struct SnowTables
{
    uint32_t t0[256] = {};
    uint32_t t1[256] = {};
    uint32_t t2[256] = {};
    uint32_t t3[256] = {};
    uint32_t alphaMul[256] = {};
    uint32_t alphaInvMul[256] = {};
};

constexpr SnowTables MakeTables()
{
    SnowTables tables;

    // AES S-box: multiplicative inverse (through powers of the generator 3), then the
    // affine map b ^ rotl(b,1) ^ rotl(b,2) ^ rotl(b,3) ^ rotl(b,4) ^ 0x63.
    uint8_t expTable[256] = {};
    uint8_t logTable[256] = {};
    unsigned x = 1;
    for (int i = 0; i < 255; ++i) {
        expTable[i] = static_cast<uint8_t>(x);
        logTable[x] = static_cast<uint8_t>(i);
        x = GfMul(x, 3, kAesPoly);
    }
    uint8_t sbox[256] = {};
    for (int a = 0; a < 256; ++a) {
        const uint8_t inverse = a == 0 ? 0 : expTable[(255 - logTable[a]) % 255];
        sbox[a] = static_cast<uint8_t>(inverse ^ Rotl8(inverse, 1) ^ Rotl8(inverse, 2) ^
                                       Rotl8(inverse, 3) ^ Rotl8(inverse, 4) ^ 0x63);
    }

    // Column mix of (s0, s1, s2, s3), s0 being the least significant byte:
    // r0 = 2s0+3s1+s2+s3, r1 = s0+2s1+3s2+s3, r2 = s0+s1+2s2+3s3, r3 = 3s0+s1+s2+2s3.
    for (int a = 0; a < 256; ++a) {
        const uint32_t s1 = sbox[a];
        const uint32_t s2 = GfMul(sbox[a], 2, kAesPoly);
        const uint32_t s3 = GfMul(sbox[a], 3, kAesPoly);
        tables.t0[a] = (s3 << 24) | (s1 << 16) | (s1 << 8) | s2;
        tables.t1[a] = (s1 << 24) | (s1 << 16) | (s2 << 8) | s3;
        tables.t2[a] = (s1 << 24) | (s2 << 16) | (s3 << 8) | s1;
        tables.t3[a] = (s2 << 24) | (s3 << 16) | (s1 << 8) | s1;
    }

    // Powers of beta.
    uint8_t betaPow[255] = {};
    unsigned b = 1;
    for (int i = 0; i < 255; ++i) {
        betaPow[i] = static_cast<uint8_t>(b);
        b = GfMul(b, 2, kBetaPoly);
    }
    // alpha * w = (w << 8) ^ alphaMul[w >> 24], alphaMul[c] = (c b^23, c b^245, c b^48, c b^239).
    // alpha^-1 = b^16 alpha^3 + b^39 alpha^2 + b^6 alpha + b^64, so
    // alpha^-1 * w = (w >> 8) ^ alphaInvMul[w & 0xff], alphaInvMul[c] = (c b^16, c b^39, c b^6, c b^64).
    for (unsigned c = 0; c < 256; ++c) {
        tables.alphaMul[c] = (uint32_t(GfMul(c, betaPow[23], kBetaPoly)) << 24) |
                             (uint32_t(GfMul(c, betaPow[245], kBetaPoly)) << 16) |
                             (uint32_t(GfMul(c, betaPow[48], kBetaPoly)) << 8) |
                             uint32_t(GfMul(c, betaPow[239], kBetaPoly));
        tables.alphaInvMul[c] = (uint32_t(GfMul(c, betaPow[16], kBetaPoly)) << 24) |
                                (uint32_t(GfMul(c, betaPow[39], kBetaPoly)) << 16) |
                                (uint32_t(GfMul(c, betaPow[6], kBetaPoly)) << 8) |
                                uint32_t(GfMul(c, betaPow[64], kBetaPoly));
    }
    return tables;
}

constexpr SnowTables kTables = MakeTables();

// Spot checks against the first entries of the published tables.
static_assert(kTables.t0[0] == 0xA56363C6u, "S-box stage table");
static_assert(kTables.t3[0] == 0xC6A56363u, "S-box stage table");

inline uint32_t MulAlpha(uint32_t w)
{
    return (w << 8) ^ kTables.alphaMul[w >> 24];
}

inline uint32_t DivAlpha(uint32_t w)
{
    return (w >> 8) ^ kTables.alphaInvMul[w & 0xFFu];
}

inline uint32_t SboxStage(uint32_t w)
{
    return kTables.t0[w & 0xFFu] ^ kTables.t1[(w >> 8) & 0xFFu] ^
           kTables.t2[(w >> 16) & 0xFFu] ^ kTables.t3[w >> 24];
}

// One clock of the register and the state machine. The sixteen register words live
// in a ring: at step I the word at position I is the oldest one, s(t), and is replaced
// by s(t+16), so sixteen steps bring the ring back to its starting alignment.
template <std::size_t I>
inline void InitStep(uint32_t* s, uint32_t& r1, uint32_t& r2)
{
    const uint32_t fsmOut = (s[(I + 15) & 15] + r1) ^ r2;
    s[I] = MulAlpha(s[I]) ^ s[(I + 2) & 15] ^ DivAlpha(s[(I + 11) & 15]) ^ fsmOut;
    const uint32_t next = r2 + s[(I + 5) & 15];
    r2 = SboxStage(r1);
    r1 = next;
}

template <std::size_t I>
inline void KeystreamStep(uint32_t* s, uint32_t& r1, uint32_t& r2, uint32_t* out)
{
    s[I] = MulAlpha(s[I]) ^ s[(I + 2) & 15] ^ DivAlpha(s[(I + 11) & 15]);
    const uint32_t next = r2 + s[(I + 5) & 15];
    r2 = SboxStage(r1);
    r1 = next;
    out[I] = (r1 + s[I]) ^ r2 ^ s[(I + 1) & 15];
}

template <std::size_t... I>
inline void InitSteps(uint32_t* s, uint32_t& r1, uint32_t& r2, std::index_sequence<I...>)
{
    (InitStep<I>(s, r1, r2), ...);
}

template <std::size_t... I>
inline void KeystreamSteps(uint32_t* s, uint32_t& r1, uint32_t& r2, uint32_t* out,
                           std::index_sequence<I...>)
{
    (KeystreamStep<I>(s, r1, r2, out), ...);
}

inline uint32_t ReadBigEndian(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline uint32_t ReadLittleEndian(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// ---------------------------------------------------------------------------
// The default key setting.
// ---------------------------------------------------------------------------

constexpr char kBuiltInDefaultKey[] = "vorp_glimmer_tux";

struct DefaultKeySetting
{
    uint8_t bytes[32] = {};
    uint32_t size = 0;
};

DefaultKeySetting& DefaultKey()
{
    static DefaultKeySetting setting = [] {
        DefaultKeySetting initial;
        initial.size = sizeof(kBuiltInDefaultKey) - 1;
        std::memcpy(initial.bytes, kBuiltInDefaultKey, initial.size);
        return initial;
    }();
    return setting;
}

bool IsKeySize(uint32_t size)
{
    return size == 16 || size == 32;
}

} // namespace

bool SetDefaultKey(const pBlock& key)
{
    if (!key.IsValid() || key.Data() == nullptr || !IsKeySize(key.Size()))
        return false;
    DefaultKeySetting& setting = DefaultKey();
    std::memcpy(setting.bytes, key.Data(), key.Size());
    setting.size = key.Size();
    return true;
}

void ResetDefaultKey()
{
    DefaultKeySetting& setting = DefaultKey();
    std::memset(setting.bytes, 0, sizeof(setting.bytes));
    setting.size = sizeof(kBuiltInDefaultKey) - 1;
    std::memcpy(setting.bytes, kBuiltInDefaultKey, setting.size);
}

// ---------------------------------------------------------------------------
// pCryptFastSnow
// ---------------------------------------------------------------------------

pCryptFastSnow::pCryptFastSnow()
{
    const DefaultKeySetting& setting = DefaultKey();
    const pBlock key(setting.bytes, setting.size);
    SetKey(key);
}

pCryptFastSnow::~pCryptFastSnow() = default;

uint32_t pCryptFastSnow::GetBlockSize() const
{
    return 64;
}

uint32_t pCryptFastSnow::GetKeySize() const
{
    return 16;
}

uint32_t pCryptFastSnow::GetMaxKeySize() const
{
    return 32;
}

uint32_t pCryptFastSnow::GetLongKeySize() const
{
    return 32;
}

bool pCryptFastSnow::GetKeySizes(std::vector<uint32_t>& sizes) const
{
    sizes.push_back(16);
    sizes.push_back(32);
    return true;
}

uint32_t pCryptFastSnow::GetIVSize() const
{
    return 16;
}

bool pCryptFastSnow::SetIV(const pBlock& iv)
{
    if (!iv.IsValid() || iv.Data() == nullptr || iv.Size() < GetIVSize())
        return false;
    pBlock copy(iv.Data(), iv.Size());
    if (!copy.IsValid())
        return false;
    m_iv.Assign(copy);
    if (!m_iv.IsValid())
        return false;
    KeyState();
    return true;
}

void pCryptFastSnow::GetIV(pBlock& out) const
{
    out.Assign(m_iv);
}

bool pCryptFastSnow::SetKey(const pBlock& key)
{
    if (!key.IsValid() || key.Data() == nullptr || !IsKeySize(key.Size()))
        return false;
    pBlock copy(key.Data(), key.Size());
    if (!copy.IsValid())
        return false;
    m_key.Assign(copy);
    if (!m_key.IsValid())
        return false;
    KeyState();
    return true;
}

void pCryptFastSnow::KeyState()
{
    uint32_t* s = m_lfsr;
    const uint8_t* key = m_key.Data();

    if (m_key.Size() == 16) {
        for (int i = 0; i < 4; ++i) {
            const uint32_t k = ReadBigEndian(key + 4 * i);
            s[15 - i] = k;
            s[11 - i] = ~k;
            s[7 - i] = k;
            s[3 - i] = ~k;
        }
    } else {
        for (int i = 0; i < 8; ++i) {
            const uint32_t k = ReadBigEndian(key + 4 * i);
            s[15 - i] = k;
            s[7 - i] = ~k;
        }
    }

    // IV words IV0..IV3 from bytes 0-3, 4-7, 8-11 and 12-15, little-endian; a word
    // whose bytes are not all present is zero.
    uint32_t ivWords[4] = {};
    const uint8_t* iv = m_iv.Data();
    for (uint32_t i = 0; i < 4; ++i) {
        if (iv != nullptr && m_iv.Size() >= 4 * (i + 1))
            ivWords[i] = ReadLittleEndian(iv + 4 * i);
    }
    s[15] ^= ivWords[0];
    s[12] ^= ivWords[1];
    s[10] ^= ivWords[2];
    s[9] ^= ivWords[3];

    m_r1 = 0;
    m_r2 = 0;
    for (int round = 0; round < 2; ++round)
        InitSteps(s, m_r1, m_r2, std::make_index_sequence<16>{});
}

void pCryptFastSnow::NextKeystreamBlock(uint32_t words[16])
{
    KeystreamSteps(m_lfsr, m_r1, m_r2, words, std::make_index_sequence<16>{});
}

bool pCryptFastSnow::Encrypt(const pBlock& in, pBlock& out)
{
    const uint32_t blockSize = GetBlockSize();
    if (!in.IsValid() || in.IsEmpty() || in.Size() % blockSize != 0)
        return false;

    // Copy first, so that a failed allocation leaves the keystream where it was.
    out.Assign(in);
    if (!out.IsValid())
        return false;

    uint8_t* data = out.Data();
    uint32_t words[16];
    for (uint32_t offset = 0; offset < out.Size(); offset += blockSize) {
        NextKeystreamBlock(words);
        for (uint32_t w = 0; w < 16; ++w) {
            uint8_t* p = data + offset + 4 * w;
            p[0] ^= static_cast<uint8_t>(words[w]);
            p[1] ^= static_cast<uint8_t>(words[w] >> 8);
            p[2] ^= static_cast<uint8_t>(words[w] >> 16);
            p[3] ^= static_cast<uint8_t>(words[w] >> 24);
        }
    }
    return true;
}

bool pCryptFastSnow::Decrypt(const pBlock& in, pBlock& out)
{
    return Encrypt(in, out);
}

} // namespace Pexil
