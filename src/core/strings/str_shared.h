#pragma once
// Interned strings and shared binary blocks.
//
// Names of every kind (file names, class names, keys, console texts) are
// str_shared handles to the nodes of one global table, g_string_container:
// equal texts of one string type share one node, so comparing two names is
// a pointer comparison and copying one is a count increment. Maps keyed by
// str_shared order by node address, not alphabetically, and a lookup needs
// the interned handle.
//
// A node is never freed when its last handle goes: the release is a plain
// atomic decrement, and a collector running one step per interning call (or
// a full clean()) reclaims ordinary nodes whose count it finds at 0. Typed
// nodes (the names behind typed identifiers, u_identifier.h) are never
// reclaimed. The empty text is one node held by the table forever; a null
// handle also reads as the empty text but is a different handle.
//
// g_shared_memory_container shares immutable binary blocks by a key the
// caller computes (a CRC-32 of the data): skins with equal bone tables keep
// one copy.
//
// Both tables are made by the first call of memory() and never destroyed.
//
// Threads: interning, CRC lookups and collection are serialised by each
// table's recursive mutex. Copying and releasing handles take no lock: a
// node held by a handle has a count of at least 1, and the collector only
// takes nodes whose count it can swap from 0, so a copy made from a held
// handle is always safe. One handle object is used by one thread at a time.

#include <atomic>

#include "core/containers/container_traits.h"
#include "core/containers/u_vector.h"
#include "core/threading/mutex.h"
#include "core/types.h"

// A node of the string table; allocated with its text, length + 21 bytes.
struct str_node {
    str_node* next;  // next node of the same hash chain
    s32 count;       // handles held; -1 while the collector frees the node
    u16 length;
    u16 type;
    u32 crc;         // CRC-32 of the text
    char text[];     // length characters and a NUL

    void add_ref() { std::atomic_ref<s32>(count).fetch_add(1, std::memory_order_relaxed); }
    // Release order: whatever this holder did with the node happens before
    // the collector's acquiring swap that frees it.
    void release() { std::atomic_ref<s32>(count).fetch_sub(1, std::memory_order_release); }
    s32 load_count() const
    {
        return std::atomic_ref<s32>(const_cast<s32&>(count)).load(std::memory_order_relaxed);
    }
};

class str_shared {
public:
    // 0 for ordinary strings; the typed identifiers use 1 (object class
    // names), 2 (script and animation block class names) and 4 (static-data
    // names). The same text under two types makes two nodes.
    using str_type = u16;

    // A null handle.
    static const str_shared empty;

    str_shared() = default;
    // Interns text under type. A null text gives a null handle; "" gives
    // the table's empty node. Texts longer than 65,535 characters are cut
    // to that length with a "!" log line.
    str_shared(const char* text, str_type type = 0);
    str_shared(const char* text, u32 length, str_type type);
    str_shared(const str_shared& other) : m_node(other.m_node) { add_ref(); }
    str_shared(str_shared&& other) : m_node(other.m_node) { other.m_node = nullptr; }
    ~str_shared() { drop(); }
    // Inline: records holding names are copied in bulk (a light's record at
    // each commit), mostly over the same name, where nothing changes.
    str_shared& operator=(const str_shared& other)
    {
        if (m_node != other.m_node) {
            if (other.m_node)
                other.m_node->add_ref();
            drop();
            m_node = other.m_node;
        }
        return *this;
    }
    str_shared& operator=(str_shared&& other)
    {
        if (this != &other) {
            drop();
            m_node = other.m_node;
            other.m_node = nullptr;
        }
        return *this;
    }
    str_shared& operator=(const char* text);

    // The node holding this text and type, found through its CRC-32; a null
    // handle when no such node exists. Never makes a node.
    static str_shared from_crc(u32 crc, str_type type);

    // Never null: "" for a null handle.
    const char* c_str() const { return m_node ? m_node->text : ""; }
    u32 size() const { return m_node ? m_node->length : 0; }
    // The CRC-32 of the text (0 for the empty text and a null handle).
    u32 crc() const { return m_node ? m_node->crc : 0; }
    str_type type() const { return m_node ? m_node->type : 0; }
    // Handles on the node (including the table's own on the empty node).
    s32 count() const { return m_node ? m_node->load_count() : 0; }

    // Interns the formatted text under this handle's type (0 for a null
    // handle) in place of the current one. An empty result, or a format
    // error, leaves the handle unchanged.
    void sprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The node's address: the same for equal handles (null for a null
    // handle), so a key for hashing handles by identity.
    const void* identity() const { return m_node; }

    bool operator==(const str_shared& other) const { return m_node == other.m_node; }
    // Node address order: the order of maps and sets keyed by str_shared.
    bool operator<(const str_shared& other) const { return m_node < other.m_node; }

private:
    // Takes over a count already raised for it.
    static str_shared adopt(str_node* node)
    {
        str_shared handle;
        handle.m_node = node;
        return handle;
    }
    void add_ref()
    {
        if (m_node)
            m_node->add_ref();
    }
    void drop()
    {
        if (m_node)
            m_node->release();
    }

    str_node* m_node = nullptr;
};

// Moving a handle's bytes leaves every count unchanged.
template <>
struct relocatable<str_shared> : std::true_type {};

// The table of interned strings. Its nodes come from smem() under the
// table's lock; tests that make private tables use them on one thread while
// nothing else docks.
class str_container {
public:
    static constexpr u32 bucket_count = 16661;

    str_container();
    // Frees every node: no handle may outlive the table. (The global table
    // is never destroyed.)
    ~str_container();
    str_container(const str_container&) = delete;
    str_container& operator=(const str_container&) = delete;

    // The node of (text, type), made when absent; its count is raised for
    // the caller. Null only when no memory is left for a new node.
    str_node* do_dock(const char* text, u32 length, str_shared::str_type type);
    // A node with this CRC and type, its count raised, or null.
    str_node* dock_crc(u32 crc, str_shared::str_type type);
    // The empty text's node, its count raised.
    str_node* dock_empty();

    // Reclaims every ordinary node whose count is 0.
    void clean();
    // Nodes in the table, the empty node included.
    u32 node_count();

    // Interns the names of a typed-strings file ("typed_strings.bin") into
    // typed_stable, replacing what it held: a 4-byte field that is not
    // interpreted, a u32 entry count (at most 65,535), then per entry a u16
    // string type and a NUL-terminated name, little-endian. Bad data logs a
    // "!" line, loads nothing and returns false.
    bool load_stable(const void* data, size_t size);

private:
    void gc_step();
    bool reclaim(str_node* node);
    str_node* make_node(const char* text, u32 length, str_shared::str_type type, u32 crc);

    threading::mutex m_lock{"memory::shared::string"};
    str_node* m_buckets[bucket_count] = {};
    // The collector's cursor: the node it looks at next, in the chain of
    // bucket m_gc_bucket.
    str_node* m_gc_current = nullptr;
    u32 m_gc_bucket = 0;
    u32 m_node_count = 1;
    str_node* m_empty = nullptr;
};

// A shared block: 32 header bytes, then the data.
struct smem_node {
    smem_node* next;
    s32 count;
    u32 key;
    u32 size;  // data bytes

    void* data() { return reinterpret_cast<u8*>(this) + 32; }
    void add_ref() { std::atomic_ref<s32>(count).fetch_add(1, std::memory_order_relaxed); }
    void release() { std::atomic_ref<s32>(count).fetch_sub(1, std::memory_order_release); }
};

// The table of shared binary blocks.
class smem_container {
public:
    static constexpr u32 bucket_count = 4001;

    smem_container() = default;
    // Frees every block: no holder may outlive the table. (The global table
    // is never destroyed.)
    ~smem_container();
    smem_container(const smem_container&) = delete;
    smem_container& operator=(const smem_container&) = delete;

    // The block of this key and byte size (element_size * element_count),
    // made from a copy of data when absent. The content is not compared:
    // the key must identify it. The block comes back held for the caller
    // (its count raised); release() lets clean() reclaim it. Null when the
    // size does not fit 32 bits or no memory is left.
    smem_node* dock(u32 key, u32 element_size, u32 element_count, const void* data,
                    const char* tag);
    // Frees every block whose count is 0.
    void clean();
    void integrity() {}
    u32 block_count();

private:
    threading::mutex m_lock{"memory::shared::block"};
    smem_node* m_buckets[bucket_count] = {};
    u32 m_block_count = 0;
};

extern str_container* g_string_container;
extern smem_container* g_shared_memory_container;

// The names of the typed-strings file, so that typed identifiers can be
// shown by name.
extern u_vector<str_shared> typed_stable;
