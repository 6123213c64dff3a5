#pragma once
// The recent strings of a reading archive, shared by the archive's string
// reads (archive_stream.cpp) and those of its records (archive_record.h).

#include <bit>
#include <cstring>

#include "core/archive/archive_stream.h"

namespace archive_text {

// A flag in the top bit of every zero byte of the word; the lowest flag is
// that of the first zero byte (little-endian). A 0x01 byte above a zero
// byte may be flagged too.
template <class Word>
Word zero_bytes(Word word)
{
    constexpr Word ones = Word(0x0101010101010101ull);
    constexpr Word highs = Word(0x8080808080808080ull);
    return (word - ones) & ~word & highs;
}

} // namespace archive_text

// The inline strings a reading archive read last, so that the names every
// record repeats are found again without interning them (a CRC, the string
// table's lock and a collection step): sets of four handles, the set chosen
// by a hash of the text. Beside each handle lies its text's key: its length
// and type and its first and last eight characters, which are the whole
// text up to 16 characters, and a tag byte of the hash per handle, so that
// a probe compares one word of tags and then, as a rule, one key. A full
// set replaces its oldest handle.
struct archive_stream::recent_strings {
    static constexpr u32 sets = 64;
    static constexpr u32 ways = 4;

    struct key {
        // Up to 16 characters the text's bytes, zeros after them; beyond
        // that its first and its last eight.
        u64 head;
        u64 tail;
        // 0 for a free entry: empty texts are not kept.
        u32 length;
        u32 type;
    };
    // A handle and its key, in one half of a cache line.
    struct alignas(32) entry {
        key k;
        str_shared string;
    };
    // Where a key's hash sends it.
    struct place {
        u32 set;
        // The tag of the key, repeated in every byte.
        u32 tags;
    };

    // The key of a text of at least one character.
    static key key_of(const char* text, u32 length, str_shared::str_type type)
    {
        key made{0, 0, length, type};
        if (length > 16) {
            memcpy(&made.head, text, 8);
            memcpy(&made.tail, text + length - 8, 8);
        } else {
            char bytes[16] = {};
            memcpy(bytes, text, length);
            memcpy(&made.head, bytes, 8);
            memcpy(&made.tail, bytes + 8, 8);
        }
        return made;
    }
    // The top bits of a multiplicative hash, which every bit of the key
    // reaches: six choose the set, the next eight are the tag.
    static place place_of(const key& k)
    {
        const u64 mixed = (k.head ^ std::rotl(k.tail, 29) ^ length_and_type(k)) * 0x9E3779B97F4A7C15ull;
        return {u32(mixed >> 58), u32(u8(mixed >> 50)) * 0x01010101u};
    }
    static u64 length_and_type(const key& k) { return u64(k.length) | u64(k.type) << 32; }

    // The held string of the key's text (`text` is read only beyond 16
    // characters), or null.
    const str_shared* find(const key& k, place p, const char* text) const
    {
        // The ways whose tag matches (rarely one whose does not as well).
        for (u32 matches = archive_text::zero_bytes(tags[p.set] ^ p.tags); matches; matches &= matches - 1) {
            const entry& held = entries[p.set * ways + u32(std::countr_zero(matches)) / 8];
            if (((held.k.head ^ k.head) | (held.k.tail ^ k.tail) | (length_and_type(held.k) ^ length_and_type(k))) != 0)
                continue;
            // The key holds the whole of a text up to 16 characters.
            if (k.length <= 16 || memcmp(held.string.c_str() + 8, text + 8, k.length - 16) == 0)
                return &held.string;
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
        if (length - 1 >= 15)
            return nullptr;
        // The bytes from the NUL on are cleared: up to the lowest flag of a
        // word lie its characters and its NUL.
        const u64 head_kept = zeros[0] ^ (zeros[0] - 1);
        const u64 tail_kept = zeros[0] ? 0 : zeros[1] ^ (zeros[1] - 1);
        const key k{words[0] & head_kept, words[1] & tail_kept, length, type};
        return find(k, place_of(k), nullptr);
    }

    entry entries[sets * ways] = {};
    // A tag byte per way; a free way's key never matches.
    u32 tags[sets] = {};
    u8 oldest[sets] = {};
};
