/*
 * Packs a raw save record into LZ4 form and unpacks it again, with `state` deciding which
 * direction is allowed. On the way out, compress_save turns the header into one packet and sends
 * the task results' storages through compress_array, where storage_run gathers bytes and pack_run
 * cuts and packs them. On the way back, unpack_part calls save_pack::decompress, which tests the
 * recorded raw size before it allocates and the packet heads before it unpacks a stream. The raw
 * sizes noted while packing are therefore needed for unpacking. Working memory sits in a scratch
 * block until a finished storage takes it over.
 */
#include "vEdiroz/game/save_data.h"

#include <cstring>

#include "core/fs/compression.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "core/threading/thread.h"

namespace save_pack {

namespace {

using compression::compress::lz4_max_dst_packet_size;
using compression::decompress::lz4_max_unpacked_size;

// A null storage counts as 0 bytes, so callers need no test of their own.
u32 size_of(const gtl::intrusive_ptr<vfs::istorage>& storage)
{
    return storage ? u32(storage->size()) : 0;
}

// A main-heap block that is freed when it goes out of scope.
class scratch {
public:
    scratch(u32 size, const char* tag) : m_tag(tag)
    {
        // A size of 0 still asks for one byte, because main_realloc with size 0 is how the
        // destructor frees a block. The result may be null, so users test get() first.
        m_block = static_cast<u8*>(memory().main_realloc(nullptr, size ? size : 1, 16, tag));
    }
    ~scratch()
    {
        if (m_block)
            memory().main_realloc(m_block, 0, 16, m_tag);
    }
    scratch(const scratch&) = delete;
    scratch& operator=(const scratch&) = delete;

    u8* get() const { return m_block; }
    // Hands the block to a new owner.
    u8* release()
    {
        u8* block = m_block;
        // Clearing the member keeps the destructor from freeing a block that now belongs to
        // someone else.
        m_block = nullptr;
        return block;
    }

private:
    u8* m_block;
    const char* m_tag;
};

// The storages of compress_array, read in order as one run of bytes.
class storage_run {
public:
    // `stride` is the distance in bytes from one pointer to the next, so the pointers may be
    // members of larger structs. The run keeps only an address: the array and its storages must
    // stay unchanged while it reads.
    storage_run(const gtl::intrusive_ptr<vfs::istorage>* first, u32 stride, u32 count)
        : m_at(reinterpret_cast<const u8*>(first)), m_stride(stride), m_left(count)
    {
    }

    // Copies up to `room` next bytes to `dst`; the bytes copied (0 at the end).
    u32 fill(u8* dst, u32 room)
    {
        // For storages of 100, 0 and 50 bytes and a room of 120, the first call copies 100, skips
        // the empty one and copies 20. The second call resumes at offset 20 and returns 30, the
        // third returns 0. A result below `room` thus means that the run has ended.
        u32 filled = 0;
        while (filled < room && m_left) {
            const vfs::istorage* storage = current().get();
            const u32 size = storage ? u32(storage->size()) : 0;
            // This one test steps over null, empty and fully read storages. The loop's check of
            // m_left must come before current(), which would otherwise read past the array.
            if (m_offset >= size) {
                next();
                continue;
            }
            const u32 take = size - m_offset < room - filled ? size - m_offset : room - filled;
            memcpy(dst + filled, storage->begin() + m_offset, take);
            m_offset += take;
            filled += take;
        }
        return filled;
    }

private:
    const gtl::intrusive_ptr<vfs::istorage>& current() const
    {
        return *reinterpret_cast<const gtl::intrusive_ptr<vfs::istorage>*>(m_at);
    }
    void next()
    {
        m_at += m_stride;
        --m_left;
        m_offset = 0;
    }

    const u8* m_at;
    u32 m_stride;
    u32 m_left;
    u32 m_offset = 0;
};

// Capacity for `need` bytes in one step; a storage that has it is left as it is.
bool make_room(vfs::istorage& storage, s32 need)
{
    // The order matters: reserve_cold is reached only when the capacity is too small.
    return storage.capacity() >= need || storage.reserve_cold(need, true, true);
}

// One pass of compress_array: the stream is cut into a first block of
// first_block_size bytes and later blocks of next_block_size, each packet
// handed to `take(packet, size)`. False when the compressor fails.
template <class Take>
bool pack_run(storage_run run, u8* buffer, u8* packet, u32& total, Take&& take)
{
    compression::compress::lz4_stream_compressor stream;
    // 400,000 input bytes become blocks of 196,608, 131,072 and 72,320 bytes. The first is read to
    // the buffer's start; the later ones go behind the 64 KiB of history, which is why `start` and
    // `room` change once.
    u8* start = buffer;
    u32 room = first_block_size;
    bool first = true;
    // Each pass counts from zero, so running two passes over one run does not double the total.
    total = 0;
    // A run without bytes ends here at once: no compressor is created, `take` is not called and
    // the pass succeeds with a total of 0.
    while (const u32 filled = run.fill(start, room)) {
        total += filled;
        if (first && !stream.create(buffer))
            return false;
        const u32 size = stream.compress(start, packet, filled);
        if (size == 0)
            return false;
        if (!first) {
            // A first block that did not fill the room was the end of the input, so it needs no
            // slide: no later block will use its history.
            stream.slide();
        } else if (filled == room) {
            // The history now lies at the buffer's start; later blocks
            // follow it.
            stream.slide();
            start += compression::lz4_dictionary_size;
            room -= compression::lz4_dictionary_size;
        }
        first = false;
        // `packet` is overwritten by the next round, so `take` must use or copy the bytes before
        // it returns.
        take(packet, size);
        // Lets the other threads run; a sleep here would cost a millisecond
        // per packet, more than packing it.
        threading::yield(0);
    }
    return true;
}

// The packed bytes of a stream hold exactly the raw bytes their packet heads
// announce; false (logged) when the heads do not add up to `raw_size`.
bool stream_gives(const u8* data, u32 packed_size, u32 raw_size, const char* part)
{
    // The sum is 64 bits wide so that many large announced sizes cannot wrap round to a matching
    // `raw_size`.
    u64 announced = 0;
    for (u32 at = 0; at + compression::lz4_packet_header_size <= packed_size;) {
        const s32 packet = compression::decompress::lz4_src_packet_size(data + at);
        const s32 unpacked = compression::decompress::lz4_dst_packet_size(data + at);
        // A packet size below the head's own size would keep `at` from advancing properly, and 0
        // would loop forever. Breaking off leaves the sum as it stands for the comparison below.
        if (packet < s32(compression::lz4_packet_header_size) || unpacked < 0)
            break;
        announced += u32(unpacked);
        at += u32(packet);
    }
    if (announced == raw_size)
        return true;
    rlog("! save: part '%s' unpacks to %llu bytes, not %u", part, static_cast<unsigned long long>(announced),
         raw_size);
    return false;
}

// Either form succeeds only when the decompressor's result equals `packed_size`. For a stream the
// announced sizes are compared first, so one whose heads disagree with `raw_size` is refused
// before anything is written to `dst`.
bool unpack(const u8* data, u32 packed_size, u8* dst, u32 raw_size, bool stream, const char* part)
{
    if (!stream)
        return compression::decompress::lz4(data, dst, raw_size, packed_size) == packed_size;
    return stream_gives(data, packed_size, raw_size, part) &&
           compression::decompress::lz4_stream(data, dst, packed_size, raw_size) == packed_size;
}

} // namespace

// `data` may point into the storage that `out` holds, as in compress_save: the packet is built in
// separate memory and `out` is replaced only after the last check.
u32 compress(const void* data, u32 size, gtl::intrusive_ptr<vfs::istorage>& out)
{
    scratch packet(lz4_max_dst_packet_size(size), "compress");
    if (!packet.get()) {
        rlog("! save: no memory to pack %u bytes", size);
        return 0;
    }
    const u32 packet_size = compression::compress::lz4(data, packet.get(), size);
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    storage->w(packet.get(), packet_size);
    if (packet_size == 0 || storage->failed()) {
        rlog("! save: cannot pack %u bytes", size);
        return 0;
    }
    out = storage;
    return size;
}

bool decompress(const void* data, u32 packed_size, gtl::intrusive_ptr<vfs::istorage>& out, u32 raw_size, bool stream,
                const char* part)
{
    // The second limit keeps `raw_size` plus the slack within a signed 32-bit size, which the
    // storage's constructor takes.
    if (raw_size > lz4_max_unpacked_size(packed_size) || raw_size > u32(INT32_MAX) - vfs::storage_base::slack) {
        rlog("! save: part '%s' of %u packed bytes cannot hold %u bytes", part, packed_size, raw_size);
        return false;
    }
    // The storage takes the block as its buffer, with the slack it keeps.
    scratch block(raw_size + vfs::storage_base::slack, "decompress");
    if (!block.get()) {
        rlog("! save: no memory to unpack part '%s' (%u bytes)", part, raw_size);
        return false;
    }
    if (!unpack(static_cast<const u8*>(data), packed_size, block.get(), raw_size, stream, part)) {
        rlog("! save: part '%s' does not unpack", part);
        return false;
    }
    // release() passes the block on without a copy. Before this point each return leaves the block
    // to scratch, which frees it.
    out = new vfs::istorage(block.release(), s32(raw_size));
    out->place_cursor(out->begin() + raw_size);
    return true;
}

bool compress_array(const gtl::intrusive_ptr<vfs::istorage>* first, u32 stride, u32 count,
                    gtl::intrusive_ptr<vfs::istorage>& out, u32& raw_size)
{
    raw_size = 0;
    if (!out)
        out = new vfs::istorage;
    scratch input(first_block_size, "compress_array_i");
    scratch packet(lz4_max_dst_packet_size(first_block_size), "compress_array_c");
    if (!input.get() || !packet.get()) {
        rlog("! save: no memory to pack a part");
        return false;
    }
    // pack_run takes the run by value, so both passes below start again at the first storage.
    const storage_run run(first, stride, count);
    u64 packed = 0;
    // The counting pass does the full packing and drops the packets, since their sizes are not
    // known beforehand. The writing pass relies on the same input giving the same sizes.
    bool ok = pack_run(run, input.get(), packet.get(), raw_size, [&](const u8*, u32 size) { packed += size; });
    const s32 base = out->size();
    // Storage sizes are signed 32-bit, so the packed total must fit above what `out` already holds
    // before the sum is cast. The && chain skips the writing pass when room is lacking.
    ok = ok && packed <= u64(INT32_MAX - base) && make_room(*out, s32(base + packed));
    ok = ok && pack_run(run, input.get(), packet.get(), raw_size,
                        [&](const u8* bytes, u32 size) { out->w(bytes, size); });
    if (!ok || out->failed()) {
        rlog("! save: cannot pack a part of %u bytes", raw_size);
        // Anything that `out` held before the call goes too, so no half-written stream is left
        // behind.
        out->reset();
        raw_size = 0;
        return false;
    }
    return true;
}

bool load_data_part(vfs::ireader& in, u32 size, gtl::intrusive_ptr<vfs::istorage>& out)
{
    // The storage takes the block as its buffer, with the slack it keeps.
    scratch block(size + vfs::storage_base::slack, "load_data_part");
    if (!block.get()) {
        rlog("! save: no memory for a part of %u bytes", size);
        return false;
    }
    in.r(block.get(), size);
    out = new vfs::istorage(block.release(), s32(size));
    return true;
}

} // namespace save_pack

// Constructor and destructor are defined here because the header only forward-declares
// vfs::istorage, while releasing the pointers needs the full type.
save_data::save_data() = default;
save_data::~save_data() = default;

void save_data::clear()
{
    state = state_empty;
    header = nullptr;
    dynamic = nullptr;
    active = nullptr;
    header_size = dynamic_size = active_size = 0;
    task_results.clear();
}

bool save_data::compress_save()
{
    if (state != state_raw) {
        rlog("!P save: only a raw save can be packed (state %d)", state);
        return false;
    }
    header_size = save_pack::size_of(header);
    // A null header has no begin() to call, so an empty one passes a non-null pointer with size 0
    // instead.
    const void* raw_header = header_size ? static_cast<const void*>(header->begin()) : "";
    // The header is both source and target. Its raw size was noted in header_size first, because
    // afterwards the storage holds the packed bytes.
    bool ok = save_pack::compress(raw_header, header_size, header) == header_size;
    dynamic = nullptr;
    active = nullptr;
    dynamic_size = active_size = 0;
    if (ok && !task_results.empty()) {
        const u32 count = task_results.size();
        const u32 stride = sizeof(task_result);
        // The room reserved here is only a head start. Its result is ignored because
        // compress_array makes the exact room and reports a failure.
        dynamic = new vfs::istorage;
        active = new vfs::istorage;
        (void)save_pack::make_room(*dynamic, save_pack::stream_reserve);
        (void)save_pack::make_room(*active, save_pack::stream_reserve);
        // Each call starts at one member of the first task result and steps by the struct's size,
        // so it meets that same member in each element.
        ok = save_pack::compress_array(&task_results[0].dynamic, stride, count, dynamic, dynamic_size) &&
             save_pack::compress_array(&task_results[0].active, stride, count, active, active_size);
    }
    // The task results are released only now, since both streams read straight from their
    // storages.
    task_results.clear();
    if (!ok) {
        // The header may already be packed when a stream fails; clearing avoids a record that is
        // part raw, part packed.
        clear();
        return false;
    }
    state = state_packed;
    return true;
}

namespace {

// `packed` and `out` may be the same pointer, as when a record unpacks in place. The packed bytes
// are therefore read into `result` first, and `out` changes only once they are no longer needed.
bool unpack_part(const gtl::intrusive_ptr<vfs::istorage>& packed, u32 raw_size, gtl::intrusive_ptr<vfs::istorage>& out,
                 bool stream, const char* part)
{
    // An empty part holds nothing, whatever bytes its packed form has.
    if (raw_size == 0) {
        out = nullptr;
        return true;
    }
    const u32 packed_size = packed ? u32(packed->size()) : 0;
    gtl::intrusive_ptr<vfs::istorage> result;
    if (!save_pack::decompress(packed_size ? packed->begin() : nullptr, packed_size, result, raw_size, stream, part)) {
        out = nullptr;
        return false;
    }
    out = result;
    return true;
}

} // namespace

bool save_data::decompress()
{
    if (state != state_packed) {
        rlog("!P save: only a packed save can be unpacked (state %d)", state);
        return false;
    }
    // The state becomes raw before the parts are tried and stays so on failure, so only the return
    // value tells whether unpacking worked. The chain stops at the first part that fails.
    state = state_raw;
    return unpack_part(header, header_size, header, false, "header") &&
           unpack_part(dynamic, dynamic_size, dynamic, true, "dynamic") &&
           unpack_part(active, active_size, active, true, "active");
}

bool save_data::decompress(const save_data& other)
{
    // `other` must be a different record: this clears the target before the source's state is
    // read.
    clear();
    if (other.state != state_packed) {
        rlog("!P save: only a packed save can be unpacked (state %d)", other.state);
        return false;
    }
    if (decompress_header(other) && decompress_dynamic(other) && decompress_active(other))
        return true;
    clear();
    return false;
}

// This and the next two functions neither test the state of `other` nor clear the remaining parts,
// so a caller using one alone must pass a packed record.
bool save_data::decompress_header(const save_data& other)
{
    state = state_raw;
    header_size = other.header_size;
    return unpack_part(other.header, header_size, header, false, "header");
}

bool save_data::decompress_dynamic(const save_data& other)
{
    state = state_raw;
    dynamic_size = other.dynamic_size;
    return unpack_part(other.dynamic, dynamic_size, dynamic, true, "dynamic");
}

bool save_data::decompress_active(const save_data& other)
{
    state = state_raw;
    active_size = other.active_size;
    return unpack_part(other.active, active_size, active, true, "active");
}

u32 save_data::filesize() const
{
    // Null parts add nothing: packed parts of 100, 2,000 and 300 bytes give 2,440 with the
    // preamble. On a raw record the sum would not describe a file, as the task results are not
    // counted.
    return preamble_size + save_pack::size_of(header) + save_pack::size_of(dynamic) + save_pack::size_of(active);
}
