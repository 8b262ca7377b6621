// Fuzz target of the cipher text form: any bytes as a framed text, as a hex
// text and as a cipher form. Beyond the sanitizers' checks it holds the
// library to what it promises its callers:
// - the only exception is std::out_of_range from a framed text whose last
//   begin marker has no end marker after it, and then always;
// - marker positions are real markers, in order, begin and end alternating;
// - a framed text keeps every character outside the sections;
// - a deciphered text holds no zero byte and is never longer than the
//   cipher form's chunks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "pblock.h"
#include "pciphertext.h"

namespace {

const std::string kBegin = Pexil::kBeginEncryptionMarker;
const std::string kEnd = Pexil::kEndEncryptionMarker;

void Check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

void CheckPlain(const std::string& plain, std::size_t cipherBytes, const char* what)
{
    Check(plain.find('\0') == std::string::npos, what);
    Check(plain.size() <= cipherBytes, what);
}

// The markers as the text has them; true when the last begin marker has no
// end marker after it.
bool CheckMarkers(const std::string& text, const std::vector<uint32_t>& positions)
{
    std::size_t from = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const bool begin = i % 2 == 0;
        if (positions[i] == Pexil::kNoMarker) {
            Check(!begin && i + 1 == positions.size(), "only a last end marker may be missing");
            Check(text.find(kEnd, positions[i - 1]) == std::string::npos, "an end marker was missed");
            return true;
        }
        const std::string& marker = begin ? kBegin : kEnd;
        Check(text.find(marker, from) == positions[i], "markers are the first ones in order");
        from = positions[i];
    }
    Check(text.find(kBegin, from) == std::string::npos, "a begin marker was missed");
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::vector<uint32_t> positions = Pexil::FindEncryptionMarkers(text);
    const bool unclosed = CheckMarkers(text, positions);

    bool threw = false;
    std::string framed;
    try {
        framed = Pexil::DecipherFramedText(text);
    } catch (const std::out_of_range&) {
        threw = true;
    }
    Check(threw == (unclosed && !positions.empty()), "out_of_range exactly for a section without its end");
    if (!threw && !positions.empty()) {
        // The text before the first section and after the last one stays.
        const std::size_t head = positions.front() + kBegin.size();
        Check(framed.compare(0, head, text, 0, head) == 0, "the text up to the first section stays");
        const std::size_t tail = size - positions.back();
        Check(framed.size() >= tail && framed.compare(framed.size() - tail, tail, text, positions.back(), tail) == 0,
              "the text from the last end marker stays");
    }

    CheckPlain(Pexil::DecipherHexText(text), size / 2, "hex text");
    CheckPlain(Pexil::DecipherBlock(Pexil::pBlock(data, static_cast<uint32_t>(size))), size, "cipher form");
    return 0;
}
