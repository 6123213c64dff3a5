/*
 * Loads camera track records into a cache shared by every manager, plays tracks made from them and
 * mixes the playing ones into the engine camera each frame. A name is looked up by its crc code in
 * the sorted cache, a player is created through the engine factory and joins the playing list, and
 * the frame update advances it, blends its channels and destroys it once it has finished. External
 * position and direction form the base that relative tracks build on, and a track with neither
 * relative flag shuts that input out. One spin lock, which must not be taken twice by the same
 * thread, guards the playing list and the listeners, so listeners and end callbacks run only after
 * it is released. Records must be loaded before a play can find them.
 */
#include "vEdiroz/game/camera_manager.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "core/containers/u_map.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "core/math/constants.h"
#include "game/camera/camera_track.h"
#include "game/camera/camera_track_data.h"
#include "objects/spawning/clsid.h"
#include "sound/sound_manager.h"
#include "uRender/front/render_settings.h"
#include "vEdiroz/console/engine_commands.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/window/window.h"

// Owns its records: each entry pairs a name code with a heap record that clear_cache deletes. It
// must stay in ascending code order for the binary search in find_track_data.
u_vector16<camera_manager::cache_entry> camera_manager::_camera_track_datas;

namespace {

constexpr char tracks_file[] = "content\\anims\\anims.bin";
constexpr u32 tracks_version = 1;
constexpr u32 crosshair_bit = 0x10;
// The two limits keep the field of view handed to the camera strictly between 0 and 180, whatever
// factor the tracks multiply in.
constexpr float least_fov = 0.01f;
constexpr float most_fov = 179.0f;

float dot3(const _vector& a, const _vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

_vector cross3(const _vector& a, const _vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}

// Unit length; a zero vector stays zero.
_vector unit3(const _vector& v)
{
    const float length = std::sqrt(dot3(v, v));
    return length > 0 ? _vector{v.x / length, v.y / length, v.z / length, 0} : _vector{0, 0, 0, 0};
}

// Reads the rows through a pointer to the first one, so i, j, k and c must lie next to each other
// in _matrix. With row vectors, a is applied first and b second: mul(t, m) places t inside the
// frame of m.
_matrix mul(const _matrix& a, const _matrix& b)
{
    const _vector* ra = &a.i;
    const _vector* rb = &b.i;
    _matrix out;
    _vector* ro = &out.i;
    for (int r = 0; r < 4; ++r)
        ro[r] = {ra[r].x * rb[0].x + ra[r].y * rb[1].x + ra[r].z * rb[2].x + ra[r].w * rb[3].x,
                 ra[r].x * rb[0].y + ra[r].y * rb[1].y + ra[r].z * rb[2].y + ra[r].w * rb[3].y,
                 ra[r].x * rb[0].z + ra[r].y * rb[1].z + ra[r].z * rb[2].z + ra[r].w * rb[3].z,
                 ra[r].x * rb[0].w + ra[r].y * rb[1].w + ra[r].z * rb[2].w + ra[r].w * rb[3].w};
    return out;
}

// Exclusive means that neither relative flag is set, so the track replaces the camera instead of
// offsetting it. A track without a record is not exclusive.
bool exclusive_record(const icamera_track* track)
{
    const camera_track_data* record = track->data();
    return record && (record->flags & (track_relative | track_affected_by_relative)) == 0;
}

bool record_has(const icamera_track* track, u16 flag)
{
    const camera_track_data* record = track->data();
    return record && (record->flags & flag) != 0;
}

void destroy_track(icamera_track* track)
{
    track->_destruct();
    delete track;
}

float screen_aspect() { return engine.window().aspect(); }

// The frame delta of the track mix: 0 while a pause holds the clock.
float frame_delta()
{
    const engine_timing& timing = engine.timing();
    // A single step during a pause still passes the real delta, so tracks can be advanced frame by
    // frame.
    return timing.paused() && !timing.step() ? 0.0f : timing.delta();
}

// Reads the chunks of a tracks file into `cache`; stops at the first chunk
// that does not fit.
void read_chunks(const gtl::intrusive_ptr<vfs::ireader>& file, const char* source,
                 u_vector16<camera_manager::cache_entry>& cache)
{
    vfs::reader_base& in = *file;
    // The header is two u32 values, version and count, hence the 8 bytes.
    if (in.elapsed() < 8) {
        rlog("! camera tracks '%s': %d bytes, too short for a header: no track loaded", source, int(in.elapsed()));
        return;
    }
    const u32 version = in.r_u32();
    if (version != tracks_version) {
        rlog("! camera tracks '%s': version %u, not %u: no track loaded", source, version, tracks_version);
        return;
    }
    // The count only bounds the loop. Too large a value is cut to the cache limit here, and one
    // that exceeds the data is caught by the checks on the remaining bytes.
    u32 count = in.r_u32();
    if (count > camera_manager::max_cached) {
        rlog("! camera tracks '%s': %u tracks, the cache holds %u: the rest are left out", source, count,
             camera_manager::max_cached);
        count = camera_manager::max_cached;
    }
    if (count > cache.capacity())
        (void)cache.reserve(std::min<u32>(count, camera_manager::max_cached));
    for (u32 i = 0; i < count; ++i) {
        // The cut above looks at this file alone. Entries from an earlier load are still in the
        // cache, so the total has to be checked for each track as well.
        if (cache.size() >= camera_manager::max_cached) {
            rlog("! camera tracks '%s': the cache is full at %u tracks", source, camera_manager::max_cached);
            return;
        }
        if (in.elapsed() < 8) {
            rlog("! camera tracks '%s': the file ends before track %u of %u: %u tracks kept", source, i, count,
                 cache.size());
            return;
        }
        // The first u32 of a chunk header is read only to step over it; the second is the size of
        // the body.
        in.r_u32();
        const u32 size = in.r_u32();
        // Checked before the chunk reader is built, which would otherwise reach past the end of
        // the file.
        if (size > u32(in.elapsed())) {
            rlog("! camera tracks '%s': track %u claims %u bytes, %d are left: %u tracks kept", source, i, size,
                 int(in.elapsed()), cache.size());
            return;
        }
        vfs::reader_base chunk(in.pointer(), s32(size));
        // The file moves past the whole chunk before its content is parsed. A nameless or
        // unreadable record can then be skipped with continue, and the next read still starts on a
        // chunk header.
        in.advance(s32(size));
        str_shared name;
        chunk.r_stringz(name, 0);
        if ((name.size() == 0)) {
            rlog("! camera tracks '%s': track %u has no name: left out", source, i);
            continue;
        }
        // The archive starts where the name ended: if the name took 12 bytes of a 100-byte chunk,
        // it gets the other 88.
        u_archive_ptr archive = create_u_archive_stream(file, vfs::reader_base(chunk.pointer(), chunk.elapsed()));
        camera_track_data* record = new camera_track_data;
        record->name = str_shared("no_name");
        // The order matters: push_back comes last, so only a fully loaded record enters the cache,
        // which then owns it. If any of the three fails, the record is still owned here and is
        // deleted.
        if (!archive || !record->load(*archive, false, name) || !cache.push_back({name.crc(), record})) {
            delete record;
            continue;
        }
        record->name = name;
    }
}

bool by_code(const camera_manager::cache_entry& a, const camera_manager::cache_entry& b)
{
    return a.code < b.code;
}

} // namespace

// The manager's spin lock: 0 free, -1 held.
class camera_manager::lock_holder {
public:
    explicit lock_holder(std::atomic<s32>& word) : m_word(word)
    {
        for (;;) {
            // Reset on every turn, because a failed exchange overwrites it with the value found.
            // Left at -1, it would match a held lock and let two holders in.
            s32 expected = 0;
            if (m_word.compare_exchange_weak(expected, -1, std::memory_order_acquire, std::memory_order_relaxed))
                return;
        }
    }
    // The release store pairs with the acquire in the constructor, so the next holder sees all
    // changes made under the lock.
    ~lock_holder() { m_word.store(0, std::memory_order_release); }
    lock_holder(const lock_holder&) = delete;
    lock_holder& operator=(const lock_holder&) = delete;

private:
    std::atomic<s32>& m_word;
};

// ---- life -----------------------------------------------------------------------

camera_manager::camera_manager() : _yfov(r_base_fov) { engine.camera().view._finalize(); }

// Stops and destroys the tracks still playing. The record cache is static and outlives the
// manager; only clear_cache frees it.
camera_manager::~camera_manager()
{
    {
        lock_holder hold(m_lock);
        drop_all_locked();
    }
    m_pending_events.release();
    m_receivers.release();
    m_playing.release();
}

// ---- the cache ------------------------------------------------------------------

void camera_manager::load_tracks()
{
    const gtl::intrusive_ptr<vfs::ireader> file = vfs::ropen(tracks_file);
    if (!file) {
        rlog("! camera tracks '%s': missing: no track loaded", tracks_file);
        return;
    }
    load_tracks(file, tracks_file);
}

// Appends to what the cache already holds, so the order is checked over old and new entries
// together.
void camera_manager::load_tracks(const gtl::intrusive_ptr<vfs::ireader>& file, const char* source)
{
    read_chunks(file, source, _camera_track_datas);
    // Searched by binary search: a file out of order would hide tracks.
    if (!std::is_sorted(_camera_track_datas.begin(), _camera_track_datas.end(), by_code)) {
        rlog("! camera tracks '%s': not in ascending order of their name codes: sorted", source);
        // A stable sort keeps entries with equal codes in load order, and the search returns the
        // first of them, so the earliest loaded one wins.
        std::stable_sort(_camera_track_datas.begin(), _camera_track_datas.end(), by_code);
    }
}

// Every record pointer handed out by find_in_cache dangles after this call.
void camera_manager::clear_cache()
{
    for (cache_entry& entry : _camera_track_datas)
        delete entry.record;
    _camera_track_datas.release();
}

// Returns the end of the cache, not null, when the name is absent. The lower bound is the first
// entry whose code is not below the wanted one, so with codes 3, 7 and 9 a search for 5 lands on
// 7, and the equality test turns that into a miss.
const camera_manager::cache_entry* camera_manager::find_track_data(const str_shared& name)
{
    const u32 code = name.crc();
    const cache_entry* first = _camera_track_datas.begin();
    const u32 at = lower_bound_index(first, _camera_track_datas.size(),
                                     [code](const cache_entry& entry) { return entry.code < code; });
    return at < _camera_track_datas.size() && first[at].code == code ? first + at : _camera_track_datas.end();
}

// The output pointer is written only on success; on a miss it keeps the caller's value.
bool camera_manager::find_in_cache(const str_shared& name, const camera_track_data** record)
{
    const cache_entry* entry = find_track_data(name);
    if (entry == _camera_track_datas.end())
        return false;
    *record = entry->record;
    return true;
}

bool camera_manager::precache_track(const str_shared& name, bool)
{
    // Every record is read with the tracks file at start-up: precaching
    // resolves the name to its record, so that a name the file lacks is
    // known before a play asks for it.
    const camera_track_data* record = nullptr;
    return name.size() != 0 && find_in_cache(name, &record);
}

// ---- playing --------------------------------------------------------------------

icamera_track* camera_manager::play_track(const str_shared& name, bool reuse, float start_position,
                                          const gtl::weak_ptr<uobject>& owner, u32 flags, float fade_in)
{
    if ((name.size() == 0))
        return nullptr;
    if (reuse) {
        icamera_track* found = find_track(name);
        if (found) {
            // Revived, it is no longer a deferred stop: its end must not
            // skip the immediate stop that undoes its effects.
            if ((found->word() & icamera_track::bit_deferred) && fade_in >= 0 && fade_in <= 1000) {
                found->restart(fade_in);
                found->clear_deferred();
            }
            return found;
        }
    }
    const camera_track_data* record = nullptr;
    if (!find_in_cache(name, &record) || !engine.factory_create)
        return nullptr;
    const u32 class_id = class_id_of("CAM_TRACK");
    const u32 static_id = 0xFFFFFFFF;
    iconstructable* made = engine.factory_create(&class_id, &static_id);
    icamera_track* track = made ? made->dcast_icamera_track() : nullptr;
    ccamera_track* player = track ? track->dcast_ccamera_track() : nullptr;
    // A missing object and one of another class both end here. The object made is handed back to
    // the factory, since no list owns it yet.
    if (!player) {
        if (made && engine.factory_destroy)
            engine.factory_destroy(made);
        return nullptr;
    }
    // Groups and record are set before the track starts and joins the list, where the mask
    // searches and the mix read them.
    player->groups(flags);
    player->data(*record);
    return play_track(player, fade_in, start_position, owner);
}

// Takes ownership of the track. When the list has no room the track is stopped and destroyed, so
// after a null result the caller must not touch its pointer.
icamera_track* camera_manager::play_track(icamera_track* track, float fade_in, float start_position,
                                          const gtl::weak_ptr<uobject>& owner)
{
    track->owner(owner);
    track->start(fade_in, start_position);
    track->on_event_cb(icamera_track::event_delegate::bind<&camera_manager::on_event>(this));
    bool added;
    {
        // Held only for the insertion. The failure path below calls into the track and runs with
        // the lock released.
        lock_holder hold(m_lock);
        added = m_playing.push_back(track);
    }
    if (!added) {
        rlog("! camera manager: %u tracks play already: '%s' is not played", m_playing.size(), track->name.c_str());
        stop_track_internal(track);
        return nullptr;
    }
    return track;
}

icamera_track* camera_manager::find_track(const str_shared& name)
{
    lock_holder hold(m_lock);
    for (icamera_track* track : m_playing)
        if (track->name == name)
            return track;
    return nullptr;
}

icamera_track* camera_manager::find_track(u32 mask)
{
    // The word of a track holds state bits such as finished and deferred next to its groups.
    // Masking keeps those from matching, and a mask without any group bit finds nothing.
    const u32 groups = mask & icamera_track::group_bits;
    lock_holder hold(m_lock);
    for (icamera_track* track : m_playing)
        if (track->word() & groups)
            return track;
    return nullptr;
}

// The caller must hold the lock. Returns the progress the track had before the stop, read first
// because the track may be destroyed below.
float camera_manager::stop_track(u32 index, float fade)
{
    icamera_track* track = m_playing[index];
    const float progress = track->progress();
    // A deferred stop leaves the track in the list to play out; update removes it once its
    // finished bit is set. Otherwise it leaves the list and is destroyed at once.
    if (track->check_deferred(fade)) {
        track->stop(fade);
        return progress;
    }
    m_playing.erase_fast(index);
    stop_track_internal(track);
    return progress;
}

// Expects a track that is no longer reachable through the list, or whose slot is about to be
// overwritten. One with the deferred bit has had its stop call already and gets no second one.
void camera_manager::stop_track_internal(icamera_track* track)
{
    if (!(track->word() & icamera_track::bit_deferred))
        track->stop(-1);
    destroy_track(track);
}

// The caller must hold the lock. Clearing the deferred bit first means that tracks still fading
// out get the immediate stop too, which stop_track_internal would skip.
void camera_manager::drop_all_locked()
{
    while (!m_playing.empty()) {
        icamera_track* track = m_playing.back();
        m_playing.pop_back();
        track->clear_deferred();
        track->stop(-1);
        destroy_track(track);
    }
}

void camera_manager::stop_tracks()
{
    lock_holder hold(m_lock);
    drop_all_locked();
}

float camera_manager::stop_tracks(const str_shared& name, float fade)
{
    lock_holder hold(m_lock);
    // The result when nothing matches. With several matches the last one stopped, at the lowest
    // index, supplies the progress.
    float progress = 1;
    // Runs downward because stop_track may erase slot i. The slots still to visit lie below it and
    // do not move, and whatever fills the gap has been tested already.
    for (u32 i = m_playing.size(); i-- > 0;)
        if (m_playing[i]->name == name)
            progress = stop_track(i, fade);
    return progress;
}

float camera_manager::stop_tracks(const gtl::weak_ptr<uobject>& owner, float fade)
{
    lock_holder hold(m_lock);
    float progress = 1;
    for (u32 i = m_playing.size(); i-- > 0;)
        if (m_playing[i]->owner() == owner)
            progress = stop_track(i, fade);
    return progress;
}

float camera_manager::stop_tracks(u32 mask, float fade)
{
    const u32 groups = mask & icamera_track::group_bits;
    lock_holder hold(m_lock);
    float progress = 1;
    for (u32 i = m_playing.size(); i-- > 0;)
        if (m_playing[i]->word() & groups)
            progress = stop_track(i, fade);
    return progress;
}

// Replaces each matching end callback with an empty one, which update skips. The tracks themselves
// play on.
void camera_manager::remove_callbacks(const serializable_callback& callback)
{
    lock_holder hold(m_lock);
    for (icamera_track* track : m_playing)
        if (track->on_end_cb() == callback)
            track->on_end_cb(serializable_callback());
}

// ---- queries --------------------------------------------------------------------

bool camera_manager::exclusive_locked() const
{
    for (const icamera_track* track : m_playing)
        if (exclusive_record(track))
            return true;
    return false;
}

bool camera_manager::has_exclusive_track()
{
    lock_holder hold(m_lock);
    return exclusive_locked();
}

// One playing track with the flag is enough to refuse; with nothing playing, the player may
// rotate.
bool camera_manager::allow_player_rotate_the_camera()
{
    lock_holder hold(m_lock);
    for (const icamera_track* track : m_playing)
        if (record_has(track, track_disable_rotating))
            return false;
    return true;
}

bool camera_manager::allow_player_move_the_camera()
{
    lock_holder hold(m_lock);
    for (const icamera_track* track : m_playing)
        if (record_has(track, track_disable_moving))
            return false;
    return true;
}

// The reverse of the two tests above: every playing track must carry the flag, so a single track
// without it, or without a record, gives false. An empty list gives true.
bool camera_manager::enable_gasmask_effect() const
{
    for (const icamera_track* track : m_playing)
        if (!record_has(track, track_enable_gasmask))
            return false;
    return true;
}

// ---- events ---------------------------------------------------------------------

void camera_manager::on_event(const uskeleton::time_tag& tag, float, float)
{
    if (!m_pending_events.push_back(tag.name))
        rlog("! camera manager: %u track events wait: '%s' is dropped", m_pending_events.size(), tag.name.c_str());
}

// Duplicates are not filtered: a listener added twice is called twice for each event, and one
// removal drops both entries.
bool camera_manager::add_track_listener(itrack_event_listener* listener)
{
    lock_holder hold(m_lock);
    return m_receivers.push_back(listener);
}

void camera_manager::remove_track_listener(const itrack_event_listener* listener)
{
    lock_holder hold(m_lock);
    m_receivers.erase_fast_every(listener);
}

bool camera_manager::post_track_event(const str_shared& name)
{
    lock_holder hold(m_lock);
    return m_pending_events.push_back(name);
}

// Takes the lock for each query, so deliver_events must call it with the lock released.
bool camera_manager::listening(const itrack_event_listener* listener) const
{
    lock_holder hold(const_cast<std::atomic<s32>&>(m_lock));
    for (const itrack_event_listener* each : m_receivers)
        if (each == listener)
            return true;
    return false;
}

void camera_manager::deliver_events()
{
    u_vector16<str_shared> events;
    u_vector16<itrack_event_listener*> receivers;
    {
        lock_holder hold(m_lock);
        // With no listener the events stay queued and go to whoever has registered by a later
        // delivery.
        if (m_pending_events.empty() || m_receivers.empty())
            return;
        // The receivers are copied before the events are taken, so if the copy fails the events
        // are still queued for the next frame.
        if (!receivers.assign(m_receivers.begin(), m_receivers.end()))
            return;
        // Taking the whole queue lets listeners post new events while these are delivered; the new
        // ones wait for the next call.
        events = std::move(m_pending_events);
    }
    // A receiver that leaves during the delivery is not called again: it
    // may be gone.
    for (const str_shared& name : events)
        for (itrack_event_listener* receiver : receivers)
            if (listening(receiver))
                receiver->on_track_event(name);
}

// ---- the frame ------------------------------------------------------------------

void camera_manager::update_external(const _vector& position, const _vector& direction, const _vector& normal,
                                     const _vec3<float>& stealth_light, const _vec3<float>& stealth_direction)
{
    if (_lock)
        return;
    lock_holder hold(m_lock);
    if (exclusive_locked())
        return;
    _position = {position.x, position.y, position.z, 1};
    _direction = unit3(direction);
    const _vector n = unit3(normal);
    // Up is rebuilt from the direction and right, so it ends up perpendicular to the direction
    // even if the given normal is not. Direction (0,0,1) with normal (0,1,0) gives right (1,0,0)
    // and up (0,1,0) again.
    _right = cross3(n, _direction);
    _normal = cross3(_direction, _right);
    engine_camera& camera = engine.camera();
    camera.fov = std::clamp(_yfov, least_fov, most_fov);
    camera.aspect = _aspect > 0 ? _aspect : screen_aspect();
    camera.right = _right;
    camera.commit_view(_position, _direction, _normal);
    camera.stealth_light = stealth_light;
    camera.stealth_direction = stealth_direction;
}

void camera_manager::update()
{
    if (_lock)
        return;
    engine_camera& camera = engine.camera();
    // Starts each frame from the neutral block, so effects of tracks that have ended do not
    // linger.
    camera.pp = g_ident_spp;
    bool idle;
    bool exclusive;
    {
        lock_holder hold(m_lock);
        idle = m_playing.empty();
        exclusive = exclusive_locked();
    }
    // With nothing playing, the mix that would refresh the crosshair and the feedback is not run,
    // so both are reset here. Events from post_track_event are still delivered.
    if (idle) {
        igame_hud::flags |= crosshair_bit;
        camera.force_feedback1 = 0;
        camera.force_feedback2 = 0;
        if (g_input)
            g_input->set_vibration_camera(0, 0);
        deliver_events();
        return;
    }
    // Room for four end callbacks inline, more on the heap.
    serializable_callback inline_ends[4];
    u_vector16<serializable_callback> more_ends;
    u32 ends = 0;
    {
        lock_holder hold(m_lock);
        if (update_now_playing(exclusive)) {
            // Compacts the list in place and keeps its order: of A, B and C with B finished, C
            // moves to slot 1 and the list is cut to two.
            u32 kept = 0;
            for (u32 i = 0; i < m_playing.size(); ++i) {
                icamera_track* track = m_playing[i];
                if (!(track->word() & icamera_track::bit_finished)) {
                    m_playing[kept++] = track;
                    continue;
                }
                // Copied before the track is destroyed, because the callback runs later, after the
                // lock is released.
                const serializable_callback end = track->on_end_cb();
                if (!end.empty()) {
                    if (ends < 4)
                        inline_ends[ends] = end;
                    else
                        (void)more_ends.push_back(end);
                    ++ends;
                }
                stop_track_internal(track);
            }
            m_playing.truncate(kept);
        }
    }
    deliver_events();
    // Runs without the lock, so a callback may play or stop tracks; with the lock held, such a
    // call would never return.
    for (u32 i = 0; i < ends; ++i) {
        const serializable_callback& end = i < 4 ? inline_ends[i] : more_ends[i - 4];
        end();
    }
}

// The caller must hold the lock. Returns true when at least one track has finished, which tells
// update to sweep the list.
bool camera_manager::update_now_playing(bool exclusive)
{
    engine_camera::spp block = g_ident_spp;
    // A local copy of the base view. The stored position and axes are never changed here, so
    // relative offsets are applied afresh each frame and do not pile up.
    _matrix m = {_right, _normal, _direction, {_position.x, _position.y, _position.z, 1}};
    enum mean : u32 { aspect, blur, bloom, sound, music, means };
    float sums[means] = {};
    u32 counts[means] = {};
    float hud[5] = {};
    float slowmo = 1;
    float feedback1 = 0, feedback2 = 0;
    bool finished = false;
    bool crosshair_blocked = false;
    const float dt = frame_delta();
    for (icamera_track* track : m_playing) {
        track->update(dt);
        const float f = track->factor();
        const float a = track->amount();
        finished |= (track->word() & icamera_track::bit_finished) != 0;
        const camera_track_data* record = track->data();
        const u16 flags = record ? record->flags : 0;
        track->apply_pp(block);
        if (track->has_cam_moving()) {
            _matrix t;
            track->get_xform(t);
            // Replaces everything mixed so far, so with several such tracks the last in the list
            // wins. While an exclusive track plays, relative ones do not move the camera.
            if (!(flags & track_relative)) {
                m = t;
            } else if (!exclusive) {
                if (flags & track_ignore_start_rotation) {
                    // Only the position of the current view is used: the offset of the track is
                    // added along the world axes and its own rotation is kept.
                    _matrix n = m4f_identity;
                    n.c = m.c;
                    m = mul(t, n);
                } else {
                    // The offset is taken in the frame of the current view: a track translation of
                    // (0,0,2) moves the camera 2 units along its direction.
                    m = mul(t, m);
                }
            }
        }
        // HUD offsets are summed with this weight: a factor of 0.5 and an amount of 0.8 contribute
        // 0.4 of the channel value.
        const float w = f * a;
        constexpr u32 hud_channels[5] = {ch_hud_position_x, ch_hud_position_y, ch_hud_position_z,
                                         ch_hud_rotation_x, ch_hud_rotation_y};
        for (u32 h = 0; h < 5; ++h)
            if (track->has_property(hud_channels[h]))
                hud[h] += track->get_property(hud_channels[h]) * w;
        constexpr u32 mean_channels[means] = {ch_aspect, ch_motion_blur, ch_bloom_scale, ch_sound_volume,
                                              ch_music_volume};
        // These channels are averaged only over the tracks that have them, so a track without the
        // channel does not pull the mean down.
        for (u32 c = 0; c < means; ++c)
            if (track->has_property(mean_channels[c])) {
                sums[c] += track->get_property(mean_channels[c]);
                ++counts[c];
            }
        if (track->has_property(ch_slowmo))
            slowmo *= track->get_property(ch_slowmo);
        const float k = (flags & track_need_feedback_factor) ? f : 1.0f;
        if (track->has_property(ch_force_feedback1))
            feedback1 = std::max(feedback1, track->get_property(ch_force_feedback1) * k);
        if (track->has_property(ch_force_feedback2))
            feedback2 = std::max(feedback2, track->get_property(ch_force_feedback2) * k);
        crosshair_blocked |= (flags & track_disable_crosshair) != 0;
    }
    // The fallback also keeps the division from running with a count of zero.
    const auto mean_or = [&](u32 c, float fallback) { return counts[c] ? sums[c] / float(counts[c]) : fallback; };

    // Done once, after every track has added its part to the block.
    block.normalize();
    engine_camera& camera = engine.camera();
    camera.pp = block;
    _matrix hud_offset = m4f_identity;
    hud_offset.set_angles_xyz_preserve_pos_scale(hud[3], hud[4], 0);
    hud_offset.c = {hud[0], hud[1], hud[2], 1};
    engine.hud_matrix = hud_offset;
    const float screen = screen_aspect();
    // The channel is a multiplier on the screen aspect: values of 1 and 1.5 average to 1.25 times
    // the screen.
    _aspect = counts[aspect] ? screen * mean_or(aspect, 1) : screen;
    camera.aspect = _aspect;
    if (crosshair_blocked)
        igame_hud::flags &= ~crosshair_bit;
    else
        igame_hud::flags |= crosshair_bit;
    const float fov = r_base_fov * block.fov_factor;
    camera.fov = std::clamp(fov, least_fov, most_fov);
    // Stored unclamped; update_external applies the limits again when it uses the value.
    _yfov = fov;
    engine.camera_factor = block.hud_fov;
    camera.motion_blur = mean_or(blur, 0);
    camera.bloom_scale = mean_or(bloom, 1);
    camera.force_feedback1 = feedback1;
    camera.force_feedback2 = feedback2;
    // During a pause the vibration is left as last set, unless a single step is being taken.
    if (g_input && !(engine.timing().paused() && !engine.timing().step()))
        g_input->set_vibration_camera(feedback1, feedback2);
    engine.timing().slowmo_outer(slowmo);
    // Products of track matrices may carry scale or skew, so the axes are made unit length and
    // perpendicular again. The direction is kept and up gives way.
    const _vector direction = unit3(m.k);
    const _vector u = unit3(m.j);
    const _vector right = unit3(cross3(u, direction));
    const _vector up = cross3(direction, right);
    camera.right = right;
    camera.commit_view({m.c.x, m.c.y, m.c.z, 1}, direction, up);
    g_sound->direct_volume(0, mean_or(sound, 1));
    g_sound->direct_volume(1, mean_or(music, 1));
    return finished;
}

// ---- saved games ----------------------------------------------------------------

namespace {

_vec3<float> xyz(const _vector& v) { return {v.x, v.y, v.z}; }

_vector direction_of(const _vec3<float>& v) { return {v.x, v.y, v.z, 0}; }

} // namespace

// Values are written in the order load_active reads them. For each track come its name, its
// progress and then its own state.
void camera_manager::save_active(u_archive& out) const
{
    out.w_vec3f(0, "_position", "vec3f", xyz(_position));
    out.w_vec3f(0, "_direction", "vec3f", xyz(_direction));
    out.w_vec3f(0, "_normal", "vec3f", xyz(_normal));
    out.w_vec3f(0, "_right", "vec3f", xyz(_right));
    out.w_fp32(0, "_yfov", "fp32", _yfov);
    out.w_fp32(0, "_aspect", "fp32", _aspect);
    out.w_fp32(0, "_slowmo", "fp32", _slowmo);
    out.w_bool(0, "_lock", "bool", _lock != 0);
    out.w_fp32(0, "r_view_distance", "fp32", r_view_distance);
    out.w_fp32(0, "r_view_distance_target", "fp32", r_view_distance_target);
    out.w_fp32(0, "r_view_distance_speed", "fp32", r_view_distance_speed);
    out.w_u32(0, "_now_playing", "u32", m_playing.size());
    for (const icamera_track* track : m_playing) {
        const camera_track_data* record = track->data();
        // A track without a record is saved under an empty name, which play_track refuses on load,
        // so its state is then skipped.
        out.w_str(0, "name", "stringz", record ? record->name : str_shared());
        out.w_fp32(0, "time", "fp32", track->progress());
        track->save_active(out);
    }
}

void camera_manager::load_active(u_archive& in, u16 version)
{
    // Everything playing is dropped first, so the list is rebuilt from the save alone.
    stop_tracks();
    _position = direction_of(in.r_vec3f(0, "_position"));
    // Only three components are saved; a position needs w = 1, while the axes keep 0.
    _position.w = 1;
    _direction = direction_of(in.r_vec3f(0, "_direction"));
    _normal = direction_of(in.r_vec3f(0, "_normal"));
    _right = direction_of(in.r_vec3f(0, "_right"));
    _yfov = in.r_fp32(0, "_yfov");
    _aspect = in.r_fp32(0, "_aspect");
    _slowmo = in.r_fp32(0, "_slowmo");
    _lock = in.r_bool(0, "_lock") ? 1 : 0;
    r_view_distance = in.r_fp32(0, "r_view_distance");
    r_view_distance_target = in.r_fp32(0, "r_view_distance_target");
    r_view_distance_speed = in.r_fp32(0, "r_view_distance_speed");
    engine.camera().position = _position;
    // A damaged count ends with the data.
    const u32 count = std::min<u32>(in.r_u32(0, "_now_playing"), max_cached);
    for (u32 i = 0; i < count && !in.failed(); ++i) {
        const str_shared name = in.r_str(0, "name");
        const float time = in.r_fp32(0, "time");
        // The saved progress serves as the start position. The owner and groups are not in the
        // save, so a track created here has neither.
        icamera_track* track = play_track(name, true, time, gtl::weak_ptr<uobject>(), 0, -1);
        if (track)
            track->load_active(in, version);
        else
            ccamera_track::skip_load_active(in);
    }
}
