#pragma once
// The recent strings of a reading archive, shared by the archive's string
// reads (archive_stream.cpp) and those of its records (archive_record.h).

#include <bit>
#include <cstring>

#include "core/archive/archive_stream.h"

namespace archive_text {

// A flag in the top bit of every zero byte of the word; the lowest flag is
// that of the first zero byte (little-endian).
inline u64 zero_bytes(u64 word)
{
    constexpr u64 ones = 0x0101010101010101ull;
    constexpr u64 highs = 0x8080808080808080ull;
    return (word - ones) & ~word & highs;
}

} // namespace archive_text

// The inline strings a reading archive read last, so that the names every
// record repeats are found again without interning them (a CRC, the string
// table's lock and a collection step): sets of four handles, the set chosen
// by a hash of the text. Beside each handle lies its text's key: its length
// and type and its first and last eight characters, which are the whole
// text up to 16 characters, so that a probe rarely looks at a node. A full
// set replaces its oldest handle.
struct archive_stream::recent_strings {
    static constexpr u32 sets = 64;
    static constexpr u32 ways = 4;

    struct key {
        u64 head;
        u64 tail;
        // 0 for a free entry: empty texts are not kept.
        u32 length;
        u32 type;
    };

    // The key of a text of at least one character: its first and last
    // eight characters (all of them, in `head` in the order they lie in,
    // when it is shorter).
    static key key_of(const char* text, u32 length, str_shared::str_type type)
    {
        key made{0, 0, length, type};
        if (length >= 8) {
            memcpy(&made.head, text, 8);
            memcpy(&made.tail, text + length - 8, 8);
        } else {
            memcpy(&made.head, text, length);
        }
        return made;
    }
    // The set of a key: the top bits of a multiplicative hash, which every
    // bit of the words reaches.
    static u32 set_of(const key& k)
    {
        const u64 mixed = (k.head ^ (k.tail << 29 | k.tail >> 35) ^ k.length) * 0x9E3779B97F4A7C15ull;
        return u32(mixed >> 58) & (sets - 1);
    }
    static u64 length_and_type(const key& k) { return u64(k.length) | u64(k.type) << 32; }

    // The held string of the key's text (`text` is read only beyond 16
    // characters), or null.
    const str_shared* find(const key& k, u32 set, const char* text) const
    {
        const key* at = &keys[set * ways];
        const u64 length_type = length_and_type(k);
        // The ways whose key matches, found without a branch per way: which
        // way holds a name is as good as random.
        u32 matches = 0;
        for (u32 way = 0; way < ways; ++way) {
            const u64 differ =
                (at[way].head ^ k.head) | (at[way].tail ^ k.tail) | (length_and_type(at[way]) ^ length_type);
            matches |= u32(differ == 0) << way;
        }
        for (; matches; matches &= matches - 1) {
            const str_shared& candidate = strings[set * ways + std::countr_zero(matches)];
            // The key holds the whole of a text up to 16 characters.
            if (k.length <= 16 || memcmp(candidate.c_str() + 8, text + 8, k.length - 16) == 0)
                return &candidate;
        }
        return nullptr;
    }

    // The held string that is the inline text at `at`, with at least 16
    // bytes readable there, and its length; null when the text is not one
    // of them (or is empty or longer than 15 characters).
    const str_shared* find_at(const u8* at, str_shared::str_type type, u32& length) const
    {
        u64 words[2];
        memcpy(words, at, sizeof(words));
        // Texts of 1 to 15 characters have their NUL among these 16 bytes.
        const u64 zeros[2] = {archive_text::zero_bytes(words[0]), archive_text::zero_bytes(words[1])};
        length = zeros[0] ? u32(std::countr_zero(zeros[0])) / 8 : 8 + u32(std::countr_zero(zeros[1])) / 8;
        if (length == 0 || length >= 16)
            return nullptr;
        key k{words[0], 0, length, type};
        if (length >= 8)
            memcpy(&k.tail, at + length - 8, 8);
        else
            k.head &= (u64(1) << 8 * length) - 1;
        return find(k, set_of(k), nullptr);
    }

    key keys[sets * ways] = {};
    str_shared strings[sets * ways];
    u8 oldest[sets] = {};
};
