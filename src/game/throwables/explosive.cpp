/*
 * Arms, starts and ends the explosion of a world object, and reads and writes its parameters and
 * its state in play. activate_timer and explode both go through explode_time, which keeps one
 * deadline in m_explode_time and queues on_explode; that calls do_explode, whose queued blasts
 * come back through on_real_explode, and on_explode_end closes the sequence. The `exploded` flag
 * lets the start run once, and load_dynamic clears it. The loaders clamp the blast numbers, so the
 * scheduling loop can rely on a nonzero interval and a bounded count.
 */
#include "game/throwables/explosive.h"

#include <algorithm>
#include <cmath>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/strings/u_identifier.h"
#include "game/throwables/explosion_manager.h"
#include "game/throwables/shooting_data.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "sound/sound_fields.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/game/coloranim_library.h"

namespace {

u32 now_ms()
{
    return engine.timing().engine_time();
}

timer_queue& timers()
{
    return engine.timing().queue();
}

str_shared r_coloranim(u_archive& in, const char* name)
{
    return archive_fields::r_reference(in, 0, name, "ref_coloranim");
}

// Null for an empty name or while there is no animation library; the light's length then comes
// from explosive_data instead of an animation.
const coloranim* find_coloranim(const str_shared& name)
{
    return name.size() == 0 || !canim_lib ? nullptr : canim_lib->get_animation(name);
}

void w_sound(u_archive& out, const char* name, const usound::sound& s)
{
    out.w_str(0, name, "sound", s.name());
}

// An entity id of the registry, or none.
gtl::weak_ptr<uobject> r_entity(u_archive& in, const char* name)
{
    const u16 id = in.r_u16(0, name);
    // no_id is kept away from the registry lookup. id_of writes it for an expired reference, so an
    // empty reference comes back empty.
    return id == uobject::no_id ? gtl::weak_ptr<uobject>() : a_find_entity(id);
}

// A blast's numbers drive rays, hits and timers: one that is not finite
// reads as 0 ("!G").
float r_finite(u_archive& in, const char* name)
{
    const float value = in.r_fp32(0, name);
    if (std::isfinite(value))
        return value;
    rlog("!G explosive: \"%s\" is not a number: 0", name);
    return 0;
}

_vec4<float> finite_color(const _vec4<float>& c)
{
    // One bad component blackens the whole colour: start_light multiplies the channels by w, so a
    // bad w would spoil them all.
    if (std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) && std::isfinite(c.w))
        return c;
    rlog("!G explosive: \"light_color\" is not a number: black");
    return {0, 0, 0, 0};
}

u16 id_of(const gtl::weak_ptr<uobject>& ref)
{
    const uobject* object = ref.get();
    return object ? object->id : uobject::no_id;
}

} // namespace

// ---- parameters --------------------------------------------------------------------------

void cexplosive::static_params::load(u_archive& in, u16 version)
{
    (void)version;
    sound_explode_ai_type = in.r_u32(0, "sound_explode_ai_type");
    coloranim_name = r_coloranim(in, "coloranim");
    // Looked up once, here: if the library is not there yet, the pointer stays null until the next
    // load.
    color_anim = find_coloranim(coloranim_name);
    water_coloranim_name = r_coloranim(in, "water_coloranim");
    water_color_anim = find_coloranim(water_coloranim_name);
    hide_on_explosion = in.r_bool(0, "hide_on_explosion");
    light_deviation = in.r_fp32(0, "light_deviation");
    wallmark_size = in.r_fp32(0, "wallmark_size");
    sound_explode = r_sound(in, 0, "sound_explode");
    sound_explode_echo = r_sound(in, 0, "sound_explode_echo");
    water_sound = r_sound(in, 0, "water_sound");
    water_surface_sound = r_sound(in, 0, "water_surface_sound");
    explode_particles = r_particles(in, "explode_particles");
    water_particles = r_particles(in, "water_particles");
    water_surface_particles = r_particles(in, "water_surface_particles");
    light_type_explosive = in.r_u16(0, "light_type_explosive");
    mul_by_ao = in.r_bool(0, "mul_by_ao");
    dangerous_radius_coef = in.r_fp32(0, "dangerous_radius_coef");
}

// Only the animation names are written; load finds the pointers again from them.
void cexplosive::static_params::save(u_archive& out) const
{
    out.w_u32(0, "sound_explode_ai_type", "u32", sound_explode_ai_type);
    out.w_str(0, "coloranim", "ref_coloranim", coloranim_name);
    out.w_str(0, "water_coloranim", "ref_coloranim", water_coloranim_name);
    out.w_bool(0, "hide_on_explosion", "bool", hide_on_explosion);
    out.w_fp32(0, "light_deviation", "fp32", light_deviation);
    out.w_fp32(0, "wallmark_size", "fp32", wallmark_size);
    w_sound(out, "sound_explode", sound_explode);
    w_sound(out, "sound_explode_echo", sound_explode_echo);
    w_sound(out, "water_sound", water_sound);
    w_sound(out, "water_surface_sound", water_surface_sound);
    w_particles(out, "explode_particles", explode_particles);
    w_particles(out, "water_particles", water_particles);
    w_particles(out, "water_surface_particles", water_surface_particles);
    out.w_u16(0, "light_type_explosive", "u16", light_type_explosive);
    out.w_bool(0, "mul_by_ao", "bool", mul_by_ao);
    out.w_fp32(0, "dangerous_radius_coef", "fp32", dangerous_radius_coef);
}

void explosive_data::load(u_archive& in)
{
    wave.blast_radius_min = r_finite(in, "blast_radius_min");
    wave.blast_radius_max = r_finite(in, "blast_radius_max");
    wave.blast_hit_min = r_finite(in, "blast_hit_min");
    // Uses the minimum read just above, so the two reads cannot be swapped: a minimum of 50 with a
    // maximum of 20 gives 50 for both.
    wave.blast_hit_max = std::max(r_finite(in, "blast_hit_max"), wave.blast_hit_min);
    wave.blast_up_throw_factor = r_finite(in, "blast_up_throw_factor");
    wave.blast_hit_impulse_factor = r_finite(in, "blast_hit_impulse_factor");
    wave.blast_hit_type = in.r_u8(0, "blast_hit_type");
    wave.blast_raycast_type = in.r_u8(0, "blast_raycast_type");
    delay = in.r_u32(0, "delay");
    flame_time = in.r_u32(0, "flame_time");
    // Never zero from here on: the divisions below and the stepping loop of do_explode depend on
    // it.
    flame_interval = std::max(in.r_u32(0, "flame_interval"), flame_interval_min);
    if (flame_time / flame_interval >= max_blasts) {
        rlog("!G explosive: \"flame_time\" %u gives more than %u blasts: cut", flame_time, max_blasts);
        // Reached only when max_blasts intervals fit into flame_time, so the product cannot
        // overflow. At 256 ms this gives 262143, and the last blast, the 1,024th, is at 261888.
        flame_time = max_blasts * flame_interval - 1;
    }
    // The end after the last blast must fit the 32-bit duration as well:
    // a duration holds `room` whole intervals (at least one).
    const u32 room = 0xFFFFFFFFu / flame_interval;
    // Matters for huge intervals only: one of 3,000,000,000 ms leaves room for 1, so a flame_time
    // of 3,500,000,000 is cut to 2,999,999,999 and a single blast remains.
    if (flame_time / flame_interval >= room) {
        rlog("!G explosive: \"flame_time\" %u in intervals of %u ms lasts beyond a duration: cut", flame_time,
             flame_interval);
        flame_time = room * flame_interval - 1;
    }
    frags_num = in.r_u32(0, "frags_num");
    if (frags_num > max_frags) {
        rlog("!G explosive: \"frags_num\" %u above %u: cut", frags_num, max_frags);
        frags_num = max_frags;
    }
    frags_radius = r_finite(in, "frags_radius");
    frag_hit = r_finite(in, "frag_hit");
    frag_hit_impulse = r_finite(in, "frag_hit_impulse");
    frag_speed = r_finite(in, "frag_speed");
    // Reset first, so that loading again without the section does not keep the former cartridge.
    frag_ammo = ccartridge();
    if (auto section = in.do_r_section(0, "frag_ammo"))
        frag_ammo.load(*section);
    hit_frag = in.r_u8(0, "hit_frag");
    light_color = finite_color(in.r_color_vec4f(0, "light_color"));
    light_range = r_finite(in, "light_range");
    light_time_max = in.r_u32(0, "light_time_max");
    explode_duration_max = in.r_u32(0, "explode_duration_max");
    // 64 bits: the blasts and the end after the last one fit in 32 (cut
    // above), their product may not on the way.
    const u64 covered = u64(flame_interval) * (flame_time / flame_interval + 1);
    // A flame_time of 600 at 256 ms blasts at 0, 256 and 512 and covers 768 ms: a stored duration
    // of 500 becomes 768, one of 1000 stays.
    explode_duration_max = u32(std::max<u64>(explode_duration_max, covered));
}

void explosive_data::save(u_archive& out) const
{
    out.w_fp32(0, "blast_radius_min", "fp32", wave.blast_radius_min);
    out.w_fp32(0, "blast_radius_max", "fp32", wave.blast_radius_max);
    out.w_fp32(0, "blast_hit_min", "fp32", wave.blast_hit_min);
    out.w_fp32(0, "blast_hit_max", "fp32", wave.blast_hit_max);
    out.w_fp32(0, "blast_up_throw_factor", "fp32", wave.blast_up_throw_factor);
    out.w_fp32(0, "blast_hit_impulse_factor", "fp32", wave.blast_hit_impulse_factor);
    out.w_u8(0, "blast_hit_type", "u8", wave.blast_hit_type);
    out.w_u8(0, "blast_raycast_type", "u8", wave.blast_raycast_type);
    out.w_u32(0, "delay", "u32", delay);
    out.w_u32(0, "flame_time", "u32", flame_time);
    out.w_u32(0, "flame_interval", "u32", flame_interval);
    out.w_u32(0, "frags_num", "u32", frags_num);
    out.w_fp32(0, "frags_radius", "fp32", frags_radius);
    out.w_fp32(0, "frag_hit", "fp32", frag_hit);
    out.w_fp32(0, "frag_hit_impulse", "fp32", frag_hit_impulse);
    out.w_fp32(0, "frag_speed", "fp32", frag_speed);
    if (auto section = out.do_w_section(0, "frag_ammo", "section"))
        frag_ammo.save(*section);
    out.w_u8(0, "hit_frag", "u8", hit_frag);
    out.w_color_vec4f(0, "light_color", "color, vec4f", light_color);
    out.w_fp32(0, "light_range", "fp32", light_range);
    out.w_u32(0, "light_time_max", "u32", light_time_max);
    out.w_u32(0, "explode_duration_max", "u32", explode_duration_max);
}

// ---- the explosive ----------------------------------------------------------------------

cexplosive::cexplosive(uobject* owner_object) : owner(owner_object) {}

// Leaves the timer queue alone: remove_event_callbacks calls virtuals that are pure in this class,
// and the derived overrides are already gone here. unload_dynamic has to take the callbacks off
// earlier.
cexplosive::~cexplosive()
{
    sound_explode.destroy();
    sound_explode_echo.destroy();
    water_sound.destroy();
    water_surface_sound.destroy();
}

cexplosive::object_ref cexplosive::hit_initiator() const
{
    // The owner answers for the blast when nobody set it off, or when the one who did no longer
    // exists.
    return source.get() ? source : owner;
}

void cexplosive::activate_timer(cexplosive* other, const object_ref& initiator)
{
    source = initiator;
    u32 t = now_ms() + (data ? data->delay : 0) - 1;
    if (other) {
        // Read before the other's deadline is cleared. If the other was not armed this is no_time,
        // which cancels the fuse here as well.
        t = other->explode_time();
        other->explode_time(no_time);
    }
    explode_time(t);
}

void cexplosive::deactivate_timer()
{
    source = object_ref();
    explode_time(no_time);
}

void cexplosive::explode(const object_ref& initiator)
{
    if (exploded)
        return;
    source = initiator;
    // The start still goes through the timer queue: the lead time is clamped away, and the
    // deadline becomes the current time.
    explode_time(now_ms());
}

void cexplosive::explode_time(u32 t)
{
    // Cancelling removes the callbacks only if a deadline is held, so a repeated cancel does not
    // touch the queue.
    if (t == no_time) {
        if (m_explode_time != no_time) {
            remove_event_callbacks();
            m_explode_time = no_time;
        }
        return;
    }
    // The first test keeps t - lead_time from wrapping for t below 66. At time 10000 a delay of
    // 3000 asks for 12999 and gives 12933; a delay of 20 asks for 10019 and gives 10000, not a
    // moment already past.
    const u32 d = std::max(t > lead_time - 1 ? t - lead_time : 0u, now_ms());
    if (d == m_explode_time)
        return;
    // Clears the former start, so one fuse is pending at a time. It also drops pending blasts, the
    // light's end and the explosion's end.
    remove_event_callbacks();
    m_explode_time = d;
    timers().add(on_explode_cb(), d);
}

void cexplosive::remove_event_callbacks()
{
    timer_queue& queue = timers();
    queue.remove(on_explode_cb());
    queue.remove(on_real_explode_cb());
    queue.remove(on_explode_end_cb());
    queue.remove(stop_light_cb());
}

void cexplosive::on_explode()
{
    // A callback that runs late still counts from its planned time, so the end is not pushed back.
    // With no deadline set, no_time is the largest u32 and the current time wins.
    const u32 t0 = std::min(now_ms(), m_explode_time);
    do_explode();
    const u32 duration = data ? data->explode_duration_max : 0;
    timers().add(on_explode_end_cb(), t0 + duration);
    // Comes after do_explode because start_light sets light_time there. A negative value is raised
    // to 0 before the cast, which would otherwise make it a huge delay.
    timers().add(stop_light_cb(), t0 + u32(std::max(light_time, 0)));
}

void cexplosive::do_explode()
{
    if (exploded)
        return;
    on_before_explosion();
    // Set before the effects, so a call that comes back here during them returns at once.
    exploded = 1;
    uobject* body = owner.get();
    // With the owner gone the effects play at the world's origin.
    const _vector p = body ? body->xform.c : _vector{0, 0, 0, 1};
    start_sound(p);
    start_particles(p, expl_normal);
    start_light(p);
    emit_frags(p);
    // do_explode may also be called directly, with the start still queued; this drops it.
    timers().remove(on_explode_cb());
    if (!data)
        return;
    const u32 now = now_ms();
    // The first blast is due at once. A flame_time of 0 queues none, and `at` cannot wrap because
    // load keeps the covered time within 32 bits.
    for (u32 at = 0; at < data->flame_time; at += data->flame_interval)
        timers().add(on_real_explode_cb(), now + at);
}

void cexplosive::on_real_explode()
{
    // Filled anew for each blast, so later blasts follow the owner's pose at that moment.
    explosion_data blast;
    fill_explosion_data(blast);
    explosion_manager::instance().register_explosive(blast, 1);
}

void cexplosive::fill_explosion_data(explosion_data& out) const
{
    uobject* body = owner.get();
    // `out` stays as it was handed in, so the caller must pass a fresh one.
    if (!body || !data)
        return;
    out.xform = body->xform;
    _aabb3 box;
    if (!body->extended_bounding_box(box))
        box = body->bounding_box;
    // Centre and half size from the corners: x from 2 to 6 gives a centre of 4 and an extent of 2.
    out.box_center = {(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, (box.min.z + box.max.z) / 2, 0};
    out.box_extent = {(box.max.x - box.min.x) / 2, (box.max.y - box.min.y) / 2, (box.max.z - box.min.z) / 2, 0};
    out.position = body->xform.c;
    out.wave = data->wave;
    out.initiator = hit_initiator();
    out.light = light;
    // The low 32 bits of this object's address: the blasts of one explosive share the key.
    out.key = u32(reinterpret_cast<uintptr_t>(this));
    out.source = owner;
    u32 clsid = weapon_clsid;
    // Both 0 and invalid_clsid mean that no weapon was set; the owner's own class stands in.
    if (clsid == 0 || clsid == invalid_clsid)
        clsid = body->params ? body->params->info.class_id : invalid_clsid;
    out.weapon_clsid = clsid;
    out.sector = body->calc_spatial_sector();
}

void cexplosive::on_explode_end()
{
    m_explode_time = no_time;
    // Does nothing if the light's own timer has already ended it.
    stop_light();
    // Kept last: it asks the registry to destroy the owner this object is embedded in.
    on_after_explosion();
}

void cexplosive::on_after_explosion()
{
    if (g_entities)
        g_entities->e_destroy(owner, 0);
}

void cexplosive::on_before_explosion()
{
    uobject* body = owner.get();
    if (!body)
        return;
    if (params && params->hide_on_explosion)
        body->set_object_flag(object_flag::visible, false);
    // Done whether or not the owner is hidden, and before emit_frags launches bullets from the
    // owner's position.
    body->collidable(false);
}

// ---- persistence -------------------------------------------------------------------------

void cexplosive::load_dynamic(u_archive& in)
{
    (void)in;
    // Back to an unarmed, unexploded state; nothing is read from the archive. Without parameters
    // the sounds and particle names below keep what they had.
    expl_normal = {0, 1, 0};
    source = object_ref();
    light_time = 0;
    m_explode_time = no_time;
    exploded = 0;
    water_zone = object_ref();
    in_water_state = 0;
    weapon_clsid = invalid_clsid;
    if (!params)
        return;
    wallmark_size = params->wallmark_size;
    explode_particles = params->explode_particles;
    water_particles = params->water_particles;
    water_surface_particles = params->water_surface_particles;
    explode_sound(params->sound_explode, params->sound_explode_echo, params->water_sound,
                  params->water_surface_sound);
}

void cexplosive::save_dynamic(u_archive& out)
{
    (void)out;
}

void cexplosive::unload_dynamic()
{
    // Must happen while the object is alive, since the queued callbacks lead back to it.
    remove_event_callbacks();
    stop_light();
}

void cexplosive::load_active(u_archive& in, u16 version)
{
    source = r_entity(in, "_source");
    const u8 flags = in.r_bool8(0, "flags0");
    exploded = flags & 1;
    in_water_state = in.r_u8(0, "_in_water_state");
    // The key exists only for a nonzero state, just as save_active writes it.
    if (in_water_state)
        water_zone = r_entity(in, "_water_zone");
    light_time = in.r_s32(0, "_light_time");
    const u32 age = in.r_u32(0, "_explode_time");
    // Set directly, not through explode_time, which would queue another start next to the one
    // saved with the timer queue. The age is turned back into a time on the current clock, and the
    // two top values stand for no deadline and for deadline 0.
    m_explode_time = age == no_time ? no_time : age == no_time - 1 ? 0 : now_ms() - age;
    expl_normal = in.r_vec3f(0, "_expl_normal");
    if (flags & 2)
        if (uobject* body = owner.get())
            start_light(body->xform.c);
    if (version > 25) {
        weapon_clsid = in.r_u32(0, "_weapon_clsid");
    } else {
        const str_shared name = in.r_str(0, "_weapon_clsid");
        // An old save's class name is turned into its numeric id; an empty one means no weapon
        // class. save_active writes the number only.
        weapon_clsid = name.size() == 0 ? invalid_clsid : u_identifier(name.c_str()).value();
    }
}

void cexplosive::save_active(u_archive& out)
{
    out.w_u16(0, "_source", "u16", id_of(source));
    // Bit 0 is `exploded`, bit 1 tells that a light exists; load_active starts a new light from
    // it.
    out.w_bool8_bits(0, "flags0", "bool8", u8((exploded ? 1 : 0) | (light ? 2 : 0)));
    out.w_u8(0, "_in_water_state", "u8", in_water_state);
    if (in_water_state)
        out.w_u16(0, "_water_zone", "u16", id_of(water_zone));
    out.w_s32(0, "_light_time", "s32", light_time);
    // Stored relative to the clock, which may differ after loading; a future deadline wraps and
    // unwraps again. At 10000 a deadline of 12933 is saved as 4294964363, and loading at 500 gives
    // 3433.
    const u32 age = m_explode_time == no_time ? no_time : m_explode_time == 0 ? no_time - 1 : now_ms() - m_explode_time;
    out.w_u32(0, "_explode_time", "u32", age);
    out.w_vec3f(0, "_expl_normal", "vec3f", expl_normal);
    out.w_u32(0, "_weapon_clsid", "u32", weapon_clsid);
}
