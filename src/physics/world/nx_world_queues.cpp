// The physics world's queues, its sleep guard, the simulation callback that
// feeds them, and the services it offers the game (actor creation and
// release, forces, overlap queries, statistics).

#include <algorithm>
#include <cmath>

#include "core/log/log.h"
#include "physics/controllers/nx_controller.h"
#include "physics/forms/cnx_shape.h"
#include "physics/world/nx_desc.h"
#include "physics/world/nx_world.h"
#include "physics/world/physics_owner.h"
#include "physics/world/ray_query.h"
#include "uRender/front/font.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// A trigger crossing from the simulation: queued as an entered record,
// then a left one, for the global world.
void process_trigger_event(px::shape& trigger, px::shape& other, bool entered, bool left)
{
    cnxph_world* world = physics_world();
    if (!world || !trigger.user_data || !other.user_data)
        return;
    trigger_event event{cast_uph_shape_base(trigger), cast_uph_shape_base(other), 0};
    if (!event.trigger.get())
        return;
    if (entered)
        world->add_trigger_event(event);
    if (left) {
        event.kind = 1;
        world->add_trigger_event(event);
    }
}

// A wake or sleep report of an element's actor: queued for the global world,
// and a woken body listed by the sleep guard. Kinematic bodies are driven,
// not simulated, and are left alone.
void process_sleep_event(px::rigid_actor& actor, bool awake)
{
    cnxph_world* world = physics_world();
    px::scene* scene = actor.get_scene();
    if (!world || !scene)
        return;
    scene->lock_read();
    cnxph_element* element = actor_element(actor);
    const px::rigid_dynamic* body = actor.is_rigid_dynamic();
    const bool kinematic = body && (body->body_flags() & px::body_flag::kinematic);
    scene->unlock_read();
    if (element && !kinematic)
        world->add_sleep(sleep_event{element}, awake);
}

// The main scene's reports, on the simulator thread inside fetch_results.
class px_simulation_clb final : public px::simulation_callback {
public:
    // The points of each pair's first touch are validated and recorded for
    // the next drain; a pair reporting only its end of touch is no impact.
    void on_contact(const px::contact_pair_header& header, const px::contact_pair* pairs, u32 count) override
    {
        cnxph_world* world = physics_world();
        if (!world || (header.flags & 0x3))
            return;
        for (u32 i = 0; i < count; ++i)
            if (pairs[i].events & px::contact_event::touch_found)
                world->process_contact_unsafe(pairs[i], header.actors);
    }
    void on_trigger(const px::trigger_pair* pairs, u32 count) override
    {
        for (u32 i = 0; i < count; ++i) {
            const px::trigger_pair& pair = pairs[i];
            if (pair.flags & 0x3)
                continue;
            process_trigger_event(*pair.trigger_shape, *pair.other_shape,
                                  (pair.status & px::contact_event::touch_found) != 0,
                                  (pair.status & px::contact_event::touch_lost) != 0);
        }
    }
    void on_wake(px::rigid_actor** actors, u32 count) override
    {
        for (u32 i = 0; i < count; ++i)
            process_sleep_event(*actors[i], true);
    }
    void on_sleep(px::rigid_actor** actors, u32 count) override
    {
        for (u32 i = 0; i < count; ++i)
            process_sleep_event(*actors[i], false);
    }
};

px_simulation_clb s_simulation_clb;

u32 game_time_ms()
{
    return engine.timing().engine_time();
}

// Hands the owner of every shape kept to the caller's delegate.
class overlap_shapes_receiver final : public px::query_filter_callback {
public:
    explicit overlap_shapes_receiver(const cnxph_world::overlap_delegate& receiver) : m_receiver(receiver) {}
    px::hit_type pre_filter(const px::filter_data&, px::shape& shape, px::rigid_actor&, u16) override
    {
        if (uph_shape_base* base = cast_uph_shape_base(shape)) {
            uspatial::oq_result result{base->owner_object()};
            m_receiver(result);
        }
        return px::hit_type::none;
    }
    px::hit_type post_filter(const px::filter_data&, const px::ray_hit&) override { return px::hit_type::none; }

private:
    const cnxph_world::overlap_delegate& m_receiver;
};

} // namespace

px::simulation_callback& simulation_clb = s_simulation_clb;

cnxph_element* actor_element(px::rigid_actor& actor)
{
    px::shape* first = nullptr;
    if (!actor.user_data || actor.shapes(&first, 1) == 0 || !cast_geom(*first))
        return nullptr;
    return static_cast<cnxph_element*>(actor.user_data);
}

// ---- queues ----

void cnxph_world::update_queues()
{
    threading::scoped_lock<threading::mutex> hold(m_locker);
    cphysics_world::update_queues();
    m_triggers.process([](cnxph_world& world, trigger_event& event) { world.on_event(event); });
    m_sleeps.process([](cnxph_world& world, sleep_event& event) { world.on_event(event); });
    process_contacts();
    process_penetrations();
    // A release is carried out when the taken entries go: the last
    // reference of the form or shell is let go on this thread under the
    // world mutex.
    m_releases.process([](cnxph_world&, release_event&) {});
    m_interps.process([](cnxph_world& world, interp_event& event) {
        cphysics_shell* shell = event.shell.get();
        if (shell && shell->_interpolate_joints(event.start, event.end))
            world.m_interps.add(&world, event);
    });
    m_mc_ctors.process([](cnxph_world&, mc_ctor_event& event) {
        if (nx_character* control = event.owner.get() ? event.control : nullptr)
            control->_setup();
    });
    m_mc_releases.process([](cnxph_world& world, mc_release_event& event) {
        event.control->read_lock();
        const bool live = event.control->actor_live();
        event.control->read_unlock();
        if (live)
            world.m_mc_releases.add(&world, std::move(event));
    });
    m_results_consumed = true;
}

void cnxph_world::patch_queues()
{
    threading::scoped_lock<threading::mutex> hold(m_locker);
    m_triggers.clear();
    m_sleeps.clear();
    m_interps.clear();
    clear_contacts();
}

bool cnxph_world::queues_isnt_empty()
{
    // Releases of movement controls whose body lives are counted too: a
    // drain commits the controller manager each round, which lets the
    // released controllers' bodies go, so the next round carries them out.
    return m_triggers.size() + m_sleeps.size() + m_releases.size() + m_interps.size() + m_mc_ctors.size() +
               m_mc_releases.size() !=
           0;
}

void cnxph_world::add_sleep(const sleep_event& event, bool awake)
{
    if (awake)
        if (cphysics_base* body = event.body.get())
            add_s2s(event, s2s_timeout(*body));
    m_sleeps.add(this, event);
}

void cnxph_world::add_release_event(icform* form)
{
    if (form)
        m_releases.add(this, release_event{gtl::intrusive_ptr<icform>(form), nullptr});
}

void cnxph_world::add_release_event(cphysics_shell* shell)
{
    if (shell)
        m_releases.add(this, release_event{nullptr, gtl::intrusive_ptr<cphysics_shell>(shell)});
}

void cnxph_world::add_interp_event(cphysics_shell* shell, u32 start, u32 end)
{
    m_interps.add(this, interp_event{shell, start, end});
}

void cnxph_world::add_mc_ctor_event(nx_character* control)
{
    if (control)
        m_mc_ctors.add(this, {gtl::weak_ptr<uph_shape_base>(&control->shape_owner()), control});
}

void cnxph_world::add_release_event(nx_character* control)
{
    if (control)
        m_mc_releases.add(this, {gtl::intrusive_ptr<uph_shape_base>(&control->shape_owner()), control});
}

// ---- sleep guard ----

u32 cnxph_world::s2s_timeout(const cphysics_base& body)
{
    return body.shell_base().read_flag(cphysics_base::phf_own_inclusion_group) ? 7000 : 15000;
}

void cnxph_world::add_s2s(const sleep_event& event, u32 timeout)
{
    cphysics_base* body = event.body.get();
    if (!body)
        return;
    if (body->read_flag(cphysics_base::phf_sleep_pending)) {
        body->raise_flag(cphysics_base::phf_sleep_disturbed);
        return;
    }
    body->raise_flag(cphysics_base::phf_sleep_pending);
    threading::scoped_lock<threading::spin_lock> hold(m_s2s_lock);
    m_s2s_incoming.push_back({event.body, game_time_ms(), timeout});
}

// A body awake past its timeout without being disturbed is put to sleep;
// game time, so paused time does not count.
void cnxph_world::update_s2ss()
{
    {
        threading::scoped_lock<threading::spin_lock> hold(m_s2s_lock);
        m_s2s_active.insert(m_s2s_active.end(), std::make_move_iterator(m_s2s_incoming.begin()),
                            std::make_move_iterator(m_s2s_incoming.end()));
        m_s2s_incoming.clear();
    }
    const u32 now = game_time_ms();
    std::erase_if(m_s2s_active, [now](shell2sleep& record) {
        cphysics_base* body = record.body.get();
        if (!body)
            return true;
        if (body->read_flag(cphysics_base::phf_sleep_disturbed)) {
            record.start = now;
            body->reset_flag(cphysics_base::phf_sleep_disturbed);
        }
        if (now - record.start <= record.timeout)
            return false;
        body->put_to_sleep();
        body->reset_flag(cphysics_base::phf_sleep_pending);
        return true;
    });
}

void cnxph_world::reset_s2ss()
{
    auto reset = [](std::vector<shell2sleep>& list) {
        for (shell2sleep& record : list)
            if (cphysics_base* body = record.body.get())
                body->reset_flag(cphysics_base::phf_sleep_pending | cphysics_base::phf_sleep_disturbed);
        list = {};
    };
    {
        threading::scoped_lock<threading::spin_lock> hold(m_s2s_lock);
        reset(m_s2s_incoming);
    }
    reset(m_s2s_active);
}

// ---- services ----

px::rigid_actor* cnxph_world::actor_create(px::scene* scene, const NX_ACTOR_DESC* desc, const char* name, int a,
                                           int b)
{
    if (!scene || !desc)
        return nullptr;
    return create_nx_actor(*scene, *desc, name, a, b);
}

void cnxph_world::actor_release(px::rigid_actor*& actor)
{
    if (actor)
        reset_cct_cache(actor->get_scene());
    nx_release_actor(actor);
}

// Controllers keep copies of the geometry around them: a change of the
// main scene empties them at the next state commit.
void cnxph_world::reset_cct_cache(const px::scene* scene)
{
    if (scene && scene == m_scene)
        reset_cct_internal_cache();
}

void cnxph_world::reset_cct_internal_cache()
{
    if (m_cct_manager)
        m_cct_manager->reset_cache_mt_safe();
}

// The shape leaves its actor at once: the layer's shapes exist only on
// their actor, and nothing queued holds a layer pointer to a shape.
void cnxph_world::shape_release(px::rigid_actor& actor, px::shape& shape)
{
    px::scene* scene = actor.get_scene();
    reset_cct_cache(scene);
    if (scene)
        scene->lock_write();
    shape.user_data = nullptr;
    actor.release_shape(shape);
    if (scene)
        scene->unlock_write();
}

void cnxph_world::_overlap_query(px::shape** shapes, u32 count, const overlap_delegate& receiver)
{
    if (!m_scene)
        return;
    overlap_shapes_receiver filter(receiver);
    for (u32 i = 0; i < count; ++i) {
        m_scene->lock_read();
        const px::transform pose = shapes[i]->global_pose();
        const px::geometry_holder geometry = shapes[i]->geometry();
        m_scene->overlap(geometry, pose, px::filter_data{}, px::query_flag::statics | px::query_flag::dynamics |
                                                               px::query_flag::prefilter,
                         &filter);
        m_scene->unlock_read();
    }
}

// ---- forces ----

namespace {

_vec3<float> along_rows(const _vec3<float>& f, const _vector& i, const _vector& j, const _vector& k)
{
    return {f.x * i.x + f.y * j.x + f.z * k.x, f.x * i.y + f.y * j.y + f.z * k.y, f.x * i.z + f.y * j.z + f.z * k.z};
}

_vector unit_row(const _vector& row)
{
    const float length = std::sqrt(row.x * row.x + row.y * row.y + row.z * row.z);
    return length > 0 ? _vector{row.x / length, row.y / length, row.z / length, 0} : row;
}

// A local force on a controller or a whole shell turns with its owner's
// axes but is not scaled by them.
_vec3<float> along_owner(const _vec3<float>& f, const uphysics::iphysics_owner* owner)
{
    if (!owner)
        return f;
    const _matrix& m = owner->owner_xform();
    return along_rows(f, unit_row(m.i), unit_row(m.j), unit_row(m.k));
}

} // namespace

void cnxph_world::apply_force(nx_character* control, cphysics_shell* shell, u16 bone, const _vec3<float>& force,
                              bool local, bool impulse)
{
    if (engine_paused())
        return;
    _vec3<float> f = force;
    if (local && control) {
        f = along_owner(f, control->owner());
    } else if (local && shell && bone == 0xFFFF) {
        f = along_owner(f, shell->owner_get());
    } else if (local && shell) {
        _matrix element;
        if (!shell->element_get_u_xform(bone, element)) {
            rlog("!P: Invalid bone id passed to force action! Object: [%s]", cast_uobj_name(shell->owner_get()));
            return;
        }
        f = along_rows(f, element.i, element.j, element.k);
    }
    if (control) {
        // A mass of 0 or below would turn the force into an infinite or
        // reversed acceleration.
        const float mass = control->ph_mass();
        if (!(mass > 0)) {
            rlog("!G: force on [%s] not applied: its \"ph_mass\" is %g", cast_uobj_name(control->owner()),
                 double(mass));
            return;
        }
        control->add_accel({f.x / mass, f.y / mass, f.z / mass});
    } else if (shell) {
        shell->apply_fi(f, impulse, bone);
    }
}

// ---- statistics ----

u8 cnxph_world::animate_alpha_clr()
{
    const double t = engine.timing().uptime_now() / 1000.0;
    return u8(255.0 * std::sqrt(std::fabs(std::cos(2.0 * t))));
}

// The library keeps no simulation statistics of its own: the counts are
// taken from the main scene when they are drawn. Joints, pairs and shapes
// are not counted by the layer and stay 0, as do the force fields until
// there are any.
void cnxph_world::refresh_statistics()
{
    m_stats.actors = m_stats.dynamic_actors = m_stats.awake_actors = 0;
    ffs_count(m_stats.fields_whole, m_stats.fields_active);
    if (!m_scene)
        return;
    m_scene->lock_read();
    const u32 count = m_scene->actor_count();
    for (u32 i = 0; i < count; ++i) {
        px::rigid_actor* actor = nullptr;
        m_scene->actors(&actor, 1, i);
        const px::rigid_dynamic* body = actor ? actor->is_rigid_dynamic() : nullptr;
        ++m_stats.actors;
        m_stats.dynamic_actors += body != nullptr;
        m_stats.awake_actors += body && !body->is_sleeping();
    }
    m_scene->unlock_read();
}

bool cnxph_world::statistic_coarse(urender::font& font)
{
    refresh_statistics();
    constexpr u32 budget = 99;
    const u32 active = m_stats.awake_actors;
    const u32 kept = font.get_color();
    font.set_color(active <= budget ? 0xFF00FF00 : 0xFFFF1F1F);
    font.out_next("phys active: total: %5d/%d (%3.1f%%)", int(active), int(budget), double(active) * 100.0 / budget);
    font.set_color(kept);
    return active > budget;
}

void cnxph_world::statistic(urender::font& font)
{
    refresh_statistics();
    struct line {
        const char* format;
        u32 statistics::*field;
    };
    static constexpr line lines[] = {
        {"Actors:                      %4d :: %4d", &statistics::actors},
        {"DynamicActors:               %4d :: %4d", &statistics::dynamic_actors},
        {"DynamicActorsInAwakeGroups:  %4d :: %4d", &statistics::awake_actors},
        {"Joints:                      %4d :: %4d", &statistics::joints},
        {"Pairs (Common)               %4d :: %4d", &statistics::common_pairs},
        {"Pairs (CCD)                  %4d :: %4d", &statistics::ccd_pairs},
        {"Pairs (Trigger)              %4d :: %4d", &statistics::trigger_pairs},
        {"StaticShapes:                %4d :: %4d", &statistics::static_shapes},
        {"DynamicShapes:               %4d :: %4d", &statistics::dynamic_shapes},
        {"Force Fields(Whole):         %4d :: %4d", &statistics::fields_whole},
        {"Force Fields(Active):        %4d :: %4d", &statistics::fields_active},
    };
    font.out_next("----- PhysX -----");
    for (const line& each : lines) {
        u32& most = m_stats_max.*each.field;
        most = std::max(most, m_stats.*each.field);
        font.out_next(each.format, int(m_stats.*each.field), int(most));
    }
    font.set_color(0xFFEFEFEF);
}
