// Stand-in host SDK: the chunked stream a scene is saved into and loaded
// from. A chunk is a header (16-bit id, 32-bit length counting the 6 header
// bytes, little-endian) and its content; chunks nest. Wide strings are
// written as UTF-16 code units (little-endian) with a terminating zero.
// The stand-in streams live in memory. UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "pmax.h"
#include "pplugin.h"

using USHORT = std::uint16_t;
using ULONG = std::uint32_t;

class ISave {
public:
    virtual ~ISave() = default;
    // Opens a chunk inside the one open now (or at the top).
    virtual void BeginChunk(USHORT id) = 0;
    // Closes the newest open chunk and writes its length.
    virtual void EndChunk() = 0;
    // Writes the bytes into the open chunk; written gets their count.
    virtual IOResult Write(const void* buf, ULONG nbytes, ULONG* written) = 0;
    // Writes the text with its terminating zero.
    virtual IOResult WriteWString(const MCHAR* text) = 0;
};

class ILoad {
public:
    virtual ~ILoad() = default;
    // Opens the next chunk at the current level: IO_OK, or IO_END when the
    // level has no more, or IO_ERROR for a header that does not fit.
    virtual IOResult OpenChunk() = 0;
    virtual USHORT CurChunkID() = 0;
    // The content length of the open chunk.
    virtual ULONG CurChunkLength() = 0;
    // The content length of the chunk that holds the open chunk (the whole
    // stream at the top): a bound on what any chunk of that level can hold.
    virtual ULONG ParentChunkLength() = 0;
    // Skips what is left of the open chunk and closes it.
    virtual IOResult CloseChunk() = 0;
    // Reads from the open chunk; IO_ERROR (with read set to what was there)
    // when it holds fewer bytes than asked.
    virtual IOResult Read(void* buf, ULONG nbytes, ULONG* read) = 0;
    // The rest of the open chunk as a text; IO_ERROR for a text that is not
    // whole code units.
    virtual IOResult ReadWStringChunk(MCHAR** text) = 0;
};

namespace platform {

// An ISave into bytes in memory.
class MemorySave : public ISave {
public:
    void BeginChunk(USHORT id) override;
    void EndChunk() override;
    IOResult Write(const void* buf, ULONG nbytes, ULONG* written) override;
    IOResult WriteWString(const MCHAR* text) override;
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    // Chunks begun and not ended.
    int OpenChunks() const { return static_cast<int>(m_open.size()); }

private:
    std::vector<std::uint8_t> m_bytes;
    std::vector<std::size_t> m_open; // header offsets
};

// An ILoad over bytes in memory (copied).
class MemoryLoad : public ILoad {
public:
    explicit MemoryLoad(std::vector<std::uint8_t> bytes);
    IOResult OpenChunk() override;
    USHORT CurChunkID() override;
    ULONG CurChunkLength() override;
    ULONG ParentChunkLength() override;
    IOResult CloseChunk() override;
    IOResult Read(void* buf, ULONG nbytes, ULONG* read) override;
    IOResult ReadWStringChunk(MCHAR** text) override;

private:
    struct Open {
        USHORT id;
        std::size_t begin; // the first content byte
        std::size_t end;   // one past the content
    };
    std::size_t LevelEnd() const;
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
    std::vector<Open> m_open;
    std::wstring m_text; // the last text read
};

} // namespace platform
