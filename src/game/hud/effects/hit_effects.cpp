/*
 * Turns a hit on the player into screen particles and a camera track, using two tables indexed
 * directly by hit type id. load fills both tables from an archive, and save writes them back under
 * the same keys in the same order. The tables are sparse: an entry counts only when its present
 * flag is set. play_hit_particles picks a slot by direction and hands a world point to
 * ext_particles. play_hit_tracks picks a slot by direction or power, starts a random variant and
 * sets m_cooldown_end, which holds back later tracks.
 */
#include "game/hud/effects/hit_effects.h"

#include <algorithm>
#include <cstdio>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/matrix4.h"
#include "core/math/urandom.h"
#include "game/cgame/cgame.h"
#include "game/hud/ext_particles.h"
#include "objects/base/uobject.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/icamera_track.h"

// Given as the name to a track once it has started, so a later hit finds and stops it whichever
// variant was drawn.
const char* const hit_effects::track_mark = "hit_mark";

namespace {

constexpr u32 reserved_records = 200;
// Hits that are not significant still show the particles of these types.
constexpr ehit_type first_always_shown = 100, last_always_shown = 254;
constexpr const char* particle_debug_type = "particles, str_shared";

// A table grows to the record's id + 1; false (with a line) for ids that
// would grow it past its u16 count.
template <class Record>
Record* hit_record_at(u_vector<Record>& table, u32 id, const char* table_name)
{
    // The id is bounded before it sizes the table: 65534 gives 65535 records, the most a u16 count
    // can hold. Ids skipped by the growth become records with present false.
    if (id > hit_effects::max_type_id) {
        rlog("! HUD hit effects: '%s' record id %u is above %u: left out", table_name, id, hit_effects::max_type_id);
        return nullptr;
    }
    if (id >= table.size() && !grown(table.resize(id + 1), "HUD hit effects"))
        return nullptr;
    return &table[id];
}

// A slot list grows to the slot's index + 1, at most the slots a record has.
template <class Slot>
Slot* hit_slot_at(u_vector<Slot>& slots, u8 index)
{
    // A larger index gives null without a log line, and the loaders drop that slot. Index 3 in an
    // empty list makes four slots, of which 0 to 2 keep their default values.
    if (index >= hit_effects::max_slots)
        return nullptr;
    if (index >= slots.size() && !grown(slots.resize(index + 1u), "HUD hit effect slots"))
        return nullptr;
    return &slots[index];
}

str_shared read_particle_name(u_archive& in, const char* key)
{
    in.r_debug_info_impl(0, key, particle_debug_type);
    return in.r_str(0, key);
}

void write_particle_name(u_archive& out, const char* key, const str_shared& name)
{
    out.w_debug_info_impl(0, key, particle_debug_type);
    out.w_str(0, key, "stringz", name);
}

void load_particle_record(u_archive& in, u_vector<hit_effects::particle_record>& table)
{
    const u32 id = in.r_u32(0, "id");
    const u8 type = in.r_u8(0, "type_id");
    hit_effects::particle_record* record = hit_record_at(table, id, "hit_screen_particles");
    if (record) {
        record->present = true;
        record->type = type;
        record->slots.clear();
    }
    if (auto slots = in.r_array(0, "hit_screen_particles_arr", nullptr))
        for (auto* slot = slots->next(); *slot; slot = slots->next()) {
            // A slot is read in full even when its record was left out or its index is too large;
            // the last step decides whether it is kept. When an index repeats, the later slot
            // wins.
            u_archive& s = **slot;
            const u8 index = s.r_u8(0, "id");
            hit_effects::particle_slot read;
            read.particle = read_particle_name(s, "particle");
            read.particle_m = read_particle_name(s, "particle_m");
            read.particle_gm = read_particle_name(s, "particle_gm");
            read.x = s8(s.r_s32(0, "x"));
            read.y = s8(s.r_s32(0, "y"));
            if (hit_effects::particle_slot* kept = record ? hit_slot_at(record->slots, index) : nullptr)
                *kept = read;
        }
}

void load_track_record(u_archive& in, u_vector<hit_effects::track_record>& table)
{
    // Fields and slots gather in a local record that replaces the table's entry in one move at the
    // end, so a repeated id leaves nothing of the earlier record behind.
    hit_effects::track_record read;
    const u32 id = in.r_u32(0, "id");
    read.force_restart = in.r_bool(0, "force_restart");
    read.depend_on_hit = in.r_bool(0, "depend_from_hit");
    read.depend_on_direction = in.r_bool(0, "depend_from_direction");
    read.cooldown = in.r_u32(0, "cooldown");
    read.min_hit = in.r_fp32(0, "min_hit");
    read.max_hit = in.r_fp32(0, "max_hit");
    read.min_factor = in.r_fp32(0, "min_factor");
    read.max_factor = in.r_fp32(0, "max_factor");
    read.present = true;
    hit_effects::track_record* record = hit_record_at(table, id, "hit_camera_tracks");
    if (auto slots = in.r_array(0, "hit_camera_track_arr", nullptr))
        for (auto* slot = slots->next(); *slot; slot = slots->next()) {
            u_archive& s = **slot;
            const u8 index = s.r_u8(0, "id");
            hit_effects::track_slot step;
            step.dmg = s.r_fp32(0, "dmg");
            step.count = s.r_u8(0, "count");
            step.track = s.r_str(0, "track");
            // These are the names play_hit_tracks builds later: "shake" with a count of 3 gives
            // shake_0, shake_1 and shake_2.
            for (u32 i = 0; i < step.count && step.track.size(); ++i) {
                char variant[256];
                std::snprintf(variant, sizeof variant, "%s_%u", step.track.c_str(), i);
                camera_manager::precache_track(str_shared(variant), false);
            }
            if (hit_effects::track_slot* kept = record ? hit_slot_at(read.slots, index) : nullptr)
                *kept = step;
        }
    if (record)
        *record = std::move(read);
}

} // namespace

// ---- the configuration ----------------------------------------------------------------

void hit_effects::load(u_archive& archive)
{
    // Records of an earlier load do not survive, and an array absent from the archive leaves its
    // table empty.
    m_particles.clear();
    m_tracks.clear();
    (void)m_particles.reserve(reserved_records);
    (void)m_tracks.reserve(reserved_records);
    if (auto records = archive.r_array(0, "hit_screen_particles", "rec_%04d"))
        for (auto* record = records->next(); *record; record = records->next())
            load_particle_record(**record, m_particles);
    if (auto records = archive.r_array(0, "hit_camera_tracks", "rec_%04d"))
        for (auto* record = records->next(); *record; record = records->next())
            load_track_record(**record, m_tracks);
    m_cooldown_end = 0;
}

void hit_effects::save(u_archive& archive) const
{
    const auto present = [](const auto& r) { return r.present; };
    // The array's length is given before its records, so it must come from the same present test
    // that the loop skips by.
    auto particles = archive.w_array(0, "hit_screen_particles", "rec_%04d",
                                     u32(std::count_if(m_particles.begin(), m_particles.end(), present)));
    for (u32 id = 0; id < m_particles.size(); ++id) {
        const particle_record& record = m_particles[id];
        if (!record.present)
            continue;
        u_archive& out = **particles->next();
        out.w_u32(0, "id", "u32", id);
        out.w_u8(0, "type_id", "u8", record.type);
        auto slots = out.w_array(0, "hit_screen_particles_arr", nullptr, record.slots.size());
        for (u32 i = 0; i < record.slots.size(); ++i) {
            const particle_slot& slot = record.slots[i];
            u_archive& s = **slots->next();
            s.w_u8(0, "id", "u8", u8(i));
            write_particle_name(s, "particle", slot.particle);
            write_particle_name(s, "particle_m", slot.particle_m);
            write_particle_name(s, "particle_gm", slot.particle_gm);
            s.w_s32(0, "x", "s32", slot.x);
            s.w_s32(0, "y", "s32", slot.y);
        }
    }
    // Without this the first array's handle would live to the end of the function and still be
    // held while the second array is written.
    particles = nullptr;
    auto tracks = archive.w_array(0, "hit_camera_tracks", "rec_%04d",
                                  u32(std::count_if(m_tracks.begin(), m_tracks.end(), present)));
    for (u32 id = 0; id < m_tracks.size(); ++id) {
        const track_record& record = m_tracks[id];
        if (!record.present)
            continue;
        u_archive& out = **tracks->next();
        out.w_u32(0, "id", "u32", id);
        out.w_bool(0, "force_restart", "bool", record.force_restart);
        out.w_bool(0, "depend_from_hit", "bool", record.depend_on_hit);
        out.w_bool(0, "depend_from_direction", "bool", record.depend_on_direction);
        out.w_u32(0, "cooldown", "u32", record.cooldown);
        out.w_fp32(0, "min_hit", "fp32", record.min_hit);
        out.w_fp32(0, "max_hit", "fp32", record.max_hit);
        out.w_fp32(0, "min_factor", "fp32", record.min_factor);
        out.w_fp32(0, "max_factor", "fp32", record.max_factor);
        auto slots = out.w_array(0, "hit_camera_track_arr", nullptr, record.slots.size());
        for (u32 i = 0; i < record.slots.size(); ++i) {
            const track_slot& slot = record.slots[i];
            u_archive& s = **slots->next();
            s.w_u8(0, "id", "u8", u8(i));
            s.w_fp32(0, "dmg", "fp32", slot.dmg);
            s.w_u8(0, "count", "u8", slot.count);
            s.w_str(0, "track", "stringz", slot.track);
        }
    }
}

// ---- screen particles -------------------------------------------------------------------

void hit_effects::play_hit_particles(const hit_info& hit, bool significant, u32 direction, bool gas_mask,
                                     ext_particles& particles) const
{
    if (!significant && (hit.type < first_always_shown || hit.type > last_always_shown))
        return;
    const cgame* game = g_game ? g_game->dcast_cgame() : nullptr;
    if (!game || !game->hit_type_blood(hit.type) || hit.type >= m_particles.size())
        return;
    const particle_record& record = m_particles[hit.type];
    // A hit without a direction takes slot 1, so a record needs at least two slots to show it.
    const u32 index = direction == no_direction ? no_direction_slot : direction;
    if (!record.present || index >= record.slots.size())
        return;
    const particle_slot& slot = record.slots[index];
    const uobject* attacker = hit.initiator.get();
    // An attacker that is gone or dead counts as no monster. The gas mask name needs a monster, a
    // mask and a record type other than 0; with type 0 the plain monster name is used.
    const bool monster = attacker && attacker->is_alive() && attacker->use_monster_hit_power();
    const str_shared& name =
        !monster ? slot.particle : (gas_mask && record.type != 0 ? slot.particle_gm : slot.particle_m);
    if (name.size() == 0)
        return;
    const engine_camera& camera = engine.camera();
    // The slot's clip space point goes back to the world through the inverse of view times
    // projection, at the near plane's depth, and is divided by w. A w of 0 cannot be divided by;
    // the null passed on then makes play put the effect straight ahead.
    const _matrix unproject = matrix4::inverse(matrix4::mul(camera.view_matrix, camera.projection));
    const _vector seen = transform4(_vector{float(slot.x), float(slot.y), r_near_plane, 1}, unproject);
    const _vector world = seen.w != 0 ? _vector{seen.x / seen.w, seen.y / seen.w, seen.z / seen.w, 1} : seen;
    particles.play(name, record.type, true, false, 0, seen.w != 0 ? &world : nullptr, {});
}

// ---- camera tracks ----------------------------------------------------------------------

float hit_effects::track_factor(const track_record& record, float p)
{
    if (p < record.min_hit)
        return record.min_factor;
    // Equal bounds leave nothing to divide by: the hit reaches the top.
    if (p > record.max_hit || !(record.max_hit > record.min_hit))
        return record.max_factor;
    // With bounds 10 and 50 and factors 0.2 and 1.0, a power of 30 gives 0.2 + 0.8 * 20 / 40 =
    // 0.6.
    return record.min_factor +
           (record.max_factor - record.min_factor) * (p - record.min_hit) / (record.max_hit - record.min_hit);
}

const hit_effects::track_slot* hit_effects::power_step_slot(const track_record& record, float p)
{
    // Clamping lets a power above max_hit still find the step that covers max_hit. With steps 10,
    // 30, 60 and bounds 0 to 50, a power of 80 becomes 50 and takes the step of 60. The search
    // goes in slot order, so the first step that is large enough wins, not the smallest.
    const float clamped = std::max(record.min_hit, std::min(p, record.max_hit));
    for (const track_slot& slot : record.slots)
        if (slot.dmg >= clamped)
            return &slot;
    return nullptr;
}

void hit_effects::play_hit_tracks(const hit_info& hit, u32 direction, const gtl::weak_ptr<uobject>& owner,
                                  camera_manager& cameras)
{
    const u32 now = engine.timing().engine_time();
    // One cooldown serves all hit types: a track started for one type also holds back the others.
    if (hit.type >= m_tracks.size() || !m_tracks[hit.type].present || now < m_cooldown_end)
        return;
    const track_record& record = m_tracks[hit.type];
    const str_shared mark(track_mark);
    if (cameras.find_track(mark)) {
        if (!record.force_restart)
            return;
        cameras.stop_tracks(mark, -1);
    }
    if (record.slots.empty())
        return;
    const track_slot* slot = nullptr;
    float factor = 1;
    // Direction goes first when both flags are set, and the raw power is then the factor. With
    // direction alone the factor comes from track_factor; with power alone the power picks the
    // slot and the factor stays 1. With neither flag no slot is chosen and nothing plays.
    // no_direction lies beyond the list, so it finds no slot here.
    if (record.depend_on_direction) {
        slot = direction < record.slots.size() ? &record.slots[direction] : nullptr;
        factor = record.depend_on_hit ? hit.power : track_factor(record, hit.power);
    } else if (record.depend_on_hit) {
        slot = power_step_slot(record, hit.power);
    }
    // A count of 0 has to end here, because the random draw below is taken modulo the count.
    if (!slot || slot->count == 0 || slot->track.size() == 0)
        return;
    char variant[256];
    std::snprintf(variant, sizeof variant, "%s_%u", slot->track.c_str(), urandom::game.draw() % slot->count);
    icamera_track* track = cameras.play_track(str_shared(variant), false, 0, owner, 0, -1);
    // A track that did not start leaves the cooldown as it was, so the next hit may try again.
    if (!track)
        return;
    track->name = mark;
    track->factor(factor);
    // The end stops at the largest u32 instead of wrapping to a small time. At 10000 with a
    // cooldown of 500 it is 10500: a hit at 10499 is refused, one at 10500 is not.
    const u32 end = now > 0xFFFFFFFFu - record.cooldown ? 0xFFFFFFFFu : now + record.cooldown;
    m_cooldown_end = std::max(m_cooldown_end, end);
}
