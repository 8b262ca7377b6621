#ifndef PEXIL_PCIPHERTEXT_H
#define PEXIL_PCIPHERTEXT_H

#include "pblock.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Pexil {

// Enciphered texts.
//
// Cipher form (little-endian numbers):
//   u32 format number (10000, not checked), s16 M, M bytes of IV material (the first 16
//   are the IV), s16 chunk size L (a non-zero multiple of 64), s16 chunk count N,
//   u16 remainder R (plain bytes in a partial last chunk, 0 when all chunks are full),
//   then N chunks of L bytes, enciphered as one keystream under the default key.
// Hex text form: two upper-case hexadecimal digits per byte of the cipher form.
// Framed sections: hex text between "--begin encryption--" and "--end encryption--"
// inside an otherwise plain text.
//
// A block or text that is shorter than its header and chunks say, or whose header
// holds impossible sizes, deciphers to an empty text; nothing is read beyond the data.

constexpr char kBeginEncryptionMarker[] = "--begin encryption--";
constexpr char kEndEncryptionMarker[] = "--end encryption--";
// Marker position meaning "no end marker".
constexpr uint32_t kNoMarker = 0xFFFFFFFFu;

// The text with every framed section deciphered; the markers stay, the hex between
// them is replaced by its plain text. A text without any begin marker is taken as hex
// text form as a whole. Throws std::out_of_range, returning nothing, when a begin
// marker has no end marker after it.
std::string DecipherFramedText(const std::string& text);

// Begin and end marker positions, alternating; kNoMarker as the last entry when the
// last begin marker has no end marker. Throws std::length_error for a text too long
// for 32-bit positions.
std::vector<uint32_t> FindEncryptionMarkers(const std::string& text);

// The plain text of a hex text form; empty when a pair of characters is not two
// upper-case hexadecimal digits. A last odd character is ignored.
std::string DecipherHexText(const std::string& hexText);

// The plain text of a cipher form, up to its first zero byte.
std::string DecipherBlock(const pBlock& block);

} // namespace Pexil

#endif // PEXIL_PCIPHERTEXT_H
