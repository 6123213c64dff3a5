// The ziruver female's ultrasound: the shot from her eyes (a thrown
// projectile, or with "nf_ultrashot" 1 an instant hit on every human of a
// cone that a sound from her reaches and that she saw lately) and the
// slow-down of a player her slowing hit lands on.
//
// Threads: the game thread (the animation event, the script hook, the
// player's hit handling); the frustum query calls attack_receiver before
// it returns.

#include <cmath>

#include "ai/vision/feel_vision.h"
#include "core/fs/compression.h"
#include "core/math/constants.h"
#include "core/math/matrix4.h"
#include "core/math/object_math.h"
#include "game/monsters/ziruver_female/ziruver_female.h"
#include "game/monsters/ziruver_female/ziruver_female_brain_unit.h"
#include "objects/base/cplayer.h"
#include "sound/sound_manager.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/level/igame_level.h"

namespace {

uconsole::c_int s_nf_ultrashot("nf_ultrashot", uconsole::command::flag_enabled, 0, 1, 0);
uconsole::c_int s_nf_ultrashot_time_coherence("nf_ultrashot_time_coherence", uconsole::command::flag_enabled, 0,
                                              500, 350);

// The sound path's sampling step and the slack past the range it searches.
constexpr float path_step = 0.3f;
constexpr float path_slack = 0.001f;
// The cone's size behind the eye.
constexpr float cone_near = 0.1f;

_vector unit(const _vector& v)
{
    const float length2 = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(length2 > 1e-12f))
        return {0, 0, 1, 0};
    const float r = 1.0f / std::sqrt(length2);
    return {v.x * r, v.y * r, v.z * r, 0};
}

// The particles' frame: the shot along k, a side axis across it.
_matrix shot_frame(const _vector& eye, const _vector& dir)
{
    _matrix m = {};
    m.k = dir;
    m.i = std::fabs(dir.x) >= std::fabs(dir.y) ? unit({-dir.z, 0, dir.x, 0}) : unit({0, dir.z, -dir.y, 0});
    m.j = object_math::cross(dir, m.i);
    m.c = {eye.x, eye.y, eye.z, 1};
    return m;
}

_vec3<float> v3(const _vector& v)
{
    return {v.x, v.y, v.z};
}

} // namespace

void ziruver_female::do_one_ultrashot(int unused)
{
    (void)unused;
    const _vector eye = eye_position();
    const _vector look = eye_direction();
    ziruver_female_brain_unit* b = brain();
    const uobject* foe = b ? b->live_enemy() : nullptr;
    _vector dir = look;
    if (foe) {
        const _vector at = foe->eye_position();
        dir = unit({at.x - eye.x, at.y - eye.y, at.z - eye.z, 0});
    }
    const static_params& p = female_params();
    if (g_level && p.ultrasound_particle_name.size() != 0)
        g_level->play_particles(matrix4::to_43T(shot_frame(eye, dir)), {0, 0, 0}, p.ultrasound_particle_name, {},
                                str_shared(), 0xFFFFFFFFu);
    if (s_nf_ultrashot.get_value() == 0) {
        do_throw_weapon(1, p.throw_weapon_locator, p.throw_weapon_time, p.throw_weapon_speed);
        return;
    }
    // Held across the receivers: each hit's weak initiator then only counts
    // the shared part instead of making and freeing one per receiver.
    const gtl::weak_ptr<uobject> self(this);
    feel::frustum(this, v3(eye), v3(look), p.attack_range, cone_near, p.attack_fov,
                  fastdelegate::MakeDelegate<&ziruver_female::attack_receiver>(this));
}

hit_info ziruver_female::cone_hit() const
{
    const static_params& p = female_params();
    hit_info h;
    h.initiator = gtl::weak_ptr<uobject>(const_cast<ziruver_female*>(this));
    h.point = v3f_invalid;
    h.power = p.attack_power;
    h.type = p.attack_hit_type;
    static const u16 up = compression::compress::normal(_vec3<float>{0, 1, 0});
    h.direction = up;
    h.second_direction = h.direction;
    h.bone = 0xFFFF;
    h.impulse = 0;
    h.fraction = 65535;
    h.material = 0;
    h.weapon_class = 0;
    return h;
}

void ziruver_female::attack_receiver(uobject* object)
{
    if (!object || !object->dcast_human())
        return;
    const static_params& p = female_params();
    if (g_sound) {
        const _vector from = object->center();
        const _vector to = eye_position();
        const float way = g_sound->virtual_distance_approximate(object->root()->sector, root()->sector, v3(from), v3(to),
                                                                p.attack_range + path_slack, path_step, false);
        if (!(way < p.attack_range))
            return;
    }
    if (!test_visible(object, u32(s_nf_ultrashot_time_coherence.get_value())))
        return;
    hit_info h = cone_hit();
    (void)object->hit(h);
}

void ziruver_female::on_hit_player(cplayer* player, const hit_info& h)
{
    if (!player || h.type != slowing_hit_type)
        return;
    const static_params& p = female_params();
    player->vs_actor_movement_set(p.slow_speed_coef, p.slow_speed_accrue, p.slow_speed_time, p.slow_speed_falloff);
}
