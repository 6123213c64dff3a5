// The level's objects in saved games and the patch base.
//
// Dynamic part: per save job a chunk "sub_chunk_dynamic" holding a chunked
// archive image (options 0x30) whose data is the entity list version, then
// the job's records back to back:
//   full record  u16 base id, u32 length L (below 2^31), L bytes: an
//                archive image of the object's entity record;
//   skip record  u16 base id, u32 0x80000000, or u32 0xC0000000 and the
//                object's u16 id for an object with an explicit id.
// Active part: per job a chunk "sub_chunk_active" of records u16 id,
// u16 base id, u32 L, L bytes (the object's active state). L with bit 31
// set takes the active data from the patch base; the writer never writes it.
//
// Saves come from outside: the readers check every length against its
// chunk and every chunk against the part, and stop with "!G" at the first
// that does not fit.

#include <chrono>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/log/log.h"
#include "core/strings/u_identifier.h"
#include "core/threading/fastdelegate.h"
#include "game/level/clevel.h"
#include "game/player/player_cameras.h"
#include "game/level/level_patcher.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"

namespace {

constexpr u8 chunk_record_options = 0x30;
// Memory storages of the patch base and of a save job start this large.
constexpr u32 patch_storage_reserve = 0x4000;
constexpr u32 job_storage_reserve = 4096;
constexpr u32 skip_record_bit = 0x80000000u;
constexpr u32 skip_record_id_bit = 0x40000000u;
// A full record's head: base id and length.
constexpr s32 full_record_head = 6;

u32 sub_chunk_dynamic()
{
    static const u32 id = u_identifier("sub_chunk_dynamic").value();
    return id;
}

u32 sub_chunk_active()
{
    static const u32 id = u_identifier("sub_chunk_active").value();
    return id;
}

gtl::intrusive_ptr<vfs::istorage> reserved_storage(u32 bytes)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    storage->reserve_cold(s32(bytes), true, true);
    return storage;
}

// The entity table as it stands, in table order. The table does not change
// while the level saves; the walk itself holds the table lock, so the
// objects are listed first and saved afterwards. Listing them as weak
// references makes every object's shared part here, on one thread: a job
// holding an object's owner lock then never waits for another object's
// lock to make one.
u_vector32<entities_core::object_ref> entity_table_now()
{
    u_vector32<entities_core::object_ref> table;
    if (!g_entities)
        return table;
    (void)table.reserve(g_entities->size());
    g_entities->e_walk(0, [&](uobject* object) {
        grown(table.push_back(entities_core::object_ref(object)), "level save: entity table");
        return true;
    });
    return table;
}

// Starts the storage again and writes one archive image into it.
template <class Write>
void write_record_image(const gtl::intrusive_ptr<vfs::istorage>& storage, Write&& write)
{
    storage->reset();
    u_archive_ptr out = create_u_archive_stream(storage, chunk_record_options);
    if (out)
        write(*out);
}

// A reading archive over `size` bytes at `bytes`, or null for none.
u_archive_ptr record_image_reader(const u8* bytes, u32 size)
{
    if (!bytes || size == 0)
        return nullptr;
    return create_u_archive_stream(nullptr, vfs::reader_base(bytes, s32(size)));
}

bool object_takes_part(const uobject& object)
{
    return object.save_chunk() == 0xFFFFFFFFu && !object.is_dynamic();
}

bool carries_explicit_id(const uobject& object)
{
    return (object.object_flags & object_flag::clone) != 0;
}

// A copy's base record is its source's, so a skip would bring the source's
// record back under the copy's id: a copy hung on a parent (a firearm's
// cloned attachment) would come back loose. It is saved whole.
bool is_attached_copy(const uobject& object)
{
    return carries_explicit_id(object) && object.parent.get();
}

void add_job_stats(clevel::entities_save_stats& total, const clevel::entities_save_stats& job,
                   const vfs::istorage& part)
{
    total.impossible += job.impossible;
    total.failed += job.failed;
    total.success += job.success;
    total.zero += job.zero;
    total.bytes += part.size() + 8;
}

// One job of the parallel save: where its slice of the table starts.
struct object_save_job {
    const clevel* level;
    const u_vector32<entities_core::object_ref>* table;
    u32 start;

    void run() { level->mt_save_entities_dyn_act(start, *table); }
};

// Whether `size` more bytes lie in the lane; logs when they do not.
bool chunk_holds(const vfs::reader_base& lane, u32 size, const char* part)
{
    if (size <= u32(lane.elapsed()))
        return true;
    rlog("!G level save: a record of the %s part runs %u bytes past its chunk (%d left); the rest is not read", part,
         size, lane.elapsed());
    return false;
}

// The sub-chunk at the reader's position into `chunk`; false ("!G") when
// another chunk or damaged data lies there.
bool open_sub_chunk(vfs::ireader& in, u32 id, vfs::reader_base& chunk, const char* part)
{
    if (in.chunk_try_open_at_current_position(id, chunk))
        return true;
    rlog("!G level save: the %s part holds no \"sub_chunk_%s\" chunk at byte %d; the rest is not read", part, part,
         in.tell());
    return false;
}

// The object of a dynamic record: base id set, or nothing when none was made.
void take_base_id(const entities_core::object_ref& made, u16 base_id)
{
    if (uobject* object = made.get())
        object->base_id = base_id;
}

// Spawns one record of the dynamic part at the lane's position (after its
// base id and length); false when the walk must stop.
bool load_dynamic_record(vfs::reader_base& lane, u16 version, u16 base_id, u32 length)
{
    if (!(length & skip_record_bit)) {
        if (!chunk_holds(lane, length, "dynamic"))
            return false;
        if (u_archive_ptr record = record_image_reader(lane.pointer(), length))
            take_base_id(g_entities->e_spawn(version, *record, 0, 0, entities_core::no_id), base_id);
        lane.advance(s32(length));
        return true;
    }
    u16 id = entities_core::no_id;
    if (length & skip_record_id_bit) {
        if (!chunk_holds(lane, sizeof(u16), "dynamic"))
            return false;
        id = lane.r_u16();
    }
    const level_patcher::entry* base = patcher.find(base_id);
    if (u_archive_ptr record = base ? record_image_reader(base->dynamic, base->dynamic_size) : nullptr)
        take_base_id(g_entities->e_spawn(version, *record, 0, 0, id), base_id);
    return true;
}

// The records of one dynamic chunk; false when the walk must stop.
bool load_dynamic_chunk(const vfs::reader_base& chunk)
{
    u_archive_ptr in = record_image_reader(chunk.data(), u32(chunk.size()));
    u16 version = entities_core::list_version;
    if (!in || !entities_core::e_load_params(*in, version) || in->failed()) {
        rlog("!G level save: a \"sub_chunk_dynamic\" chunk has no entity parameters; the rest is not read");
        return false;
    }
    vfs::reader_base lane = in->lane();
    while (!lane.eof()) {
        if (!chunk_holds(lane, full_record_head, "dynamic"))
            return false;
        const u16 base_id = lane.r_u16();
        const u32 length = lane.r_u32();
        if (!load_dynamic_record(lane, version, base_id, length))
            return false;
    }
    return true;
}

void load_active_from(uobject* object, const u8* bytes, u32 size, u16 version)
{
    if (!object)
        return;
    if (u_archive_ptr in = record_image_reader(bytes, size))
        object->load_active(*in, version);
}

// The records of one active chunk; false when the walk must stop.
bool load_active_chunk(vfs::reader_base& lane, u16 version)
{
    while (!lane.eof()) {
        if (!chunk_holds(lane, 2 * sizeof(u16) + sizeof(u32), "active"))
            return false;
        const u16 id = lane.r_u16();
        const u16 base_id = lane.r_u16();
        const u32 length = lane.r_u32();
        uobject* object = g_entities->e_find_simple(id).get();
        if (length & skip_record_bit) {
            const level_patcher::entry* base = patcher.find(base_id);
            if (base)
                load_active_from(object, base->active, base->active_size, version);
            continue;
        }
        if (!chunk_holds(lane, length, "active"))
            return false;
        load_active_from(object, lane.pointer(), length, version);
        lane.advance(s32(length));
    }
    return true;
}

} // namespace

// ---- object tests ------------------------------------------------------------

bool clevel::skip_save(uobject& object)
{
    return !object.has_active_state() ||
           ((object.object_flags & object_flag::keep_in_save_base) && !carries_explicit_id(object));
}

bool clevel::player_in_hierrarhy(uobject& object)
{
    if (object.dcast_cplayer())
        return true;
    for (const uobject::object_ref& child : object.children)
        if (uobject* below = child.get(); below && player_in_hierrarhy(*below))
            return true;
    return false;
}

bool clevel::is_backing_store_item(uobject& object)
{
    return object.is_weapon_item() && !object.parent.get();
}

// ---- the patch base -------------------------------------------------------------

void clevel::clear_patch_base()
{
    patcher.clear();
}

u32 clevel::patched() const
{
    return patcher.patched();
}

void clevel::create_patch_base()
{
    engine.serialization = 2;
    rlog("* patcher-begin (state %d)", int(engine.serialization));
    const auto started = std::chrono::steady_clock::now();
    const gtl::intrusive_ptr<vfs::istorage> dynamic = reserved_storage(patch_storage_reserve);
    const gtl::intrusive_ptr<vfs::istorage> active = reserved_storage(patch_storage_reserve);
    s32 bytes = 0, objects = 0;
    for (const entities_core::object_ref& ref : entity_table_now()) {
        uobject* object = ref.get();
        if (!object || object->is_dynamic())
            continue;
        object->base_id = object->id;
        if (!skip_save(*object))
            continue;
        write_record_image(dynamic, [&](u_archive& out) { g_entities->e_save(*object, out); });
        active->reset();
        if (object->has_active_state())
            write_record_image(active, [&](u_archive& out) { object->save_active(out); });
        patcher.initialize(object->id, dynamic->begin(), u32(dynamic->size()), active->begin(), u32(active->size()));
        bytes += dynamic->size() + active->size();
        ++objects;
    }
    engine.serialization = 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    rlog("* patcher-initialize: %2.3fsec (%d bytes / %d Kb / %d Kb RLE - %2.1f) --- %d objects", seconds, bytes,
         bytes >> 10, 0, 0.0, objects);
}

// ---- saving ----------------------------------------------------------------------

void clevel::mt_save_delta(entities_save_stats& stats, vfs::istorage& out, u16 base_id, const void* bytes,
                           u32 length)
{
    out.w_u16(base_id);
    out.w_u32(length);
    out.w(bytes, length);
    ++stats.failed;
}

void clevel::mt_save_entities_dyn_act(u32 start, const u_vector32<entities_core::object_ref>& table) const
{
    const gtl::intrusive_ptr<vfs::istorage> scratch = reserved_storage(job_storage_reserve);
    const gtl::intrusive_ptr<vfs::istorage> dynamic = reserved_storage(job_storage_reserve);
    const gtl::intrusive_ptr<vfs::istorage> active = reserved_storage(job_storage_reserve);
    dynamic->open_chunk(sub_chunk_dynamic());
    active->open_chunk(sub_chunk_active());
    entities_save_stats dynamic_stats, active_stats;
    {
        // The records go into the data chunk of this archive, after the
        // parameters; it closes when the archive goes.
        u_archive_ptr params = create_u_archive_stream(dynamic, chunk_record_options);
        if (params)
            entities_core::e_save_params(*params);
        const u32 end = start + save_job_entries < table.size() ? start + save_job_entries : table.size();
        for (u32 i = start; i < end; ++i) {
            uobject* object = table[i].get();
            if (!object || !object_takes_part(*object))
                continue;
            const bool whole = !skip_save(*object) || player_in_hierrarhy(*object->root()) ||
                               is_backing_store_item(*object) || is_attached_copy(*object);
            if (!whole) {
                rlog("*save-skip*: %s", object->name().c_str());
                ++dynamic_stats.zero;
                dynamic->w_u16(object->base_id);
                if (carries_explicit_id(*object)) {
                    dynamic->w_u32(skip_record_with_id);
                    dynamic->w_u16(object->id);
                } else {
                    dynamic->w_u32(skip_record);
                }
                continue;
            }
            gtl::intrusive_base::owner_lock hold(*object);
            write_record_image(scratch, [&](u_archive& out) { g_entities->e_save(*object, out); });
            mt_save_delta(dynamic_stats, *dynamic, object->base_id, scratch->begin(), u32(scratch->size()));
            if (object->has_active_state()) {
                active->w_u16(object->id);
                write_record_image(scratch, [&](u_archive& out) { object->save_active(out); });
                mt_save_delta(active_stats, *active, object->base_id, scratch->begin(), u32(scratch->size()));
            }
        }
    }
    dynamic->close_chunk();
    active->close_chunk();
    {
        threading::scoped_lock<threading::spin_lock> hold(m_save_lock);
        (*m_save_results)[start / save_job_entries] = {dynamic, active};
        add_job_stats(save_stats_dynamic, dynamic_stats, *dynamic);
        add_job_stats(save_stats_active, active_stats, *active);
    }
    m_save_pending.fetch_sub(1, std::memory_order_acq_rel);
}

void clevel::save_spawns_active_bin(const u32* unused, u_vector<task_result>& out) const
{
    (void)unused;
    save_stats_dynamic = {};
    save_stats_active = {};
    m_save_results = &out;
    const u_vector32<entities_core::object_ref> table = entity_table_now();
    const u32 jobs = (table.size() + save_job_entries - 1) / save_job_entries;
    out.clear();
    u_vector32<object_save_job> work;
    if (!grown(out.resize(jobs + 10), "level save: results") || !grown(work.resize(jobs), "level save: jobs")) {
        m_save_results = nullptr;
        out.clear();
        return;
    }
    rlog("* save-begin (state %d)", int(engine.serialization));
    threading::taskpool& pool = engine.pool();
    for (u32 k = 0; k < jobs; ++k) {
        work[k] = {this, &table, k * save_job_entries};
        m_save_pending.fetch_add(1, std::memory_order_acq_rel);
        pool.add(fastdelegate::MakeDelegate<&object_save_job::run>(&work[k]));
    }
    // The saving thread runs queued jobs (this save's among them) while
    // it waits, rather than sleeping.
    while (m_save_pending.load(std::memory_order_acquire) != 0)
        pool.help();
    m_save_results = nullptr;
    grown(out.resize(jobs), "level save: results");
    rlog("*spawns* --dyn-- %d bytes", save_stats_dynamic.bytes);
    rlog("*spawns* --act-- %d bytes", save_stats_active.bytes);
    rlog("*------------ dyn --- act ----");
    rlog("*impossible  %4d   | %4d     |", save_stats_dynamic.impossible, save_stats_active.impossible);
    rlog("*failed      %4d   | %4d     |", save_stats_dynamic.failed, save_stats_active.failed);
    rlog("*success     %4d   | %4d     |", save_stats_dynamic.success, save_stats_active.success);
    rlog("*zero        %4d   | %4d     |", save_stats_dynamic.zero, save_stats_active.zero);
}

// ---- loading ---------------------------------------------------------------------

void clevel::load_spawns_bin_dynamic(const u32* unused, vfs::ireader& in)
{
    (void)unused;
    while (g_entities && !in.eof()) {
        vfs::reader_base chunk;
        if (!open_sub_chunk(in, sub_chunk_dynamic(), chunk, "dynamic") || !load_dynamic_chunk(chunk))
            break;
    }
    on_load();
    update_arms_hud_models();
    engine.loader_log("load save bin");
}

void clevel::load_spawns_bin_active(vfs::ireader& in, u16 version)
{
    while (g_entities && !in.eof()) {
        vfs::reader_base chunk;
        if (!open_sub_chunk(in, sub_chunk_active(), chunk, "active") || !load_active_chunk(chunk, version))
            break;
    }
}
