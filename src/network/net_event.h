#pragma once
// net_event: one game event as it travels, its bytes in memory being its
// bytes on the wire (little-endian, packed). Every event opens with a
// 16-bit header: bits 0-4 the type, 5-7 the session it was made in, 8-15
// the milliseconds it has aged before this hop (saturating at 255).
//
// Types and sizes (header included):
//
//    0 signal 10         1/2 hit, forced hit 14    3/4 explosion hit 30
//    5/6 clone, player spawn clone 12 + 6n, 18 + 6n with a block reference
//    7 ui clone 10 + 2n (n <= 3)  8 destroy 5 + 2n (n <= 127)  9 use 7
//   10 throw 35  11 flag capture 10  12 headquarters 8  13 script input 11
//   14 chat 4 + length byte (at most 259)  15 loot 14
//
// A type above 15 has size 0: a reader skips its header. The writers below
// build each layout; read_events (net_event_reader.h) takes a type-1
// packet apart, checking every count and length against the bytes there.
//
// Threads: plain values; the network core uses them on the main thread.

#include <cstring>

#include "core/types.h"

namespace vs {
class block;
}
struct net_block_targets;

namespace net_events {

enum type : u8 {
    signal = 0,
    hit = 1,
    forced_hit = 2,
    expl = 3,
    forced_expl = 4,
    clone = 5,
    spawn_clone = 6,
    ui_clone = 7,
    destroy = 8,
    use = 9,
    thrw = 10,
    ctf = 11,
    hq = 12,
    input = 13,
    chat = 14,
    loot = 15,
    type_count = 16
};

// The kinds under which events are queued for applying (0: a client's
// outgoing queue).
enum kind : s32 {
    kind_none = 0,
    kind_signal = 1,
    kind_hit = 2,
    kind_expl = 3,
    kind_clone = 4,
    kind_ui_clone = 5,
    kind_destroy = 6,
    kind_use = 7,
    kind_throw = 8,
    kind_ctf = 9,
    kind_hq = 10,
    kind_input = 11,
    kind_chat = 12,
    kind_loot = 13
};
kind kind_of(u8 event_type);

inline constexpr u16 no_entity = 0xFFFF;
inline constexpr u32 hit_size = 14;
inline constexpr u32 expl_size = 30;
inline constexpr u32 max_destroy_ids = 127;
inline constexpr u32 max_ui_clone_ids = 3;
inline constexpr u32 max_chat_text = 254;
inline constexpr u32 max_size = 4 + max_chat_text + 1 + 255 * 6;

inline u16 get_u16(const u8* at) { return u16(at[0] | (at[1] << 8)); }
inline u32 get_u32(const u8* at) { return u32(get_u16(at)) | (u32(get_u16(at + 2)) << 16); }
inline u64 get_u64(const u8* at) { return u64(get_u32(at)) | (u64(get_u32(at + 4)) << 32); }
inline float get_f32(const u8* at)
{
    const u32 bits = get_u32(at);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}
inline void put_u16(u8* at, u16 v) { at[0] = u8(v), at[1] = u8(v >> 8); }
inline void put_u32(u8* at, u32 v) { put_u16(at, u16(v)), put_u16(at + 2, u16(v >> 16)); }
inline void put_u64(u8* at, u64 v) { put_u32(at, u32(v)), put_u32(at + 4, u32(v >> 32)); }
inline void put_f32(u8* at, float value)
{
    u32 bits;
    std::memcpy(&bits, &value, 4);
    put_u32(at, bits);
}

// The fixed size of a type, or, for the variable types, of its head: the
// bytes a reader needs before the count fields tell the rest. 0 for a type
// above 15.
u32 head_size(u8 event_type);
// The whole size of the event whose first head_size bytes are `bytes`.
u32 size_of(const u8* bytes);

// The script block reference of clone, capture, headquarters and input
// events: bits 0-15 the owner's entity id, 16-25 the graph's index among
// its graphs, 26-31 free for the event's use; then the block's index.
struct vs_block_info {
    u32 entity_graph = 0xFFFFFFFF;
    u16 block = 0xFFFF;

    u16 entity() const { return u16(entity_graph); }
    u32 graph() const { return (entity_graph >> 16) & 0x3FF; }
    void write(u8* at) const { put_u32(at, entity_graph), put_u16(at + 4, block); }
    static vs_block_info read(const u8* at) { return {get_u32(at), get_u16(at + 4)}; }
    // Through the installed net_world (the script core's references): the
    // block's reference, or the one naming nothing when its graph has no
    // owner or an index does not fit; and the block a reference names,
    // whose interfaces are null when it is gone. The free bits 26-31 are
    // not part of the reference.
    static vs_block_info serialize(const vs::block* block);
    net_block_targets deserialize() const;
};

} // namespace net_events

// One event, owning its bytes. Move-only; an empty event has no bytes.
class net_event {
public:
    net_event() = default;
    // A zeroed event of `size` bytes with the header's type and session
    // set, age 0. Empty when the memory is not there.
    net_event(u8 event_type, u8 session, u32 size);
    net_event(const u8* bytes, u32 size);
    net_event(net_event&& other) noexcept : m_bytes(other.m_bytes), m_size(other.m_size)
    {
        other.m_bytes = nullptr, other.m_size = 0;
    }
    net_event& operator=(net_event&& other) noexcept;
    net_event(const net_event&) = delete;
    net_event& operator=(const net_event&) = delete;
    ~net_event();

    bool empty() const { return m_bytes == nullptr; }
    u8* data() { return m_bytes; }
    const u8* data() const { return m_bytes; }
    // The bytes held, which size() matches for every event made here.
    u32 bytes() const { return m_size; }
    // The size from the header and the count fields.
    u32 size() const { return m_bytes ? net_events::size_of(m_bytes) : 0; }

    u16 header() const { return net_events::get_u16(m_bytes); }
    u8 type() const { return u8(m_bytes[0] & 0x1F); }
    u8 session() const { return u8(m_bytes[0] >> 5); }
    u8 age() const { return m_bytes[1]; }
    void age(u8 value) { m_bytes[1] = value; }

    u16 u16_at(u32 offset) const { return net_events::get_u16(m_bytes + offset); }
    void u16_at(u32 offset, u16 value) { net_events::put_u16(m_bytes + offset, value); }

private:
    u8* m_bytes = nullptr;
    u32 m_size = 0;
};

// ---- the layouts -------------------------------------------------------------------------------
namespace net_events {

// The hit payload: a u64 at 2 and a u32 at 10 (net_core::pack_hit fills
// it; bit positions are those of the wire).
struct hit_payload {
    u64 word = 0;
    u32 power_word = 0;

    u16 initiator() const { return u16(word); }
    u16 target() const { return u16(word >> 16); }
    u32 bone() const { return u32(word >> 32) & 0x7F; }
    u32 second_bone() const { return u32(word >> 39) & 0x7F; }
    u32 weapon() const { return u32(word >> 48) & 0x3F; }
    u32 sub_type() const { return u32(word >> 54) & 0xF; }
    u32 hit_type() const { return u32(word >> 58) & 0x3F; }
    u32 power() const { return power_word & 0xFFFF; }
    u32 impulse() const { return (power_word >> 16) & 0x3FF; }
    u32 slot() const { return (power_word >> 26) & 0x1F; }
    bool live_only() const { return (power_word >> 31) != 0; }
    void target(u16 id) { word = (word & ~(u64(0xFFFF) << 16)) | (u64(id) << 16); }
    void second_bone(u32 bone) { word = (word & ~(u64(0x7F) << 39)) | (u64(bone & 0x7F) << 39); }
    void power(u32 q) { power_word = (power_word & ~0xFFFFu) | (q & 0xFFFF); }
    void impulse(u32 q) { power_word = (power_word & ~(0x3FFu << 16)) | ((q & 0x3FF) << 16); }

    static hit_payload read(const net_event& e) { return {get_u64(e.data() + 2), get_u32(e.data() + 10)}; }
    void write(net_event& e) const { put_u64(e.data() + 2, word), put_u32(e.data() + 10, power_word); }
};
inline constexpr u32 no_bone = 127;
// A fraction of 100 on S steps (65535 or 1023), and back.
u32 fraction_q(float value, u32 steps);
float fraction_value(u32 q, u32 steps);

net_event make_signal(u8 session, u32 id, u16 entity, u16 graph, bool flag);
net_event make_hit(u8 session, bool forced, const hit_payload& payload);
net_event make_expl(u8 session, bool forced, const hit_payload& payload, const float (&position)[3], float size);
struct clone_item {
    u16 source = no_entity;
    u16 created = no_entity;
    u16 parent = no_entity;
};
struct clone_head {
    u16 place = no_entity;
    u16 cover = no_entity;
    u16 parent = no_entity;
    u8 slot = 31;
    u8 team = 0;
    bool spawn_flag = false;
    bool clone_flag = false;
    bool has_block = false;
    vs_block_info block;
};
// Type 6 when `spawn`; n = count (at most 255).
net_event make_clone(u8 session, bool spawn, const clone_head& head, const clone_item* items, u32 count);
clone_head read_clone_head(const net_event& e);
clone_item clone_item_at(const net_event& e, u32 index);
u32 clone_count(const net_event& e);
// n at most 3.
net_event make_ui_clone(u8 session, u32 data_id, u16 entity, u8 sub_class, const u16* ids, u32 count);
inline u32 ui_clone_id_count(const net_event& e) { return (e.data()[8] >> 3) & 3; }
// n at most 127.
net_event make_destroy(u8 session, u16 root, bool soft, const u16* ids, u32 count);
inline u32 destroy_count(const net_event& e) { return e.data()[4] & 0x7F; }
inline bool destroy_soft(const net_event& e) { return (e.data()[4] & 0x80) != 0; }
net_event make_use(u8 session, u16 user, u16 used, u8 mode, u8 value);
struct throw_record {
    u16 thrower = no_entity;
    u16 thrown = no_entity;
    u16 id = no_entity;
    u16 half = 0;
    u8 flags = 0;
    float position[3] = {};
    float velocity[3] = {};
};
net_event make_throw(u8 session, const throw_record& record);
throw_record read_throw(const net_event& e);
net_event make_ctf(u8 session, u16 entity, vs_block_info block, bool left);
net_event make_hq(u8 session, vs_block_info block);
net_event make_input(u8 session, vs_block_info block, u8 code, u8 second, u8 value);
// Modes 1 team, 2 everyone; the text cut to 254 bytes.
net_event make_chat(u8 session, u8 slot, u8 mode, const char* text);
// The text of a chat event, up to its zero byte and never past its length.
u32 chat_text(const net_event& e, char (&out)[max_chat_text + 1]);
net_event make_loot(u8 session, u16 looter, u16 looted, u64 fields);

} // namespace net_events
