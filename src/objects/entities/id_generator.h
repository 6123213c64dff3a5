#pragma once
// id_generator<N>: a bit set of N ids (N a multiple of 256) that hands out
// free ids block by block.
//
// Ids are grouped in blocks of 256 (eight 32-bit words); each block keeps a
// summary word, the OR of its eight words, so that full blocks are skipped
// with one test. A set bit means the id is free. A cursor names the block
// where the next search starts, and every draw, claim or release moves it
// just past the block it touched: a fresh generator therefore hands out
// 0, 256, 512, ... (one id from each block) before it comes back for 1, and
// an id given back is not the next one handed out.
//
// No lock: the entity registry draws and returns ids on the threads that
// spawn, load and collect objects, which the frame keeps apart.

#include <bit>

#include "core/types.h"

template <u32 N>
class id_generator {
public:
    static_assert(N % 256 == 0 && N / 256 > 0, "ids come in blocks of 256");
    static constexpr u32 size = N;
    static constexpr u32 blocks = N / 256;
    static constexpr u16 none = 0xFFFF;

    id_generator()
    {
        for (u32& word : m_words)
            word = 0xFFFFFFFFu;
        for (u32& summary : m_summaries)
            summary = 0xFFFFFFFFu;
    }

    // The lowest free id of the first block at or after the cursor that has
    // one; `none` when every id is taken.
    u16 new_id()
    {
        for (u32 i = m_cursor; i < m_cursor + blocks; ++i) {
            const u32 block = i % blocks;
            if (m_summaries[block] == 0)
                continue;
            for (u32 word = block * 8; word < block * 8 + 8; ++word) {
                if (m_words[word] == 0)
                    continue;
                const u32 id = word * 32 + u32(std::countr_zero(m_words[word]));
                take(id);
                return u16(id);
            }
        }
        return none;
    }

    // Takes the id; true when it was free. `id` must be below N.
    bool claim(u32 id)
    {
        const bool was_free = is_free(id);
        take(id);
        return was_free;
    }

    // Gives the id back. `id` must be below N.
    void release(u32 id)
    {
        m_words[id / 32] |= 1u << (id % 32);
        touched(id / 256);
    }

    bool is_free(u32 id) const { return (m_words[id / 32] >> (id % 32)) & 1u; }
    u32 cursor() const { return m_cursor; }

private:
    void take(u32 id)
    {
        m_words[id / 32] &= ~(1u << (id % 32));
        touched(id / 256);
    }
    void touched(u32 block)
    {
        u32 summary = 0;
        for (u32 word = block * 8; word < block * 8 + 8; ++word)
            summary |= m_words[word];
        m_summaries[block] = summary;
        m_cursor = block + 1;
    }

    u32 m_cursor = 0;
    u32 m_words[N / 32];
    u32 m_summaries[blocks];
};
