// The physics world's trigger and sleep events and its water: crossings of
// a water zone's trigger become enter and exit events on both objects and
// enrol bodies in the buoyancy list, which the frame step walks in
// parallel, each shell applying its own in-water forces.

#include <algorithm>
#include <cmath>

#include "core/fs/compression.h"
#include "core/log/log.h"
#include "physics/forms/cnx_shape.h"
#include "physics/shells/shell_math.h"
#include "physics/world/hit_info.h"
#include "physics/world/hit_trigger.h"
#include "physics/world/iwaterzone.h"
#include "physics/world/nx_world.h"
#include "physics/world/physics_owner.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// What it should do with an entity is not settled; it changes nothing.
class cmd_ph_buoyancy_params final : public uconsole::command {
public:
    cmd_ph_buoyancy_params()
        : command("ph_buoyancy_params", flag_enabled | flag_lower_case | flag_empty_arguments)
    {
    }
    void execute(const char* arguments) override
    {
        if (!arguments || !*arguments)
            rlog("! Need entity name as argument!");
    }
};

cmd_ph_buoyancy_params s_ph_buoyancy_params;

// The element behind a body shape; null for any other shape.
cnxph_element* element_of(uph_shape_base& shape)
{
    px::rigid_actor* actor = shape.is_bone_geom() ? shape_actor_unsafe(&shape) : nullptr;
    // A shape that carries no bone geometry leaves the actor null, so on_water_event sees no
    // element and neither enrols the body nor sends an enter event.
    return actor ? actor_element(*actor) : nullptr;
}

} // namespace

// ---- volume and density ----

float calc_actor_volume(px::rigid_actor& actor)
{
    u32 count = 0;
    {
        px::scene_read_lock hold(actor.get_scene());
        count = actor.shape_count();
    }
    float volume = 0;
    for (u32 i = 0; i < count; ++i) {
        px::shape* shape = nullptr;
        if (actor.shapes(&shape, 1, i) == 0)
            break;
        // The box is axis-aligned in world space, so the estimate changes with the actor's
        // rotation: a unit cube turned 45 degrees about one axis measures 1.41 x 1.41 x 1, twice
        // its own volume.
        const px::bounds3 box = px::geometry_world_bounds(shape->geometry(), actor.global_pose() * shape->local_pose());
        const px::vec3 size = box.max - box.min;
        // The running sum is scaled again with each shape, so the result depends on shape count
        // and order: one unit box gives 0.3, a second one 0.3 * (1 + 0.3) = 0.39.
        volume = 0.3f * (size.x * size.y * size.z + volume);
    }
    return volume;
}

// Gives 0 for an actor that is not dynamic or has no volume, which avoids the division and keeps
// such an actor below the density limit in add_buoyancy_object.
float calc_actor_density_unsafe(px::rigid_actor& actor, float volume)
{
    const px::rigid_dynamic* body = actor.is_rigid_dynamic();
    return body && volume > 0 ? body->mass() / volume : 0;
}

float calc_actor_density_unsafe(px::rigid_actor& actor)
{
    return calc_actor_density_unsafe(actor, calc_actor_volume(actor));
}

// ---- events ----

void cnxph_world::on_event(const trigger_event& event)
{
    uph_shape_base* trigger = event.trigger.get();
    uph_shape_base* other = event.other.get();
    uphysics::iphysics_owner* zone = trigger ? uphysics::physics_owner_of(trigger->owner_object()) : nullptr;
    uphysics::iphysics_owner* body = other ? uphysics::physics_owner_of(other->owner_object()) : nullptr;
    if (!zone || !body)
        return;
    // A water zone's crossing goes to on_water_event, which tells both sides; another owner hears
    // of the body through its own ph_on_trigger only.
    if (zone->dcast_iwaterzone())
        on_water_event(event);
    else
        zone->ph_on_trigger(hit_trigger{uphysics::owner_ref(body), event.kind});
}

void cnxph_world::on_event(const sleep_event& event)
{
    cphysics_base* body = event.body.get();
    if (!body)
        return;
    cphysics_element* element = body->is_cphysics_element();
    // The event names either an element, which leads to its shell, or a shell itself; in the
    // second case the element is null and the shell receives an empty weak pointer.
    cphysics_shell* shell = element ? element->shell() : body->is_cphysics_shell();
    if (!shell)
        return;
    ph_write_lock hold(*shell);
    shell->on_sleeping_changed(gtl::weak_ptr<cnxph_element>(static_cast<cnxph_element*>(element)));
}

void cnxph_world::on_water_event(const trigger_event& event)
{
    uph_shape_base* trigger = event.trigger.get();
    uph_shape_base* other = event.other.get();
    px::rigid_actor* actor = other ? shape_actor_unsafe(other) : nullptr;
    uphysics::iphysics_owner* water = trigger ? uphysics::physics_owner_of(trigger->owner_object()) : nullptr;
    uphysics::iphysics_owner* body = other ? uphysics::physics_owner_of(other->owner_object()) : nullptr;
    if (!actor || !water || !body || !m_scene)
        return;
    iwaterzone* zone = water->dcast_iwaterzone();
    // Held to the end of the function, so the owners' water hooks run under the scene's write
    // lock, and m_buoyancy_lock is taken inside it.
    px::scene_write_lock hold(actor->get_scene());
    cnxph_element* element = element_of(*other);
    px::vec3 v;
    float m = 0;
    px::rigid_dynamic* dynamic = element ? element->dynamic() : nullptr;
    if (dynamic && element->read_flag(cphysics_base::phf_bone_driven)) {
        v = dynamic->linear_velocity();
        m = dynamic->mass();
    }
    // A body nearly at rest (speed under about 0.0003), or one whose velocity was not read, gets a
    // downward unit vector, so normalizing below never meets zero length. The power then equals
    // the mass, or 0 where no mass was read.
    if (px::dot(v, v) < 1e-7f)
        v = {0, -1, 0};
    const cnx_geom* geom = other->is_bone_geom();
    const px::vec3 at = actor->global_pose().p;
    hit_info hit;
    hit.power = px::length(v * m);
    hit.point = {at.x, zone->surface_level(), at.z};
    hit.bone = geom ? geom->bone : u16(0xFFFF);
    hit.direction = compression::compress::normal(shell_vec(px::normalized(v)));
    hit.second_direction = compression::compress::normal(_vec3<float>{0, 1, 0});
    hit.type = hit_info::type_collision;
    hit.fraction = 65535;
    // On leaving, the body comes off the list and loses its in-water flag before any hook runs.
    // The body hears first; the water is told only if the body's hook returns true.
    if (event.kind == 1) {
        hit.initiator = uphysics::owner_ref(water);
        if (element) {
            rem_buoyancy_object(element);
            element->reset_flag(cphysics_base::phf_in_water);
        }
        if (body->exit_from_water(hit)) {
            hit.initiator = uphysics::owner_ref(body);
            water->exit_from_water(hit);
        }
    } else if (event.kind == 0 && element && element->read_flag(cphysics_base::phf_bone_driven) &&
               !element->read_flag(cphysics_base::phf_in_water)) {
        if (!add_buoyancy_object(element, zone->surface_level()))
            return;
        hit.initiator = uphysics::owner_ref(body);
        water->enter_to_water(hit);
        hit.initiator = uphysics::owner_ref(water);
        body->enter_to_water(hit);
        element->raise_flag(cphysics_base::phf_in_water);
    }
}

// ---- the buoyancy list ----

bool cnxph_world::add_buoyancy_object(cnxph_element* element, float level)
{
    if (!element || !element->actor)
        return false;
    threading::scoped_lock<threading::spin_lock> hold(m_buoyancy_lock);
    px::rigid_actor& actor = *element->actor;
    // With a single unit box the volume is 0.3, so a mass above 300 passes the limit. Such a body
    // is slowed to a tenth of its speed and never listed, yet true is returned so that the enter
    // events still go out.
    if (calc_actor_density_unsafe(actor) > 1000.0f) {
        if (px::rigid_dynamic* body = actor.is_rigid_dynamic())
            body->set_linear_velocity(body->linear_velocity() * 0.1f);
        return true;
    }
    cphysics_shell* shell = element->shell();
    // One record serves a whole shell: its further elements join it and keep the level stored by
    // the first.
    auto found = std::find_if(m_buoyancy.begin(), m_buoyancy.end(),
                              [shell](const auto& record) { return record->shell.get() == shell; });
    buoyancy_record* record = found != m_buoyancy.end() ? found->get() : nullptr;
    if (!record) {
        m_buoyancy.push_back(std::make_unique<buoyancy_record>());
        record = m_buoyancy.back().get();
        record->shell = gtl::weak_ptr<cphysics_shell>(shell);
        record->level = level;
    }
    for (const gtl::weak_ptr<cnxph_element>& each : record->elements)
        if (each.get() == element)
            return false;
    if (!record->elements.push_back(gtl::weak_ptr<cnxph_element>(element)))
        return false;
    // Gravity goes off only once the element is enrolled; rem_buoyancy_object turns it back on.
    actor.set_actor_flags(u16(actor.actor_flags() | px::actor_flag::disable_gravity));
    return true;
}

bool cnxph_world::rem_buoyancy_object(cnxph_element* element)
{
    if (!element)
        return false;
    threading::scoped_lock<threading::spin_lock> hold(m_buoyancy_lock);
    // Done before the search, so gravity returns even for an element that is in no record.
    if (element->actor)
        element->actor->set_actor_flags(u16(element->actor->actor_flags() & ~px::actor_flag::disable_gravity));
    for (u32 r = 0; r < m_buoyancy.size(); ++r) {
        buoyancy_record* record = m_buoyancy[r].get();
        for (u32 i = 0; i < record->elements.size(); ++i) {
            if (record->elements[i].get() != element)
                continue;
            record->elements.erase(i);
            // A record goes with its last element, which ends the shell's in-water updates.
            // Returning at once keeps the loops from using indices the erase has shifted.
            if (record->elements.empty())
                m_buoyancy.erase(m_buoyancy.begin() + r);
            return true;
        }
    }
    return false;
}

u32 cnxph_world::buoyancy_record_count()
{
    threading::scoped_lock<threading::spin_lock> hold(m_buoyancy_lock);
    return u32(m_buoyancy.size());
}

void cnxph_world::update_buoyancy_objects()
{
    m_buoyancy_work.clear();
    const u32 workers = g_scheduler.worker_count();
    {
        threading::scoped_lock<threading::spin_lock> hold(m_buoyancy_lock);
        m_buoyancy_work.reserve(m_buoyancy.size());
        // Each claim adds one to the value fetched, so starting at -1 makes the first claim index
        // 0.
        m_buoyancy_next.store(-1, std::memory_order_relaxed);
        m_buoyancy_active.store(s32(workers), std::memory_order_release);
        // The same pass drops records of dead shells and copies the live ones to the work list, so
        // the jobs run without holding the spin lock.
        std::erase_if(m_buoyancy, [this](const std::unique_ptr<buoyancy_record>& record) {
            if (!record->shell.get())
                return true;
            // Walks backwards so that an erase does not make the loop skip the entry that moves
            // into its place.
            for (u32 i = record->elements.size(); i-- > 0;)
                if (!record->elements[i].get())
                    record->elements.erase(i);
            m_buoyancy_work.push_back({record->shell, record->level});
            return false;
        });
    }
    if (m_buoyancy_work.empty())
        return;
    // Starts at 1 because the calling thread is a worker too: four workers mean three queued jobs.
    for (u32 i = 1; i < workers; ++i)
        engine.pool().add(fastdelegate::MakeDelegate<&cnxph_world::_update_buoyancy_objects>(this));
    _update_buoyancy_objects();
    // The work list must stay untouched until every job has counted itself out, including those
    // that found nothing to claim.
    while (m_buoyancy_active.load(std::memory_order_acquire) != 0)
        engine.pool().help();
    m_buoyancy_work.clear();
}

void cnxph_world::_update_buoyancy_objects()
{
    const s32 count = s32(m_buoyancy_work.size());
    // With three entries and two workers, indices 0, 1 and 2 are claimed once each; the claims of
    // 3 and 4 end the loops.
    for (s32 i = m_buoyancy_next.fetch_add(1, std::memory_order_acq_rel) + 1; i < count;
         i = m_buoyancy_next.fetch_add(1, std::memory_order_acq_rel) + 1) {
        const buoyancy_work& work = m_buoyancy_work[u32(i)];
        // The weak pointer is tested again because a shell may die after the list was copied.
        if (cphysics_shell* shell = work.shell.get()) {
            ph_write_lock hold(*shell);
            shell->_update_in_water(work.level);
        }
    }
    // Comes last: its release pairs with the acquire load in update_buoyancy_objects, so the
    // caller sees the shells' updates once the count reaches zero.
    m_buoyancy_active.fetch_sub(1, std::memory_order_acq_rel);
}

void cnxph_world::reset_buoyancy_objects()
{
    threading::scoped_lock<threading::spin_lock> hold(m_buoyancy_lock);
}
