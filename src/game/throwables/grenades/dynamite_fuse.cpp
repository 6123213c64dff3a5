// The hand grenade between its throw and its explosion: touch and water
// blasts at the end of the flight, hits that may set it off, its death,
// the explosion sent through the network core as use event 5 and started
// by net_explode, a grenade exploding in the hand released first, the
// call targets of its timers, and what AI and the network ask of it.

#include <iterator>

#include "ai/memory/perception_view.h"
#include "core/fs/compression.h"
#include "core/math/urandom.h"
#include "game/throwables/grenades/dynamite.h"
#include "network/net_core.h"
#include "objects/base/base_npc.h"
#include "objects/vs/iaction_explode.h"
#include "physics/shells/physics_shell.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

// Turns touches, water, hits, timers and network events into one explosion. The callbacks at the
// top let the timing queue call a grenade through a plain object pointer. enter_to_water and hit
// feed end_flying, which may run the fuse out early, while die and vs_explode go straight to
// explode. on_explode only sends the event, and net_explode does the work when it arrives.
// hit_initiator names who is answerable for the network, the AI and the hit checks, and
// fuse_burning decides in many places whether a grenade counts as lit.
void on_vs_throw(dynamite& g) { g.on_vs_throw(); }
void on_vs_land(dynamite& g) { g.on_vs_land(); }
void do_on_explode(dynamite& g) { g.on_explode(); }
void do_on_real_explode(dynamite& g) { g.on_real_explode(); }
void do_on_explode_end(dynamite& g) { g.on_explode_end(); }
void do_stop_light(dynamite& g) { g.stop_light(); }
void do_on_pin_to_static(dynamite& g) { g.on_pin_to_static(); }

template <void (*Body)(dynamite&)>
void call_of(void* target)
{
    // The pointer must have been a uobject* before it became void*, as dynamite_callback makes
    // sure; casting a dynamite* directly could give another address, since the class has several
    // bases. An object that is no dynamite is ignored.
    if (dynamite* grenade = static_cast<uobject*>(target)->dcast_dynamite())
        Body(*grenade);
}

// The position is the identity of a call: entry i is registered under call_targets[i], and the _cb
// methods below pass the same index, such as 2 for on_explode. The assert checks only the count,
// so a reordering has to be made in all three places.
const serializable_callback::function_type dynamite_calls[] = {
    &call_of<&on_vs_throw>,       &call_of<&on_vs_land>,    &call_of<&do_on_explode>,
    &call_of<&do_on_real_explode>, &call_of<&do_on_explode_end>, &call_of<&do_stop_light>,
    &call_of<&do_on_pin_to_static>,
};
static_assert(std::size(dynamite_calls) == std::size(dynamite::call_targets), "one method per call target");

// The constant exists for its initialiser, which registers the calls during static initialisation.
const bool s_dynamite_registered = [] {
    for (u32 i = 0; i < std::size(dynamite_calls); ++i)
        serializable_calltarget_registry_instance().append(dynamite::call_targets[i], dynamite_calls[i],
                                                           serializable_callback::kind_object);
    return true;
}();

serializable_callback dynamite_callback(dynamite* target, u32 index)
{
    return serializable_callback(static_cast<uobject*>(target), serializable_callback::mark_object,
                                 dynamite_calls[index]);
}

float squared_distance(const _vec3<float>& a, const _vector& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

} // namespace

serializable_callback dynamite::on_vs_throw_cb() { return dynamite_callback(this, 0); }
serializable_callback dynamite::on_vs_land_cb() { return dynamite_callback(this, 1); }
serializable_callback dynamite::on_explode_cb() { return dynamite_callback(this, 2); }
serializable_callback dynamite::on_real_explode_cb() { return dynamite_callback(this, 3); }
serializable_callback dynamite::on_explode_end_cb() { return dynamite_callback(this, 4); }
serializable_callback dynamite::stop_light_cb() { return dynamite_callback(this, 5); }
serializable_callback dynamite::on_pin_to_static_cb() { return dynamite_callback(this, 6); }

dynamite::object_ref dynamite::hit_initiator() const
{
    // The first living candidate wins: the thrower, then source or, if that is empty, the
    // explosive's owner, then the holder, and last the grenade itself, so the result is never
    // null. A source that is set but dead is not replaced by the owner; the search goes on to the
    // holder.
    if (uobject* thrower = initiator.get(); thrower && thrower->is_alive())
        return initiator;
    const object_ref& by = source.get() ? source : cexplosive::owner;
    if (uobject* o = by.get(); o && o->is_alive())
        return by;
    if (uobject* holder = parent.get(); holder && holder->is_alive())
        return parent;
    return object_ref(const_cast<uobject*>(static_cast<const uobject*>(this)));
}

bool dynamite::explode_on_touch() const { return touch_armed && (launched || record().collision_exp); }

void dynamite::end_flying(const _vector& normal, int in_water)
{
    // A touch before launch_time disarms the grenade for later touches as well. With launch_time
    // 5000, a touch at 4900 clears the flag, and one at 5200 finds it cleared and does nothing.
    if (now_ms() < launch_time)
        touch_armed = false;
    const bool armed = in_water ? touch_armed && record().water_collision_exp : explode_on_touch();
    if (!armed || exploded || !(in(e_attack_0) || in(e_attack_1)))
        return;
    // A grenade that is not flying blows only on its way to a scripted
    // target.
    if ((missile_state() != ms_flying || throwing) && !has_vs_target())
        return;
    // State 2 marks a blast in water. exit_from_water leaves it alone, so the explosion still
    // picks the water particles if the grenade bobs out first.
    if (in_water && water_zone.get() && in_water_state != 0)
        in_water_state = 2;
    deactivate_ps();
    expl_normal = {normal.x, normal.y, normal.z};
    // Only the fuse's deadline is moved here; the explosion is not started from inside the touch.
    explode_time(0);
}

bool dynamite::enter_to_water(const hit_info& h)
{
    // State and zone are set before end_flying, which needs both to mark a blast in water.
    in_water_state = 1;
    water_zone = h.initiator;
    const _vec3<float> n = compression::decompress::normal(h.direction);
    end_flying({n.x, n.y, n.z, 0}, 1);
    return true;
}

bool dynamite::exit_from_water(const hit_info&)
{
    if (in_water_state != 2)
        in_water_state = 0;
    return true;
}

bool dynamite::hit(hit_info& h)
{
    // Bumping into its own thrower neither sets the grenade off nor harms it.
    if (h.type == hit_info::type_collision && h.initiator.get() == hit_initiator().get())
        return false;
    const _vec3<float> n = compression::decompress::normal(h.direction);
    end_flying({n.x, n.y, n.z, 0}, 0);
    // Tested after end_flying, which may just have changed the deadline. A lit grenade takes no
    // damage from the hit.
    if (fuse_burning())
        return false;
    if (h.has(hit_info::forced))
        return weapon::hit(h);
    if (h.has(hit_info::explosion) || h.type == hit_info::type_bullet) {
        const float r = urandom::game.unit();
        const static_params& p = record();
        const uobject* by = h.initiator.get();
        const float min_dist = p.explode_min_dist;
        // Two conditions let a blast or bullet through to weapon::hit: the draw must lie below
        // explode_prob, and the source must be farther than explode_min_dist. With 0.25 and 2
        // metres, a draw of 0.1 from 3 metres passes (9 > 4), but from 1 metre it does not. A hit
        // without an initiator skips the distance test.
        if (p.explode_prob > r && (!by || squared_distance({by->xform.c.x, by->xform.c.y, by->xform.c.z}, xform.c) > min_dist * min_dist))
            return weapon::hit(h);
    }
    return missile_weapon::hit(h) != 0;
}

bool dynamite::die(const hit_info& h)
{
    stop_burn(0);
    if (!weapon::die(h))
        return false;
    // A grenade whose fuse still burns is not exploded from here.
    if (!fuse_burning())
        explode(h.initiator);
    return true;
}

void dynamite::explode(const object_ref& by)
{
    update_throw_matrix();
    cexplosive::explode(by);
}

void dynamite::vs_explode(const vs::iaction_explode* action, const serializable_vs_callback&)
{
    if (!exploded && is_alive())
        explode(action ? action->get_initiator() : object_ref());
}

void dynamite::on_explode()
{
    if (unet)
        unet->send_use(hit_initiator(), object_ref(static_cast<uobject*>(this)), net_core::use_explode, 0);
}

// The base is named explicitly, because a plain on_explode() would send the event again instead of
// exploding.
void dynamite::net_explode(const object_ref&) { cexplosive::on_explode(); }

void dynamite::do_explode()
{
    cexplosive::do_explode();
    if (uobject* by = hit_initiator().get())
        if (base_npc* npc = by->dcast_base_npc())
            npc->notify_is_fire(nullptr, this);
    // A grenade still in the hand is let go at this point; one already being thrown is left to its
    // throw.
    if (hangs_on_owner() && !throwing) {
        update_throw_matrix();
        throw_me(parent, 0, 0, -1.0f, 0);
    }
}

void dynamite::on_explosion(const _vec3<float>& center, float radius, float, float, u32)
{
    const static_params& p = record();
    // The caller's power, velocity and lifetime are dropped in favour of the record's; only centre
    // and radius pass through.
    uobject::on_explosion(center, radius, p.ff_power, p.ff_velocity, p.ff_lifetime);
}

bool dynamite::ai_flying() const
{
    if (missile_state() == ms_flying && !throwing)
        return true;
    const cphysics_shell* body = shell();
    return body && body->read_flag(cphysics_base::phf_kinematic) != 0;
}

bool dynamite::attack_data(object_ref& who, u32& deadline) const
{
    // On false neither output is written, so the caller must not read them.
    if (!fuse_burning())
        return false;
    who = hit_initiator();
    deadline = explode_time();
    return true;
}

float dynamite::net_priority() const
{
    return fuse_burning() || (missile_state() == ms_flying && !throwing) ? priority_active : priority_idle;
}

u32 dynamite::update_type() const
{
    u32 kind = weapon::update_type() | missile_weapon::update_type() | cexplosive::update_type();
    // Adds 0x100 when the bases set none of the low 13 bits: 0x2000 becomes 0x2100, while 0x2004
    // stays as it is. A lit grenade thus reports an update even if its bases have none.
    if ((kind & 0x1FFF) == 0 && (in(e_attack_0) || in(e_attack_1)) && fuse_burning())
        kind |= 0x100;
    return kind;
}

void dynamite::update_xform(u32 dt, _matrix& out)
{
    weapon::update_xform(dt, out);
    missile_weapon::update_xform(float(dt));
}

void dynamite::unload_dynamic()
{
    missile_weapon::on_unload_dynamic();
    cexplosive::unload_dynamic();
    weapon::unload_dynamic();
    (void)engine.timing().queue().remove(on_vs_throw_cb());
}

void dynamite::on_before_child(const object_ref& up, const parent_context& context)
{
    missile_weapon::on_before_child();
    weapon::on_before_child(up, context);
}

// ---- the fuse as the AI's perception reads it ------------------------------

namespace {

class fuse_views final : public iai_fuses {
public:
    u32 fuse_end(const uobject& object) const override
    {
        const dynamite* lit = const_cast<uobject&>(object).dcast_dynamite();
        // Any dynamite answers with its stored deadline, whether or not the fuse is lit; other
        // objects give no_fuse.
        return lit ? lit->explode_time() : sighted_object::no_fuse;
    }
    bool flying(const uobject& object) const override
    {
        const dynamite* thrown = const_cast<uobject&>(object).dcast_dynamite();
        return thrown && thrown->ai_flying();
    }
};

} // namespace

iai_fuses& ai_fuse_views()
{
    static fuse_views views;
    return views;
}
