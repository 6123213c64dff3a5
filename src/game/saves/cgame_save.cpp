// Checkpoint saves and the carried player: the game's half of the save road
// (requests, the build between two game frames, packing, the five-second
// safe zone, the last checkpoint and the queue of files to write).

#include <SDL2/SDL_timer.h>

#include <cstring>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "core/fs/streaming.h"
#include "core/log/log.h"
#include "core/strings/u_identifier.h"
#include "core/threading/thread.h"
#include "core/u_core.h"
#include "game/cgame/cgame.h"
#include "game/saves/save_names.h"
#include "network/net_core.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "sound/sound_manager.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/save_content.h"
#include "vEdiroz/services/xbox_state.h"

namespace {

// The checkpoint stands once the player has lived this long after packing.
constexpr u32 safe_save_zone_ms = 5000;
constexpr u32 header_room = 1024;

// Packs the game's pending save on the streaming server's process thread and
// hands it back on the main thread.
class compress_save final : public streaming::wi {
public:
    explicit compress_save(cgame& game) : wi(str_shared("$")), m_game(game) {}

    void _download() override {}
    void _decompress() override {}
    bool need_ooo_process() override { return true; }
    void process() override { m_game.serial_gamesave_compress0(); }
    void commit() override { m_game.serial_gamesave_compress1(); }

private:
    cgame& m_game;
};

const char* exist_or_none(bool exists)
{
    return exists ? "exist" : "none";
}

s32 milliseconds_since(u64 start)
{
    return s32((SDL_GetPerformanceCounter() - start) * 1000 / SDL_GetPerformanceFrequency());
}

u32 text_crc(const str_shared& text)
{
    return text.size() ? text.crc() : 0;
}

// Moves a packed record into `to`; `from` ends empty. Packed records hold
// no task results.
void take_packed(save_data& to, save_data& from)
{
    to.clear();
    to.state = from.state;
    to.header = std::move(from.header);
    to.header_size = from.header_size;
    to.dynamic = std::move(from.dynamic);
    to.dynamic_size = from.dynamic_size;
    to.active = std::move(from.active);
    to.active_size = from.active_size;
    from.clear();
}

bool controlled_alive()
{
    const uobject* controlled = g_level ? g_level->controlled_entity() : nullptr;
    return controlled && controlled->is_alive();
}

// Writes one header chunk: its id, its size patched at the close, and the
// level's archive in between.
template <class Write>
void write_header_chunk(const gtl::intrusive_ptr<vfs::istorage>& header, const char* name, const char* label,
                        Write write)
{
    const s32 before = header->size();
    header->open_chunk(u_identifier(name).value());
    {
        u_archive_ptr archive = create_u_archive_stream(header, 0x34);
        if (archive)
            write(*archive);
    }
    header->close_chunk();
    rlog("*header* %s : %d bytes", label, header->size() - before);
}

} // namespace

// ---- names and the prefix ------------------------------------------------------------

str_shared cgame::get_save_name(const char* name)
{
    return make_save_name(core.edition().c_str(), name);
}

str_shared cgame::get_level_save_name(const str_shared& level)
{
    return make_level_save_name(level.c_str());
}

void cgame::save_init(vfs::istorage& out, const str_shared& level)
{
    const str_shared build(version);
    out.w_u32(text_crc(level));
    out.w_stringz(level);
    out.w_u32(text_crc(build));
    out.w_stringz(build);
    out.w_u16(save_version_current);
}

bool cgame::load_init(vfs::ireader& in, str_shared& level, str_shared& build, u16& version_read)
{
    version_read = 0xFFFF;
    const u32 level_crc = in.r_u32();
    in.r_stringz(level, 0);
    const u32 build_crc = in.r_u32();
    in.r_stringz(build, 0);
    u16 stored = 0;
    if (!in.r(&stored, sizeof(stored)))
        return false;
    version_read = stored;
    return level_crc == text_crc(level) && build_crc == text_crc(build);
}

bool cgame::check_player(vfs::ireader& in, const str_shared& level)
{
    str_shared read_level, build;
    u16 read_version = 0;
    return load_init(in, read_level, build, read_version) && read_level == level &&
           read_version <= save_version_current;
}

// ---- the checkpoint road -------------------------------------------------------------

void cgame::gamesave(const char* name)
{
    if (save_disabled || g_benchmark)
        return;
    g_sound->update_end_sync();
    if (!controlled_alive())
        return;
    if (serial_state >= serial_save_requested && serial_state <= serial_save_ready) {
        rlog("!saving of checkpoint [%s] skipped due to acting saving to checkpoint [%s]", name ? name : "",
             save_name.c_str());
        return;
    }
    const str_shared full = get_save_name(name);
    if (!full.size())
        return;
    save_name = full;
    serial_state = serial_save_requested;
}

void cgame::perform_save()
{
    // The previous record is still being packed: build nothing into it.
    if (m_packing.load(std::memory_order_acquire))
        return;
    if (!perform_save(pending_save, 0))
        return;
    serial_state = serial_save_packing;
    m_drop_packed.store(false, std::memory_order_relaxed);
    m_packing.store(true, std::memory_order_release);
    compress_save* item = new compress_save(*this);
    if (!g_streamer) {
        item->process();
        item->commit();
        delete item;
        return;
    }
    g_streamer->add_hi(item);
}

int cgame::perform_save(save_data& out, int quick)
{
    const bool deferred = g_entities && g_entities->deff_actions_pending();
    const u32 events = engine.network_mode == 0 && unet ? unet->clones_queued() : 0;
    if (deferred || events) {
        rlog("! cannot save @ time %d sec [def-act: %s] [net-evt: %s, %d]", s32(engine.timing().engine_time() / 1000),
             exist_or_none(deferred), exist_or_none(events != 0), s32(events));
        return 0;
    }
    if (!g_level)
        return 0;
    const u64 start = SDL_GetPerformanceCounter();
    link_callbacks.process();
    if (engine.network_mode == 0 && unet)
        unet->update_serial();
    e_perform_defs(1);
    threading::taskpool& pool = engine.pool();
    while (!pool.idle())
        pool.help();
    if (!quick)
        engine.serialization = 2;

    out.clear();
    out.state = save_data::state_raw;
    out.header = new vfs::istorage;
    out.header->make_room(header_room);
    out.dynamic = new vfs::istorage;
    out.active = new vfs::istorage;
    save_init(*out.header, g_level->name());
    write_header_chunk(out.header, "chunk_level_dynamic", "l-dyn", [](u_archive& archive) { g_level->save_level(archive); });
    write_header_chunk(out.header, "chunk_level_active", "l-act",
                       [](u_archive& archive) { g_level->save_level_active(archive); });
    const u64 objects_start = SDL_GetPerformanceCounter();
    g_level->save_spawns_active_bin(nullptr, out.task_results);
    rlog("*2: %d", milliseconds_since(objects_start));
    engine.serialization = 0;
    rlog("total : gamesave [%d ms]", milliseconds_since(start));
    return 1;
}

void cgame::serial_gamesave_compress0()
{
    if (pending_save.state == save_data::state_raw)
        pending_save.compress_save();
}

void cgame::serial_gamesave_compress1()
{
    m_packing.store(false, std::memory_order_release);
    const bool dropped = m_drop_packed.exchange(false, std::memory_order_acq_rel);
    // A map end or a cancel while packing: the record belongs to nothing.
    if (dropped || serial_state != serial_save_packing || pending_save.state != save_data::state_packed) {
        if (!dropped && serial_state == serial_save_packing)
            rlog("! checkpoint [%s] could not be packed; not saved", save_name.c_str());
        pending_save.clear();
        if (serial_state == serial_save_packing)
            serial_state = serial_idle;
        return;
    }
    serial_state = serial_save_packed;
    timer_queue& timers = engine.timing().queue();
    const serializable_callback zone = serializable_callback::bind<&igame::serial_safe_save_zone_reached>(this, 0);
    timers.remove(zone);
    timers.add(zone, engine.timing().engine_time() + safe_save_zone_ms);
}

void cgame::serial_safe_save_zone_reached()
{
    if (!g_level || serial_state != serial_save_packed)
        return;
    if (save_disabled) {
        log_abandoned_save("saving was disabled before it was written");
        pending_save.clear();
        serial_state = serial_idle;
        return;
    }
    // A dead player keeps state 3: the save waits for the map's end.
    if (controlled_alive())
        serial_state = serial_save_ready;
}

void cgame::serial_gamesave_complete(const str_shared& name)
{
    if (pending_save.state == save_data::state_packed) {
        threading::scoped_lock<threading::spin_lock> hold(last_checkpoint.lock);
        last_checkpoint.player = nullptr;
        take_packed(last_checkpoint.save, pending_save);
        last_checkpoint_level = g_level ? g_level->name() : str_shared();
    }
    pending_save.clear();
    if (xbox_state::instance && xbox_state::instance->busy())
        return;
    serial_state = serial_idle;
    save_last_cp(g_level ? g_level->name() : last_checkpoint_level, name);
}

void cgame::save_last_cp(const str_shared& level, str_shared name)
{
    last_checkpoint_level = level;
    if (!name.size())
        name = get_save_name("auto_save");
    // The items are made under the lock and queued after it: the queue asks
    // save_data_ready, which takes the lock itself.
    save_content_wi* items[2] = {};
    {
        threading::scoped_lock<threading::spin_lock> hold(last_checkpoint.lock);
        if (last_checkpoint.player) {
            const str_shared player_file = get_level_save_name(level);
            if (player_file.size())
                items[0] = new save_content_wi(player_file, level, last_checkpoint.player, nullptr,
                                               save_content_wi::mode_level_save);
            items[1] =
                new save_content_wi(name, level, last_checkpoint.player, nullptr, save_content_wi::mode_checkpoint);
        } else if (last_checkpoint.save.state == save_data::state_packed) {
            items[1] = new save_content_wi(name, level, nullptr, nullptr, save_content_wi::mode_checkpoint_full);
        } else {
            return;
        }
    }
    for (save_content_wi* item : items) {
        if (item)
            push_pending_wi(item, 0);
    }
    console()->execute_deferred("config_save");
}

bool cgame::save_data_ready(u32& size)
{
    threading::scoped_lock<threading::spin_lock> hold(last_checkpoint.lock);
    const bool ready = last_checkpoint.save.state == save_data::state_packed;
    size = ready ? last_checkpoint.save.filesize() : 0;
    return ready;
}

// ---- the save at shut-down ----------------------------------------------------------

// The process is ending, and this runs in the serial half (or between
// frames) while the secondary thread waits at its barrier, so the serial
// steps may run here one after the other: a requested checkpoint is built,
// packed, let stand (the player is not dying, the program is ending) and
// written with every queued file before the level goes away. What cannot be
// finished says so.
void cgame::finish_saves()
{
    if (serial_state == serial_save_requested)
        perform_save();
    while (m_packing.load(std::memory_order_acquire) && g_streamer) {
        g_streamer->commit(1);
        threading::yield(1);
    }
    if (serial_state == serial_save_packed) {
        engine.timing().queue().remove(
            serializable_callback::bind<&igame::serial_safe_save_zone_reached>(this, 0));
        serial_safe_save_zone_reached();
    }
    if (serial_state == serial_save_ready)
        serial_gamesave_complete(save_name);
    log_abandoned_save("the program ended before it could be written");
    if (serial_state <= serial_save_ready)
        serial_state = serial_idle;
    while (save_content_wi* item = pop_pending_wi())
        item->save(false);
    m_pending_writes.clear_unwritten();
    // Writes already handed to the streaming server read the game's
    // checkpoint: they end before the game does. Each holds the storage
    // icon until the server has committed and deleted it.
    while (g_streamer && engine.storage_icon_users() > 0) {
        g_streamer->commit(1);
        threading::yield(1);
    }
}

// ---- the queue of files to write -----------------------------------------------------

void cgame::push_pending_wi(save_content_wi* item, int replace)
{
    m_pending_writes.push(item, replace != 0);
}

save_content_wi* cgame::pop_pending_wi()
{
    return m_pending_writes.pop();
}

// ---- the carried player --------------------------------------------------------------

void cgame::save_player(const str_shared& level)
{
    if (!g_level)
        return;
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    save_init(*storage, level);
    g_level->player_save(*storage, 1);
    assign_player_storage(storage);
    if (g_test_run == 0)
        save_last_cp(level, str_shared());
}

void cgame::save_only_player(const str_shared& level)
{
    if (!g_level)
        return;
    vfs::istorage scratch;
    save_init(scratch, level);
    g_level->player_save(scratch, 1);
}

void cgame::assign_player_storage(const gtl::intrusive_ptr<vfs::istorage>& storage)
{
    {
        threading::scoped_lock<threading::spin_lock> hold(pending_lock);
        pending_player = storage;
    }
    threading::scoped_lock<threading::spin_lock> hold(last_checkpoint.lock);
    if (last_checkpoint.player.get() == storage.get())
        return;
    last_checkpoint.save.clear();
    last_checkpoint.player = storage;
}

void cgame::cancel_save()
{
    // A save still only requested is built after this; one built is lost.
    if (serial_state != serial_save_requested)
        log_abandoned_save("it was cancelled (a profile change or a load)");
    {
        threading::scoped_lock<threading::spin_lock> hold(last_checkpoint.lock);
        last_checkpoint.player = nullptr;
        last_checkpoint.save.clear();
    }
    // The streaming thread may be packing the record: its commit drops it.
    if (m_packing.load(std::memory_order_acquire))
        m_drop_packed.store(true, std::memory_order_release);
    else
        pending_save.clear();
}
