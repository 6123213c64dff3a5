#pragma once
// hit_effects: what the HUD does when the player is hit. Blood or dirt on
// the screen (screen particles chosen by hit type, direction and whether a
// monster struck) and a shake of the view (a camera track chosen by hit
// type and direction, or by the hit power through power steps, with a
// cooldown and a factor that follows the power). Both tables are read from
// the section "ui.hit_effects" of the HUD's configuration; nothing is saved
// with the game.
//
// Threads: the game thread (the player's hits and the configuration load).

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class camera_manager;
class ext_particles;
class u_archive;
class uobject;
struct hit_info;

class hit_effects {
public:
    // Slots per record, indexed by hit direction.
    static constexpr u32 max_slots = 16;
    // The largest hit type id a table takes: a table grows to id + 1 records.
    static constexpr u32 max_type_id = 65534;
    // The direction of a hit without one, and the slot it takes.
    static constexpr u32 no_direction = 0xFFFFFFFF;
    static constexpr u32 no_direction_slot = 1;
    // The mark of every hit track the camera manager plays.
    static const char* const track_mark;

    struct particle_slot {
        str_shared particle;
        // Hit by a monster, and by a monster while the gas mask is on.
        str_shared particle_m;
        str_shared particle_gm;
        // The screen point in the HUD's clip space, as stored.
        s8 x = 0;
        s8 y = 0;
    };
    struct particle_record {
        bool present = false;
        u8 type = 0;
        u_vector<particle_slot> slots;
    };
    struct track_slot {
        str_shared track;
        // Numbered variants "track_0" .. "track_<count - 1>".
        u8 count = 0;
        // The power step; -1 in a slot the file does not fill.
        float dmg = -1;
    };
    struct track_record {
        bool present = false;
        bool force_restart = false;
        bool depend_on_hit = false;
        bool depend_on_direction = false;
        u32 cooldown = 0;
        float min_hit = 0;
        float max_hit = 0;
        float min_factor = 0;
        float max_factor = 0;
        u_vector<track_slot> slots;
    };

    void load(u_archive& archive);
    void save(u_archive& archive) const;

    // The screen particles of a hit, started in `particles` (the HUD's game
    // list).
    void play_hit_particles(const hit_info& hit, bool significant, u32 direction, bool gas_mask,
                            ext_particles& particles) const;
    // The camera track of a hit, owned by `owner` (the player).
    void play_hit_tracks(const hit_info& hit, u32 direction, const gtl::weak_ptr<uobject>& owner,
                         camera_manager& cameras);

    // The factor of a direction-chosen track for power `p`.
    static float track_factor(const track_record& record, float p);
    // The first slot whose power step reaches `p` clamped to the record's
    // bounds; null when none does.
    static const track_slot* power_step_slot(const track_record& record, float p);

    const u_vector<particle_record>& particle_table() const { return m_particles; }
    const u_vector<track_record>& track_table() const { return m_tracks; }
    u32 cooldown_end() const { return m_cooldown_end; }

private:
    u32 m_cooldown_end = 0;
    u_vector<particle_record> m_particles;
    u_vector<track_record> m_tracks;
};
