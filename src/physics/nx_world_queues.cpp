// The physics world's queues, its sleep guard, the simulation callback that
// feeds them, and the services it offers the game (actor creation and
// release, overlap queries).

#include <algorithm>

#include "core/log/log.h"
#include "physics/cnx_shape.h"
#include "physics/nx_desc.h"
#include "physics/nx_world.h"
#include "physics/ray_query.h"
#include "u_character/nx_controller.h"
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

// The main scene's reports, on the simulator thread inside fetch_results.
class px_simulation_clb final : public px::simulation_callback {
public:
    // Contacts are processed by the contact records of the level, which
    // read the pairs themselves.
    void on_contact(const px::contact_pair_header&, const px::contact_pair*, u32) override {}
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
    // Sleep changes concern the bodies of physics shells, whose elements
    // report them through add_sleep.
    void on_wake(px::rigid_actor**, u32) override {}
    void on_sleep(px::rigid_actor**, u32) override {}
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

// ---- queues ----

void cnxph_world::update_queues()
{
    threading::scoped_lock<threading::mutex> hold(m_locker);
    cphysics_world::update_queues();
    m_triggers.process([](cnxph_world&, trigger_event&) {});
    m_sleeps.process([](cnxph_world&, sleep_event&) {});
    // A release is carried out when the taken entries go: the form's last
    // reference, or the shell the queue owned, is let go on this thread
    // under the world mutex.
    m_releases.process([](cnxph_world&, release_event&) {});
    m_mc_ctors.process([](cnxph_world&, mc_ctor_event& event) {
        if (mov_control_nx* control = event.control.get())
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
}

bool cnxph_world::queues_isnt_empty()
{
    // Releases of movement controls whose body lives wait for it, however
    // many drains that takes: not counted, so draining never waits on them.
    return m_triggers.size() + m_sleeps.size() + m_releases.size() + m_mc_ctors.size() != 0;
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
        m_releases.add(this, release_event(form));
}

void cnxph_world::add_release_event(cphysics_shell* shell)
{
    if (shell)
        m_releases.add(this, release_event(shell));
}

void cnxph_world::add_mc_ctor_event(mov_control_nx* control)
{
    if (control)
        m_mc_ctors.add(this, {gtl::weak_ptr<mov_control_nx>(control)});
}

void cnxph_world::add_release_event(mov_control_nx* control)
{
    if (control)
        m_mc_releases.add(this, {gtl::intrusive_ptr<mov_control_nx>(control)});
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
