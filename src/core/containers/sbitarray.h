#pragma once
// sbitarray<N>: a fixed set of N bits in 32-bit words, bit i in bit
// (i mod 32) of word (i div 32). Skeletons keep their bone and locator
// masks in one of 128 bits, so that a mask is four words with no
// allocation and bone ranks are counted in a few instructions.
//
// N need not fill its last word (the AI's 137 preconditions are five
// words): the bits at N and above stay clear. Code that fills whole words
// from outside data (a save) goes through set_word, which drops them.
//
// A plain value: no state beyond the words, any thread.

#include "core/types.h"

template <u32 N>
struct sbitarray {
    static_assert(N > 0, "at least one bit");
    static constexpr u32 word_count = (N + 31) / 32;

    // The bits of the last word that lie below N.
    static constexpr u32 last_word_mask = N % 32 == 0 ? 0xFFFFFFFFu : (1u << (N % 32)) - 1u;

    u32 words[word_count] = {};

    bool test(u32 bit) const { return bit < N && (words[bit / 32] >> (bit % 32) & 1u) != 0; }
    // Bits at N or beyond are ignored.
    void set(u32 bit)
    {
        if (bit < N)
            words[bit / 32] |= 1u << (bit % 32);
    }
    void reset(u32 bit)
    {
        if (bit < N)
            words[bit / 32] &= ~(1u << (bit % 32));
    }
    // The number of set bits.
    u32 count() const
    {
        u32 total = 0;
        for (u32 word : words)
            total += u32(__builtin_popcount(word));
        return total;
    }
    // The rank of a set bit: how many set bits lie below it; all ones when
    // the bit is not set (or lies beyond the set).
    u32 index_of_one(u32 bit) const
    {
        if (!test(bit))
            return ~0u;
        u32 rank = 0;
        for (u32 w = 0; w < bit / 32; ++w)
            rank += u32(__builtin_popcount(words[w]));
        const u32 below = (1u << (bit % 32)) - 1u;
        return rank + u32(__builtin_popcount(words[bit / 32] & below));
    }
    // Word `w` (bits 32 w to 32 w + 31) as given, less its bits at N or
    // beyond; a word past the set is ignored.
    void set_word(u32 w, u32 value)
    {
        if (w < word_count)
            words[w] = w + 1 == word_count ? value & last_word_mask : value;
    }
    bool operator==(const sbitarray&) const = default;
};
