/*
 * Builds an enciphered test fixture from readable text. Parameters are checked first, then the IV
 * bytes are made, the text is padded to whole chunks and XORed with the reference keystream, and a
 * little-endian header goes in front. The offset helpers find header fields by reading the IV
 * length stored in the form, so they also work for forms of other IV lengths, and PatchU16 can
 * then damage one field.
 */
#include "testencoder.h"

#include "snowreference.h"

#include <stdexcept>

namespace cipher_test {

namespace {

void PutU16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}

} // namespace

std::string EncipherForm(const std::string& plain, const CipherFormOptions& options)
{
    const std::size_t chunk = static_cast<std::size_t>(options.chunkSize);
    if (chunk == 0 || chunk % 64 != 0)
        throw std::invalid_argument("chunk size must be a non-zero multiple of 64");

    std::string ivMaterial;
    // Bytes not taken from iv run through 0xA0 to 0xBF: index 16 gives 0xB0, index 32 gives 0xA0
    // again.
    for (int i = 0; i < options.ivMaterialLength; ++i)
        ivMaterial.push_back(i < 16 && static_cast<std::size_t>(i) < options.iv.size()
                                 ? options.iv[static_cast<std::size_t>(i)]
                                 : static_cast<char>(0xA0 + i % 32));
    const std::string effectiveIv = options.ivMaterialLength >= 16 ? ivMaterial.substr(0, 16) : std::string();

    // Rounds up: 700 bytes in chunks of 640 give count 2 and remainder 60. An exact multiple has
    // remainder 0, and empty text gives no chunks.
    const std::size_t count = (plain.size() + chunk - 1) / chunk;
    const std::size_t remainder = plain.size() % chunk;

    std::string padded = plain;
    padded.resize(count * chunk, options.filler);

    SnowReference snow(options.key, SnowReference::IvWordsFromBytes(effectiveIv));
    // One keystream runs across all chunks; it does not restart at a chunk border.
    const std::string keystream = snow.NextBytes(padded.size());
    for (std::size_t i = 0; i < padded.size(); ++i)
        padded[i] = static_cast<char>(padded[i] ^ keystream[i]);

    std::string form;
    PutU32(form, 10000);
    PutU16(form, static_cast<uint16_t>(options.ivMaterialLength));
    form += ivMaterial;
    PutU16(form, static_cast<uint16_t>(options.chunkSize));
    PutU16(form, static_cast<uint16_t>(count));
    PutU16(form, static_cast<uint16_t>(remainder));
    form += padded;
    return form;
}

std::string ToHex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

void PatchU16(std::string& form, std::size_t offset, uint16_t value)
{
    form.at(offset) = static_cast<char>(value & 0xFF);
    form.at(offset + 1) = static_cast<char>(value >> 8);
}

std::size_t ChunkSizeOffset(const std::string& form)
{
    // The casts prevent sign extension: 640 is stored as 0x80 0x02, and 0x80 may be a negative
    // char.
    const std::size_t ivLength = static_cast<unsigned char>(form.at(4)) | (static_cast<unsigned char>(form.at(5)) << 8);
    return 6 + ivLength;
}

std::size_t ChunkCountOffset(const std::string& form)
{
    return ChunkSizeOffset(form) + 2;
}

std::size_t RemainderOffset(const std::string& form)
{
    return ChunkSizeOffset(form) + 4;
}

} // namespace cipher_test
