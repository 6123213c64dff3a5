// What an explosive shows and sends out when it goes off: its light with
// its colour animation, its sounds with the outdoor echo and the AI's
// hearing data, its particle effects (water variants in water), and its
// fragments, which fly as bullets of the level's bullet server.
#include <cmath>

#include "core/math/coloranim.h"
#include "core/math/urandom.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/throwables/explosive.h"
#include "game/world/waterzone.h"
#include "objects/base/object_sounds.h"
#include "objects/base/uobject.h"
#include "sound/sound_manager.h"
#include "uRender/front/server.h"
#include "uRender/lights/light_proxy.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/level/igame_level.h"

namespace {

u32 engine_now()
{
    return engine.timing().engine_time();
}

_vec3<float> xyz_of(const _vector& v)
{
    return {v.x, v.y, v.z};
}

// Scales w along with the other channels: {1, 0.5, 0.25, 0.5} at 0.5 gives {0.5, 0.25, 0.125,
// 0.25}.
void set_light_color(urender::light& light, const _vec4<float>& color, float scale)
{
    light.data.color = {color.x * scale, color.y * scale, color.z * scale, color.w * scale};
}

} // namespace

// Unit vectors to the corners of an icosahedron: both poles and two rings of five, turned 36
// degrees against each other, so the fragments spread evenly. The count is also built into
// next_frag_direction, as % 12 and 0xFFF.
const _vec3<float> cexplosive::frag_directions[12] = {
    {0, 0, 1},
    {0.8944f, 0, 0.4472f},
    {0.2764f, 0.8507f, 0.4472f},
    {-0.7236f, 0.5257f, 0.4472f},
    {-0.7236f, -0.5257f, 0.4472f},
    {0.2764f, -0.8507f, 0.4472f},
    {0.7236f, 0.5257f, -0.4472f},
    {-0.2764f, 0.8507f, -0.4472f},
    {-0.8944f, -0.0f, -0.4472f},
    {-0.2764f, -0.8507f, -0.4472f},
    {0.7236f, -0.5257f, -0.4472f},
    {0, 0, -1},
};

// ---- light ---------------------------------------------------------------------------------

const coloranim* cexplosive::color_anim_in_use() const
{
    if (!params)
        return nullptr;
    // Goes by the state alone; the sounds and particles use in_water, which also needs a living
    // zone.
    return in_water_state ? params->water_color_anim : params->color_anim;
}

// A colour animation shorter than its tail gives no light (0), rather than
// a wrapped length.
u32 cexplosive::light_time_max() const
{
    if (const coloranim* anim = color_anim_in_use())
        return anim->length > light_tail ? anim->length - light_tail : 0;
    return data ? data->light_time_max : 0;
}

void cexplosive::start_light(const _vector& p)
{
    // A light_time_max of 0 in the blast data turns the light off even where an animation would
    // supply the length.
    if (!data || !params || data->light_time_max == 0 || light_time_max() == 0)
        return;
    light = g_render->create_light();
    if (!light)
        return;
    urender::light_data& d = light->data;
    // Replaces just the type bits, with the low four bits of the parameter, and keeps the other
    // flags.
    d.flags = (d.flags & ~urender::light_flags::type_mask) | (params->light_type_explosive & 0xF);
    d.flags = params->mul_by_ao ? d.flags | urender::light_flags::mul_by_ao : d.flags & ~urender::light_flags::mul_by_ao;
    const _vec4<float>& c = data->light_color;
    // The w of the colour acts as brightness on the channels, and on itself.
    set_light_color(*light, {c.x, c.y, c.z, c.w}, c.w);
    d.range = data->light_range;
    d.position = {p.x, p.y + params->light_deviation, p.z};
    d.flags |= urender::light_flags::enabled;
    d.color_anim = color_anim_in_use();
    d.color_anim_start = engine_now();
    // Sent once the fields are filled in, so the change covers the complete light.
    light->notify_change(true);
    light_time = s32(light_time_max());
    if (uobject* body = owner.get())
        body->update_once();
}

void cexplosive::stop_light()
{
    // Lets the light's timer, the explosion's end and unload_dynamic each call this without
    // checking first.
    if (!light)
        return;
    light->data.color_anim = nullptr;
    light->data.color_anim_start = engine_now();
    // Switched off and announced before the reference is dropped, because others may still hold
    // the light.
    light->data.flags &= ~urender::light_flags::enabled;
    light->notify_change(true);
    light.reset();
}

u32 cexplosive::update_type() const
{
    const bool on = light && (light->data.flags & urender::light_flags::enabled);
    return on && light_time < 0 ? 8 : 0;
}

void cexplosive::update(u32 dt)
{
    // A nonzero type implies a light, which is why it is used below without a check.
    if (update_type() == 0 || !data)
        return;
    const s32 left = light_time - s32(dt);
    light_time = left < 0 ? 0 : left;
    const u32 longest = light_time_max();
    // A length of 0 gives a factor of 0 rather than a division by zero.
    const float f = longest ? float(u32(light_time)) / float(longest) : 0.0f;
    set_light_color(*light, data->light_color, data->light_color.w * f);
    light->data.range = data->light_range * f;
    if (light_time <= 0) {
        light->data.color_anim = nullptr;
        light->data.color_anim_start = engine_now();
    }
    light->notify_change();
}

// ---- sounds --------------------------------------------------------------------------------

bool cexplosive::in_water() const
{
    // Both are needed: callers hand the zone to waterzone::put_on_surface.
    return in_water_state != 0 && water_zone.get();
}

void cexplosive::start_sound(const _vector& p)
{
    const bool water = in_water();
    // Under water a second sound plays at the surface above; in the dry an echo follows only if
    // the point is outdoors.
    start_sound(water ? water_sound : sound_explode, p);
    if (water)
        start_sound(water_surface_sound, waterzone::put_on_surface(water_zone, p));
    else if (g_sound->pick_outdoor(xyz_of(p)))
        start_sound_echo(sound_explode_echo, p);
}

void cexplosive::start_sound(usound::sound& s, const _vector& p)
{
    if (!s.definition.get())
        return;
    // A sound still playing is not started again, only moved to p.
    if (!s.live()) {
        const u32 ai_type = params ? params->sound_explode_ai_type : 0;
        g_sound->play(s, free_play_params(owner, xyz_of(p), 0, 0, 0.0f));
        // The feedback exists only while the sound is live, and play may not have started it,
        // hence the check here and again below.
        if (s.live())
            s.feedback->game_data(create_game_data(hit_initiator().get(), p, ai_type, "cexplosive::do_explode", 5000));
    }
    if (s.live())
        s.feedback->position(p.x, p.y, p.z);
}

void cexplosive::start_sound_echo(usound::sound& s, const _vector& p)
{
    if (!s.definition.get())
        return;
    // Unlike start_sound, an echo still playing is cut off and begins anew.
    s.stop();
    g_sound->play(s, obj_play_echo_params(owner, 110));
    const u32 ai_type = params ? params->sound_explode_ai_type : 0;
    if (s.live())
        s.feedback->game_data(create_game_data(hit_initiator().get(), p, ai_type, "cexplosive::do_explode_echo", 5000));
}

void cexplosive::explode_sound(const usound::sound& explode, const usound::sound& echo, const usound::sound& water,
                               const usound::sound& water_surface)
{
    usound::sound* mine[4] = {&sound_explode, &sound_explode_echo, &water_sound, &water_surface_sound};
    const usound::sound* given[4] = {&explode, &echo, &water, &water_surface};
    for (u32 i = 0; i < 4; ++i) {
        // Ends the former sound before its id and definition are replaced. The playback of the
        // given sound is not taken over, so each explosive plays its own. Both arrays must list
        // the sounds in the same order.
        mine[i]->destroy();
        mine[i]->id = given[i]->id;
        mine[i]->definition = given[i]->definition;
    }
}

// ---- particles -------------------------------------------------------------------------------

matrix_43T cexplosive::particle_pose(const _vector& p, const _vec3<float>& normal)
{
    _vec3<float> n = normal;
    // Only tested, not divided by: the normal keeps its length in the Y axis, so a unit normal is
    // needed for unit axes.
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // A zero or damaged normal (a save's) would make the pose NaN: up.
    if (!(length > 1e-6f) || !std::isfinite(length))
        n = {0, 1, 0};
    _vec3<float> t;
    // Builds a unit X axis at right angles to n from the larger of x and y together with z, so s
    // cannot be 0 for a nonzero n. Straight up takes the second branch: s is 1 and t is {0, 0,
    // -1}.
    if (std::fabs(n.x) >= std::fabs(n.y)) {
        const float s = std::sqrt(n.x * n.x + n.z * n.z);
        t = {-n.z / s, 0, n.x / s};
    } else {
        const float s = std::sqrt(n.y * n.y + n.z * n.z);
        t = {0, n.z / s, -n.y / s};
    }
    // The cross product of t and n completes the right-handed frame; for straight up it gives {1,
    // 0, 0}.
    const _vec3<float> z = {t.y * n.z - t.z * n.y, t.z * n.x - t.x * n.z, t.x * n.y - t.y * n.x};
    // Rows of the transposed 4x3: column 0 the X axis, 1 the Y axis, 2 Z, 3 the position.
    return {{{t.x, n.x, z.x, p.x}, {t.y, n.y, z.y, p.y}, {t.z, n.z, z.z, p.z}}};
}

void cexplosive::start_particles(const _vector& p, const _vec3<float>& normal)
{
    if (!g_level)
        return;
    const _vec3<float> still = {0, 0, 0};
    if (in_water()) {
        // In water both effects point straight up and the explosion's normal is not used.
        g_level->play_particles(particle_pose(p, {0, 1, 0}), still, water_particles, {}, str_shared(), 0);
        g_level->play_particles(particle_pose(waterzone::put_on_surface(water_zone, p), {0, 1, 0}), still,
                                water_surface_particles, {}, str_shared(), 0);
        return;
    }
    g_level->play_particles(particle_pose(p, normal), still, explode_particles, {}, str_shared(), 0);
}

// ---- fragments ------------------------------------------------------------------------------

u32 cexplosive::next_frag_direction(u32& used, u32 draw)
{
    // With nothing used, a draw of 14 gives 2; a second 14 finds 2 taken and gives 3. The loop
    // ends because `used` is never left full; callers start it at 0.
    u32 k = draw % 12;
    while (used & (1u << k))
        k = (k + 1) % 12;
    used |= 1u << k;
    // Keeping the twelfth marked stops the next round from opening with the same direction.
    if (used == 0xFFF)
        used = 1u << k;
    return k;
}

void cexplosive::emit_frags(const _vector& p)
{
    if (!data || data->frags_num == 0 || !g_level || !g_level->bullets)
        return;
    weapon_params shot;
    shot.power = data->frag_hit;
    shot.impulse = data->frag_hit_impulse;
    shot.power_falloff = 1;
    shot.impulse_falloff = 1;
    shot.speed = data->frag_speed;
    shot.head_coef = 1;
    shot.fire_distance_min = 1;
    shot.fire_distance_max = 1;
    shot.fire_distance = data->frags_radius;
    shot.pierce = 1;
    shot.tracer_scale_xy = 1;
    shot.tracer_scale_z = 1;
    shot.tracer_min_dist = 0;
    shot.material = weapon_params::no_material;
    shot.shoot_through = false;
    shot.hit_type = data->hit_frag;
    shot.extra = 0;
    const _vec3<float> at = xyz_of(p);
    // Lives for one explosion, so the first twelve fixed directions are all different.
    u32 used = 0;
    for (u32 i = 0; i < data->frags_num; ++i) {
        _vec3<float> dir;
        if (need_rnd_frags()) {
            // An even z and an even angle spread directions evenly over the sphere; z = 0.6 gives
            // a ring of radius 0.8.
            const float z = 2 * urandom::game.unit() - 1;
            const float a = urandom::game.unit() * 2 * 3.14159265f;
            // Rounding could push 1 - z * z just below 0, and the root would then be NaN.
            const float s = std::sqrt(std::max(0.0f, 1 - z * z));
            dir = {s * std::cos(a), s * std::sin(a), z};
        } else {
            dir = frag_directions[next_frag_direction(used, urandom::game.draw())];
        }
        // The point is the world's: the bullets start there (not in the
        // owner's frame, which would carry them off by the owner's pose).
        g_level->bullets->add_bullet(at, dir, shot, data->frag_ammo, hit_initiator(), owner, 0, 1);
    }
}
