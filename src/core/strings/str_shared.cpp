/*
 * Interns texts and binary blocks in two hash tables, so that equal content shares one counted
 * node. A str_shared constructor settles the length, then goes through strings() to do_dock(),
 * which hashes the text, takes the table's lock, lets the collector take one step, and finds or
 * makes the node. The count is raised before the lock is let go, and the handle takes that count
 * over without adding its own. Collection runs under the same lock: a node is claimed, unlinked
 * and only then deallocated. load_stable() checks a whole file of typed names before interning
 * them through the same constructors.
 */
#include "core/strings/str_shared.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/fs/compression.h"
#include "core/log/debug.h"
#include "core/log/log.h"
#include "core/memory/suballocator.h"
#include "core/memory/u_memory.h"

str_container* g_string_container = nullptr;
smem_container* g_shared_memory_container = nullptr;
// Each element holds a count on its node, so even a name listed with type 0 stays out of the
// collector's reach while it is in here.
u_vector<str_shared> typed_stable;

const str_shared str_shared::empty;

// 8 bytes of pointer, 4 of count, 2 of length, 2 of type and 4 of CRC make 20; the NUL is the
// 21st.
static_assert(offsetof(str_node, text) == 20, "a node takes its length + 21 bytes");
static_assert(sizeof(smem_node) <= 32, "shared block data starts at byte 32");

namespace {

// The largest value the u16 length field of str_node can hold.
constexpr u32 max_length = 0xFFFF;

// Handles reach the table through here, because g_string_container is null until memory() has run.
str_container& strings()
{
    memory();  // makes the tables on first use
    return *g_string_container;
}

// Takes a node nobody holds, marking it -1. A count of 0 cannot rise behind
// the caller's back: copies are made only from held handles, and docks run
// under the same lock as the caller. Acquire order pairs with the release of
// the last handle, so its uses happen before the memory is reused.
bool claim_unreferenced(s32& count)
{
    s32 expected = 0;
    return std::atomic_ref<s32>(count).compare_exchange_strong(expected, -1, std::memory_order_acquire,
                                                               std::memory_order_relaxed);
}

// Finds a node of the chain at head and moves it to the front, so that
// frequently docked names are found first.
template <class Node, class Match>
Node* find_to_front(Node*& head, Match matches)
{
    Node* prev = nullptr;
    for (Node* node = head; node; prev = node, node = node->next) {
        if (!matches(node))
            continue;
        // A match at the head stays where it is; linking it to head would make it its own
        // successor. Otherwise A, B, C with a match on C becomes C, A, B.
        if (prev) {
            prev->next = node->next;
            node->next = head;
            head = node;
        }
        return node;
    }
    return nullptr;
}

// The node must be in the chain, since the walk has no test for its end. Walking the links rather
// than the nodes lets the head be removed like any other node.
template <class Node>
void unlink(Node*& head, Node* node)
{
    Node** link = &head;
    while (*link != node)
        link = &(*link)->next;
    *link = node->next;
}

} // namespace

// ---------------------------------------------------------------- str_shared

str_shared::str_shared(const char* text, str_type type)
    : str_shared(text, text ? u32(std::min<size_t>(std::strlen(text), max_length + 1)) : 0, type)
{
}

// The text needs no NUL at length. The strlen-based constructor passes at most 65,536, which is
// enough to trigger the cut here and cannot wrap a u32: a text of 70,000 characters arrives as
// 65,536 and is cut to 65,535.
str_shared::str_shared(const char* text, u32 length, str_type type)
{
    if (!text)
        return;
    if (length > max_length) {
        rlog("! interned text of %u characters cut to %u: \"%.32s...\"", length, max_length, text);
        length = max_length;
    }
    // An empty text skips do_dock(), so it has one node whatever type was asked for, and its
    // handle reports type 0. If no memory is left the handle stays null.
    m_node = length ? strings().do_dock(text, length, type) : strings().dock_empty();
}

// The new text gets type 0 whatever type this handle had, unlike sprintf(), which keeps it.
str_shared& str_shared::operator=(const char* text) { return *this = str_shared(text); }

str_shared str_shared::from_crc(u32 crc, str_type type) { return adopt(strings().dock_crc(crc, type)); }

// The new text is interned before the old node is released, so the arguments may point into this
// handle's own text.
void str_shared::sprintf(const char* format, ...)
{
    char local[512];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(local, sizeof local, format, args);
    va_end(args);
    if (length <= 0)
        return;
    // vsnprintf returns the length without the NUL: 511 characters still fit the local buffer, 512
    // take the allocated path.
    if (size_t(length) < sizeof local) {
        *this = str_shared(local, u32(length), type());
        return;
    }
    char* text = static_cast<char*>(memory().main_realloc(nullptr, size_t(length) + 1, 1, "str_shared"));
    if (!text)
        return;
    // The first pass used up the argument list, so it has to be started again.
    va_start(args, format);
    std::vsnprintf(text, size_t(length) + 1, format, args);
    va_end(args);
    *this = str_shared(text, u32(length), type());
    memory().main_realloc(text, 0, 1, "str_shared");
}

// ------------------------------------------------------------- str_container

str_container::str_container()
{
    // The empty node is linked into no bucket, so lookups and the collector never meet it, and the
    // destructor frees it separately.
    m_empty = make_node("", 0, 0, 0);
    if (m_empty)
        m_empty->count = 1;  // the table's own, so the node is never reclaimed
}

str_container::~str_container()
{
    for (str_node* node : m_buckets) {
        while (node) {
            str_node* next = node->next;
            smem().alloc.deallocate(node);
            node = next;
        }
    }
    smem().alloc.deallocate(m_empty);
}

// Returns the node unlinked and with count 0; the caller links it and raises the count. The size
// starts from the offset of text because sizeof(str_node) would add padding: "menu" takes 20 + 4 +
// 1 = 25 bytes.
str_node* str_container::make_node(const char* text, u32 length, str_shared::str_type type, u32 crc)
{
    void* block = smem().alloc.allocate(u32(offsetof(str_node, text)) + length + 1);
    if (!block) {
        rlog("! no memory left to intern a text of %u characters", length);
        return nullptr;
    }
    str_node* node = static_cast<str_node*>(block);
    node->next = nullptr;
    node->count = 0;
    node->length = u16(length);
    node->type = type;
    node->crc = crc;
    std::memcpy(node->text, text, length);
    node->text[length] = 0;
    return node;
}

str_node* str_container::do_dock(const char* text, u32 length, str_shared::str_type type)
{
    // Hashed before the lock is taken, so a long text does not keep other threads waiting.
    u32 crc = compression::crc32(text, length);
    threading::scoped_lock<threading::mutex> guard(m_lock);
    // The step must come before the lookup: after it, the collector could free the node just
    // found, whose count may still be 0.
    gc_step();
    str_node*& head = m_buckets[crc % bucket_count];
    str_node* node = find_to_front(head, [&](const str_node* n) {
        // Different CRCs can share a bucket (1 and 16,662 both fall into bucket 1) and different
        // texts can share a CRC, so the bytes decide, after the cheap tests.
        return n->crc == crc && n->length == length && n->type == type &&
               std::memcmp(n->text, text, length) == 0;
    });
    if (!node) {
        node = make_node(text, length, type, crc);
        if (!node)
            return nullptr;
        node->next = head;
        head = node;
        ++m_node_count;
    }
    node->add_ref();
    return node;
}

// No text is compared, so among nodes of equal CRC and type the one nearest the front of the chain
// is returned. A node whose count is 0 but which is not yet collected is found too, and revived.
str_node* str_container::dock_crc(u32 crc, str_shared::str_type type)
{
    threading::scoped_lock<threading::mutex> guard(m_lock);
    gc_step();
    str_node* node = find_to_front(m_buckets[crc % bucket_count],
                                   [&](const str_node* n) { return n->crc == crc && n->type == type; });
    if (node)
        node->add_ref();
    return node;
}

// Needs no lock: the table's own count keeps this node above 0.
str_node* str_container::dock_empty()
{
    if (m_empty)
        m_empty->add_ref();
    return m_empty;
}

// Frees an ordinary node nobody holds. Typed nodes are never reclaimed, and
// the collector leaves their counts alone so that they stay true.
bool str_container::reclaim(str_node* node)
{
    if (node->type != 0 || !claim_unreferenced(node->count))
        return false;
    // A successful claim leaves the count at -1, so from here the node has to go. Unlinking comes
    // first because it reads the node's CRC and next pointer.
    unlink(m_buckets[node->crc % bucket_count], node);
    smem().alloc.deallocate(node);
    --m_node_count;
    return true;
}

// Called with the lock held; looks at one node at most. A bucket of three nodes takes three calls
// and an empty one takes one, so a full round needs at least 16,661 calls. The first round starts
// at bucket 1, and bucket 0 comes up when the index wraps.
void str_container::gc_step()
{
    if (!m_gc_current) {
        m_gc_bucket = (m_gc_bucket + 1) % bucket_count;
        m_gc_current = m_buckets[m_gc_bucket];
        if (!m_gc_current)
            return;
    }
    str_node* node = m_gc_current;
    // The cursor moves on before reclaim() may free the node, so it never points at freed memory.
    m_gc_current = node->next;
    reclaim(node);
}

void str_container::clean()
{
    threading::scoped_lock<threading::mutex> guard(m_lock);
    // The head is a copy, which is enough here because reclaim() unlinks through m_buckets itself.
    for (str_node* head : m_buckets) {
        for (str_node* node = head; node;) {
            str_node* next = node->next;
            reclaim(node);
            node = next;
        }
    }
    m_gc_current = nullptr;  // it may have been freed
}

u32 str_container::node_count()
{
    threading::scoped_lock<threading::mutex> guard(m_lock);
    return m_node_count;
}

// ------------------------------------------------------- typed-strings file

namespace {

constexpr size_t stable_header = 8;
constexpr u32 stable_max_entries = 0xFFFF;

// Built byte by byte, so the data needs no alignment and the host's byte order does not matter: 2,
// 1, 0, 0 reads as 258.
u32 read_u32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
u16 read_u16(const u8* p) { return u16(p[0] | p[1] << 8); }

// The NUL that ends the name of the entry at p, or null when the entry
// (a 2-byte type, then the name and its NUL) does not end before `end`.
const u8* entry_name_end(const u8* p, const u8* end)
{
    // The shortest entry is 3 bytes: the type and the NUL of an empty name.
    if (end - p < 3)
        return nullptr;
    return static_cast<const u8*>(std::memchr(p + 2, 0, size_t(end - p - 2)));
}

// Checks that count entries lie within [p, end); nothing is interned
// before the whole file is known to be sound.
bool stable_entries_fit(const u8* p, const u8* end, u32 count)
{
    for (u32 i = 0; i < count; ++i) {
        const u8* nul = entry_name_end(p, end);
        if (!nul) {
            rlog("! typed_strings.bin: entry %u of %u runs past the end of the file", i, count);
            return false;
        }
        // A name that is too long rejects the file, so the constructor never has to cut one while
        // loading.
        if (size_t(nul - p - 2) > max_length) {
            rlog("! typed_strings.bin: entry %u is longer than %u characters", i, max_length);
            return false;
        }
        p = nul + 1;
    }
    return true;
}

} // namespace

// The names go into the global table through str_shared, whichever table this is called on. No
// lock covers typed_stable, so nothing else may use it meanwhile.
bool str_container::load_stable(const void* data, size_t size)
{
    if (!data || size < stable_header) {
        rlog("! typed_strings.bin: %zu bytes, too short for its header", data ? size : 0);
        return false;
    }
    const u8* p = static_cast<const u8*>(data);
    const u8* end = p + size;
    u32 count = read_u32(p + 4);
    if (count > stable_max_entries) {
        rlog("! typed_strings.bin: %u entries, more than %u", count, stable_max_entries);
        return false;
    }
    p += stable_header;
    if (!stable_entries_fit(p, end, count))
        return false;

    // Every check of the bytes comes before this line, so a malformed file leaves the earlier
    // names in place.
    typed_stable.clear(true);
    if (!typed_stable.resize(count)) {
        rlog("! typed_strings.bin: no memory for %u entries", count);
        return false;
    }
    for (u32 i = 0; i < count; ++i) {
        str_shared::str_type type = read_u16(p);
        const char* name = reinterpret_cast<const char*>(p + 2);
        // The search for the NUL stays inside the data because stable_entries_fit() has found one
        // for each entry. A name of four characters moves p on by 2 + 4 + 1 = 7 bytes.
        u32 length = u32(std::strlen(name));
        typed_stable[i] = str_shared(name, length, type);
        p += 2 + length + 1;
    }
    return true;
}

// ------------------------------------------------------------ smem_container

namespace {

// Must equal the offset that smem_node::data() adds. As a multiple of 16 it gives the data the
// block's own alignment.
constexpr size_t smem_header = 32;
constexpr u32 smem_alignment = 16;

smem_node* make_block(u32 key, u32 size, const void* data)
{
    // Rounds up to a multiple of 16: 5 data bytes give 32 + 5 + 15 = 52, masked to 48. The sum is
    // a size_t, so sizes near the 32-bit limit do not wrap.
    size_t bytes = (smem_header + size + smem_alignment - 1) & ~size_t(smem_alignment - 1);
    void* block = memory().main_realloc(nullptr, bytes, smem_alignment, "mem_shared_data", true);
    smem_node* node = static_cast<smem_node*>(block);
    if (!node) {
        rlog("! no memory left to share a block of %u bytes", size);
        return nullptr;
    }
    node->next = nullptr;
    node->count = 0;
    node->key = key;
    node->size = size;
    if (size)
        std::memcpy(node->data(), data, size);
    return node;
}

} // namespace

smem_node* smem_container::dock(u32 key, u32 element_size, u32 element_count, const void* data,
                                const char*)
{
    // Multiplied in 64 bits: 65,536 x 65,536 would come out as 0 in 32 bits and pass the test
    // below.
    u64 size = u64(element_size) * element_count;
    if (size > 0xFFFFFFFFu - smem_header) {
        rlog("! shared block of %u x %u bytes is too large", element_size, element_count);
        return nullptr;
    }
    uassert(data || size == 0);
    threading::scoped_lock<threading::mutex> guard(m_lock);
    smem_node*& head = m_buckets[key % bucket_count];
    // The size is part of the identity, so one key with two sizes makes two blocks.
    smem_node* node = find_to_front(head, [&](const smem_node* n) { return n->key == key && n->size == size; });
    if (!node) {
        node = make_block(key, u32(size), data);
        if (!node)
            return nullptr;
        node->next = head;
        head = node;
        ++m_block_count;
    }
    // Raised under the lock, so that no clean() can free the block between
    // this lookup and the caller's first use.
    node->add_ref();
    return node;
}

smem_container::~smem_container()
{
    for (smem_node* node : m_buckets) {
        while (node) {
            smem_node* next = node->next;
            memory().main_realloc(node, 0, smem_alignment, "mem_shared_data");
            node = next;
        }
    }
}

// Unlike the string table, this one has no stepwise collector: until the table is destroyed,
// released blocks are freed only here. The head is taken by reference because unlink() may have to
// rewrite the bucket.
void smem_container::clean()
{
    threading::scoped_lock<threading::mutex> guard(m_lock);
    for (smem_node*& head : m_buckets) {
        for (smem_node* node = head; node;) {
            smem_node* next = node->next;
            if (claim_unreferenced(node->count)) {
                unlink(head, node);
                memory().main_realloc(node, 0, smem_alignment, "mem_shared_data");
                --m_block_count;
            }
            node = next;
        }
    }
}

u32 smem_container::block_count()
{
    threading::scoped_lock<threading::mutex> guard(m_lock);
    return m_block_count;
}
