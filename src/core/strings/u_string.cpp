/*
 * Implements the text operations of u_string on top of one growth step, move_to_block, which swaps
 * the current storage for a larger heap block. Replacing operations (assign, vset) grow without
 * carrying the old text over, while append goes through reserve, which keeps it. Growth may be
 * refused, so the writers go by m_capacity as it stands afterwards and cut the text to fit. The
 * explicit instantiations at the end emit the code for the supported sizes.
 */
#include "core/strings/u_string.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/memory/u_memory.h"

namespace {

constexpr const char* block_tag = "u_string";

bool is_trim_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

template <u32 N>
u_string<N>::u_string(const char* text)
{
    assign(text);
}

template <u32 N>
u_string<N>::u_string(const u_string& other)
{
    assign(other.c_str(), other.length());
}

template <u32 N>
u_string<N>::u_string(u_string&& other)
{
    if (!other.m_heap) {
        assign(other.c_str(), other.length());
        return;
    }
    // Resetting the capacity to N along with the pointer turns the source back into a valid inline
    // string.
    m_heap = std::exchange(other.m_heap, nullptr);
    m_capacity = std::exchange(other.m_capacity, N);
    m_length = std::exchange(other.m_length, 0);
    // The inline buffer may still hold text from before the source moved to the heap, and c_str()
    // reads it again now.
    other.m_inline[0] = 0;
}

template <u32 N>
u_string<N>& u_string<N>::operator=(const u_string& other)
{
    if (this != &other)
        assign(other.c_str(), other.length());
    return *this;
}

template <u32 N>
u_string<N>& u_string<N>::operator=(u_string&& other)
{
    if (this == &other)
        return *this;
    // An inline source is copied, so a heap block this string already owns stays in use.
    if (!other.m_heap) {
        assign(other.c_str(), other.length());
        return *this;
    }
    // Trading blocks lets the source keep a heap block, as every string that
    // once had one does.
    std::swap(m_heap, other.m_heap);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_length, other.m_length);
    // If this string was inline, its text must follow its length and capacity into the source.
    std::swap(m_inline, other.m_inline);
    return *this;
}

template <u32 N>
u_string<N>& u_string<N>::operator=(const char* text)
{
    assign(text);
    return *this;
}

template <u32 N>
u_string<N>::~u_string()
{
    memory().main_realloc(m_heap, 0, 1, block_tag);
}

template <u32 N>
bool u_string<N>::move_to_block(u32 size, bool keep_text)
{
    // The clamp keeps the size within the 16-bit m_capacity; a string already at 65535 bytes
    // therefore grows no further.
    size = size < max_block ? size : max_block;
    if (size <= m_capacity)
        return false;
    char* block = static_cast<char*>(memory().main_realloc(nullptr, size, 1, block_tag, true));
    if (!block)
        return false;
    if (keep_text)
        std::memcpy(block, c_str(), m_length + 1u);
    // Released only after the copy, because c_str() reads from the old block until m_heap changes.
    memory().main_realloc(m_heap, 0, 1, block_tag);
    m_heap = block;
    m_capacity = static_cast<u16>(size);
    return true;
}

// Copies what fits below the capacity; the source may overlap the text.
template <u32 N>
void u_string<N>::store(const char* text, u32 length)
{
    // Reached when growth was refused or clamped: with capacity 32, a length of 40 is cut to 31
    // plus the NUL.
    if (length >= m_capacity)
        length = m_capacity - 1u;
    char* target = data();
    std::memmove(target, text, length);
    target[length] = 0;
    m_length = static_cast<u16>(length);
}

template <u32 N>
void u_string<N>::assign(const char* text, u32 length)
{
    if (!text)
        length = 0;
    // An overlapping source lies inside the current text, which is shorter
    // than the capacity, so it is never freed here.
    if (length >= m_capacity)
        move_to_block(block_size_for(length), false);
    store(text ? text : "", length);
}

template <u32 N>
void u_string<N>::assign(const char* text)
{
    assign(text, text ? static_cast<u32>(std::strlen(text)) : 0u);
}

template <u32 N>
void u_string<N>::reserve(u32 n)
{
    if (n < m_capacity)
        return;
    // From capacity 32, reserve(40) asks for 48 bytes (half as much again), while reserve(60) asks
    // for 61.
    u32 grown = m_capacity + m_capacity / 2u;
    move_to_block(n + 1u > grown ? n + 1u : grown, true);
}

template <u32 N>
void u_string<N>::set(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vset(format, args);
    va_end(args);
}

template <u32 N>
void u_string<N>::vset(const char* format, va_list args)
{
    va_list measure;
    // Formatting consumes a va_list, so the measuring pass works on a copy and leaves args for the
    // real one.
    va_copy(measure, args);
    int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0) {
        store("", 0);
        return;
    }
    u32 length = static_cast<u32>(needed);
    if (length >= m_capacity)
        move_to_block(block_size_for(length), false);
    std::vsnprintf(data(), m_capacity, format, args);
    // vsnprintf cuts its output at the capacity, so the stored length must be cut the same way.
    m_length = static_cast<u16>(length < m_capacity ? length : m_capacity - 1u);
}

template <u32 N>
void u_string<N>::trim()
{
    const char* text = c_str();
    u32 begin = 0;
    u32 end = m_length;
    while (begin < end && is_trim_blank(text[begin]))
        ++begin;
    if (begin == end)
        return;
    // Needs no lower bound: text[begin] is known not to be blank, so the loop stops there at the
    // latest.
    while (is_trim_blank(text[end - 1]))
        --end;
    store(text + begin, end - begin);
}

template <u32 N>
void u_string<N>::append(const char* text, u32 length)
{
    if (!text || length == 0)
        return;
    reserve(m_length + length);
    u32 room = m_capacity - 1u - m_length;
    if (length > room)
        length = room;
    // Fetched after reserve, which may have moved the text to another block.
    char* target = data() + m_length;
    std::memmove(target, text, length);
    target[length] = 0;
    m_length = static_cast<u16>(m_length + length);
}

template <u32 N>
void u_string<N>::append(const char* text)
{
    append(text, text ? static_cast<u32>(std::strlen(text)) : 0u);
}

u_string<32> operator+(const u_string<32>& left, const char* right)
{
    u_string<32> result(left);
    result.append(right);
    return result;
}

template <u32 N>
bool operator==(const u_string<N>& left, const char* right)
{
    // A null right side compares as the empty text.
    return std::strcmp(left.c_str(), right ? right : "") == 0;
}

// The member bodies are visible only here, so another size needs its own instantiation to link.
template class u_string<32>;
template class u_string<36>;
template bool operator==(const u_string<32>&, const char*);
template bool operator==(const u_string<36>&, const char*);
