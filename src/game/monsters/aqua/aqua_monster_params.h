#pragma once
// aqua_monster_params: the part the water monsters share (the aqua female
// now; the small aqua male later), carried as a second base beside the
// monster body. It holds what a body that lives in water and climbs onto
// land needs beside the monster's own state:
//
//   - the link to a separate head entity whose health counts for head
//     crits, and the head and body health lost since the last climb change
//     (the deltas the brain weighs against its crit thresholds);
//   - the climb in progress (out of the water, into it, none) and the
//     damage held back while a climb crit plays;
//   - the water level and the splash attachment point the splashes play at;
//   - four flags: climb crit playing, crit taken, hide request, died in a
//     climb crit.
//
// Level data: "head", "water_level"; damage presets
// "water_damage_handle_preset", "climb_damage_handle_preset"; save state
// "_head_health", "_climb", "_head_health_delta", "_body_health_delta",
// "_climb_hit_was", "_flags" (bit 0 climb crit, 1 crit taken, 2 hide
// request, 3 died in a climb crit). The saved climb passes climb() (the
// kind's reactions run) before the deltas are read; a climb crit saved with
// the climb out of the water loads as the climb back into it, deltas
// cleared. A saved climb that is none of the three loads as none with a
// "!" line: no climb is then running that a path could end.
//
// The head is a weak link: a head that is removed, or an object that is no
// entity, gives the health 0 and is never read after it went.
//
// Threads: the thread that updates the body, as for the monster.

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "objects/base/u_link.h"

class u_archive;
class uobject;
struct _matrix;
template <class T> struct _vec3;
struct _vector;
namespace uskeleton {
class skeleton;
}

class aqua_monster_params {
public:
    enum e_am_climb : u8 { climb_out_of_water = 0, climb_into_water = 1, climb_none = 255 };
    static constexpr u16 no_attp = 0xFFFF;
    // The stored head health before the head entity was first read.
    static constexpr float head_health_unread = -999.0f;

    // The class record's part of the aqua monsters (inside the kind's).
    struct static_params {
        void load(u_archive& in);
        void save(u_archive& out) const;

        float crit_headshot = 0;
        str_shared crit_headshot_anim;
        float climb_crit_head_health = 0;
        u_vector16<str_shared> normal_crit_bones;
        float water_crit_head_health = 0;
        u8 slow_speed_mov_type = 0;
        str_shared splash_particle_bone;
        str_shared splash_in_particle;
        str_shared splash_out_particle;
    };

    u_link head_link;
    u32 water_damage_preset = 0;
    u32 climb_damage_preset = 0;
    u16 splash_attp = no_attp;
    float head_health = head_health_unread;
    float head_health_delta = 0;
    float body_health_delta = 0;
    u8 climb_mode = climb_none;
    float climb_hit_was = 0;
    float water_level = 0;
    bool climb_crit = false;
    bool crit_taken = false;
    bool hide_request = false;
    bool died_in_climb_crit = false;

    virtual ~aqua_monster_params() = default;

    // Cancels a climb crit when the climb in progress was into the water,
    // stores the mode and clears both health deltas.
    virtual void climb(u8 mode);
    void clear_deltas() { head_health_delta = body_health_delta = 0; }
    // While the stored head health is unread, the head entity's health.
    void correct_head_health();
    // The head entity's present health; 0 without one.
    float head_entity_health() const;
    // Whether the head entity is there (a level script or a load may have
    // removed it).
    bool has_head_entity() const;

    // The splash attachment point of the record's "splash_particle_bone" in
    // the model's skeleton; no_attp without one.
    static u16 find_splash_attp(const uskeleton::skeleton* bones, const str_shared& bone);
    // The record's "splash_in_particle" (`in`) or "splash_out_particle" at
    // the attachment point's horizontal place `at`, at the water level,
    // unrotated, moving with `velocity`; nothing without a splash
    // attachment point or a level.
    void play_splash(bool in, const _vector& at, const _vec3<float>& velocity, const static_params& record) const;
    // The head link through the map of old to new link ids (null: none).
    void correct_head_link(const void* id_map);

    void load_dynamic(u_archive& in);
    void save_dynamic(u_archive& out);
    void load_dynamic_dhps(u_archive& in);
    void save_dynamic_dhps(u_archive& out) const;
    void load_active(u_archive& in, const char* owner);
    void save_active(u_archive& out) const;
};
