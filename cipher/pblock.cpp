/*
 * Allocates, fills and frees the buffer behind a block on the C heap. The size is set only once
 * the memory is held, so a failed allocation shows as an empty block with its valid flag cleared.
 * The destructor and a failed resize both give the memory up through Release.
 */
#include "pblock.h"

#include <cstdlib>
#include <cstring>

namespace Pexil {

pBlock::pBlock() = default;

pBlock::pBlock(const void* bytes, uint32_t count)
{
    if (bytes == nullptr || count == 0)
        return;
    m_data = static_cast<uint8_t*>(std::malloc(count));
    if (m_data == nullptr) {
        m_valid = false;
        return;
    }
    std::memcpy(m_data, bytes, count);
    m_size = count;
}

pBlock::pBlock(uint32_t count)
{
    if (count == 0)
        return;
    m_data = static_cast<uint8_t*>(std::calloc(count, 1));
    if (m_data == nullptr) {
        m_valid = false;
        return;
    }
    m_size = count;
}

pBlock::~pBlock()
{
    Release();
}

void pBlock::Release()
{
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
}

void pBlock::Assign(const pBlock& source)
{
    m_valid = true;
    if (&source == this || source.m_data == nullptr || source.m_size == 0 || !source.m_valid)
        return;

    if (m_data == nullptr || m_size != source.m_size) {
        void* resized = std::realloc(m_data, source.m_size);
        if (resized == nullptr) {
            // A failed realloc leaves the old buffer allocated, so it has to be freed here.
            Release();
            m_valid = false;
            return;
        }
        m_data = static_cast<uint8_t*>(resized);
        m_size = source.m_size;
    }
    std::memcpy(m_data, source.m_data, m_size);
}

} // namespace Pexil
