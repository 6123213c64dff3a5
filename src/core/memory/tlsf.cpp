#include "core/memory/tlsf.h"

#include <cstddef>
#include <cstring>

#include "core/log/debug.h"

namespace tlsf {

// Outside the unit's anonymous namespace because heap, which tlsf.h
// declares, holds pointers to it.
struct block {
    block* prev_phys;   // physical predecessor; null for the first block
    size_t size_flags;  // payload bytes | free_bit | prev_free_bit
    // Free-list links: they exist only while the block is free and overlay
    // the first payload bytes.
    block* next_free;
    block* prev_free;
};

namespace {

constexpr unsigned align_log2 = 4;
constexpr unsigned sl_log2 = 5;
constexpr unsigned sl_count = 1u << sl_log2;
// Sizes below small_block share first level 0, split linearly by 16 bytes.
constexpr unsigned fl_shift = sl_log2 + align_log2;
constexpr size_t small_block = size_t(1) << fl_shift;
constexpr unsigned fl_max = 32;
constexpr unsigned fl_count = fl_max - fl_shift + 1;
constexpr u32 live_magic = 0x544C5346u;

static_assert(alignment == size_t(1) << align_log2);

// Low bits of size_flags; sizes are multiples of 16, so they are free.
constexpr size_t free_bit = 1;
constexpr size_t prev_free_bit = 2;
constexpr size_t flag_bits = free_bit | prev_free_bit;

constexpr size_t header_size = offsetof(block, next_free);
constexpr size_t min_payload = sizeof(block) - header_size;
// A split or a leading gap must leave room for a whole free block.
constexpr size_t min_block = sizeof(block);
constexpr size_t max_payload = (size_t(1) << fl_max) - alignment;

static_assert(header_size == alignment, "payloads must stay 16-byte aligned");

} // namespace

struct heap {
    u32 magic;
    u32 fl_bitmap;
    u32 sl_bitmap[fl_count];
    block* lists[fl_count][sl_count];
    block* first;     // the first physical block
    block* sentinel;  // zero-sized used block that ends the physical chain
};

namespace {

size_t align_up(size_t value, size_t align) { return (value + align - 1) & ~(align - 1); }
unsigned highest_bit(size_t value) { return 63u - unsigned(__builtin_clzll(value)); }
unsigned lowest_bit(u32 value) { return unsigned(__builtin_ctz(value)); }

size_t size_of(const block* b) { return b->size_flags & ~flag_bits; }
bool is_free(const block* b) { return b->size_flags & free_bit; }
bool is_prev_free(const block* b) { return b->size_flags & prev_free_bit; }
void set_size(block* b, size_t size) { b->size_flags = size | (b->size_flags & flag_bits); }
void set_flag(block* b, size_t flag, bool on)
{
    b->size_flags = on ? (b->size_flags | flag) : (b->size_flags & ~flag);
}

char* payload_of(const block* b) { return reinterpret_cast<char*>(const_cast<block*>(b)) + header_size; }
block* from_payload(const void* p)
{
    return reinterpret_cast<block*>(const_cast<char*>(static_cast<const char*>(p)) - header_size);
}
block* next_phys(const block* b) { return reinterpret_cast<block*>(payload_of(b) + size_of(b)); }

// The list a block of this size belongs to.
void mapping_insert(size_t size, unsigned& fl, unsigned& sl)
{
    if (size < small_block) {
        fl = 0;
        sl = unsigned(size / (small_block / sl_count));
        return;
    }
    unsigned top = highest_bit(size);
    sl = unsigned(size >> (top - sl_log2)) ^ sl_count;
    fl = top - (fl_shift - 1);
}

// The first list whose every block is at least size bytes.
void mapping_search(size_t size, unsigned& fl, unsigned& sl)
{
    if (size >= small_block)
        size += (size_t(1) << (highest_bit(size) - sl_log2)) - 1;
    mapping_insert(size, fl, sl);
}

void insert_free(heap* h, block* b)
{
    unsigned fl, sl;
    mapping_insert(size_of(b), fl, sl);
    block* head = h->lists[fl][sl];
    b->next_free = head;
    b->prev_free = nullptr;
    if (head)
        head->prev_free = b;
    h->lists[fl][sl] = b;
    h->fl_bitmap |= 1u << fl;
    h->sl_bitmap[fl] |= 1u << sl;
}

void remove_free(heap* h, block* b)
{
    unsigned fl, sl;
    mapping_insert(size_of(b), fl, sl);
    if (b->next_free)
        b->next_free->prev_free = b->prev_free;
    if (b->prev_free) {
        b->prev_free->next_free = b->next_free;
        return;
    }
    h->lists[fl][sl] = b->next_free;
    if (!b->next_free) {
        h->sl_bitmap[fl] &= ~(1u << sl);
        if (!h->sl_bitmap[fl])
            h->fl_bitmap &= ~(1u << fl);
    }
}

void mark_free(block* b)
{
    set_flag(b, free_bit, true);
    set_flag(next_phys(b), prev_free_bit, true);
}

void mark_used(block* b)
{
    set_flag(b, free_bit, false);
    set_flag(next_phys(b), prev_free_bit, false);
}

// Cuts b after size payload bytes; returns the tail as a free block (not
// yet in any list). b keeps its flags.
block* split(block* b, size_t size)
{
    block* rest = reinterpret_cast<block*>(payload_of(b) + size);
    rest->size_flags = size_of(b) - size - header_size;
    set_size(b, size);
    rest->prev_phys = b;
    next_phys(rest)->prev_phys = rest;
    set_flag(rest, prev_free_bit, is_free(b));
    mark_free(rest);
    return rest;
}

// Merges next (the physical successor of b) into b.
void absorb(block* b, block* next)
{
    set_size(b, size_of(b) + header_size + size_of(next));
    next_phys(b)->prev_phys = b;
}

// Takes a free block of at least size bytes out of its list.
block* take_free(heap* h, size_t size)
{
    unsigned fl, sl;
    mapping_search(size, fl, sl);
    if (fl >= fl_count)
        return nullptr;
    u32 sl_map = h->sl_bitmap[fl] & (~0u << sl);
    if (!sl_map) {
        u32 fl_map = fl + 1 < 32 ? h->fl_bitmap & (~0u << (fl + 1)) : 0;
        if (!fl_map)
            return nullptr;
        fl = lowest_bit(fl_map);
        sl_map = h->sl_bitmap[fl];
    }
    block* b = h->lists[fl][lowest_bit(sl_map)];
    remove_free(h, b);
    return b;
}

// Gives the unneeded tail of a taken block back to the free lists.
void trim_tail(heap* h, block* b, size_t size)
{
    if (size_of(b) >= size + min_block)
        insert_free(h, split(b, size));
}

// 0 for requests no heap can serve.
size_t adjust_request(size_t bytes)
{
    if (bytes == 0 || bytes > max_payload)
        return 0;
    size_t size = align_up(bytes, alignment);
    return size < min_payload ? min_payload : size;
}

void* use_block(heap* h, block* b, size_t size)
{
    trim_tail(h, b, size);
    mark_used(b);
    return payload_of(b);
}

} // namespace

heap* create(void* memory, size_t bytes)
{
    size_t start = align_up(reinterpret_cast<size_t>(memory), alignment);
    size_t end = (reinterpret_cast<size_t>(memory) + bytes) & ~(alignment - 1);
    size_t pool_start = start + align_up(sizeof(heap), alignment);
    if (!memory || end < pool_start + 2 * header_size + min_payload)
        return nullptr;

    heap* h = reinterpret_cast<heap*>(start);
    std::memset(h, 0, sizeof(heap));
    h->magic = live_magic;

    size_t size = end - pool_start - 2 * header_size;
    if (size > max_payload)
        size = max_payload;
    block* first = reinterpret_cast<block*>(pool_start);
    first->prev_phys = nullptr;
    first->size_flags = size;
    block* sentinel = next_phys(first);
    sentinel->prev_phys = first;
    sentinel->size_flags = 0;
    mark_free(first);
    insert_free(h, first);
    h->first = first;
    h->sentinel = sentinel;
    return h;
}

void destroy(heap* h)
{
    if (h) {
        uassert(h->magic == live_magic);
        h->magic = 0;
    }
}

void* malloc(heap* h, size_t bytes)
{
    uassert(h && h->magic == live_magic);
    size_t size = adjust_request(bytes);
    if (!size)
        return nullptr;
    block* b = take_free(h, size);
    return b ? use_block(h, b, size) : nullptr;
}

void* memalign(heap* h, size_t align, size_t bytes)
{
    uassert(h && h->magic == live_magic);
    uassert((align & (align - 1)) == 0);
    if (align <= alignment)
        return malloc(h, bytes);
    size_t size = adjust_request(bytes);
    if (!size || size > max_payload - align - min_block)
        return nullptr;
    // Room for the worst leading gap: one alignment step plus a free block.
    block* b = take_free(h, size + align + min_block);
    if (!b)
        return nullptr;

    size_t payload = reinterpret_cast<size_t>(payload_of(b));
    size_t gap = align_up(payload, align) - payload;
    if (gap && gap < min_block)
        gap = align_up(payload + min_block, align) - payload;
    if (gap) {
        block* aligned = split(b, gap - header_size);
        insert_free(h, b);
        b = aligned;
    }
    return use_block(h, b, size);
}

void free(heap* h, void* p)
{
    if (!p)
        return;
    uassert(h && h->magic == live_magic);
    block* b = from_payload(p);
    uassert_msg(!is_free(b), "double free of a heap block");
    mark_free(b);
    if (is_prev_free(b)) {
        block* prev = b->prev_phys;
        remove_free(h, prev);
        absorb(prev, b);
        b = prev;
    }
    block* next = next_phys(b);
    if (is_free(next)) {
        remove_free(h, next);
        absorb(b, next);
    }
    insert_free(h, b);
}

size_t block_size(const void* p) { return p ? size_of(from_payload(p)) : 0; }

size_t largest_free(const heap* h)
{
    uassert(h && h->magic == live_magic);
    if (!h->fl_bitmap)
        return 0;
    // Requests are rounded up to the next list before the search, so what is
    // sure to fit is the smallest size the highest non-empty list holds.
    unsigned fl = highest_bit(h->fl_bitmap);
    unsigned sl = highest_bit(h->sl_bitmap[fl]);
    if (fl == 0)
        return sl * (small_block / sl_count);
    unsigned top = fl + fl_shift - 1;
    return (size_t(1) << top) + (size_t(sl) << (top - sl_log2));
}

namespace {

// Every free list: its bitmap bits, its links, and that each block is free,
// unmerged and filed under its own size.
bool check_lists(const heap* h, size_t& free_blocks)
{
    for (unsigned fl = 0; fl < fl_count; ++fl) {
        bool fl_bit = h->fl_bitmap & (1u << fl);
        if (fl_bit != (h->sl_bitmap[fl] != 0))
            return false;
        for (unsigned sl = 0; sl < sl_count; ++sl) {
            const block* head = h->lists[fl][sl];
            if (bool(h->sl_bitmap[fl] & (1u << sl)) != (head != nullptr))
                return false;
            const block* prev = nullptr;
            for (const block* b = head; b; prev = b, b = b->next_free) {
                unsigned bfl, bsl;
                mapping_insert(size_of(b), bfl, bsl);
                if (b->prev_free != prev || !is_free(b) || is_prev_free(b) || bfl != fl || bsl != sl)
                    return false;
                const block* next = next_phys(b);
                if (is_free(next) || !is_prev_free(next))
                    return false;
                if (++free_blocks > (size_t(1) << fl_max) / min_block)
                    return false;  // a cycle
            }
        }
    }
    return true;
}

// The physical chain from the first block to the sentinel.
bool check_chain(const heap* h, size_t& free_blocks)
{
    const block* prev = nullptr;
    const block* b = h->first;
    while (b != h->sentinel) {
        if (b > h->sentinel || b->prev_phys != prev || size_of(b) < min_payload ||
            size_of(b) % alignment != 0)
            return false;
        if (is_prev_free(b) != (prev && is_free(prev)) || (prev && is_free(prev) && is_free(b)))
            return false;
        if (is_free(b))
            --free_blocks;
        prev = b;
        b = next_phys(b);
    }
    return b->prev_phys == prev && size_of(b) == 0 && !is_free(b) &&
           is_prev_free(b) == is_free(prev);
}

} // namespace

bool check(const heap* h)
{
    if (!h || h->magic != live_magic)
        return false;
    size_t free_blocks = 0;
    return check_lists(h, free_blocks) && check_chain(h, free_blocks) && free_blocks == 0;
}

} // namespace tlsf
