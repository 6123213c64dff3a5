/*
 * Replaces a storage's buffer when a write no longer fits, and builds chunks, formatted text and
 * disk output on top of that. The inline writes come here through grow_for only when the room runs
 * out; it bounds the request, and reserve_cold finds a block and moves the bytes. Slot, cursor,
 * capacity and end must change together, since the inline room check trusts them. Failure is a
 * sticky flag that write() tests before it opens a file.
 */
#include "core/fs/storage.h"

#include <cstdarg>

#include "core/fs/formatted_text.h"
#include "core/fs/os_file.h"
#include "core/log/debug.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"

namespace vfs {

namespace {

// Capacities and offsets are signed 32-bit.
constexpr s64 largest_buffer = 0x7FFFFFFF;

s64 round_up(s64 value, s64 granule)
{
    return (value + granule - 1) / granule * granule;
}

// From the larger of the capacity and one granule, grows by factor
// numerator / denominator until the value passes `target`; whole granules.
s64 grown_size(s64 capacity, s64 target, s64 numerator, s64 denominator, s64 granule)
{
    // Starting at 128 or more keeps the integer division from stalling the loop. A first 1-byte
    // write has target 17 and gets 128 bytes, capacity 112; one more byte at offset 112 has target
    // 129, so 128 grows to 192 and rounds up to 256.
    s64 value = capacity > granule ? capacity : granule;
    while (value <= target)
        value = value * numerator / denominator;
    return round_up(value, granule);
}

} // namespace

void* xmem_allocator::allocate(u32 size)
{
    return memory().main_realloc(nullptr, size, 128, "storage", true);
}

void xmem_allocator::deallocate(void* block, const char* tag)
{
    if (block)
        memory().main_realloc(block, 0, 128, tag);
}

// ---- storage data ----------------------------------------------------------

template <class Allocator>
bool storage_data_t<Allocator>::reserve_cold(s32 need, bool exact, bool may_fail)
{
    // Never below the bytes already placed: they are kept.
    const s64 keep = need > size() ? need : size();
    const s64 target = keep + slack;
    u8* block = nullptr;
    s64 allocated = 0;
    auto attempt = [&](s64 bytes) {
        // Sizes past the signed limit are skipped, not clamped, so a large storage falls through
        // to the smaller growth factor or the exact size.
        if (block || bytes > largest_buffer)
            return;
        block = static_cast<u8*>(Allocator::allocate(u32(bytes)));
        allocated = bytes;
    };
    if (!exact) {
        attempt(grown_size(m_capacity, target, 3, 2, granule));
        attempt(grown_size(m_capacity, target, 11, 10, granule));
    }
    attempt(target);
    if (!block) {
        if (!may_fail)
            mark_failed(target);
        return false;
    }
    // Taken before the slot changes, because offset() subtracts the slot's current address.
    const s32 cursor = offset();
    if (u8* old = *m_slot) {
        // An exact request may shrink the buffer: from capacity 240 to 50, only 66 of the 256 old
        // bytes are copied.
        const s64 kept = m_capacity + slack;
        memcpy(block, old, size_t(kept < allocated ? kept : allocated));
        Allocator::deallocate(old, "storage_data_t::reserve_cold");
    }
    *m_slot = block;
    m_cursor = block + cursor;
    m_capacity = s32(allocated - slack);
    m_end = block + m_capacity;
    return true;
}

template <class Allocator>
bool storage_data_t<Allocator>::grow_for(u32 size)
{
    const s64 need = s64(offset()) + size;
    if (m_failed)
        return false;
    // The 64-bit sum cannot wrap, and the margin leaves room for the slack in a signed 32-bit
    // size.
    if (need > largest_buffer - slack) {
        mark_failed(need);
        return false;
    }
    return reserve_cold(s32(need), false, false);
}

template <class Allocator>
void storage_data_t<Allocator>::mark_failed(s64 need)
{
    if (!m_failed)
        rlog("! storage: cannot grow to %lld bytes; its later writes are dropped", (long long)need);
    m_failed = true;
}

template <class Allocator>
void storage_data_t<Allocator>::reset()
{
    m_cursor = *m_slot;
    m_size = 0;
    m_chunks.clear();
    m_failed = false;
}

template class storage_data_t<xmem_allocator>;

// ---- chunks ----------------------------------------------------------------

template <class Base>
void writer_base_t<Base>::open_chunk(u32 id)
{
    // An offset stays valid when the buffer moves. Opened at offset 100, the size field is at 104
    // and the data starts at 108.
    const bool pushed = this->m_chunks.push_back(u32(this->offset()) + 4);
    uassert_msg(pushed, "too many open chunks");
    w_u32(id);
    w_u32(0);
}

template <class Base>
void writer_base_t<Base>::close_chunk()
{
    uassert_msg(!this->m_chunks.empty(), "no open chunk to close");
    const u32 size_field = this->m_chunks.back();
    this->m_chunks.pop_back();
    // A failed storage may have dropped the header itself.
    if (this->m_failed)
        return;
    // Continuing that example, closing at offset 120 stores 12; a closed inner chunk counts with
    // its header.
    const u32 size = u32(this->offset()) - (size_field + 4);
    memcpy(this->begin() + size_field, &size, sizeof(size));
}

template class writer_base_t<storage_base>;

// ---- istorage --------------------------------------------------------------

istorage::istorage() : writer_base_t(&m_buffer) {}

istorage::istorage(u8* buffer, s32 size) : writer_base_t(&m_buffer), m_buffer(buffer)
{
    m_cursor = buffer;
    m_end = buffer + size;
    m_capacity = size;
    // With the cursor at 0, writes overwrite the given bytes, and size() stays the same until the
    // cursor passes them.
    m_size = size;
}

istorage::~istorage()
{
    xmem_allocator::deallocate(m_buffer, "~istorage");
}

void istorage::w_printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const formatted_text text(format, args);
    va_end(args);
    if (!text.complete()) {
        mark_failed(s64(offset()) + text.length());
        return;
    }
    w(text.text(), text.length());
}

bool istorage::write(const char* name, bool crc) const
{
    if (failed()) {
        rlog("! '%s' not written: its storage is incomplete", name);
        return false;
    }
    gtl::intrusive_ptr<iwriter> file = wopen_safe(name, crc);
    if (!file)
        return false;
    // Uses size(), not the cursor's offset, so bytes that were placed without moving the cursor
    // are written too.
    file->w(begin(), u32(size()));
    return file->close();
}

} // namespace vfs
