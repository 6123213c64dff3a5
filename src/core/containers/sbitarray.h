#pragma once
// sbitarray<N>: a fixed set of N bits in 32-bit words, bit i in bit
// (i mod 32) of word (i div 32). Skeletons keep their bone and locator
// masks in one of 128 bits, so that a mask is four words with no
// allocation and bone ranks are counted in a few instructions.
//
// N need not fill its last word: the bits above N stay clear.
//
// A plain value: no state beyond the words, any thread.

#include "core/types.h"

template <u32 N>
struct sbitarray {
    static_assert(N > 0, "at least one bit");
    static constexpr u32 word_count = (N + 31) / 32;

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
    bool operator==(const sbitarray&) const = default;
};
