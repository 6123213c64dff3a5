#pragma once
// Flag bits of an atomic word that a hot path sets or clears on every pass
// while they mostly hold already (a resting object's marks). A locked
// read-modify-write costs as much as the rest of such a pass, so these
// write only when a bit would change; a plain load answers the rest.
//
// The outcome is one the unconditional write could also have had: a writer
// that clears the bit between the load and the skipped write is ordered as
// if it came after that write. The write, when made, keeps the caller's
// memory order.

#include <atomic>

namespace threading {

template <class T>
void set_bits(std::atomic<T>& word, T bits, std::memory_order order = std::memory_order_seq_cst)
{
    if ((word.load(std::memory_order_relaxed) & bits) != bits)
        word.fetch_or(bits, order);
}

template <class T>
void clear_bits(std::atomic<T>& word, T bits, std::memory_order order = std::memory_order_seq_cst)
{
    if (word.load(std::memory_order_relaxed) & bits)
        word.fetch_and(T(~bits), order);
}

} // namespace threading
