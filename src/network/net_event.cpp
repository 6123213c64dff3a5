/*
 * Packs game events into small byte records and reads them back. Byte 0 holds the type in its low
 * five bits and the session in the top three; the fields follow at fixed offsets, and some types
 * end in a counted list. A writer works out the size, allocates a zeroed record and fills it, or
 * returns an empty record when memory runs out. Readers take the fields from the same offsets, so
 * a layout change must be made in the writer, the reader, the table of head sizes and size_of
 * together.
 */
#include "network/net_event.h"

#include <algorithm>
#include <cmath>

#include "core/memory/u_memory.h"

namespace net_events {

namespace {

// By type: the fixed size, or the head a reader needs before the counts.
constexpr u8 heads[type_count] = {10, 14, 14, 30, 30, 12, 12, 10, 5, 7, 35, 10, 8, 11, 4, 14};
// Types that differ only in a variant share a kind, such as the plain and forced hit. The order
// must match that of the heads above.
constexpr kind kinds[type_count] = {kind_signal, kind_hit,    kind_hit,   kind_expl,    kind_expl,  kind_clone,
                                    kind_clone,  kind_ui_clone, kind_destroy, kind_use, kind_throw, kind_ctf,
                                    kind_hq,     kind_input,  kind_chat,  kind_loot};

// Bit 1 of the word at byte 10 says that a block of six bytes sits at 12, which moves the items to
// 18.
u32 clone_items_offset(const u8* bytes) { return (get_u16(bytes + 10) & 2) ? 18 : 12; }

} // namespace

// The type field has five bits and can hold numbers that the tables lack, so the range is checked
// here and in head_size.
kind kind_of(u8 event_type) { return event_type < type_count ? kinds[event_type] : kind_none; }

u32 head_size(u8 event_type) { return event_type < type_count ? heads[event_type] : 0; }

// Works out the full size from the counts inside the record. At least head_size bytes must be
// readable first; an unknown type gives 0.
u32 size_of(const u8* bytes)
{
    const u8 event_type = bytes[0] & 0x1F;
    switch (event_type) {
    case clone:
    case spawn_clone:
        // Six bytes for each item: with a block and 3 items the size is 18 + 18 = 36.
        return clone_items_offset(bytes) + 6u * bytes[8];
    case ui_clone:
        // The count sits in bits 3 and 4, so it is at most 3; two ids make 14 bytes.
        return 10 + 2u * ((bytes[8] >> 3) & 3u);
    case destroy:
        return 5 + 2u * (bytes[4] & 0x7F);
    case chat:
        // The count at byte 3 includes the closing zero.
        return 4u + bytes[3];
    default:
        return head_size(event_type);
    }
}

// Turns a percentage into one of steps + 1 levels, rounded to the nearest. With 255 steps, 50
// becomes 127.5 + 0.5 = 128, which fraction_value turns back into about 50.2. Values outside 0 to
// 100 are clamped, and infinity or NaN counts as 0.
u32 fraction_q(float value, u32 steps)
{
    const float clamped = std::isfinite(value) ? std::clamp(value, 0.0f, 100.0f) : 0.0f;
    return u32(clamped / 100.0f * float(steps) + 0.5f);
}

float fraction_value(u32 q, u32 steps) { return float(q) * 100.0f / float(steps); }

} // namespace net_events

// ---- the owning record -----------------------------------------------------------------------

net_event::net_event(u8 event_type, u8 session, u32 size)
{
    m_bytes = static_cast<u8*>(memory().main_realloc(nullptr, size, 1, "net event"));
    if (!m_bytes)
        return;
    m_size = size;
    // Writers rely on the zeros for bytes they do not set, such as the end of a chat text.
    std::memset(m_bytes, 0, size);
    // Only the low three bits of the session fit, so session 9 is stored as 1. Type 9 with session
    // 5 gives 9 + 160 = 0xA9.
    m_bytes[0] = u8((event_type & 0x1F) | ((session & 7) << 5));
}

net_event::net_event(const u8* bytes, u32 size)
{
    m_bytes = static_cast<u8*>(memory().main_realloc(nullptr, size, 1, "net event"));
    if (!m_bytes)
        return;
    m_size = size;
    std::memcpy(m_bytes, bytes, size);
}

net_event& net_event::operator=(net_event&& other) noexcept
{
    if (this != &other) {
        // Frees the bytes held so far; both members are set again right after it. The test above
        // keeps a self-assignment from freeing what it is about to take.
        this->~net_event();
        m_bytes = other.m_bytes, m_size = other.m_size;
        other.m_bytes = nullptr, other.m_size = 0;
    }
    return *this;
}

net_event::~net_event()
{
    if (m_bytes)
        memory().main_realloc(m_bytes, 0, 1, "net event");
    m_bytes = nullptr;
}

// ---- the writers -----------------------------------------------------------------------------

namespace net_events {

net_event make_signal(u8 session, u32 id, u16 entity, u16 graph, bool flag)
{
    net_event e(signal, session, head_size(signal));
    if (e.empty())
        return e;
    put_u32(e.data() + 2, id);
    put_u16(e.data() + 6, entity);
    // The flag takes the top bit and leaves 15 for the graph: 0x1234 with the flag becomes 0x9234.
    put_u16(e.data() + 8, u16((graph & 0x7FFF) | (flag ? 0x8000 : 0)));
    return e;
}

net_event make_hit(u8 session, bool forced, const hit_payload& payload)
{
    net_event e(forced ? forced_hit : hit, session, hit_size);
    if (!e.empty())
        payload.write(e);
    return e;
}

net_event make_expl(u8 session, bool forced, const hit_payload& payload, const float (&position)[3], float size)
{
    net_event e(forced ? forced_expl : expl, session, expl_size);
    if (e.empty())
        return e;
    payload.write(e);
    // The three coordinates take bytes 14 to 25, behind the hit payload, and the size follows at
    // 26.
    for (u32 i = 0; i < 3; ++i)
        put_f32(e.data() + 14 + 4 * i, position[i]);
    put_f32(e.data() + 26, size);
    return e;
}

net_event make_clone(u8 session, bool spawn, const clone_head& head, const clone_item* items, u32 count)
{
    // The count is stored in one byte, so items past 255 are left out.
    count = std::min<u32>(count, 255);
    const u32 offset = head.has_block ? 18 : 12;
    net_event e(spawn ? spawn_clone : clone, session, offset + 6 * count);
    if (e.empty())
        return e;
    u8* at = e.data();
    put_u16(at + 2, head.place);
    put_u16(at + 4, head.cover);
    put_u16(at + 6, head.parent);
    at[8] = u8(count);
    // Slot in bits 0 to 4, team in 5 and 6, spawn flag in 7: slot 4, team 2 and the flag give 4 +
    // 64 + 128 = 0xC4. A plain clone stores 31 in place of a slot.
    at[9] = u8((spawn ? head.slot & 0x1F : 31) | ((head.team & 3) << 5) | (head.spawn_flag ? 0x80 : 0));
    put_u16(at + 10, u16((head.clone_flag ? 1 : 0) | (head.has_block ? 2 : 0)));
    if (head.has_block)
        head.block.write(at + 12);
    for (u32 i = 0; i < count; ++i) {
        put_u16(at + offset + 6 * i, items[i].source);
        put_u16(at + offset + 6 * i + 2, items[i].created);
        put_u16(at + offset + 6 * i + 4, items[i].parent);
    }
    return e;
}

// Reverses make_clone. For a plain clone the slot comes back as 31, whatever the writer's head
// held.
clone_head read_clone_head(const net_event& e)
{
    const u8* at = e.data();
    clone_head head;
    head.place = get_u16(at + 2);
    head.cover = get_u16(at + 4);
    head.parent = get_u16(at + 6);
    head.slot = at[9] & 0x1F;
    head.team = (at[9] >> 5) & 3;
    head.spawn_flag = (at[9] & 0x80) != 0;
    head.clone_flag = (get_u16(at + 10) & 1) != 0;
    head.has_block = (get_u16(at + 10) & 2) != 0;
    if (head.has_block)
        head.block = vs_block_info::read(at + 12);
    return head;
}

u32 clone_count(const net_event& e) { return e.data()[8]; }

// The index must be below clone_count, and the record must be as long as size_of says.
clone_item clone_item_at(const net_event& e, u32 index)
{
    const u8* at = e.data() + clone_items_offset(e.data()) + 6 * index;
    return {get_u16(at), get_u16(at + 2), get_u16(at + 4)};
}

net_event make_ui_clone(u8 session, u32 data_id, u16 entity, u8 sub_class, const u16* ids, u32 count)
{
    // Ids past the limit are dropped, because the count has to fit the two bits that size_of
    // reads.
    count = std::min(count, max_ui_clone_ids);
    net_event e(ui_clone, session, 10 + 2 * count);
    if (e.empty())
        return e;
    put_u32(e.data() + 2, data_id);
    put_u16(e.data() + 6, entity);
    // Sub class 5 with 2 ids gives 5 + 16 = 21.
    e.data()[8] = u8((sub_class & 7) | (count << 3));
    for (u32 i = 0; i < count; ++i)
        put_u16(e.data() + 10 + 2 * i, ids[i]);
    return e;
}

net_event make_destroy(u8 session, u16 root, bool soft, const u16* ids, u32 count)
{
    count = std::min(count, max_destroy_ids);
    net_event e(destroy, session, 5 + 2 * count);
    if (e.empty())
        return e;
    put_u16(e.data() + 2, root);
    // The top bit is the soft flag, which size_of masks off to get the count; the ids start right
    // behind this byte.
    e.data()[4] = u8(count | (soft ? 0x80 : 0));
    for (u32 i = 0; i < count; ++i)
        put_u16(e.data() + 5 + 2 * i, ids[i]);
    return e;
}

net_event make_use(u8 session, u16 user, u16 used, u8 mode, u8 value)
{
    net_event e(use, session, head_size(use));
    if (e.empty())
        return e;
    put_u16(e.data() + 2, user);
    put_u16(e.data() + 4, used);
    // Each half keeps four bits: mode 3 and value 2 give 0x23, and higher bits of either are lost.
    e.data()[6] = u8((mode & 0xF) | (value << 4));
    return e;
}

net_event make_throw(u8 session, const throw_record& record)
{
    net_event e(thrw, session, head_size(thrw));
    if (e.empty())
        return e;
    u8* at = e.data();
    put_u16(at + 2, record.thrower);
    put_u16(at + 4, record.thrown);
    put_u16(at + 6, record.id);
    put_u16(at + 8, record.half);
    at[10] = record.flags & 0x1F;
    // Position fills bytes 11 to 22 and velocity 23 to 34, which makes up the 35 bytes of the head
    // table.
    for (u32 i = 0; i < 3; ++i) {
        put_f32(at + 11 + 4 * i, record.position[i]);
        put_f32(at + 23 + 4 * i, record.velocity[i]);
    }
    return e;
}

throw_record read_throw(const net_event& e)
{
    const u8* at = e.data();
    throw_record record;
    record.thrower = get_u16(at + 2);
    record.thrown = get_u16(at + 4);
    record.id = get_u16(at + 6);
    record.half = get_u16(at + 8);
    record.flags = at[10] & 0x1F;
    for (u32 i = 0; i < 3; ++i) {
        record.position[i] = get_f32(at + 11 + 4 * i);
        record.velocity[i] = get_f32(at + 23 + 4 * i);
    }
    return record;
}

net_event make_ctf(u8 session, u16 entity, vs_block_info block, bool left)
{
    net_event e(ctf, session, head_size(ctf));
    if (e.empty())
        return e;
    put_u16(e.data() + 2, entity);
    // Bit 26 of the block's word carries left. It is cleared first so that the block's earlier
    // value does not show through; the block is a copy, so the caller's stays as it was.
    block.entity_graph = (block.entity_graph & ~(1u << 26)) | (left ? 1u << 26 : 0);
    block.write(e.data() + 4);
    return e;
}

net_event make_hq(u8 session, vs_block_info block)
{
    net_event e(hq, session, head_size(hq));
    if (!e.empty())
        block.write(e.data() + 2);
    return e;
}

net_event make_input(u8 session, vs_block_info block, u8 code, u8 second, u8 value)
{
    net_event e(input, session, head_size(input));
    if (e.empty())
        return e;
    block.write(e.data() + 2);
    // The code goes into the high byte: code 2 and second 5 give 0x0205.
    put_u16(e.data() + 8, u16((u32(code) << 8) | second));
    e.data()[10] = value;
    return e;
}

net_event make_chat(u8 session, u8 slot, u8 mode, const char* text)
{
    const u32 length = u32(std::min<size_t>(std::strlen(text), max_chat_text));
    // One byte more than the text is reserved for its closing zero. 'hi' makes 7 bytes with a
    // count of 3, which agrees with size_of. Longer texts are cut at the limit.
    net_event e(chat, session, 4 + length + 1);
    if (e.empty())
        return e;
    e.data()[2] = u8((slot & 0x1F) | ((mode & 7) << 5));
    e.data()[3] = u8(length + 1);
    std::memcpy(e.data() + 4, text, length);
    return e;
}

u32 chat_text(const net_event& e, char (&out)[max_chat_text + 1])
{
    // The count byte may claim more than the record holds, so the smaller number wins. The record
    // needs at least its 4 head bytes, or the subtraction would wrap.
    const u32 limit = std::min<u32>(e.data()[3], e.bytes() - 4);
    u32 length = 0;
    while (length < limit && length < max_chat_text && e.data()[4 + length] != 0) {
        out[length] = char(e.data()[4 + length]);
        ++length;
    }
    out[length] = 0;
    return length;
}

net_event make_loot(u8 session, u16 looter, u16 looted, u64 fields)
{
    net_event e(loot, session, head_size(loot));
    if (e.empty())
        return e;
    put_u16(e.data() + 2, looter);
    put_u16(e.data() + 4, looted);
    // The fields are one eight-byte value at 6, which fills the record up to its 14 bytes.
    put_u64(e.data() + 6, fields);
    return e;
}

} // namespace net_events
