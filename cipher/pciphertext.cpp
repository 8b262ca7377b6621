/*
 * Turns enciphered text back into plain text, from either a bare run of hex digits or a text with
 * marked sections. DecipherFramedText finds the markers and hands the hex of each section to
 * DecipherHexText, which packs it into bytes for DecipherBlock to check and decrypt. Malformed hex
 * or a bad header gives an empty string, while a missing end marker throws. Each block gets its
 * own cipher object, so no keystream carries over from one section to the next.
 */
#include "pciphertext.h"

#include "pcryptfastsnow.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace Pexil {

namespace {

constexpr std::size_t kBeginLength = sizeof(kBeginEncryptionMarker) - 1; // 20
constexpr std::size_t kEndLength = sizeof(kEndEncryptionMarker) - 1;     // 18
static_assert(kBeginLength == 20 && kEndLength == 18, "marker lengths");

// Header sizes of the cipher form: format number and IV-material length before the IV
// material, chunk size, chunk count and remainder after it.
constexpr std::size_t kLeadLength = 6;
constexpr std::size_t kTrailLength = 6;

uint16_t ReadU16(const uint8_t* p)
{
    // The low byte comes first whatever the host's byte order: 0x40 0x01 gives 0x0140, which is
    // 320.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

int16_t ReadS16(const uint8_t* p)
{
    const uint16_t v = ReadU16(p);
    // Values from 0x8000 up stand for negatives: 0xFFFE is 65534, and 65534 - 65536 gives -2.
    return v < 0x8000u ? static_cast<int16_t>(v) : static_cast<int16_t>(static_cast<int>(v) - 0x10000);
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Lower-case letters end up here too, so only upper-case hex is accepted.
    return -1;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Begin and end positions, alternating; std::string::npos for a missing end marker.
std::vector<std::size_t> FindMarkerPositions(const std::string& text)
{
    std::vector<std::size_t> positions;
    std::size_t from = 0;
    for (;;) {
        const std::size_t begin = text.find(kBeginEncryptionMarker, from, kBeginLength);
        if (begin == std::string::npos)
            break;
        positions.push_back(begin);
        const std::size_t end = text.find(kEndEncryptionMarker, begin, kEndLength);
        positions.push_back(end);
        // The loop stops at a missing end marker, so only the last entry can be npos;
        // DecipherFramedText relies on this and tests just that one.
        if (end == std::string::npos)
            break;
        // Searching on from the end marker passes over any begin marker inside the section just
        // closed.
        from = end;
    }
    return positions;
}

} // namespace

std::vector<uint32_t> FindEncryptionMarkers(const std::string& text)
{
    const std::vector<std::size_t> positions = FindMarkerPositions(text);
    std::vector<uint32_t> result;
    result.reserve(positions.size());
    for (std::size_t position : positions) {
        if (position == std::string::npos) {
            result.push_back(kNoMarker);
        } else if (position >= kNoMarker) {
            // A position this large would be taken for kNoMarker or lose its high bits in 32 bits.
            throw std::length_error("Pexil::FindEncryptionMarkers: text too long for marker positions");
        } else {
            result.push_back(static_cast<uint32_t>(position));
        }
    }
    return result;
}

std::string DecipherFramedText(const std::string& text)
{
    const std::vector<std::size_t> positions = FindMarkerPositions(text);
    // Without a begin marker the whole text is taken as hex.
    if (positions.empty())
        return DecipherHexText(text);
    if (positions.back() == std::string::npos)
        throw std::out_of_range("Pexil::DecipherFramedText: an encryption section has no end marker");

    // The markers stay in the output; only the hex between them is replaced.
    std::string output = text.substr(0, positions.front() + kBeginLength);
    for (std::size_t i = 0; i < positions.size(); i += 2) {
        const std::size_t begin = positions[i];
        const std::size_t end = positions[i + 1];

        // The hex runs from the end of the begin marker up to the end marker, without
        // the line break (or other white space) in front of the end marker.
        const std::size_t hexStart = begin + kBeginLength;
        std::size_t hexEnd = end;
        while (hexEnd > hexStart && IsSpace(text[hexEnd - 1]))
            --hexEnd;
        if (hexEnd > hexStart)
            output += DecipherHexText(text.substr(hexStart, hexEnd - hexStart));

        if (i + 2 < positions.size()) {
            const std::size_t nextBegin = positions[i + 2];
            // Copies the end marker, the plain text after it and the next begin marker.
            output.append(text, end, nextBegin + kBeginLength - end);
        }
    }
    output.append(text, positions.back(), std::string::npos);
    return output;
}

std::string DecipherHexText(const std::string& hexText)
{
    // An odd last digit is dropped: 7 digits make 3 pairs.
    const std::size_t pairs = hexText.size() / 2;
    if (pairs == 0 || pairs > std::numeric_limits<uint32_t>::max())
        return DecipherBlock(pBlock());

    pBlock bytes(static_cast<uint32_t>(pairs));
    if (!bytes.IsValid())
        return std::string();
    uint8_t* out = bytes.Data();
    for (std::size_t i = 0; i < pairs; ++i) {
        const int high = HexDigitValue(hexText[2 * i]);
        const int low = HexDigitValue(hexText[2 * i + 1]);
        if (high < 0 || low < 0)
            return DecipherBlock(pBlock());
        out[i] = static_cast<uint8_t>((high << 4) | low);
    }
    return DecipherBlock(bytes);
}

std::string DecipherBlock(const pBlock& block)
{
    if (!block.IsValid() || block.IsEmpty())
        return std::string();
    const uint8_t* data = block.Data();
    const std::size_t size = block.Size();

    // Every size in the header is checked against the bytes really present.
    if (size < kLeadLength)
        return std::string();
    const int ivLength = ReadS16(data + 4);
    if (ivLength < 0)
        return std::string();
    const std::size_t trail = kLeadLength + static_cast<std::size_t>(ivLength);
    // Passing this check also keeps the subtraction of chunksStart below from wrapping around.
    if (size < trail + kTrailLength)
        return std::string();

    const int chunkSize = ReadS16(data + trail);
    const int chunkCount = ReadS16(data + trail + 2);
    const unsigned remainder = ReadU16(data + trail + 4);
    if (chunkSize <= 0 || chunkSize % 64 != 0 || chunkCount <= 0)
        return std::string();
    if (remainder > static_cast<unsigned>(chunkSize))
        return std::string();

    const std::size_t chunksStart = trail + kTrailLength;
    const std::size_t chunkBytes = static_cast<std::size_t>(chunkCount) * static_cast<std::size_t>(chunkSize);
    // Bytes beyond the last chunk are tolerated and ignored.
    if (size - chunksStart < chunkBytes)
        return std::string();

    pCryptFastSnow cipher;
    // Shorter IV material is stepped over but not given to the cipher.
    if (ivLength >= 16) {
        const pBlock ivMaterial(data + kLeadLength, static_cast<uint32_t>(ivLength));
        if (!cipher.SetIV(ivMaterial))
            return std::string();
    }

    // One keystream runs through all chunks, the filler of a partial last chunk included.
    const pBlock chunks(data + chunksStart, static_cast<uint32_t>(chunkBytes));
    pBlock plain;
    if (!chunks.IsValid() || !cipher.Decrypt(chunks, plain))
        return std::string();

    std::size_t plainLength = chunkBytes;
    // The remainder counts the bytes used in the last chunk, and 0 means a full one. With 3 chunks
    // of 64 and a remainder of 10, 192 - 64 + 10 = 138 bytes are kept.
    if (remainder != 0)
        plainLength = chunkBytes - static_cast<std::size_t>(chunkSize) + remainder;

    const char* text = reinterpret_cast<const char*>(plain.Data());
    // The text also ends at the first zero byte within that length.
    const void* zero = std::memchr(text, 0, plainLength);
    if (zero != nullptr)
        plainLength = static_cast<std::size_t>(static_cast<const char*>(zero) - text);
    return std::string(text, plainLength);
}

} // namespace Pexil
