#pragma once
// Mutable strings with inline storage, and token tables.
//
// u_string<N> is the engine's scratch text: temporary names, formatted
// messages, the items of string lists. Texts shorter than N characters live
// in the object itself; a longer text moves to a main-heap block that the
// string then keeps until it dies, so a string reused in a loop settles on
// one block and stops allocating. u_string<32> is the common size;
// u_string<36> holds file-list names.
//
// A string is a plain value: copies are deep, and one string is used by one
// thread at a time. It addresses its inline text through a check of the heap
// pointer, never through a pointer to itself, so containers may move it
// bytewise.
//
// The text is always NUL-terminated and length() < capacity(). When the heap
// refuses a block the text is cut to what the current storage holds.
//
// Only u_string<32> and u_string<36> are instantiated (in u_string.cpp).

#include <cstdarg>
#include <type_traits>

#include "core/containers/container_traits.h"
#include "core/types.h"

template <u32 N>
class u_string {
    static_assert(N > 0 && N + N / 2 <= 0xFFFF, "capacity must fit 16 bits");

public:
    u_string() = default;
    u_string(const char* text);  // null is the empty text
    u_string(const u_string& other);
    u_string(u_string&& other);
    u_string& operator=(const u_string& other);
    u_string& operator=(u_string&& other);
    u_string& operator=(const char* text);
    ~u_string();

    // Replaces the text by the first `length` characters of `text`, which may
    // point into this string. A length at or above the capacity takes a new
    // heap block of max(N + N / 2, length + 1) bytes.
    void assign(const char* text, u32 length);
    void assign(const char* text);

    // Adds the first `length` characters of `text`, growing as reserve does.
    // The source must not point into this string.
    void append(const char* text, u32 length);
    void append(const char* text);

    // Makes room for n characters and the NUL, keeping the text; the block
    // grows by at least half the current capacity.
    void reserve(u32 n);

    // printf into the string, growing it to hold the whole result. A format
    // error leaves the string empty.
    void set(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void vset(const char* format, va_list args);

    // Removes leading and trailing " \t\r\n". A text made only of those
    // characters is left as it is.
    void trim();

    const char* c_str() const { return m_heap ? m_heap : m_inline; }
    // Writable text; writes must stay below capacity() and keep length().
    char* data() { return m_heap ? m_heap : m_inline; }
    u32 length() const { return m_length; }
    u32 capacity() const { return m_capacity; }
    bool empty() const { return m_length == 0; }
    bool on_heap() const { return m_heap != nullptr; }

private:
    // Largest block a 16-bit capacity can describe.
    static constexpr u32 max_block = 0xFFFF;

    // A block for a text of `length` characters: room for half as much again
    // as the inline size, or exactly the text.
    static u32 block_size_for(u32 length)
    {
        return length + 1u > N + N / 2 ? length + 1u : N + N / 2;
    }
    // Moves to a new heap block of `size` bytes (at most 0xFFFF), copying the
    // text when asked. False, with the string unchanged, when the block would
    // not be larger or the heap refuses it.
    bool move_to_block(u32 size, bool keep_text);
    void store(const char* text, u32 length);

    char* m_heap = nullptr;
    u16 m_capacity = N;
    u16 m_length = 0;
    char m_inline[N + 4] = {};
};

static_assert(sizeof(u_string<32>) == 48, "arrays of u_string<32> use 48-byte elements");

// Bytewise moves carry the heap pointer and the inline text along; nothing
// points back into the object.
template <u32 N>
struct relocatable<u_string<N>> : std::true_type {};

u_string<32> operator+(const u_string<32>& left, const char* right);

template <u32 N>
bool operator==(const u_string<N>& left, const char* right);

extern template class u_string<32>;
extern template class u_string<36>;
extern template bool operator==(const u_string<32>&, const char*);
extern template bool operator==(const u_string<36>&, const char*);

// A row of a name-to-value table; a table ends with a row whose name is null.
struct u_token {
    const char* name;
    u32 value;
};
