/*
 * Lets harpies standing on a sheet of ice crack it. A sphere from the level data becomes a physics
 * trigger, whose events keep a list of the harpies inside; while that list isn't empty the object
 * asks for updates, and each update lets at most one harpy crack the ice. The list is shared
 * between trigger events and updates, so it is guarded by m_occupants_lock. The trigger lives from
 * load_dynamic to unload_dynamic or destruction.
 */
#include "game/world/breakable_ice.h"

#include <cmath>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/math/constants.h"
#include "core/math/urandom.h"
#include "game/monsters/harpy/harpy.h"
#include "physics/forms/cform.h"
#include "physics/world/hit_trigger.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace {

// The update bit of an object that steps every frame (its occupants may
// crack it at any frame).
constexpr u32 animated_update = 0x200;

harpy* harpy_of(const gtl::weak_ptr<uobject>& link)
{
    uobject* object = link.get();
    return object ? object->dcast_harpy() : nullptr;
}

// Rejects NaN and infinite values as well as a negative radius; a radius of 0 passes.
bool finite_sphere(const _vec4<float>& s)
{
    return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z) && std::isfinite(s.w) && s.w >= 0;
}

} // namespace

breakable_ice::~breakable_ice()
{
    stop_trigger();
}

// ---- level data -----------------------------------------------------------------------------

void breakable_ice::load_dynamic(u_archive& in, u16 version)
{
    uobject_static::load_dynamic(in, version);
    sphere = in.r_vec4f(0, "sphere");
    if (!finite_sphere(sphere)) {
        rlog("! breakable ice '%s': its trigger sphere is not a sphere; it has none", name().c_str());
        sphere = {0, 0, 0, 0};
        // Also removes a trigger left from an earlier load, which would no longer match the
        // sphere.
        stop_trigger();
        return;
    }
    start_trigger();
}

void breakable_ice::save_dynamic(u_archive& out)
{
    uobject_static::save_dynamic(out);
    out.w_vec4f(0, "sphere", "vec4f", sphere);
}

void breakable_ice::unload_dynamic()
{
    uobject_static::unload_dynamic();
    stop_trigger();
}

void breakable_ice::start_trigger()
{
    // Makes a repeated start replace the old trigger rather than lose track of it.
    stop_trigger();
    if (!g_nx_cform_creator)
        return;
    icform_shape::shape_list shapes;
    icform_shape::shape_def shape;
    shape.kind = icform_shape::shape_def::sphere;
    shape.center = {sphere.x, sphere.y, sphere.z};
    shape.radius = sphere.w;
    (void)shapes.push_back(shape);
    m_trigger = g_nx_cform_creator->create_trigger_form(object_ref(this), shapes);
    if (!m_trigger)
        return;
    m_trigger->form_setup();
    m_trigger->activate(true);
}

void breakable_ice::stop_trigger()
{
    if (!m_trigger)
        return;
    m_trigger->destroy(true);
    // Cleared so that the destructor, running after unload_dynamic, finds nothing left to destroy.
    m_trigger = nullptr;
}

// ---- occupants ------------------------------------------------------------------------------

void breakable_ice::on_trigger(const hit_trigger& event)
{
    if (!harpy_of(event.other))
        return;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_occupants_lock);
        u32 at = 0;
        // Ends at size() when the harpy isn't listed, so a repeated touch doesn't add it twice.
        while (at < m_occupants.size() && m_occupants[at].get() != event.other.get())
            ++at;
        const bool inside = at < m_occupants.size();
        if (event.kind == hit_trigger::touch_ended) {
            if (inside)
                m_occupants.erase(at);
            return;
        }
        if (!inside && !m_occupants.push_back(event.other))
            rlog("! breakable ice '%s': no room for one more on it", name().c_str());
    }
    // Called once the lock is released, because update_state and update_type take the same lock.
    update_once();
}

u32 breakable_ice::occupant_count() const
{
    threading::scoped_lock<threading::spin_lock> hold(m_occupants_lock);
    return m_occupants.size();
}

// Expects the caller to hold m_occupants_lock, as update_state does.
bool breakable_ice::crack_under_harpies(u32 now)
{
    for (u32 i = 0; i < m_occupants.size(); ++i) {
        harpy* bird = harpy_of(m_occupants[i]);
        // A dead harpy can still make the first crack, but is passed over once the ice is cracked.
        if (!bird || !bird->cracks_ice(now) || (cracked && !(bird->health > 0)))
            continue;
        crack(bird->xform.c);
        bird->on_ice_cracked(now);
        // The return follows at once, so the loop never goes on with shifted indices; a second
        // harpy waits for the next update.
        m_occupants.erase(i);
        return true;
    }
    return false;
}

// ---- updates --------------------------------------------------------------------------------

void breakable_ice::update_state(u32 time)
{
    threading::scoped_lock<threading::spin_lock> hold(m_occupants_lock);
    // Only untouched, empty ice updates as a static object. Otherwise harpies are tested against
    // engine time, not the time argument.
    if (!cracked && m_occupants.size() == 0) {
        uobject_static::update_state(time);
        return;
    }
    (void)crack_under_harpies(engine.timing().engine_time());
    uobject::update_state(time);
}

u32 breakable_ice::update_type() const
{
    threading::scoped_lock<threading::spin_lock> hold(m_occupants_lock);
    if (!cracked && m_occupants.size() == 0)
        return 0;
    // The per-frame bit is present only while something is on the ice; cracked, empty ice keeps
    // the plain uobject type.
    return uobject::update_type() | (m_occupants.size() != 0 ? animated_update : 0);
}

void breakable_ice::crack(const _vector& point)
{
    cracked = true;
    crack_point = point;
    // vec_invalid stands for no known point: the variant is then drawn at random, while a real
    // point selects toward_point.
    const bool invalid = point.x == vec_invalid.x && point.y == vec_invalid.y && point.z == vec_invalid.z;
    crack_variant = invalid ? u8(urandom::game.range(0, s32(variant_count))) : toward_point;
}
