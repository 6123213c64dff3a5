#include "core/containers/u_vector.h"

#include "core/log/log.h"

namespace implement {

namespace {

bool same_word_alignment(const u8* a, const u8* b)
{
    return ((reinterpret_cast<uintptr_t>(a) ^ reinterpret_cast<uintptr_t>(b)) & 7) == 0;
}

bool word_aligned(const u8* a) { return (reinterpret_cast<uintptr_t>(a) & 7) == 0; }

// The whole word is read before any byte of it is written, so a word copy is
// safe however the two words overlap. memcpy keeps it free of aliasing
// trouble and compiles to one load and one store.
void copy_word(u8* to, const u8* from)
{
    u64 word;
    std::memcpy(&word, from, sizeof(word));
    std::memcpy(to, &word, sizeof(word));
}

// Only for `to` below `from`: every byte is read before the copy can reach it.
void move_forwards(u8* to, const u8* from, size_t bytes)
{
    if (same_word_alignment(to, from)) {
        for (; bytes != 0 && !word_aligned(to); --bytes)
            *to++ = *from++;
        for (; bytes >= 8; bytes -= 8, to += 8, from += 8)
            copy_word(to, from);
    }
    for (; bytes != 0; --bytes)
        *to++ = *from++;
}

// Only for `to` above `from`: copies from the end down.
void move_backwards(u8* to, const u8* from, size_t bytes)
{
    to += bytes;
    from += bytes;
    if (same_word_alignment(to, from)) {
        for (; bytes != 0 && !word_aligned(to); --bytes)
            *--to = *--from;
        for (; bytes >= 8; bytes -= 8) {
            to -= 8;
            from -= 8;
            copy_word(to, from);
        }
    }
    for (; bytes != 0; --bytes)
        *--to = *--from;
}

} // namespace

void p_memmove(void* destination, const void* source, size_t bytes)
{
    u8* to = static_cast<u8*>(destination);
    const u8* from = static_cast<const u8*>(source);
    if (bytes == 0 || to == from)
        return;
    if (reinterpret_cast<uintptr_t>(to) < reinterpret_cast<uintptr_t>(from))
        move_forwards(to, from, bytes);
    else
        move_backwards(to, from, bytes);
}

} // namespace implement

bool grown(bool ok, const char* what)
{
    if (!ok)
        rlog("! %s: no room for more elements", what);
    return ok;
}
