// The in-memory chunk streams of a saved scene.
#include "pscenesave.h"

#include <cstring>
#include <string>

namespace {

// Bytes in front of a chunk's content: 2 for the id and 4 for the length. The length field
// therefore starts at offset 2 of the header, which is where EndChunk writes it and OpenChunk
// reads it.
constexpr std::size_t kHeader = 6;

void PutU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v)
{
    out[at] = static_cast<std::uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    // Shifting the value puts the low byte first whatever the byte order of the machine; 10 is
    // stored as 0A 00 00 00.
    for (int k = 0; k < 4; ++k)
        out[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((v >> (8 * k)) & 0xFF);
}

} // namespace

namespace platform {

void MemorySave::BeginChunk(USHORT id)
{
    // The header offset has to be taken before the resize, while the size still marks where the
    // chunk starts.
    m_open.push_back(m_bytes.size());
    // The new bytes are zero, so the length reads 0 until EndChunk fills it in.
    m_bytes.resize(m_bytes.size() + kHeader);
    PutU16(m_bytes, m_open.back(), id);
}

void MemorySave::EndChunk()
{
    if (m_open.empty())
        return;
    const std::size_t at = m_open.back();
    m_open.pop_back();
    // The length runs from the header's first byte to the current end, so it covers the header and
    // all nested chunks. Four content bytes after a header at offset 0 give 10. An inner chunk
    // must end before its outer one, which the stack order ensures.
    PutU32(m_bytes, at + 2, static_cast<std::uint32_t>(m_bytes.size() - at));
}

IOResult MemorySave::Write(const void* buf, ULONG nbytes, ULONG* written)
{
    const auto* bytes = static_cast<const std::uint8_t*>(buf);
    m_bytes.insert(m_bytes.end(), bytes, bytes + nbytes);
    if (written)
        *written = nbytes;
    return IO_OK;
}

IOResult MemorySave::WriteWString(const MCHAR* text)
{
    const std::wstring value = text ? text : L"";
    // The loop runs one step past the last character to write the terminating zero: "AB" takes 6
    // bytes, and a null text takes 2.
    for (std::size_t k = 0; k <= value.size(); ++k) {
        const auto unit = static_cast<std::uint16_t>(k < value.size() ? value[k] : 0);
        const std::uint8_t pair[2] = {static_cast<std::uint8_t>(unit & 0xFF), static_cast<std::uint8_t>(unit >> 8)};
        m_bytes.insert(m_bytes.end(), pair, pair + 2);
    }
    return IO_OK;
}

MemoryLoad::MemoryLoad(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

// The limit for every read: the end of the innermost open chunk, or of the stream when none is
// open. The position never passes it, so subtracting the position from it cannot wrap below zero.
std::size_t MemoryLoad::LevelEnd() const
{
    return m_open.empty() ? m_bytes.size() : m_open.back().end;
}

IOResult MemoryLoad::OpenChunk()
{
    const std::size_t end = LevelEnd();
    if (m_pos >= end)
        return IO_END;
    if (end - m_pos < kHeader)
        return IO_ERROR;
    const auto id = static_cast<USHORT>(m_bytes[m_pos] | (m_bytes[m_pos + 1] << 8));
    std::uint32_t length = 0;
    for (int k = 0; k < 4; ++k)
        length |= static_cast<std::uint32_t>(m_bytes[m_pos + 2 + static_cast<std::size_t>(k)]) << (8 * k);
    // A length below 6 would not even cover its own header, and one beyond the rest of the level
    // would let a child reach past its parent. On either error the position stays on the header.
    if (length < kHeader || length > end - m_pos)
        return IO_ERROR;
    m_open.push_back(Open{id, m_pos + kHeader, m_pos + length});
    m_pos += kHeader;
    return IO_OK;
}

USHORT MemoryLoad::CurChunkID()
{
    return m_open.empty() ? 0 : m_open.back().id;
}

ULONG MemoryLoad::CurChunkLength()
{
    // Counted from the read position, so it equals the whole content just after OpenChunk and
    // shrinks with each read.
    return m_open.empty() ? 0 : static_cast<ULONG>(m_open.back().end - m_pos);
}

ULONG MemoryLoad::ParentChunkLength()
{
    if (m_open.size() < 2)
        return static_cast<ULONG>(m_bytes.size());
    const Open& parent = m_open[m_open.size() - 2];
    return static_cast<ULONG>(parent.end - parent.begin);
}

IOResult MemoryLoad::CloseChunk()
{
    if (m_open.empty())
        return IO_ERROR;
    // Jumping to the end passes over unread content and unopened nested chunks, so the next
    // OpenChunk starts at the following sibling.
    m_pos = m_open.back().end;
    m_open.pop_back();
    return IO_OK;
}

IOResult MemoryLoad::Read(void* buf, ULONG nbytes, ULONG* read)
{
    const std::size_t left = LevelEnd() - m_pos;
    const std::size_t n = std::min<std::size_t>(left, nbytes);
    if (n)
        std::memcpy(buf, m_bytes.data() + m_pos, n);
    m_pos += n;
    if (read)
        *read = static_cast<ULONG>(n);
    // A short read still copies and consumes what was left: asking for 8 bytes with 5 left copies
    // 5 and returns IO_ERROR.
    return n == nbytes ? IO_OK : IO_ERROR;
}

IOResult MemoryLoad::ReadWStringChunk(MCHAR** text)
{
    const std::size_t left = LevelEnd() - m_pos;
    if (left % 2)
        return IO_ERROR;
    m_text.clear();
    for (std::size_t k = 0; k + 1 < left; k += 2) {
        const auto unit = static_cast<wchar_t>(m_bytes[m_pos + k] | (m_bytes[m_pos + k + 1] << 8));
        if (unit == 0)
            break;
        m_text.push_back(unit);
    }
    // The whole rest of the chunk is consumed, even when a zero unit ended the text earlier.
    m_pos += left;
    // The pointer leads into m_text, which this object owns; the next ReadWStringChunk call
    // overwrites it, so callers must copy a text they want to keep.
    if (text)
        *text = m_text.data();
    return IO_OK;
}

} // namespace platform
