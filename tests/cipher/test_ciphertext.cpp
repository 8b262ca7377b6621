#include "pciphertext.h"
#include "pcryptfastsnow.h"
#include "testencoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

using Pexil::pBlock;
using cipher_test::CipherFormOptions;
using cipher_test::EncipherForm;
using cipher_test::ToHex;

namespace {

const std::string B = "--begin encryption--";
const std::string E = "--end encryption--";

pBlock BlockOf(const std::string& bytes)
{
    return pBlock(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::string Decipher(const std::string& form)
{
    return Pexil::DecipherBlock(BlockOf(form));
}

// A readable script text of the given length.
std::string ScriptText(std::size_t length, const std::string& seed = "macroScript Box_Maker category:\"Kestrabox\" ")
{
    std::string text;
    while (text.size() < length)
        text += seed + std::to_string(text.size()) + "\r\n";
    text.resize(length);
    return text;
}

std::string HexOf(const std::string& plain, const CipherFormOptions& options = {})
{
    return ToHex(EncipherForm(plain, options));
}

} // namespace

TEST(CipherText, WholeHexTextRoundTrips)
{
    for (std::size_t length : {1u, 63u, 64u, 639u, 640u, 641u, 1280u, 1300u, 5000u}) {
        SCOPED_TRACE(length);
        const std::string plain = ScriptText(length);
        const std::string hex = HexOf(plain);
        EXPECT_EQ(Pexil::DecipherHexText(hex), plain);
        EXPECT_EQ(Pexil::DecipherFramedText(hex), plain);
    }
}

TEST(CipherText, HeaderCountsChunksAndRemainder)
{
    const std::string full = EncipherForm(ScriptText(640));
    EXPECT_EQ(static_cast<unsigned char>(full[cipher_test::ChunkCountOffset(full)]), 1u);
    EXPECT_EQ(static_cast<unsigned char>(full[cipher_test::RemainderOffset(full)]), 0u);
    // R = 0 with N = 1: the single chunk is deciphered whole.
    EXPECT_EQ(Decipher(full), ScriptText(640));

    const std::string partial = EncipherForm(ScriptText(700));
    EXPECT_EQ(static_cast<unsigned char>(partial[cipher_test::ChunkCountOffset(partial)]), 2u);
    EXPECT_EQ(static_cast<unsigned char>(partial[cipher_test::RemainderOffset(partial)]), 60u);
    EXPECT_EQ(Decipher(partial), ScriptText(700));
}

TEST(CipherText, OtherChunkSizesAndShortIvMaterial)
{
    struct Case
    {
        int chunkSize;
        int ivMaterial;
        std::size_t length;
    };
    for (const Case& c : {Case{64, 640, 200}, Case{128, 16, 128}, Case{640, 8, 900}, Case{640, 0, 10}}) {
        SCOPED_TRACE(::testing::Message() << c.chunkSize << "/" << c.ivMaterial << "/" << c.length);
        CipherFormOptions options;
        options.chunkSize = c.chunkSize;
        options.ivMaterialLength = c.ivMaterial; // below 16 the IV stays zero
        const std::string plain = ScriptText(c.length);
        EXPECT_EQ(Decipher(EncipherForm(plain, options)), plain);
    }
}

TEST(CipherText, PlainTextStopsAtFirstZeroByte)
{
    const std::string plain = std::string("abc\0def", 7);
    EXPECT_EQ(Decipher(EncipherForm(plain)), "abc");
}

TEST(CipherText, ReadUnderTheDefaultKeySetting)
{
    struct RestoreDefaultKey
    {
        ~RestoreDefaultKey() { Pexil::ResetDefaultKey(); }
    } restore;
    CipherFormOptions options;
    options.key = "0123456789ABCDEF";
    const std::string plain = ScriptText(300);
    const std::string form = EncipherForm(plain, options);
    EXPECT_NE(Decipher(form), plain);
    ASSERT_TRUE(Pexil::SetDefaultKey(BlockOf(options.key)));
    EXPECT_EQ(Decipher(form), plain);
}

TEST(CipherText, TwoFramedSectionsWithTextBetween)
{
    const std::string first = ScriptText(700, "first section ");
    const std::string second = ScriptText(90, "second section ");
    const std::string text = "-- plain prefix\r\n" + B + HexOf(first) + "\r\n" + E + "\r\nprint \"between\"\r\n" + B +
                             HexOf(second) + "\r\n" + E + "\r\n-- plain tail";
    const std::string expected = "-- plain prefix\r\n" + B + first + E + "\r\nprint \"between\"\r\n" + B + second + E +
                                 "\r\n-- plain tail";
    EXPECT_EQ(Pexil::DecipherFramedText(text), expected);
}

// The hex runs up to the end marker: the last cipher byte is read whatever comes
// between the hex and the marker, also when the plain text fills its last chunk.
TEST(CipherText, SectionEndKeepsTheLastCipherByte)
{
    for (const std::string& gap : {std::string(), std::string("\r\n"), std::string("\n"), std::string(" \t\r\n")}) {
        for (std::size_t length : {640u, 1280u, 641u, 5u}) {
            SCOPED_TRACE(::testing::Message() << "gap " << gap.size() << ", length " << length);
            const std::string plain = ScriptText(length);
            const std::string text = "x" + B + HexOf(plain) + gap + E + "y";
            EXPECT_EQ(Pexil::DecipherFramedText(text), "x" + B + plain + E + "y");
        }
    }
}

TEST(CipherText, BrokenSectionIsDroppedAndTheRestIsCopied)
{
    const std::string good = ScriptText(100, "good ");
    std::string lower = HexOf(ScriptText(100, "bad "));
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string truncated = HexOf(ScriptText(700, "cut ")).substr(0, 900);

    struct Case
    {
        const char* name;
        std::string section;
    };
    const Case cases[] = {
        {"lower-case hex", lower},
        {"truncated cipher form", truncated},
        {"garbage", "this is not hex at all"},
        {"one character", "A"},
        {"nothing", ""},
        {"white space only", "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = "head\n" + B + c.section + E + "\nmid\n" + B + HexOf(good) + E + "\ntail";
        EXPECT_EQ(Pexil::DecipherFramedText(text), "head\n" + B + E + "\nmid\n" + B + good + E + "\ntail");
    }
}

TEST(CipherText, OverlappingMarkersDecipherNothing)
{
    // The begin marker's closing "--" also opens an end marker.
    const std::string text = "--begin encryption--end encryption--!";
    EXPECT_EQ(Pexil::FindEncryptionMarkers(text), (std::vector<uint32_t>{0, 18}));
    EXPECT_EQ(Pexil::DecipherFramedText(text), B + "--end encryption--!");
}

TEST(CipherText, BeginMarkerWithoutEndMarkerThrows)
{
    const std::string hex = HexOf(ScriptText(50));
    for (const std::string& text : {"a" + B + hex, B + hex + E + "b" + B + hex, B}) {
        EXPECT_THROW(Pexil::DecipherFramedText(text), std::out_of_range);
    }
}

TEST(CipherText, FindEncryptionMarkers)
{
    struct Case
    {
        std::string text;
        std::vector<uint32_t> positions;
    };
    const Case cases[] = {
        {"", {}},
        {"no markers here", {}},
        {"x" + B + "y" + E, {1, 22}},
        {B + E + "ab" + B + E, {0, 20, 40, 60}},
        {E + B + "z" + E, {18, 39}},
        {"ab" + B, {2, Pexil::kNoMarker}},
        {B + E + B + "open", {0, 20, 38, Pexil::kNoMarker}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Pexil::FindEncryptionMarkers(c.text), c.positions);
    }
}

TEST(CipherText, HexTextWithoutMarkers)
{
    const std::string plain = ScriptText(300);
    const std::string hex = HexOf(plain);
    std::string lower = hex;
    lower[10] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[10])));
    lower[11] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[11])));
    lower[12] = 'a'; // at least one real lower-case letter
    struct Case
    {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"odd last character ignored", hex + "Z", plain},
        {"trailing line break is not hex", hex + "\r\n", ""},
        {"lower-case digit", lower, ""},
        {"empty text", "", ""},
        {"plain text", "print \"hello\"\r\n", ""},
        {"hex of a few bytes", "00FF10", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Pexil::DecipherFramedText(c.text), c.expected);
        EXPECT_EQ(Pexil::DecipherHexText(c.text), c.expected);
    }
}

TEST(CipherText, EveryTruncationDeciphersToNothing)
{
    const std::string form = EncipherForm(ScriptText(700));
    for (std::size_t length = 0; length < form.size(); ++length) {
        SCOPED_TRACE(length);
        ASSERT_EQ(Decipher(form.substr(0, length)), "");
    }
    const std::string hex = ToHex(form);
    for (std::size_t length : {hex.size() - 1, hex.size() - 2, hex.size() - 3, hex.size() / 2, std::size_t(13)})
        EXPECT_EQ(Pexil::DecipherHexText(hex.substr(0, length)), "") << length;
}

TEST(CipherText, ImpossibleHeaderSizesDecipherToNothing)
{
    const std::string form = EncipherForm(ScriptText(700)); // N = 2, R = 60, L = 640
    using cipher_test::ChunkCountOffset;
    using cipher_test::ChunkSizeOffset;
    using cipher_test::PatchU16;
    using cipher_test::RemainderOffset;
    struct Case
    {
        const char* name;
        std::size_t offset;
        uint16_t value;
    };
    const Case cases[] = {
        {"more chunks than present", ChunkCountOffset(form), 3},
        {"largest chunk count", ChunkCountOffset(form), 0x7FFF},
        {"negative chunk count", ChunkCountOffset(form), 0xFFFF},
        {"remainder without chunks", ChunkCountOffset(form), 0},
        {"IV material beyond the data", 4, 0x7FFF},
        {"IV material running into the chunks", 4, 1900},
        {"negative IV material length", 4, 0xFFFF},
        {"zero chunk size", ChunkSizeOffset(form), 0},
        {"chunk size not a multiple of 64", ChunkSizeOffset(form), 100},
        {"negative chunk size", ChunkSizeOffset(form), static_cast<uint16_t>(-640)},
        {"chunk size beyond the data", ChunkSizeOffset(form), 0x7FC0},
        {"remainder larger than a chunk", RemainderOffset(form), 641},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string patched = form;
        PatchU16(patched, c.offset, c.value);
        EXPECT_EQ(Decipher(patched), "");
        EXPECT_EQ(Pexil::DecipherHexText(ToHex(patched)), "");
    }
}

TEST(CipherText, BytesAfterTheLastChunkAreIgnored)
{
    const std::string plain = ScriptText(700);
    EXPECT_EQ(Decipher(EncipherForm(plain) + "trailing bytes"), plain);
}

TEST(CipherText, InvalidOrEmptyBlock)
{
    EXPECT_EQ(Pexil::DecipherBlock(pBlock()), "");
    EXPECT_EQ(Pexil::DecipherBlock(pBlock(12u)), ""); // all-zero header: no chunks
}
