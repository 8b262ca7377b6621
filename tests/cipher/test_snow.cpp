#include "pcryptfastsnow.h"
#include "snowreference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Pexil::pBlock;
using Pexil::pCryptFastSnow;
using cipher_test::SnowReference;

namespace {

pBlock BlockOf(const std::string& bytes)
{
    return pBlock(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::string Bytes(const pBlock& block)
{
    return block.Data() ? std::string(reinterpret_cast<const char*>(block.Data()), block.Size()) : std::string();
}

// Keystream bytes: the encryption of zeros.
std::string Keystream(pCryptFastSnow& cipher, std::size_t bytes)
{
    const pBlock zeros(static_cast<uint32_t>(bytes));
    pBlock out;
    EXPECT_TRUE(cipher.Encrypt(zeros, out));
    return Bytes(out);
}

std::vector<uint32_t> Words(const std::string& bytes, std::size_t count)
{
    std::vector<uint32_t> words;
    for (std::size_t w = 0; w < count; ++w) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<uint8_t>(bytes.at(4 * w + static_cast<std::size_t>(i)));
        words.push_back(v);
    }
    return words;
}

const std::string kKey128Bit80 = std::string("\x80", 1) + std::string(15, '\0');
const std::string kKey128BitAA(16, '\xAA');
const std::string kKey256Bit80 = std::string("\x80", 1) + std::string(31, '\0');
const std::string kKey256BitAA(32, '\xAA');
const std::string kIvZero(16, '\0');
// IV3 = 4, IV2 = 3, IV1 = 2, IV0 = 1: IV0 is bytes 0-3, little-endian.
const std::string kIv4321("\x01\0\0\0\x02\0\0\0\x03\0\0\0\x04\0\0\0", 16);

struct PublishedVector
{
    const char* name;
    const std::string* key;
    const std::string* iv;
    std::vector<uint32_t> words;
};

// The test vectors published with SNOW 2.0 (first keystream words).
const std::vector<PublishedVector>& PublishedVectors()
{
    static const std::vector<PublishedVector> vectors = {
        {"128-bit key 80..00, IV 0", &kKey128Bit80, &kIvZero,
         {0x8D590AE9, 0xA74A7D05, 0x6DC9CA74, 0xB72D1A45, 0x99B0A083}},
        {"128-bit key AA..AA, IV 0", &kKey128BitAA, &kIvZero,
         {0xE00982F5, 0x25F02054, 0x214992D8, 0x706F2B20, 0xDA585E5B, 0x85E2746D, 0x09F22681, 0xB2749407,
          0x1D120231, 0x82D9CCDF, 0x7562671C, 0xA19B884F, 0x89572EAB, 0x9EBBB511, 0x85F42F7D, 0xD5D4B51C}},
        {"128-bit key 80..00, IV (4,3,2,1)", &kKey128Bit80, &kIv4321,
         {0xD6403358, 0xE0354A69, 0x57F43FCE, 0x44B4B13F, 0xF78E24C2}},
        {"128-bit key AA..AA, IV (4,3,2,1)", &kKey128BitAA, &kIv4321,
         {0xC355385D, 0xB31D6CBD, 0xF774AF53, 0x66C2E877, 0x4DEADAC7}},
        {"256-bit key 80..00, IV 0", &kKey256Bit80, &kIvZero,
         {0x0B5BCCE2, 0x0323E28E, 0x0FC20380, 0x9C66AB73, 0xCA35A680}},
        {"256-bit key AA..AA, IV 0", &kKey256BitAA, &kIvZero,
         {0xD9CC22FD, 0x861492D0, 0xAE6F43FB, 0x0F072012, 0x078C5AEE}},
        {"256-bit key 80..00, IV (4,3,2,1)", &kKey256Bit80, &kIv4321,
         {0x7861080D, 0x5755E90B, 0x736F1091, 0x6ED519B1, 0x2C1A3A42}},
        {"256-bit key AA..AA, IV (4,3,2,1)", &kKey256BitAA, &kIv4321,
         {0x29261FCE, 0x5ED03820, 0x1D6AFAF8, 0xB87E74FE, 0xD49ECB10}},
    };
    return vectors;
}

} // namespace

TEST(PCryptFastSnow, PublishedTestVectors)
{
    for (const PublishedVector& v : PublishedVectors()) {
        SCOPED_TRACE(v.name);
        pCryptFastSnow cipher;
        ASSERT_TRUE(cipher.SetKey(BlockOf(*v.key)));
        ASSERT_TRUE(cipher.SetIV(BlockOf(*v.iv)));
        EXPECT_EQ(Words(Keystream(cipher, 64), v.words.size()), v.words);
    }
}

TEST(PCryptFastSnow, ReferenceImplementationMatchesPublishedVectors)
{
    // The reference below checks the fast form over long streams and enciphers the
    // text fixtures, so it must itself give the published words.
    for (const PublishedVector& v : PublishedVectors()) {
        SCOPED_TRACE(v.name);
        SnowReference reference(*v.key, SnowReference::IvWordsFromBytes(*v.iv));
        std::vector<uint32_t> words;
        for (std::size_t i = 0; i < v.words.size(); ++i)
            words.push_back(reference.NextWord());
        EXPECT_EQ(words, v.words);
    }
}

TEST(PCryptFastSnow, LongKeystreamMatchesReference)
{
    std::string key16, key32, iv;
    for (int i = 0; i < 32; ++i)
        key32.push_back(static_cast<char>(i * 37 + 11));
    key16 = key32.substr(7, 16);
    for (int i = 0; i < 16; ++i)
        iv.push_back(static_cast<char>(0xF0 - i * 13));

    for (const std::string* key : {&key16, &key32}) {
        SCOPED_TRACE(key->size());
        pCryptFastSnow cipher;
        ASSERT_TRUE(cipher.SetKey(BlockOf(*key)));
        ASSERT_TRUE(cipher.SetIV(BlockOf(iv)));
        SnowReference reference(*key, SnowReference::IvWordsFromBytes(iv));
        EXPECT_EQ(Keystream(cipher, 64 * 70), reference.NextBytes(64 * 70));
    }
}

TEST(PCryptFastSnow, SizesItReports)
{
    pCryptFastSnow cipher;
    EXPECT_EQ(cipher.GetBlockSize(), 64u);
    EXPECT_EQ(cipher.GetKeySize(), 16u);
    EXPECT_EQ(cipher.GetMaxKeySize(), 32u);
    EXPECT_EQ(cipher.GetLongKeySize(), 32u);
    EXPECT_EQ(cipher.GetIVSize(), 16u);
    std::vector<uint32_t> sizes{7};
    EXPECT_TRUE(cipher.GetKeySizes(sizes));
    EXPECT_EQ(sizes, (std::vector<uint32_t>{7, 16, 32}));
}

TEST(PCryptFastSnow, NewObjectUsesDefaultKeyAndZeroIv)
{
    pCryptFastSnow fresh;
    SnowReference reference("vorp_glimmer_tux", {0, 0, 0, 0});
    EXPECT_EQ(Keystream(fresh, 128), reference.NextBytes(128));
}

TEST(PCryptFastSnow, DefaultKeyIsASetting)
{
    struct RestoreDefaultKey
    {
        ~RestoreDefaultKey() { Pexil::ResetDefaultKey(); }
    } restore;
    const std::string other = "another 32-byte key for the pack";
    ASSERT_EQ(other.size(), 32u);
    ASSERT_TRUE(Pexil::SetDefaultKey(BlockOf(other)));
    {
        pCryptFastSnow cipher;
        SnowReference reference(other, {0, 0, 0, 0});
        EXPECT_EQ(Keystream(cipher, 64), reference.NextBytes(64));
    }

    // Sizes other than 16 and 32 are refused and change nothing.
    EXPECT_FALSE(Pexil::SetDefaultKey(BlockOf(std::string(24, 'k'))));
    EXPECT_FALSE(Pexil::SetDefaultKey(pBlock()));
    {
        pCryptFastSnow cipher;
        SnowReference reference(other, {0, 0, 0, 0});
        EXPECT_EQ(Keystream(cipher, 64), reference.NextBytes(64));
    }

    Pexil::ResetDefaultKey();
    pCryptFastSnow cipher;
    SnowReference reference("vorp_glimmer_tux", {0, 0, 0, 0});
    EXPECT_EQ(Keystream(cipher, 64), reference.NextBytes(64));
}

TEST(PCryptFastSnow, SplitEncryptionEqualsOneCall)
{
    std::string plain;
    for (int i = 0; i < 128; ++i)
        plain.push_back(static_cast<char>('a' + i % 26));

    pCryptFastSnow whole;
    pBlock wholeOut;
    ASSERT_TRUE(whole.Encrypt(BlockOf(plain), wholeOut));

    pCryptFastSnow split;
    pBlock first, second;
    ASSERT_TRUE(split.Encrypt(BlockOf(plain.substr(0, 64)), first));
    ASSERT_TRUE(split.Encrypt(BlockOf(plain.substr(64)), second));
    EXPECT_EQ(Bytes(first) + Bytes(second), Bytes(wholeOut));
}

TEST(PCryptFastSnow, KeyingAgainRestartsTheKeystream)
{
    pCryptFastSnow continuous;
    const std::string stream = Keystream(continuous, 128);

    pCryptFastSnow viaKey;
    const std::string firstKey = Keystream(viaKey, 64);
    ASSERT_TRUE(viaKey.SetKey(BlockOf("vorp_glimmer_tux")));
    const std::string afterKey = Keystream(viaKey, 64);
    EXPECT_EQ(firstKey, stream.substr(0, 64));
    EXPECT_EQ(afterKey, stream.substr(0, 64));
    EXPECT_NE(afterKey, stream.substr(64));

    pCryptFastSnow viaIv;
    Keystream(viaIv, 64);
    ASSERT_TRUE(viaIv.SetIV(BlockOf(kIvZero)));
    EXPECT_EQ(Keystream(viaIv, 64), stream.substr(0, 64));
}

TEST(PCryptFastSnow, DecryptReturnsTheInput)
{
    std::string plain;
    for (int i = 0; i < 640; ++i)
        plain.push_back(static_cast<char>(i * 7));
    pCryptFastSnow encrypter;
    ASSERT_TRUE(encrypter.SetIV(BlockOf(kIv4321)));
    pBlock cipherText;
    ASSERT_TRUE(encrypter.Encrypt(BlockOf(plain), cipherText));
    EXPECT_NE(Bytes(cipherText), plain);

    pCryptFastSnow decrypter;
    ASSERT_TRUE(decrypter.SetIV(BlockOf(kIv4321)));
    pBlock back;
    ASSERT_TRUE(decrypter.Decrypt(cipherText, back));
    EXPECT_EQ(Bytes(back), plain);
}

TEST(PCryptFastSnow, EncryptInPlace)
{
    const std::string plain(64, 'p');
    pBlock block = BlockOf(plain);
    pCryptFastSnow cipher;
    ASSERT_TRUE(cipher.Encrypt(block, block));
    pCryptFastSnow other;
    pBlock expected;
    ASSERT_TRUE(other.Encrypt(BlockOf(plain), expected));
    EXPECT_EQ(Bytes(block), Bytes(expected));
}

TEST(PCryptFastSnow, LongIvIsKeptWholeAndOnlyItsFirst16BytesCount)
{
    std::string iv640;
    for (int i = 0; i < 640; ++i)
        iv640.push_back(static_cast<char>(i * 3 + 1));
    std::string otherTail = iv640;
    otherTail[16] = static_cast<char>(otherTail[16] ^ 0x5A);
    otherTail[639] = static_cast<char>(otherTail[639] ^ 0x5A);
    std::string otherHead = iv640;
    otherHead[15] = static_cast<char>(otherHead[15] ^ 0x01);

    pCryptFastSnow a, b, c;
    ASSERT_TRUE(a.SetIV(BlockOf(iv640)));
    ASSERT_TRUE(b.SetIV(BlockOf(otherTail)));
    ASSERT_TRUE(c.SetIV(BlockOf(otherHead)));

    pBlock got;
    a.GetIV(got);
    EXPECT_EQ(Bytes(got), iv640);

    const std::string streamA = Keystream(a, 64);
    EXPECT_EQ(streamA, Keystream(b, 64));
    EXPECT_NE(streamA, Keystream(c, 64));

    pCryptFastSnow reference16;
    ASSERT_TRUE(reference16.SetIV(BlockOf(iv640.substr(0, 16))));
    EXPECT_EQ(streamA, Keystream(reference16, 64));
}

TEST(PCryptFastSnow, GetIvWithoutIvLeavesOutAsItWas)
{
    pCryptFastSnow cipher;
    pBlock out = BlockOf("untouched");
    cipher.GetIV(out);
    EXPECT_EQ(Bytes(out), "untouched");
}

// A refused call must leave the key, the IV and the keystream position as they were:
// the object then continues exactly like a twin that never saw the call.
TEST(PCryptFastSnow, RefusedCallsChangeNothing)
{
    struct Case
    {
        const char* name;
        bool (*call)(pCryptFastSnow&);
    };
    const Case cases[] = {
        {"key of 24 bytes", [](pCryptFastSnow& c) { return c.SetKey(BlockOf(std::string(24, 'k'))); }},
        {"empty key", [](pCryptFastSnow& c) { return c.SetKey(pBlock()); }},
        {"key of 33 bytes", [](pCryptFastSnow& c) { return c.SetKey(BlockOf(std::string(33, 'k'))); }},
        {"IV of 15 bytes", [](pCryptFastSnow& c) { return c.SetIV(BlockOf(std::string(15, 'i'))); }},
        {"empty IV", [](pCryptFastSnow& c) { return c.SetIV(pBlock()); }},
        {"encrypt 100 bytes",
         [](pCryptFastSnow& c) {
             pBlock out = BlockOf("before");
             const bool ok = c.Encrypt(BlockOf(std::string(100, 'd')), out);
             EXPECT_EQ(Bytes(out), "before");
             return ok;
         }},
        {"encrypt nothing",
         [](pCryptFastSnow& c) {
             pBlock out = BlockOf("before");
             const bool ok = c.Encrypt(pBlock(), out);
             EXPECT_EQ(Bytes(out), "before");
             return ok;
         }},
        {"decrypt 65 bytes",
         [](pCryptFastSnow& c) {
             pBlock out = BlockOf("before");
             const bool ok = c.Decrypt(BlockOf(std::string(65, 'd')), out);
             EXPECT_EQ(Bytes(out), "before");
             return ok;
         }},
    };
    const std::string key = "0123456789abcdef";
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        pCryptFastSnow subject, twin;
        for (pCryptFastSnow* c : {&subject, &twin}) {
            ASSERT_TRUE(c->SetKey(BlockOf(key)));
            ASSERT_TRUE(c->SetIV(BlockOf(kIv4321)));
            Keystream(*c, 64);
        }
        EXPECT_FALSE(tc.call(subject));
        EXPECT_EQ(Keystream(subject, 128), Keystream(twin, 128));
        pBlock ivSubject, ivTwin;
        subject.GetIV(ivSubject);
        twin.GetIV(ivTwin);
        EXPECT_EQ(Bytes(ivSubject), Bytes(ivTwin));
        // Re-keying with the IV alone restarts under the same key in both.
        ASSERT_TRUE(subject.SetIV(BlockOf(kIvZero)));
        ASSERT_TRUE(twin.SetIV(BlockOf(kIvZero)));
        EXPECT_EQ(Keystream(subject, 64), Keystream(twin, 64));
    }
}

TEST(PCryptFastSnow, KeyIsReadMostSignificantByteFirstAndIvLittleEndian)
{
    // Swapping the IV's byte order inside a word must change the keystream in the
    // way the reference (IV words little-endian) predicts.
    const std::string iv("\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\x04", 16);
    pCryptFastSnow cipher;
    ASSERT_TRUE(cipher.SetKey(BlockOf(kKey128Bit80)));
    ASSERT_TRUE(cipher.SetIV(BlockOf(iv)));
    SnowReference reference(kKey128Bit80, {0x01000000, 0x02000000, 0x03000000, 0x04000000});
    EXPECT_EQ(Keystream(cipher, 64), reference.NextBytes(64));
}
