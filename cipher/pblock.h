#ifndef PEXIL_PBLOCK_H
#define PEXIL_PBLOCK_H

#include <cstdint>

namespace Pexil {

// An owned byte buffer on the C heap that carries keys, IVs and data.
// A block whose allocation failed is empty and marked invalid.
// Blocks are not copied implicitly; copy the bytes with Assign().
class pBlock
{
public:
    // An empty, valid block.
    pBlock();
    // A copy of count bytes from bytes; a count of 0 (or no bytes) gives an empty block.
    pBlock(const void* bytes, uint32_t count);
    // A block of count zero bytes.
    explicit pBlock(uint32_t count);
    virtual ~pBlock();

    pBlock(const pBlock&) = delete;
    pBlock& operator=(const pBlock&) = delete;

    uint8_t* Data() { return m_data; }
    const uint8_t* Data() const { return m_data; }
    uint32_t Size() const { return m_size; }
    bool IsValid() const { return m_valid; }
    bool IsEmpty() const { return m_data == nullptr || m_size == 0; }

    // Marks this block valid, then copies the source's bytes when the source holds
    // data and is valid (the buffer is resized to the source's size). An empty or
    // invalid source leaves the bytes as they were. A failed allocation leaves this
    // block empty and invalid.
    void Assign(const pBlock& source);

private:
    void Release();

    uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    bool m_valid = true;
};

} // namespace Pexil

#endif // PEXIL_PBLOCK_H
