#ifndef TESTS_CIPHER_TESTENCODER_H
#define TESTS_CIPHER_TESTENCODER_H

#include <cstdint>
#include <string>

namespace cipher_test {

// Writes the cipher form of a plain text, so that fixtures are made in the tests
// from readable text. It enciphers with the reference SNOW 2.0, not the library.
struct CipherFormOptions
{
    std::string key = "vorp_glimmer_tux";
    std::string iv = std::string("\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xF0\x01", 16);
    int ivMaterialLength = 640; // the first 16 bytes are iv when at least 16
    int chunkSize = 640;
    char filler = 'x';
};

// The cipher form (bytes) of plain.
std::string EncipherForm(const std::string& plain, const CipherFormOptions& options = {});

// Upper-case hexadecimal text of bytes.
std::string ToHex(const std::string& bytes);

// Overwrites a little-endian 16-bit field of a cipher form.
void PatchU16(std::string& form, std::size_t offset, uint16_t value);

// Offsets of the header fields after the IV material.
std::size_t ChunkSizeOffset(const std::string& form);
std::size_t ChunkCountOffset(const std::string& form);
std::size_t RemainderOffset(const std::string& form);

} // namespace cipher_test

#endif
