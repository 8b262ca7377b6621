#ifndef PEXIL_PCRYPTFASTSNOW_H
#define PEXIL_PCRYPTFASTSNOW_H

#include "pblock.h"

#include <cstdint>
#include <vector>

namespace Pexil {

// The key that new cipher objects are keyed with. It is a setting of the library:
// it starts as the built-in default and can be replaced (16 or 32 bytes) by the
// application. Change it on the UI thread, before cipher objects are made.
// Returns false, and changes nothing, for a key of any other size.
bool SetDefaultKey(const pBlock& key);
// Restores the built-in default key.
void ResetDefaultKey();

// The SNOW 2.0 stream cipher over byte blocks (128-bit and 256-bit keys, 128-bit IV),
// producing its keystream sixteen words (64 bytes) at a time.
class pCryptFastSnow
{
public:
    // Keyed with the default key and a zero IV.
    pCryptFastSnow();
    virtual ~pCryptFastSnow();

    pCryptFastSnow(const pCryptFastSnow&) = delete;
    pCryptFastSnow& operator=(const pCryptFastSnow&) = delete;

    virtual uint32_t GetBlockSize() const;   // 64
    virtual uint32_t GetKeySize() const;     // 16
    virtual uint32_t GetMaxKeySize() const;  // 32
    virtual uint32_t GetLongKeySize() const; // 32
    // Appends 16 and 32 to sizes; true.
    virtual bool GetKeySizes(std::vector<uint32_t>& sizes) const;
    virtual uint32_t GetIVSize() const;      // 16

    // Keeps a copy of every byte of iv and keys the state afresh with the current key
    // and the first 16 IV bytes. False, with nothing changed, for fewer than 16 bytes.
    virtual bool SetIV(const pBlock& iv);
    // Assigns the IV to out; while no IV is set, out is left as it was.
    virtual void GetIV(pBlock& out) const;
    // Keys the state afresh with a 16- or 32-byte key and the current IV.
    // False, with nothing changed, for any other size.
    virtual bool SetKey(const pBlock& key);
    // out = in XOR the next in.Size() bytes of keystream. The size must be a non-zero
    // multiple of 64; otherwise false, with out and the keystream position untouched.
    // Consecutive calls continue the keystream. False when out could not be allocated.
    virtual bool Encrypt(const pBlock& in, pBlock& out);
    // The same operation as Encrypt.
    virtual bool Decrypt(const pBlock& in, pBlock& out);

private:
    void KeyState();
    void NextKeystreamBlock(uint32_t words[16]);

    uint32_t m_lfsr[16] = {};
    uint32_t m_r1 = 0;
    uint32_t m_r2 = 0;
    pBlock m_key;
    pBlock m_iv;
};

} // namespace Pexil

#endif // PEXIL_PCRYPTFASTSNOW_H
